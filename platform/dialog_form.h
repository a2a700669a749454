#pragma once
// A dialog template as data: its controls with their identifiers, labels,
// lists, texts and states, in the groups the dialog shows them. The logic
// of a dialog fills the form, reacts to the operator's changes and decides
// what OK stores; the platform's dialog draws the form, hands the changes
// back and closes. Nothing here needs a window, so the logic of every
// dialog is tested headless.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velox {

class OperatorMessages;

enum class ControlKind { List, Edit, Check, Radio, Note, Button };

struct FormControl {
    int id = 0;  // unique in the form; a note the template gives no identifier takes a negative one
    ControlKind kind = ControlKind::Edit;
    // Before a list or an edit; the text of a check box, radio button or note.
    std::string label;
    int labelId = 0;                 // identifier of the label, when the dialog changes it
    std::vector<std::string> items;  // a list's entries
    int selected = 0;                // a list's selection; 1 when a check box or radio button is on
    std::u16string text;             // an edit's text; the text on a button
    size_t maxLength = 0;            // an edit's limit in characters; 0 for none
    bool enabled = true;             // the label is enabled with its control
    bool readOnly = false;
    int group = 0;                   // index in DialogForm::groups
    // A word after the control (its unit), with the identifier of its label when the dialog changes it.
    std::string unit;
    int unitId = 0;
    // Shown to the right of the control before it, in the same row.
    bool sameRow = false;

    // The number an edit was given to show, and its text: an edit left as
    // it was shown reads back as the exact number, whatever the decimals.
    std::optional<double> shownNumber;
    std::u16string shownText;
};

struct FormGroup {
    std::string title;  // empty: a frame without caption
    int column = 0;     // 0 left, 1 right; a narrow template shows one column
    // Stands to the right of the group before it, in the same column.
    bool besidePrevious = false;
};

// The range a number field accepts.
struct NumberRange {
    double min = 0.0;
    double max = 0.0;
    bool aboveMin = false;  // min itself is refused
    bool contains(double value) const { return (aboveMin ? value > min : value >= min) && value <= max; }
};

struct DialogForm {
    std::string templateName;
    std::string title;
    bool narrow = false;
    std::vector<FormGroup> groups;
    std::vector<FormControl> controls;

    int addGroup(std::string groupTitle, int column);
    FormControl& addList(int id, std::string label, std::vector<std::string> items, int selected, int group);
    FormControl& addEdit(int id, std::string label, std::u16string text, int group);
    FormControl& addCheck(int id, std::string label, int on, int group);
    FormControl& addRadio(int id, std::string label, bool on, int group);
    FormControl& addNote(int id, std::string text, int group);
    // A push button with `buttonText` on it and `label` before it (none when empty).
    FormControl& addButton(int id, std::string label, std::u16string buttonText, int group);

    FormControl& addControl(int id, ControlKind kind, std::string label, int group);

    FormControl* find(int id);
    const FormControl* find(int id) const;
    bool has(int id) const { return find(id) != nullptr; }

    // Reading a control the template lacks gives 0 or an empty text.
    int selection(int id) const;
    std::u16string text(int id) const;
    // Selects entry `index` of a list, or the first when the index is not in it.
    void select(int id, int index);
    // Puts a number into an edit as `text`; see FormControl::shownNumber.
    void showNumber(int id, std::u16string text, double value);
    // The number in an edit, or nothing after the operator was told what is
    // wrong with it (title: the dialog's; the label names the field). Ask
    // only for an edit the template has.
    std::optional<double> readNumber(int id, const NumberRange& range, OperatorMessages& messages) const;
};

// What OK did: stored and saved, or refused with the control to correct.
struct FormOutcome {
    bool accepted = false;
    int focusId = 0;
    static FormOutcome done() { return {true, 0}; }
    static FormOutcome refused(int id) { return {false, id}; }
};

// The behaviour of one dialog over its form.
class FormLogic {
public:
    virtual ~FormLogic() = default;
    virtual DialogForm& form() = 0;
    // A list selection, check box or radio button changed, or a button was
    // pressed; the form holds the new state.
    virtual void changed(int controlId) {}
    // OK: checks the entries, stores them and saves; a refusal leaves the dialog open.
    virtual FormOutcome accept(OperatorMessages& messages) = 0;
};

// "Label: "text" is not a number." or "Label: text is out of range.", then
// the range; at most 255 characters.
std::string numberEntryMessage(std::string_view label, std::u16string_view text, bool isNumber,
                               const NumberRange& range);

}  // namespace velox
