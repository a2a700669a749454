/*
 * Shows a `DialogForm` as a Qt dialog and keeps the two in step. `build` makes one widget per
 * control inside group boxes stacked in one or two columns, and records widgets, labels and units
 * by control id. `push` copies the form into the widgets with their signals blocked, and `pull`
 * copies the widgets back into the form. A list, check box, radio button or button change runs
 * pull, the logic's `changed` and push in turn, while typing in an edit only pulls. OK pulls, asks
 * the logic's `accept` and closes only when it accepts.
 */
#include "platform/qt/form_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <algorithm>

namespace velox {

namespace {

// Room for a finger: the height of every control and of the two buttons.
constexpr int kControlHeight = 32;
constexpr int kButtonHeight = 40;
constexpr int kButtonWidth = 110;
constexpr int kEditWidth = 110;
constexpr int kLongEditWidth = 320;  // an edit for a long text (a receiver command)
// An edit whose `maxLength` exceeds 30 gets the wide width; `maxLength` 0 (no limit) gets the
// narrow one.
constexpr int kLongEditChars = 30;
// Larger than the platform's default: read outdoors, touched with a finger.
constexpr int kFontPixels = 15;
// A list asks for room for this many characters; a longer entry is shown
// whole in the open list and as far as it fits when chosen.
constexpr int kListChars = 12;

QString qText(const std::string& text) { return QString::fromStdString(text); }
QString qText(const std::u16string& text) { return QString::fromStdU16String(text); }

QStringList itemsOf(const FormControl& c) {
    QStringList items;
    for (const std::string& item : c.items) items << qText(item);
    return items;
}

QStringList itemsOf(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

// The object name carries a numeric identifier, as controls' names do: "1" for OK, "2" for Cancel.
QPushButton* dialogButton(QDialog* dialog, const QString& text, const char* id) {
    auto* button = new QPushButton(text, dialog);
    button->setObjectName(QString::fromLatin1(id));
    button->setMinimumSize(kButtonWidth, kButtonHeight);
    return button;
}

}  // namespace

FormDialog::FormDialog(QWidget* owner, FormLogic& logic, OperatorMessages& messages)
    : QDialog(owner), logic_(logic), messages_(messages) {
    const DialogForm& form = logic_.form();
    setObjectName(qText(form.templateName));
    setWindowTitle(qText(form.title));
    QFont larger = font();
    larger.setPixelSize(kFontPixels);
    setFont(larger);
    // The widgets must exist before `push` fills them, and the list entries must be filled before
    // the width check measures the dialog.
    build();
    push();
    showWholeEntriesWhereRoom();
}

// Lists show their entries whole when the dialog still fits its owner (or screen) that way.
void FormDialog::showWholeEntriesWhereRoom() {
    const QWidget* owner = parentWidget();
    // The room is the owner's width, else the screen's available width. When neither exists it is
    // 0, so every list keeps the twelve-character minimum.
    const int room = owner ? owner->width() : screen() ? screen()->availableGeometry().width() : 0;
    const QList<QComboBox*> lists = findChildren<QComboBox*>();
    for (QComboBox* box : lists) box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Whole entries are tried first; if the dialog then asks for more width than the room, every
    // list goes back to the twelve-character minimum.
    if (sizeHint().width() <= room) return;
    for (QComboBox* box : lists) box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The layouts keep the sizes they measured until told.
    for (QLayout* layout : findChildren<QLayout*>()) layout->invalidate();
    for (QGroupBox* group : findChildren<QGroupBox*>()) group->updateGeometry();
    layout()->invalidate();
}

void FormDialog::build() {
    const DialogForm& form = logic_.form();
    auto* root = new QVBoxLayout(this);
    auto* columnsRow = new QHBoxLayout;
    root->addLayout(columnsRow);
    // A narrow form gets a single column; group columns are clamped to it further down.
    const int columnCount = form.narrow ? 1 : 2;
    for (int i = 0; i < columnCount; ++i) {
        auto* column = new QVBoxLayout;
        columnsRow->addLayout(column, 1);
        columns_.push_back(column);
    }

    for (size_t g = 0; g < form.groups.size(); ++g) {
        const FormGroup& group = form.groups[g];
        // A group without controls gets no box and no entry in `groupBoxes_`, so a following group
        // marked `besidePrevious` is stacked in its column instead.
        const bool used = std::any_of(form.controls.begin(), form.controls.end(),
                                      [g](const FormControl& c) { return c.group == static_cast<int>(g); });
        if (!used) continue;
        auto* box = new QGroupBox(qText(group.title), this);
        auto* rows = new QFormLayout(box);
        rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        rows->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        QButtonGroup* radios = nullptr;
        QHBoxLayout* row = nullptr;  // the row the last control stands in
        for (size_t i = 0; i < form.controls.size(); ++i) {
            const FormControl& c = form.controls[i];
            if (c.group != static_cast<int>(g)) continue;
            // The next control of the group stands beside this one.
            const auto next = std::find_if(form.controls.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                           form.controls.end(),
                                           [g](const FormControl& n) { return n.group == static_cast<int>(g); });
            // The control needs a holder row when it has a unit or when the next control of the
            // same group is marked `sameRow`.
            const bool companions =
                !c.unit.empty() || c.unitId != 0 || (next != form.controls.end() && next->sameRow);
            QWidget* widget = makeControl(c, box);
            const bool labelled = (c.kind == ControlKind::List || c.kind == ControlKind::Edit ||
                                   c.kind == ControlKind::Button) &&
                                  !c.label.empty();
            QLabel* label = nullptr;
            if (labelled) {
                label = new QLabel(qText(c.label), box);
                if (c.labelId != 0) label->setObjectName(QString::number(c.labelId));
                label->setBuddy(widget);
                labels_[c.id] = label;
            }
            // `sameRow` joins only a row that is still open; after a control that filled its row
            // alone, `row` is null and the control starts its own row.
            if (c.sameRow && row) {
                if (label) row->addWidget(label);
                row->addWidget(widget);
            } else if (!companions) {
                // A control alone fills its row.
                if (label) rows->addRow(label, widget);
                else rows->addRow(widget);
                // Closing the row stops a later `sameRow` control from joining a row further up.
                row = nullptr;
            } else {
                // Each row holds its control, its unit and the controls that stand beside it.
                auto* holder = new QWidget(box);
                row = new QHBoxLayout(holder);
                row->setContentsMargins(0, 0, 0, 0);
                row->addWidget(widget);
                if (label) rows->addRow(label, holder);
                else rows->addRow(holder);
            }
            // The unit goes right after its control in the row, before any control added beside it
            // later.
            if (row && (!c.unit.empty() || c.unitId != 0)) {
                auto* unit = new QLabel(qText(c.unit), box);
                if (c.unitId != 0) unit->setObjectName(QString::number(c.unitId));
                units_[c.id] = unit;
                row->addWidget(unit);
            }
            if (c.kind == ControlKind::Radio) {
                if (!radios) radios = new QButtonGroup(box);
                // Each group box gets its own button group, so radio buttons are exclusive only
                // among those of the same box.
                radios->addButton(static_cast<QRadioButton*>(widget));
            }
        }
        // Controls side by side keep their sizes, from the left.
        for (QHBoxLayout* r : box->findChildren<QHBoxLayout*>())
            if (r->count() > 1) r->addStretch();
        // For example, column 1 in a narrow form, or column 5 in a wide one, is clamped to the
        // last column that exists.
        const int column = form.narrow ? 0 : std::clamp(group.column, 0, columnCount - 1);
        const auto previous = groupBoxes_.find(static_cast<int>(g) - 1);
        // A box stands beside the previous one only when that box exists and, in a wide form, both
        // groups name the same column.
        const bool beside = group.besidePrevious && previous != groupBoxes_.end() &&
                            (form.narrow || form.groups[g - 1].column == group.column);
        if (beside)
            placeBeside(previous->second, box);
        else
            columns_[column]->addWidget(box);
        groupBoxes_[static_cast<int>(g)] = box;
    }
    // This closing stretch keeps the groups at the top; `addPicture` inserts before it.
    for (QVBoxLayout* column : columns_) column->addStretch();

    auto* ok = dialogButton(this, QStringLiteral("OK"), "1");
    ok->setDefault(true);
    auto* cancel = dialogButton(this, QStringLiteral("Cancel"), "2");
    connect(ok, &QPushButton::clicked, this, &FormDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &FormDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);

    // Focus goes to the first control, in the form's order, that is not a note and is enabled and
    // writable.
    for (const FormControl& c : form.controls) {
        QWidget* widget = controls_[c.id];
        if (c.kind != ControlKind::Note && c.enabled && !c.readOnly && widget) {
            widget->setFocus();
            break;
        }
    }
}

QWidget* FormDialog::makeControl(const FormControl& c, QWidget* parent) {
    QWidget* widget = nullptr;
    switch (c.kind) {
        case ControlKind::List: {
            auto* box = new QComboBox(parent);
            box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            box->setMinimumContentsLength(kListChars);
            // Refilling or reselecting a list also emits this signal, which is why `push` blocks
            // signals.
            connect(box, &QComboBox::currentIndexChanged, this, [this, id = c.id] { onChanged(id); });
            widget = box;
            break;
        }
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(parent);
            edit->setMinimumWidth(c.maxLength > kLongEditChars ? kLongEditWidth : kEditWidth);
            // `textEdited` is emitted only for the operator's typing, not for `setText`, so `push`
            // filling an edit does not call back.
            connect(edit, &QLineEdit::textEdited, this, &FormDialog::onEdited);
            widget = edit;
            break;
        }
        case ControlKind::Check: {
            auto* check = new QCheckBox(parent);
            connect(check, &QCheckBox::toggled, this, [this, id = c.id] { onChanged(id); });
            widget = check;
            break;
        }
        case ControlKind::Radio: {
            auto* radio = new QRadioButton(parent);
            // The button switched off also emits `toggled`, so only the one switched on reports
            // and one click makes one call.
            connect(radio, &QRadioButton::toggled, this, [this, id = c.id](bool on) {
                if (on) onChanged(id);
            });
            widget = radio;
            break;
        }
        case ControlKind::Note: {
            auto* note = new QLabel(parent);
            note->setWordWrap(true);
            widget = note;
            break;
        }
        case ControlKind::Button: {
            auto* button = new QPushButton(parent);
            // Without this, a focused push button would become the default and Enter would press
            // it instead of OK.
            button->setAutoDefault(false);
            connect(button, &QPushButton::clicked, this, [this, id = c.id] { onChanged(id); });
            widget = button;
            break;
        }
    }
    // Notes with a zero or negative id get no object name but are still recorded in `controls_`.
    if (c.id > 0) widget->setObjectName(QString::number(c.id));
    if (c.kind != ControlKind::Note) widget->setMinimumHeight(kControlHeight);
    controls_[c.id] = widget;
    return widget;
}

void FormDialog::placeBeside(QWidget* existing, QWidget* added) {
    for (QVBoxLayout* column : columns_) {
        const int index = column->indexOf(existing);
        if (index >= 0) {
            auto* row = new QHBoxLayout;
            // `takeAt` returns the layout item; deleting it frees only the item, and the widget
            // moves into the new row.
            delete column->takeAt(index);  // the item, not the widget
            row->addWidget(existing);
            row->addWidget(added);
            column->insertLayout(index, row);
            return;
        }
        // Already in a row of its own.
        for (int i = 0; i < column->count(); ++i) {
            auto* row = qobject_cast<QHBoxLayout*>(column->itemAt(i)->layout());
            if (row && row->indexOf(existing) >= 0) {
                row->addWidget(added);
                return;
            }
        }
    }
}

void FormDialog::addPictureBeside(QWidget* picture, int group) {
    picture->setParent(this);
    const auto box = groupBoxes_.find(group);
    // A picture for a group that has no box goes to the first column instead.
    if (box == groupBoxes_.end()) return addPicture(picture, 0);
    placeBeside(box->second, picture);
}

void FormDialog::addPicture(QWidget* picture, int column) {
    picture->setParent(this);
    // The column index is clamped, so any column in a narrow dialog means column 0.
    QVBoxLayout* target = columns_[std::clamp(column, 0, static_cast<int>(columns_.size()) - 1)];
    // Before the stretch that closes the column.
    target->insertWidget(target->count() - 1, picture, 1);
}

QWidget* FormDialog::control(int id) const {
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

QLabel* FormDialog::label(int id) const {
    const auto found = labels_.find(id);
    return found == labels_.end() ? nullptr : found->second;
}

QLabel* FormDialog::unit(int id) const {
    const auto found = units_.find(id);
    return found == units_.end() ? nullptr : found->second;
}

void FormDialog::pull() {
    for (FormControl& c : logic_.form().controls) {
        QWidget* widget = control(c.id);
        switch (c.kind) {
            // An empty list has no current item and reads back as -1.
            case ControlKind::List: c.selected = static_cast<QComboBox*>(widget)->currentIndex(); break;
            case ControlKind::Edit: c.text = static_cast<QLineEdit*>(widget)->text().toStdU16String(); break;
            case ControlKind::Check:
            case ControlKind::Radio: c.selected = static_cast<QAbstractButton*>(widget)->isChecked() ? 1 : 0; break;
            case ControlKind::Note:
            case ControlKind::Button: break;
        }
    }
}

void FormDialog::push() {
    for (const FormControl& c : logic_.form().controls) {
        QWidget* widget = control(c.id);
        // The blocker stops the setters below from emitting signals that would re-enter
        // `onChanged` or `onEdited`.
        const QSignalBlocker block(widget);
        widget->setEnabled(c.enabled);
        if (QLabel* l = label(c.id)) {
            l->setText(qText(c.label));
            l->setEnabled(c.enabled);
        }
        if (const auto unit = units_.find(c.id); unit != units_.end()) {
            unit->second->setText(qText(c.unit));
            unit->second->setEnabled(c.enabled);
        }
        switch (c.kind) {
            case ControlKind::List: {
                auto* box = static_cast<QComboBox*>(widget);
                const QStringList items = itemsOf(c);
                // The list is refilled only when its entries differ, so an unchanged list keeps
                // its popup as it is.
                if (itemsOf(box) != items) {
                    box->clear();
                    box->addItems(items);
                    // The open list is made at least as wide as its widest entry plus 64 pixels,
                    // so entries show whole there even when the closed box is narrow.
                    box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) + 2 * kControlHeight);
                }
                box->setCurrentIndex(c.selected);
                break;
            }
            case ControlKind::Edit: {
                auto* edit = static_cast<QLineEdit*>(widget);
                // `maxLength` 0 leaves the edit's limit as it was.
                if (c.maxLength > 0) edit->setMaxLength(static_cast<int>(c.maxLength));
                // Setting the text only when it differs keeps the cursor where the operator left
                // it while typing.
                if (edit->text() != qText(c.text)) edit->setText(qText(c.text));
                edit->setReadOnly(c.readOnly);
                break;
            }
            case ControlKind::Check:
            case ControlKind::Radio: {
                auto* button = static_cast<QAbstractButton*>(widget);
                button->setText(qText(c.label));
                button->setChecked(c.selected != 0);
                break;
            }
            case ControlKind::Note: static_cast<QLabel*>(widget)->setText(qText(c.label)); break;
            case ControlKind::Button: static_cast<QPushButton*>(widget)->setText(qText(c.text)); break;
        }
    }
}

// Pull comes first so the logic sees the widgets' current state, and push after it so anything the
// logic changed appears; the listener hears about it last.
void FormDialog::onChanged(int id) {
    pull();
    logic_.changed(id);
    push();
    if (listener_) listener_();
}

// Typing is not passed to the logic; the form's text stays current for the listener and for OK.
void FormDialog::onEdited() {
    pull();
    if (listener_) listener_();
}

void FormDialog::accept() {
    pull();
    // The logic receives the dialog's message channel, so a refused entry is explained before this
    // returns.
    const FormOutcome outcome = logic_.accept(messages_);
    if (outcome.accepted) {
        QDialog::accept();
        return;
    }
    // On refusal, `push` shows anything the logic changed, and the control it names gets focus; an
    // edit has its text selected so that typing replaces it.
    push();
    if (QWidget* widget = control(outcome.focusId)) {
        widget->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->selectAll();
    }
}

void FormDialog::keyPressEvent(QKeyEvent* event) {
    // Shift and keypad flags are allowed, so "C" or Shift+C cancels while Ctrl+C does not; the key
    // arrives here only when the focused control did not take it.
    const bool plain = (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier;
    if (event->key() == Qt::Key_C && plain) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace velox
