/*
 * Builds and reads the data behind one dialog: the add methods append groups and controls and
 * return the new index or control, and `find` looks a control up by identifier for every getter
 * and setter. `showNumber` and `readNumber` work as a pair. The number stored when an edit was
 * filled comes back unchanged as long as the edit's text still matches it. Otherwise the text is
 * parsed and checked against a range, and a refusal is shown to the operator through
 * `OperatorMessages`.
 */
#include "platform/dialog_form.h"

#include "platform/number_entry.h"
#include "platform/operator_messages.h"
#include "platform/text.h"

namespace velox {

namespace {

// Typed text quoted in a message is cut so that the message keeps its limit.
constexpr size_t kQuotedChars = 40;

// Strips trailing colons and spaces so the label can open a message: "Speed: " becomes "Speed",
// and an empty label stays empty.
std::string labelWithoutColon(std::string_view label) {
    while (!label.empty() && (label.back() == ':' || label.back() == ' ')) label.remove_suffix(1);
    return std::string(label);
}

}  // namespace

int DialogForm::addGroup(std::string groupTitle, int column) {
    groups.push_back({std::move(groupTitle), column});
    // The returned index is what controls pass as their group, so the first group added is 0.
    return static_cast<int>(groups.size()) - 1;
}

FormControl& DialogForm::addControl(int id, ControlKind kind, std::string label, int group) {
    FormControl c;
    c.id = id;
    c.kind = kind;
    c.label = std::move(label);
    c.group = group;
    controls.push_back(std::move(c));
    // The reference points into the vector, so the next add may invalidate it; set the control's
    // extra fields before adding another.
    return controls.back();
}

FormControl& DialogForm::addList(int id, std::string label, std::vector<std::string> items, int selected,
                                 int group) {
    FormControl& c = addControl(id, ControlKind::List, std::move(label), group);
    c.items = std::move(items);
    // `select` runs only after the items are in place, so a `selected` outside them falls back to
    // 0. It looks the control up by id, so with a duplicate id it changes the earlier control.
    select(id, selected);
    return c;
}

FormControl& DialogForm::addEdit(int id, std::string label, std::u16string text, int group) {
    FormControl& c = addControl(id, ControlKind::Edit, std::move(label), group);
    c.text = std::move(text);
    return c;
}

FormControl& DialogForm::addCheck(int id, std::string label, int on, int group) {
    FormControl& c = addControl(id, ControlKind::Check, std::move(label), group);
    // Any non-zero value counts as on and is stored as 1.
    c.selected = on != 0 ? 1 : 0;
    return c;
}

FormControl& DialogForm::addRadio(int id, std::string label, bool on, int group) {
    FormControl& c = addControl(id, ControlKind::Radio, std::move(label), group);
    c.selected = on ? 1 : 0;
    return c;
}

FormControl& DialogForm::addNote(int id, std::string text, int group) {
    // A note keeps its text in `label`, which is the field the dialog shows for it.
    return addControl(id, ControlKind::Note, std::move(text), group);
}

FormControl& DialogForm::addButton(int id, std::string label, std::u16string buttonText, int group) {
    FormControl& c = addControl(id, ControlKind::Button, std::move(label), group);
    c.text = std::move(buttonText);
    return c;
}

// Linear search in the order added; with duplicate ids the first one wins.
FormControl* DialogForm::find(int id) {
    for (FormControl& c : controls)
        if (c.id == id) return &c;
    return nullptr;
}

// The const overload reuses the same search and modifies nothing through it.
const FormControl* DialogForm::find(int id) const { return const_cast<DialogForm*>(this)->find(id); }

int DialogForm::selection(int id) const {
    const FormControl* c = find(id);
    return c ? c->selected : 0;
}

std::u16string DialogForm::text(int id) const {
    const FormControl* c = find(id);
    return c ? c->text : std::u16string();
}

void DialogForm::select(int id, int index) {
    FormControl* c = find(id);
    if (!c) return;
    // For example, index 3 or -1 on a three-entry list selects entry 0, and a control with no
    // items always gets 0.
    c->selected = index >= 0 && index < static_cast<int>(c->items.size()) ? index : 0;
}

void DialogForm::showNumber(int id, std::u16string text, double value) {
    FormControl* c = find(id);
    if (!c) return;
    // The text is copied here because it is moved into `shownText` next.
    c->text = text;
    c->shownText = std::move(text);
    c->shownNumber = value;
}

std::optional<double> DialogForm::readNumber(int id, const NumberRange& range, OperatorMessages& messages) const {
    const FormControl* c = find(id);
    if (!c) return std::nullopt;
    // An edit shown as "0.333" for 1/3 and left unchanged reads back as 1/3, not 0.333. Any change
    // to the text makes it parse again, and the shown number must still lie in the range.
    if (c->shownNumber && c->text == c->shownText && range.contains(*c->shownNumber)) return c->shownNumber;
    const std::optional<double> value = parseEnteredNumber(c->text);
    if (value && range.contains(*value)) return value;
    // `value.has_value()` picks the wording: "not a number" when parsing failed, "out of range"
    // when it parsed but `range` refused it.
    messages.show(title, numberEntryMessage(c->label, c->text, value.has_value(), range), MessageButtons::Ok);
    return std::nullopt;
}

std::string numberEntryMessage(std::string_view label, std::u16string_view text, bool isNumber,
                               const NumberRange& range) {
    // The cut counts UTF-16 code units: 50 typed units are quoted as the first 40 followed by
    // "...".
    std::string typed = toUtf8(text.substr(0, kQuotedChars));
    if (text.size() > kQuotedChars) typed += "...";
    const std::string field = labelWithoutColon(label);
    const std::string first = isNumber ? formatText("%s: %s is out of range.", field.c_str(), typed.c_str())
                                       : formatText("%s: \"%s\" is not a number.", field.c_str(), typed.c_str());
    // The wording follows `NumberRange::contains`. With min 0, max 100 and `aboveMin` it reads
    // "above 0 and up to 100", since 0 itself is refused.
    const std::string second =
        range.aboveMin ? formatText("Please enter a number above %g and up to %g.", range.min, range.max)
                       : formatText("Please enter a number from %g to %g.", range.min, range.max);
    // The two lines are joined by "\r\n", as `OperatorMessages` expects.
    return first + "\r\n" + second;
}

}  // namespace velox
