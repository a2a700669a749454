/*
 * Ties the logging screen's panes to the map, swath, background files and profile panes. The
 * constructor links the swath and map to each other and routes swath edges into the open data
 * file. It also hands the map view to the map pane and registers itself as the screen's layout
 * listener and display. Logging events, dialogs and background-file requests then arrive as calls,
 * and each updates the affected parts and repaints. Redrawing from history reads the open data
 * file again through openFileReader, replaying it onto the map or refilling the profile panes.
 * Em61Mk2 instruments use the Mk2 pane set, and the other instrument types use the Lx2 set.
 */
#include "app/survey_display.h"

#include "acquisition/gps_setup_dialogs.h"
#include "background/background_dialogs.h"
#include "display/alarm_dialogs.h"
#include "display/color_bar_wnd.h"
#include "display/display_option_dialogs.h"
#include "display/map_size_dialog.h"
#include "display/map_wnd.h"
#include "display/scale_dialogs.h"
#include "display/screen_log_wnd.h"
#include "logging/data_file_reader.h"
#include "platform/paths.h"
#include "review/map_replay.h"
#include "review/profile_refill.h"

namespace velox {

// Both pane sets are built whatever the instrument, and the instrument type picks which one is
// relaid, reset and refilled.
SurveyDisplay::SurveyDisplay(const Variant& variant, SurveyConfig& config, SurveyContext& context,
                             ScreenLogWnd& screen, SoundPlayer& sounds)
    : variant_(variant),
      config_(config),
      context_(context),
      screen_(screen),
      sounds_(sounds),
      map_(config, context, screen.palette(), screen.fonts().fontBold28, screen.fonts().fontText),
      background_(variant, config, context, screen.messages(), *this, temporaryFolder()),
      swath_(config, context),
      panes_(config, screen.palette(),
             Lx2PaneSet{screen.curveWnd(1), screen.curveWnd(2), screen.decayWnd(), screen.barQWnd(),
                        screen.barIWnd()}),
      mk2Panes_(config, screen.palette(), Mk2PaneSet{screen.curveWnd(0), screen.decayWnd()}) {
    swath_.setSurface(&map_);
    map_.setSwath(&swath_);
    // Edges are written only while a control exists and its data file is open. Otherwise they are
    // dropped.
    swath_.setRecordWriter([this](int n, double leftX, double leftY, double rightX, double rightY) {
        if (LoggingControl* control = screen_.control(); control && control->fileOpen())
            control->dataFile().writeSwathEdge(n, leftX, leftY, rightX, rightY);
    });
    map_.setHost(this);
    screen_.mapWnd()->showMapView(map_);
    ColorBarWnd* colourBar = screen_.colorBarWnd();
    colourBar->placeFor(variant_.instrumentType);
    colourBar->setColourPalette(&screen_.palette());
    colourBar->setLabelFont(screen_.fonts().fontText);
    screen_.setLayoutListener([this] { onLayout(); });
    screen_.setDisplay(*this);
}

bool SurveyDisplay::mapShown() const {
    const LoggingControl* control = screen_.control();
    return control && control->mapViewActive();
}

bool SurveyDisplay::reviewActive() const {
    const LoggingControl* control = screen_.control();
    return control && control->reviewActive();
}

void SurveyDisplay::mapSizeChanged() { screen_.update(); }

// Returns nothing when there is no control, no open file or a negative descriptor. The reader
// works on the control's descriptor and record length rather than opening the file by name.
std::optional<DataFileReader> SurveyDisplay::openFileReader() const {
    LoggingControl* control = screen_.control();
    if (!control || !control->fileOpen() || control->dataFile().descriptor() < 0) return std::nullopt;
    return DataFileReader::onDescriptor(control->dataFile().descriptor(), control->dataFile().recordLength());
}

void SurveyDisplay::onLayout() {
    // The screen itself may still be hidden here: the layout says whether the map is shown.
    const MapWnd* mapPane = screen_.mapWnd();
    if (screen_.layout().mapShown) map_.setPaneSize(mapPane->width(), mapPane->height());
    relayoutPanes();
    screen_.speedWnd()->setSpeedScale(config_.speedScaleMax);
}

void SurveyDisplay::replaySurvey(MapView& map) {
    const std::optional<DataFileReader> reader = openFileReader();
    if (!reader) return;
    // The progress callback repaints the map pane after each step, so the operator sees the replay
    // advance.
    const MapReplayResult result = replayFileToMap(*reader, config_, swath_.scale(), map, [this] { advanceProgress(); });
    // A continued file's earlier survey belongs to the survey: fit all and the map-size check see it.
    if (result.box && map.state().surveyBoxSet) {
        // Both corners of the file's box are added, so the survey box covers the live survey and
        // the file's. Nothing changes while the live box is not yet set.
        map.state().extendSurveyBox(result.box->minEasting, result.box->minNorthing);
        map.state().extendSurveyBox(result.box->maxEasting, result.box->maxNorthing);
        context_.gpsFix.surveyBox = map.state().surveyBox;
    }
}

// The point count comes from the width of the profile pane: pane 0 for Em61Mk2, pane 1 otherwise.
// The panes are cleared, then every point is fed as logged, with marks reapplied in file order.
void SurveyDisplay::refillProfiles() {
    const std::optional<DataFileReader> reader = openFileReader();
    if (!reader) return;
    const bool mk2 = variant_.instrumentType == InstrumentType::Em61Mk2;
    const CurveWnd* profile = screen_.curveWnd(mk2 ? 0 : 1);
    const ProfileRefill refill = velox::refillProfiles(*reader, config_, profilePointCount(profile->width()));
    if (mk2) mk2Panes_.clearProfiles();
    else panes_.clearProfiles();
    for (const RefillPoint& point : refill.points) {
        // Each point carries its own reading type, which chooses the pane set it is fed to.
        if (const auto* lx2 = std::get_if<Lx2Reading>(&point.reading)) {
            panes_.onReading(*lx2, refill.sensorCount, true);
            if (point.mark) panes_.markProfiles();
        } else {
            mk2Panes_.onReading(std::get<Mk2Reading>(point.reading), true);
            if (point.mark) mk2Panes_.markProfiles();
        }
    }
}

void SurveyDisplay::enterReview() {
    map_.mapEnterReview();
    screen_.update();
}

void SurveyDisplay::exitReview() {
    // The map leaves review before the profiles are refilled from the file and the screen
    // repaints.
    map_.mapLeaveReview();
    refillProfiles();
    screen_.update();
}

void SurveyDisplay::showPleaseWait() {
    map_.showMapMessage(MAP_MESSAGE_PLEASE_WAIT);
    screen_.mapWnd()->repaint();
}

void SurveyDisplay::advanceProgress() {
    map_.advanceProgress();
    screen_.mapWnd()->repaint();
}

void SurveyDisplay::surveyOriginMoved(MapPoint origin) {
    map_.setOrigin(origin.easting, origin.northing);
    // The next fix places the live view anew around the operator.
    map_.state().reanchorPending = map_.state().mapInitialised;
    // Background files of latitudes and longitudes follow the survey into its new zone's grid.
    background_.followSurveyZone(backgroundCanvas_);
}

void SurveyDisplay::surveyContinued() {
    // The swath scale is updated before the rebuild so that the redrawn survey takes its colours
    // from the current scale.
    swath_.updateScale();
    // The background too: a move into the file's zone has carried it into another grid.
    map_.rebuild({.background = true, .survey = true});
    refillProfiles();
    screen_.update();
}

void SurveyDisplay::redrawSurveyColours() {
    // As in surveyContinued, the scale comes first, and only the survey layer is rebuilt.
    swath_.updateScale();
    map_.rebuild({.survey = true});
}

void SurveyDisplay::relayoutPanes() {
    if (variant_.instrumentType == InstrumentType::Em61Mk2) mk2Panes_.relayout();
    else panes_.relayout();
}

void SurveyDisplay::resetPanes() {
    if (variant_.instrumentType == InstrumentType::Em61Mk2) mk2Panes_.reset();
    else panes_.reset();
}

void SurveyDisplay::onLx2Reading(const Lx2Reading& reading, int sensorCount, bool logged) {
    panes_.onReading(reading, sensorCount, logged);
}

void SurveyDisplay::onMk2Reading(const Mk2Reading& reading, bool logged) { mk2Panes_.onReading(reading, logged); }

void SurveyDisplay::onSpeed(std::optional<double> speed) {
    if (speed) screen_.speedWnd()->speedBarUpdate(*speed);
}

// --- LoggingDisplay

void SurveyDisplay::surveyStarted() {
    background_.startOfLogging();
    swath_.updateScale();
    swath_.swathReset();
    resetPanes();
    map_.mapStartSurvey();
}

void SurveyDisplay::panMap(MapDirection direction) { map_.mapPan(direction); }

void SurveyDisplay::colourChannelChanged() { redrawSurveyColours(); }

void SurveyDisplay::readingScaleDialog() {
    // The colour bar previews only when the map is shown, the colour map view is on and GPS input
    // is enabled. Otherwise the dialog gets null.
    const bool preview = mapShown() && config_.colourMapView > 0 && config_.gpsInput != 0;
    const ReadingScaleOutcome outcome =
        ReadingScaleDialog::run(&screen_, variant_, config_, preview ? screen_.colorBarWnd() : nullptr);
    if (!outcome.accepted) return;
    relayoutPanes();
    swath_.updateScale();
    // The map is rebuilt only when the dialog asks for it and the colour map view is on. Otherwise
    // the new scale is applied without redrawing the map.
    if (outcome.rebuildMap && config_.colourMapView > 0) redrawSurveyColours();
    screen_.update();
}

void SurveyDisplay::speedScaleDialog() {
    if (SpeedScaleDialog::run(&screen_, variant_, config_) == 1) {
        screen_.speedWnd()->setSpeedScale(config_.speedScaleMax);
        screen_.update();
    }
}

void SurveyDisplay::mapSizeDialog() {
    // The profiles are refilled only when the new map size was applied, signalled by a result of
    // 1.
    if (mapApplySizeDialog(&screen_, map_, config_, screen_.messages(), sounds_) == 1) refillProfiles();
}

void SurveyDisplay::alarmSettingsDialog() {
    if (runAlarmSetupDialog(&screen_, variant_, config_) != 1) return;
    refillProfiles();
    screen_.update();
}

void SurveyDisplay::audioOptionsDialog() {
    if (runAudioOptionsDialog(&screen_, variant_, config_) != 1) return;
    refillProfiles();
    screen_.update();
}

void SurveyDisplay::gpsWarningMaskDialog() {
    // The fix handler judges the next fix by the new mask; the status line is redrawn by the control.
    runGpsMaskDialog(&screen_, variant_, config_, screen_.messages());
}

void SurveyDisplay::mapDisplayOptionsDialog() {
    QtColourChooser chooser(&screen_);
    const MapDisplayPlace place{false, context_.screen.clientWidth, &map_.state(), &sounds_};
    MapDisplayOutcome outcome;
    if (runMapDisplayDialog(&screen_, variant_, config_, context_, place, chooser, screen_.messages(), &outcome) == 1)
        applyMapDisplayChanges(outcome);
}

void SurveyDisplay::applyMapDisplayChanges(const MapDisplayOutcome& outcome) {
    // The position pens are rebuilt on every accepted dialog, whether or not anything changed.
    recreatePositionPens(screen_.palette(), config_);
    if (outcome.changed != 0) {
        screen_.showChannelSelectors();
        screen_.update();
        swath_.updateScale();
    }
    const MapDisplayApply apply = mapDisplayApply(outcome, config_.colourMapView);
    const MapRedraw redraw{.survey = apply.replaySurvey};
    // At most one map action runs, in this precedence: a new size, then a rebuild, then only
    // recomposing the live view. The profiles are refilled in every case.
    if (apply.applySize)
        map_.applyMapSize(outcome.mapSize, redraw);
    else if (apply.rebuild)
        map_.rebuild(redraw);
    else if (apply.recomposeOnly)
        map_.showLiveView();
    refillProfiles();
}

void SurveyDisplay::profileDisplayOptionsDialog() {
    QtColourChooser chooser(&screen_);
    if (runProfileDisplayDialog(&screen_, variant_, config_, context_, chooser, screen_.messages()) != 1) return;
    recreateProfilePens(screen_.palette(), config_);
    // The curves are drawn again from the file in their new pens, the bars in theirs.
    relayoutPanes();
    refillProfiles();
    screen_.update();
}

void SurveyDisplay::viewToggled() {
    // The panes start empty and the map returns to its live view on each toggle.
    resetPanes();
    map_.showLiveView();
}

void SurveyDisplay::loggingResumed() {
    // Resuming sets up the swath as surveyStarted does, with the scale first and then a reset.
    swath_.updateScale();
    swath_.swathReset();
}

void SurveyDisplay::loggingSuspended() { swath_.suspendCollection(); }

// --- background files

void SurveyDisplay::enterBackgroundFiles() {
    background_.enter();
    screen_.update();
    screen_.setFocus();
}

void SurveyDisplay::removeBackgroundFiles() {
    background_.remove();
    screen_.update();
    screen_.setFocus();
}

bool SurveyDisplay::askLoad(int loadedCount) {
    return runBackgroundLoadDialog(&screen_, variant_, config_, loadedCount, screen_.messages());
}

std::optional<std::filesystem::path> SurveyDisplay::pickFile(bool dataFile, const std::filesystem::path& folder) {
    return pickBackgroundFile(&screen_, dataFile, folder);
}

std::optional<std::array<bool, BACKGROUND_FILE_MAX>> SurveyDisplay::askRemove(const std::vector<std::u16string>& names) {
    return runBackgroundRemoveDialog(&screen_, names);
}

void SurveyDisplay::saveSettings() { velox::saveSettings(variant_, config_); }

// --- MapSink

void SurveyDisplay::startSurvey(MapPoint origin) { map_.setOrigin(origin.easting, origin.northing); }

void SurveyDisplay::closeColourPiece() {
    // Rotation is given whether logging runs, whether the instrument is enabled, whether the
    // colour map is on and whether the logging screen is visible.
    swath_.colourBuffer().colourBufferRotate(logging(), config_.instrumentEnabled != 0, config_.colourMapView > 0,
                                             screen_.isVisible());
}

void SurveyDisplay::onFix(const MapFix& fix) {
    // mapOnFix takes northing before easting, the reverse of setOrigin.
    map_.mapOnFix(fix.logging, fix.position.northing, fix.position.easting, fix.distance);
}

}  // namespace velox
