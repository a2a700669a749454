#pragma once
// The logging screen's background commands: "Enter Background Files" loads
// one more file (load dialog, column checks, file picker, import into a
// temporary file, drawing, the verdict), "Remove Background Files" takes
// files off the map; the map's rebuilds draw the loaded files again. The
// list lives for one logging run. Qt-free: the screen supplies the dialogs,
// the picker and the map through BackgroundFilesHost.

#include <array>
#include <filesystem>
#include <optional>
#include <vector>

#include "background/ascii_import.h"
#include "background/background_draw.h"
#include "background/background_list.h"
#include "config/survey_config.h"
#include "config/survey_context.h"

namespace velox {

class OperatorMessages;

inline constexpr std::string_view NO_FIX_FOR_BACKGROUND_TEXT =
    "Valid GPS position must be \r\nreceived to use this option.";
inline constexpr std::string_view BACKGROUND_LIST_FULL_TEXT = "Maximum 10 background files already loaded";
inline constexpr std::string_view NO_BACKGROUND_TO_REMOVE_TEXT = "No background files to remove";
inline constexpr std::string_view FORMAT_NOT_SUPPORTED_TEXT = "Format not supported";

class BackgroundFilesHost {
public:
    virtual ~BackgroundFilesHost() = default;
    // The load dialog: true when closed with OK, having stored and saved the choices.
    virtual bool askLoad(int loadedCount) = 0;
    // The open-file picker of a data file or an ASCII file, starting in `folder`; nothing when cancelled.
    virtual std::optional<std::filesystem::path> pickFile(bool dataFile, const std::filesystem::path& folder) = 0;
    // The removal dialog over the loaded names: the entries to remove, nothing when cancelled or none chosen.
    virtual std::optional<std::array<bool, BACKGROUND_FILE_MAX>> askRemove(const std::vector<std::u16string>& names) = 0;
    virtual void saveSettings() = 0;
    // The map's background drawn anew from the list (after a removal, or a refused file's partial drawing).
    virtual void redrawBackground() = 0;
    virtual BackgroundCanvas& canvas() = 0;
};

class BackgroundFiles {
public:
    BackgroundFiles(const Variant& variant, SurveyConfig& config, const SurveyContext& context,
                    OperatorMessages& messages, BackgroundFilesHost& host, std::filesystem::path folder);

    // Command 518; the caller has checked that the map is shown.
    void enter();
    // Command 519.
    void remove();
    // Draws every loaded file from its temporary file, silently.
    void drawAll(BackgroundCanvas& canvas) const;
    // The survey moved into another UTM zone (that of a continued file): the
    // files of latitudes and longitudes are projected anew in it, so that
    // they stay where they lie on the ground, while positions given in a grid
    // stay as they are. The move started the survey box afresh: every loaded
    // position the map can place widens it again.
    void followSurveyZone(BackgroundCanvas& canvas);
    // The start of logging forgets the list; its end deletes the temporary files.
    void startOfLogging() { list_.forget(); }
    void endOfLogging() { list_.deleteAll(); }
    const BackgroundFileList& list() const { return list_; }

private:
    // Imports the picked file into the temporary file; the records written and the counts.
    std::optional<ImportCounts> import(const std::filesystem::path& picked, const std::filesystem::path& temp);
    void tell(std::string_view title, std::string_view text);

    const Variant variant_;
    SurveyConfig& config_;
    const SurveyContext& context_;
    OperatorMessages& messages_;
    BackgroundFilesHost& host_;
    BackgroundFileList list_;
};

}  // namespace velox
