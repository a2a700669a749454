/*
 * Builds the logging screen's modal dialogs with Qt widgets. Each constructor shows the proposal
 * in read-only fields beside the editable ones. Each static ask places the dialog over its owner,
 * runs it modally and returns what was entered, or nothing on Cancel. OK goes through okCancel
 * with the dialog's own parse as its test, so a dialog accepted with OK always parses again to a
 * value. Every widget is parented to its dialog and freed with it.
 */
#include "display/logging_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace velox {

namespace {

QString number(double value, int decimals) { return QString::number(value, 'f', decimals); }

std::optional<double> numberIn(const QLineEdit* edit) {
    bool ok = false;
    // Trims before parsing, so " 12.5 " gives 12.5, while empty text or "12a" gives no value and
    // blocks OK.
    const double value = edit->text().trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return value;
}

QLineEdit* field(QWidget* parent, const QString& name, const QString& text, bool readOnly) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    edit->setReadOnly(readOnly);
    return edit;
}

// OK closes the dialog only while `valid` holds.
QDialogButtonBox* okCancel(QDialog* dialog, std::function<bool()> valid) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    // A failing check ignores the click: the dialog stays open and no message is shown.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog, valid] {
        if (valid()) dialog->accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    return buttons;
}

QString wide(const std::u16string& text) { return QString::fromStdU16String(text); }

}  // namespace

// --- New Survey Line

NewLineDialog::NewLineDialog(QWidget* owner, const NewLineProposal& p) : QDialog(owner) {
    setObjectName(QStringLiteral("GETNEWLINE"));
    setWindowTitle(QStringLiteral("New Survey Line"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Current Line"), field(this, QStringLiteral("currentLine"), wide(p.currentLine), true));
    form->addRow(QStringLiteral("Last Station"), field(this, QStringLiteral("lastStation"), number(p.lastStation, 3), true));
    newLine_ = field(this, QStringLiteral("newLine"), wide(p.newLine), false);
    lineIncrement_ = field(this, QStringLiteral("lineIncrement"), number(p.lineIncrement, 2), false);
    lineSequence_ = new QComboBox(this);
    lineSequence_->setObjectName(QStringLiteral("lineSequence"));
    lineSequence_->addItems({QStringLiteral("Alternate"), QStringLiteral("One Way")});
    // Any sequence other than LINE_ONE_WAY shows as Alternate, index 0.
    lineSequence_->setCurrentIndex(p.lineSequence == LINE_ONE_WAY ? 1 : 0);
    lineDirection_ = new QComboBox(this);
    lineDirection_->setObjectName(QStringLiteral("lineDirection"));
    lineDirection_->addItems({QStringLiteral("West"), QStringLiteral("South"), QStringLiteral("North"),
                              QStringLiteral("East")});
    // The direction value is used directly as the list position. Only values from LINE_WEST to
    // LINE_EAST are kept; any other value selects LINE_NORTH's position.
    lineDirection_->setCurrentIndex(p.lineDirection >= LINE_WEST && p.lineDirection <= LINE_EAST ? p.lineDirection
                                                                                                   : LINE_NORTH);
    startStation_ = field(this, QStringLiteral("startStation"), number(p.startStation, 3), false);
    stationIncrement_ = field(this, QStringLiteral("stationIncrement"), number(p.stationIncrement, 3), false);
    form->addRow(QStringLiteral("New Line"), newLine_);
    form->addRow(QStringLiteral("Line Increment"), lineIncrement_);
    form->addRow(QStringLiteral("Line Sequence"), lineSequence_);
    form->addRow(QStringLiteral("Line Direction"), lineDirection_);
    form->addRow(QStringLiteral("Start Station"), startStation_);
    form->addRow(QStringLiteral("Station Increment"), stationIncrement_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    // The check parses the three number fields through entry; the line name is never checked and
    // may be empty.
    layout->addWidget(okCancel(this, [this] { return entry().has_value(); }));
    newLine_->setFocus();
    // Selecting the proposed name lets typing replace it at once.
    newLine_->selectAll();
}

std::optional<NewLineEntry> NewLineDialog::entry() const {
    const auto increment = numberIn(lineIncrement_);
    const auto start = numberIn(startStation_);
    const auto stationIncrement = numberIn(stationIncrement_);
    if (!increment || !start || !stationIncrement) return std::nullopt;
    // Sequence and direction come back as list positions, in the same order the constructor uses
    // to select them.
    return NewLineEntry{newLine_->text().toStdU16String(), *increment, lineSequence_->currentIndex(),
                        lineDirection_->currentIndex(), *start, *stationIncrement};
}

void NewLineDialog::keyPressEvent(QKeyEvent* event) {
    const auto* edit = qobject_cast<QLineEdit*>(focusWidget());
    // C cancels only when focus is not in an editable line edit. Typing C into a name or number
    // field still reaches the field, while on a combo box or a read-only field it closes the
    // dialog.
    if (event->key() == Qt::Key_C && !(edit && !edit->isReadOnly())) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

std::optional<NewLineEntry> NewLineDialog::ask(QWidget* owner, const NewLineProposal& proposal) {
    NewLineDialog dialog(owner, proposal);
    placeOverOwner(dialog, owner);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Parses again after exec; the OK check already required a value, so an accepted dialog
    // returns one.
    return dialog.entry();
}

// --- New Station

NewStationDialog::NewStationDialog(QWidget* owner, const NewStationView& v) : QDialog(owner) {
    setObjectName(QStringLiteral("NEWSTATION"));
    setWindowTitle(QStringLiteral("New Station"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Current Line"), field(this, QStringLiteral("currentLine"), wide(v.currentLine), true));
    form->addRow(QStringLiteral("Start Station"),
                 field(this, QStringLiteral("startStation"), number(v.startStation, 3), true));
    form->addRow(QStringLiteral("Current Station"),
                 field(this, QStringLiteral("currentStation"), number(v.currentStation, 3), true));
    // The new station starts empty, so OK has no effect until a number is typed.
    newStation_ = field(this, QStringLiteral("newStation"), QString(), false);
    form->addRow(QStringLiteral("New Station"), newStation_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(okCancel(this, [this] { return station().has_value(); }));
    newStation_->setFocus();
}

std::optional<double> NewStationDialog::station() const { return numberIn(newStation_); }

std::optional<double> NewStationDialog::ask(QWidget* owner, const NewStationView& view) {
    NewStationDialog dialog(owner, view);
    placeOverOwner(dialog, owner);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.station();
}

// --- Enter Comment

CommentDialog::CommentDialog(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("COMMENT"));
    setWindowTitle(QStringLiteral("Enter Comment"));
    auto* layout = new QVBoxLayout(this);
    comment_ = field(this, QStringLiteral("comment"), QString(), false);
    // The edit refuses characters beyond kCommentLength. OK is always taken, so an empty comment
    // returns an empty string, not nothing.
    comment_->setMaxLength(static_cast<int>(kCommentLength));
    layout->addWidget(comment_);
    layout->addWidget(new QLabel(QStringLiteral("Maximum 11 characters"), this));
    layout->addWidget(okCancel(this, [] { return true; }));
    comment_->setFocus();
}

std::u16string CommentDialog::text() const { return comment_->text().toStdU16String(); }

std::optional<std::u16string> CommentDialog::ask(QWidget* owner) {
    CommentDialog dialog(owner);
    placeOverOwner(dialog, owner);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.text();
}

// --- Set Coordinates Display Units

CoordinatesUnitsDialog::CoordinatesUnitsDialog(QWidget* owner, const CoordinatesUnitsChoice& choice)
    : QDialog(owner) {
    setObjectName(QStringLiteral("COORDINATESUNITS"));
    setWindowTitle(QStringLiteral("Set Coordinates Display Units"));
    units_ = new QComboBox(this);
    units_->setObjectName(QStringLiteral("1004"));
    // Items keep the order of choice.items, so the returned position indexes that list.
    for (const std::string& item : choice.items) units_->addItem(QString::fromStdString(item));
    units_->setCurrentIndex(choice.selected);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Coordinates Units:"), this));
    layout->addWidget(units_);
    layout->addWidget(okCancel(this, [] { return true; }));
    units_->setFocus();
}

std::optional<int> CoordinatesUnitsDialog::ask(QWidget* owner, const CoordinatesUnitsChoice& choice) {
    CoordinatesUnitsDialog dialog(owner, choice);
    placeOverOwner(dialog, owner);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Returns the combo box position, not a unit value.
    return dialog.units_->currentIndex();
}

}  // namespace velox
