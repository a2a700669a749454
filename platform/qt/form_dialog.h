#pragma once
// The dialog that shows a DialogForm: one QDialog for every template. Each
// control is a widget named by its identifier, each changing label by its
// own; the groups stand in one or two columns with OK ("1") and Cancel
// ("2") below. Changes the operator makes go to the form and its logic, and
// the form's new state comes back to the widgets. OK asks the logic, which
// may refuse and name the control to correct. Escape, Cancel and a C key
// that reaches the dialog itself close it without changing anything.

#include <QDialog>
#include <functional>
#include <map>

#include "platform/dialog_form.h"
#include "platform/qt/dialog_placement.h"

class QButtonGroup;
class QLabel;
class QVBoxLayout;

namespace velox {

class FormDialog : public QDialog {
    Q_OBJECT
public:
    FormDialog(QWidget* owner, FormLogic& logic, OperatorMessages& messages);

    // A widget beside the controls (an instrument picture) at the foot of `column`.
    void addPicture(QWidget* picture, int column);
    // A widget to the right of the group with index `group`.
    void addPictureBeside(QWidget* picture, int group);
    // Runs after every change the operator makes, typing included.
    void setChangeListener(std::function<void()> listener) { listener_ = std::move(listener); }

    QWidget* control(int id) const;
    QLabel* label(int id) const;
    // The unit after the control `id`.
    QLabel* unit(int id) const;

    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    QWidget* makeControl(const FormControl& control, QWidget* parent);
    // Widgets to form, and back.
    void pull();
    void push();
    void onChanged(int id);
    void onEdited();
    void showWholeEntriesWhereRoom();
    // Puts `added` to the right of `existing`, which stands in a column.
    void placeBeside(QWidget* existing, QWidget* added);

    FormLogic& logic_;
    OperatorMessages& messages_;
    std::map<int, QWidget*> controls_;
    std::map<int, QLabel*> labels_;  // by control identifier
    std::map<int, QLabel*> units_;   // by control identifier
    std::vector<QVBoxLayout*> columns_;
    std::map<int, QWidget*> groupBoxes_;  // by group index
    std::function<void()> listener_;
    bool pushing_ = false;
};

}  // namespace velox
