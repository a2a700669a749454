#pragma once
// The logging screen's map, colour swath and panes for one program run, and
// the display commands of the logging control: the GPS fix handler hands its
// fixes here (MapSink), the EM61 reading handlers their colour entries
// (through the swath) and their readings, and the control its map, scale and
// option commands (LoggingDisplay). Everything runs on the user-interface
// thread.

#include <optional>

#include "acquisition/em61_decode.h"
#include "acquisition/em61_mk2_decode.h"
#include "acquisition/gps_fix_handler.h"
#include "background/background_files.h"
#include "background/background_map.h"
#include "config/survey_config.h"
#include "config/survey_context.h"
#include "display/display_options.h"
#include "display/map_view.h"
#include "display/profile_panes.h"
#include "display/swath.h"
#include "logging/data_file_reader.h"
#include "logging/logging_display.h"

namespace velox {

class ScreenLogWnd;
class SoundPlayer;

class SurveyDisplay final : public LoggingDisplay, public MapSink, private MapHost, private BackgroundFilesHost {
public:
    SurveyDisplay(const Variant& variant, SurveyConfig& config, SurveyContext& context, ScreenLogWnd& screen,
                  SoundPlayer& sounds);

    // The reading handler's link to the colour map.
    ColourSwathInput& colourInput() { return swath_; }
    MapView& map() { return map_; }
    const ColourSwath& swath() const { return swath_; }

    // An EM61 reading of the normal phase: the bars always move, the
    // profiles only with the readings that were logged.
    void onLx2Reading(const Lx2Reading& reading, int sensorCount, bool logged);
    void onMk2Reading(const Mk2Reading& reading, bool logged);
    // The profiles start their curves afresh (the instrument's procedures).
    void resetProfiles() { resetPanes(); }
    // The speed of the last accepted fix, in `speedUnits`; nothing while unknown.
    void onSpeed(std::optional<double> speed);

    // LoggingDisplay
    void surveyStarted() override;
    void panMap(MapDirection direction) override;
    void colourChannelChanged() override;
    void readingScaleDialog() override;
    void speedScaleDialog() override;
    void mapSizeDialog() override;
    void alarmSettingsDialog() override;
    void audioOptionsDialog() override;
    void gpsWarningMaskDialog() override;
    void mapDisplayOptionsDialog() override;
    void profileDisplayOptionsDialog() override;
    // What an OK of "Map Display Options" changed, shown on the map with at most one rebuild.
    void applyMapDisplayChanges(const MapDisplayOutcome& outcome);
    void viewToggled() override;
    void loggingResumed() override;
    void loggingSuspended() override;
    int mapFullState() const override { return map_.mapFullState(); }
    void mapFullWarned() override { map_.mapFullWarned(); }
    void enterReview() override;
    void exitReview() override;
    void zoomMap(bool zoomIn) override { map_.mapZoom(zoomIn); }
    void fitAllMap() override { map_.mapFitAll(); }
    void showPleaseWait() override;
    void advanceProgress() override;
    bool surveyBoxFitsMap(const SurveyBox& box, MapPoint origin) const override {
        return map_.boxFitsTileLimits(box, origin);
    }
    void surveyOriginMoved(MapPoint origin) override;
    void surveyContinued() override;
    void enterBackgroundFiles() override;
    void removeBackgroundFiles() override;
    void surveyEnded() override { background_.endOfLogging(); }
    const BackgroundFileList& backgroundFiles() const { return background_.list(); }

    // MapSink
    void startSurvey(MapPoint origin) override;
    void closeColourPiece() override;
    void onFix(const MapFix& fix) override;
    bool inReview() const override { return reviewActive(); }

private:
    // MapHost
    bool mapShown() const override;
    bool reviewActive() const override;
    // The loaded background files, from their temporary files.
    void drawBackground(MapView&) override { background_.drawAll(backgroundCanvas_); }
    // The survey layer from the open data file.
    void replaySurvey(MapView& map) override;
    void mapSizeChanged() override;

    // BackgroundFilesHost
    bool askLoad(int loadedCount) override;
    std::optional<std::filesystem::path> pickFile(bool dataFile, const std::filesystem::path& folder) override;
    std::optional<std::array<bool, BACKGROUND_FILE_MAX>> askRemove(const std::vector<std::u16string>& names) override;
    void saveSettings() override;
    void redrawBackground() override { map_.rebuild({.background = true}); }
    BackgroundCanvas& canvas() override { return backgroundCanvas_; }

    void onLayout();
    // The profile panes drawn afresh from the end of the open data file.
    void refillProfiles();
    // The open data file read by its own record length; nothing while none is open.
    std::optional<DataFileReader> openFileReader() const;
    // The colours of the readings changed: the survey is drawn again from the file.
    void redrawSurveyColours();
    bool logging() const { return context_.logging.loggingState == LoggingState::Logging; }
    // The pane feed of the instrument.
    void relayoutPanes();
    void resetPanes();

    const Variant variant_;
    SurveyConfig& config_;
    SurveyContext& context_;
    ScreenLogWnd& screen_;
    SoundPlayer& sounds_;
    MapView map_;
    MapBackgroundCanvas backgroundCanvas_{map_};
    BackgroundFiles background_;
    ColourSwath swath_;
    Lx2PaneFeed panes_;
    Mk2PaneFeed mk2Panes_;
};

}  // namespace velox
