/*
 * Builds the background dialogs on Qt widgets: the load dialog runs a BackgroundLoadForm inside a
 * FormDialog, the picker turns a BackgroundPickerFilter into a Qt name filter, and
 * BackgroundRemoveDialog lists the loaded names with a check box each. Each dialog is placed over
 * its owner and run modally, and its run function turns the outcome into a bool or an optional.
 * The removal dialog keeps only its check boxes as state, and marked() reads them back after exec
 * returns.
 */
#include "background/background_dialogs.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>

#include "background/background_load_form.h"
#include "platform/qt/dialog_placement.h"
#include "platform/qt/form_dialog.h"

namespace velox {

bool runBackgroundLoadDialog(QWidget* owner, const Variant& variant, SurveyConfig& config, int loadedCount,
                             OperatorMessages& messages) {
    BackgroundLoadForm logic(variant, config, loadedCount);
    FormDialog dialog(owner, logic, messages);
    placeOverOwner(dialog, owner);
    // Only Accepted counts as true; any other way of closing leaves false.
    return dialog.exec() == QDialog::Accepted;
}

BackgroundPickerFilter backgroundPickerFilter(bool dataFile) {
    // Each extension is listed in upper case; pickBackgroundFile adds the lower-case pattern.
    if (!dataFile) return {"ASCII Files (*.ASC,*.TXT,*.DAT,*.XYZ)", {"TXT", "ASC", "DAT", "XYZ"}};
    // The data files of every program of the family, on both product lines.
    return {"Velox, Routesmith, Multi)",
            {"T61", "RX2", "TX2", "T31", "TM8", "T38", "P61", "H31", "382", "601", "H38", "RGR", "GXY", "T34", "H34"}};
}

std::optional<std::filesystem::path> pickBackgroundFile(QWidget* owner, bool dataFile,
                                                        const std::filesystem::path& folder) {
    const BackgroundPickerFilter filter = backgroundPickerFilter(dataFile);
    QStringList patterns;
    // Each extension gives its upper-case pattern and, when lowering changes it, a lower-case one:
    // "TXT" gives "*.TXT *.txt", while "382" gives only "*.382".
    for (const std::string& extension : filter.extensions) {
        std::string lower = extension;
        // Converting through unsigned char keeps std::tolower defined for bytes above 127.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        patterns << QString::fromStdString("*." + extension);
        if (lower != extension) patterns << QString::fromStdString("*." + lower);
    }
    QFileDialog dialog(owner);
    // Qt's own dialog is used rather than the platform's.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The description is shown as it is; the patterns behind it match either case.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDirectory(QString::fromStdString(folder.string()));
    dialog.setNameFilter(QString::fromStdString(filter.description) + " (" + patterns.join(' ') + ")");
    // Cancelling, or accepting with no selection, yields nothing; otherwise the first selected
    // file is taken, and ExistingFile lets only one be chosen.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().first().toStdString());
}

BackgroundRemoveDialog::BackgroundRemoveDialog(QWidget* owner, const std::vector<std::u16string>& names)
    : QDialog(owner) {
    setObjectName(QStringLiteral("BACKGROUNDFILEREMOVE"));
    setWindowTitle(QStringLiteral("Remove BackGround Files"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("List of loaded background files:"), this));
    auto* grid = new QGridLayout;
    // At most BACKGROUND_FILE_MAX rows are built, so checks_ never holds more boxes than the array
    // that marked() returns.
    const int shown = std::min<int>(static_cast<int>(names.size()), BACKGROUND_FILE_MAX);
    for (int i = 0; i < shown; ++i) {
        auto* check = new QCheckBox(QString::asprintf("%3d.", i + 1), this);
        // Each row's controls take numeric object names from the control ids: the row at index 2
        // gets 1285 for its box and 1295 for its name.
        check->setObjectName(QString::number(IDC_BG_REMOVE_FIRST_CHECK + i));
        check->setMinimumHeight(32);
        auto* name = new QLabel(QString::fromStdU16String(names[static_cast<std::size_t>(i)]), this);
        name->setObjectName(QString::number(IDC_BG_REMOVE_FIRST_NAME + i));
        grid->addWidget(check, i, 0);
        grid->addWidget(name, i, 1);
        checks_.push_back(check);
    }
    layout->addLayout(grid);
    auto* selectAll = new QPushButton(QStringLiteral("Select All"), this);
    selectAll->setObjectName(QString::number(IDC_BG_REMOVE_SELECT_ALL));
    // Not an auto-default button, so Enter goes to OK, the default, rather than pressing Select
    // All.
    selectAll->setAutoDefault(false);
    connect(selectAll, &QPushButton::clicked, this, [this] {
        for (QCheckBox* check : checks_) check->setChecked(true);
    });
    layout->addWidget(selectAll);
    auto* note = new QLabel(QStringLiteral("Select each file that is to be removed or click on the Select All "
                                           "button to remove all files "),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    // Like the other controls, the buttons carry numeric object names.
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    connect(ok, &QPushButton::clicked, this, &BackgroundRemoveDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &BackgroundRemoveDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

std::array<bool, BACKGROUND_FILE_MAX> BackgroundRemoveDialog::marked() const {
    std::array<bool, BACKGROUND_FILE_MAX> marked{};
    // Entries past the rows shown stay false.
    for (std::size_t i = 0; i < checks_.size(); ++i) marked[i] = checks_[i]->isChecked();
    return marked;
}

void BackgroundRemoveDialog::accept() {
    const auto chosen = marked();
    // OK without a choice removes nothing.
    if (std::find(chosen.begin(), chosen.end(), true) == chosen.end()) return reject();
    QDialog::accept();
}

void BackgroundRemoveDialog::keyPressEvent(QKeyEvent* event) {
    // C alone or with Shift cancels, in either letter case; any other key, or C with Ctrl or Alt,
    // goes on to QDialog's handling.
    if (event->key() == Qt::Key_C && (event->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier) return reject();
    QDialog::keyPressEvent(event);
}

std::optional<std::array<bool, BACKGROUND_FILE_MAX>> runBackgroundRemoveDialog(QWidget* owner,
                                                                              const std::vector<std::u16string>& names) {
    BackgroundRemoveDialog dialog(owner, names);
    placeOverOwner(dialog, owner);
    // The dialog is still alive here, so its boxes can be read after exec.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.marked();
}

}  // namespace velox
