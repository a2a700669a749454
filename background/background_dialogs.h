#pragma once
// The background files' dialogs on Qt: the load dialog, the two open-file
// pickers and the removal dialog ("BACKGROUNDFILEREMOVE").

#include <QDialog>
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "background/background_list.h"
#include "config/survey_config.h"

class QCheckBox;
class QWidget;

namespace velox {

class OperatorMessages;

// True when closed with OK: the choices are stored and saved.
bool runBackgroundLoadDialog(QWidget* owner, const Variant& variant, SurveyConfig& config, int loadedCount,
                             OperatorMessages& messages);

// The name filter of a picker: what it shows, and the patterns it matches
// in either case of their letters.
struct BackgroundPickerFilter {
    std::string description;
    std::vector<std::string> extensions;  // without the dot
};
BackgroundPickerFilter backgroundPickerFilter(bool dataFile);
std::optional<std::filesystem::path> pickBackgroundFile(QWidget* owner, bool dataFile,
                                                        const std::filesystem::path& folder);

enum BackgroundRemoveControl : int {
    IDC_BG_REMOVE_FIRST_CHECK = 1283,  // 1283 ... 1292
    IDC_BG_REMOVE_FIRST_NAME = 1293,   // 1293 ... 1302
    IDC_BG_REMOVE_SELECT_ALL = 1303,
};

class BackgroundRemoveDialog : public QDialog {
    Q_OBJECT
public:
    BackgroundRemoveDialog(QWidget* owner, const std::vector<std::u16string>& names);
    std::array<bool, BACKGROUND_FILE_MAX> marked() const;
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<QCheckBox*> checks_;
};

// The entries to remove; nothing when cancelled or none was chosen.
std::optional<std::array<bool, BACKGROUND_FILE_MAX>> runBackgroundRemoveDialog(QWidget* owner,
                                                                              const std::vector<std::u16string>& names);

}  // namespace velox
