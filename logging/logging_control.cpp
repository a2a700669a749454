/*
 * Drives the logging screen through its states (Closed, Monitoring, Stand By and Logging), turning
 * button presses, keys, menu choices and timer ticks into state changes, data file writes and
 * calls to the acquisition readers. The free functions at the top map states, variants and keys to
 * button labels, menu contents and commands. LoggingControl holds the screen's own flags: enabled
 * buttons, the map button mask, review, the running procedure and the focused button. It shares
 * the survey context and settings with the readers. A run goes from file() or continueFile() into
 * Stand By, from go() into Logging, out again through pause() or stopAtFixLimit(), and back to
 * Closed through exitLogging(). Most commands return without a word when the state does not allow
 * them, and most end with a host refresh so the window redraws.
 */
#include "logging/logging_control.h"


#include "config/settings_file.h"
#include "acquisition/gps_fix_handler.h"
#include "acquisition/gps_reader.h"
#include "geo/map_units.h"
#include "geo/utm.h"
#include "logging/acquisition_control.h"
#include "logging/append_check.h"
#include "logging/data_file_naming.h"
#include "logging/instrument_procedures.h"
#include "platform/clock.h"
#include "platform/operator_messages.h"
#include "platform/sound_player.h"
#include "platform/text.h"
#include "serial/ports.h"

namespace velox {

namespace {

// One bit per map button: bit i stands for the button BTN_MAP_FIRST + i, and mapButton() tests
// mapButtons_ against these masks.
constexpr uint32_t kAllMapButtons = (1u << kMapButtonCount) - 1;
// "&Lf", "&Rt", "U&p", "&Dn": the only map buttons of the Orv line.
constexpr uint32_t kPanButtons = 0x00F;
// "Zm&+", "Zm&-", "&Fit All": for review only.
constexpr uint32_t kZoomAndFitButtons = 0x070;
// Bit 7, the button kEnterReviewId; only the Velox line's Stand By mask sets it.
constexpr uint32_t kEnterReviewButton = 0x080;
// Bit 8, the button kExitReviewId; only the review mask sets it.
constexpr uint32_t kExitReviewButton = 0x100;
// While reviewing: pan, zoom, fit all and "&Exit Review".
constexpr uint32_t kReviewModeButtons = kPanButtons | kZoomAndFitButtons | kExitReviewButton;
// Map buttons of "+"/"=" and "-"/"_".
constexpr int kZoomInButton = BTN_MAP_FIRST + 4;
constexpr int kZoomOutButton = BTN_MAP_FIRST + 5;
// These ids line up with the mask bits above: 0x070 covers bits 4 to 6, so zoom in, zoom out and
// fit all sit at offsets 4, 5 and 6 from BTN_MAP_FIRST.
constexpr int kFitAllButton = BTN_MAP_FIRST + 6;
constexpr int kEnterReviewId = BTN_MAP_FIRST + 7;
constexpr int kExitReviewId = BTN_MAP_FIRST + 8;
// Short busy waits, one after the file dialogs and one after the logging screen is shown.
constexpr uint32_t kAfterFileWaitMs = 50;
constexpr uint32_t kShowScreenWaitMs = 20;

// Indexed by the switch in loggingStatusText, in the order Monitoring, Stand By, Logging.
const char* const kStateNames[] = {"Monitoring", "Stand By", "Logging"};
// Indexed directly by the working survey mode value.
const char* const kModeNames[] = {"Auto", "Wheel", "Manual"};

// Turns a line direction for a back-and-forth sequence. Inside LINE_WEST..LINE_EAST the result is
// 3 minus the value, so 1 becomes 2 and 0 becomes 3; a value outside that range comes back
// unchanged.
int oppositeDirection(int direction) {
    return direction >= LINE_WEST && direction <= LINE_EAST ? 3 - direction : direction;
}

// Every command the logging menu can hold, in display order. loggingPopupMenu filters this list by
// variant and by file state, and the & marks each item's access letter.
const PopupMenuItem kMenuItems[] = {
    {MENU_NEW_LINE, "New Lin&e"},
    {MENU_NEW_STATION, "&New Station"},
    {MENU_COMMENT, "&Comment"},
    {MENU_NULLING, "N&ulling"},
    {MENU_SCALE_READINGS, "Sc&ale Readings"},
    {MENU_SCALE_SPEED_BAR, "Scale Speed &Bar"},
    {MENU_PROFILE_OPTIONS, "Pr&ofile Display Options"},
    {MENU_HIDE_MENU, "&Hide Menu"},
    {MENU_MAP_SIZE, "Map &Size"},
    {MENU_MAP_DISPLAY_OPTIONS, "Map Displa&y Options"},
    {MENU_TOGGLE_VIEW, "Toggle &View"},
    {MENU_GPS_WARNING_MASK, "GPS &Warning Mask"},
    {MENU_ALARM_SETTINGS, "Alarm S&ettings"},
    {MENU_AUDIO_OPTIONS, "Au&dio Options"},
    {MENU_COORDINATES_UNITS, "Coordina&tes Display Units"},
    {MENU_CALIBRATION, "Ca&librate Filter"},
    {MENU_REMOVE_CALIBRATION, "&Remove Calibration"},
    {MENU_ENTER_BACKGROUND, "Enter Background Files"},
    {MENU_REMOVE_BACKGROUND, "Remove Background Files"},
};

// Whether the variant's menu carries the command at all.
bool variantHasCommand(InstrumentType type, int command) {
    // Commands not listed here are on every variant's menu.
    switch (command) {
        // Nulling is offered only on the variants isEm61 accepts.
        case MENU_NULLING: return isEm61(type);
        case MENU_ALARM_SETTINGS: return type == InstrumentType::Em61Lx2;
        // Both the Em61Lx2 and the Em38Mk2 carry the item, but menuCommand starts a procedure for
        // it only on the Em61Lx2.
        case MENU_CALIBRATION: return type == InstrumentType::Em61Lx2 || type == InstrumentType::Em38Mk2;
        case MENU_REMOVE_CALIBRATION: return type == InstrumentType::Em38Mk2;
        default: return true;
    }
}

// Picks the menu resource id from a base per variant, plus one when a file is open. For example,
// Em61Mk2 with a file open gives 494, and any other unlisted variant without a file gives 495.
int popupMenuId(InstrumentType type, bool fileOpen) {
    int monitoringMenu = 495;
    if (type == InstrumentType::Em61Lx2) monitoringMenu = 491;
    else if (type == InstrumentType::Em61Mk2) monitoringMenu = 493;
    else if (type == InstrumentType::Em38Mk2) monitoringMenu = 497;
    return fileOpen ? monitoringMenu + 1 : monitoringMenu;
}

// The menu commands of the letter keys (not while logging).
int menuCommandOfKey(int key) {
    // Only these upper-case letters are matched. A result of 0 means the key has no menu command,
    // which the caller reads as false.
    switch (key) {
        case 'U': return MENU_NULLING;
        case 'A': return MENU_SCALE_READINGS;
        case 'B': return MENU_SCALE_SPEED_BAR;
        case 'O': return MENU_PROFILE_OPTIONS;
        case 'S': return MENU_MAP_SIZE;
        case 'Y': return MENU_MAP_DISPLAY_OPTIONS;
        case 'W': return MENU_GPS_WARNING_MASK;
        case 'T': return MENU_COORDINATES_UNITS;
        default: return 0;
    }
}

}  // namespace

// Monitoring shows File, then Null on EM61 variants or Map Size on the others, then Exit and Menu.
// Stand By shows Go, QLine, Exit and Menu. Logging and Closed get empty labels.
std::array<std::string, kStateButtonCount> stateButtonLabels(InstrumentType type, LoggingState state) {
    switch (state) {
        case LoggingState::Monitoring:
            return {"&File", isEm61(type) ? "N&ull" : "Map &Size", "E&xit", "&Menu"};
        case LoggingState::StandBy: return {"&Go", "&QLine", "E&xit", "&Menu"};
        default: return {};
    }
}

// For example, Stand By with mode value 1 gives "Stand By (Wheel)". Closed or an unknown state
// gives an empty string.
std::string loggingStatusText(LoggingState state, int workingSurveyMode) {
    int stateIndex = 0;
    switch (state) {
        case LoggingState::Monitoring: stateIndex = 0; break;
        case LoggingState::StandBy: stateIndex = 1; break;
        case LoggingState::Logging: stateIndex = 2; break;
        default: return {};
    }
    // The mode value indexes kModeNames directly, so a value outside SURVEY_AUTO..SURVEY_MANUAL
    // falls back to index 0 and shows as "Auto".
    const int mode = workingSurveyMode >= SURVEY_AUTO && workingSurveyMode <= SURVEY_MANUAL ? workingSurveyMode : 0;
    return std::string(kStateNames[stateIndex]) + " (" + kModeNames[mode] + ")";
}

// Gives the two hint lines for the pause key setting: 1 is Enter, 2 the space bar, 3 the P key. 0
// or any other value means any key pauses, matching isPauseKey.
std::array<std::string, 2> pauseHintLines(int pauseKey) {
    switch (pauseKey) {
        case 1: return {"Tap/Click PAUSE button or", "press <ENTER> to pause"};
        case 2: return {"Tap/Click PAUSE button or", "<Space Bar> to pause"};
        case 3: return {"Tap/Click PAUSE button or", "press key <P> pause"};
        default: return {"Tap/Click PAUSE button or", "press any key to pause"};
    }
}

// With pauseKey 0 or an unknown value every key pauses. keyWhileLogging tests the soft marker keys
// first, so on an Em61Lx2 with pauseKey 0 the arrows and digits mark instead of pausing.
bool isPauseKey(int pauseKey, int key) {
    switch (pauseKey) {
        case 1: return key == KEY_ENTER;
        case 2: return key == KEY_SPACE;
        case 3: return key == 'P';
        default: return true;
    }
}

// Accepts keys in the KEY_LEFT..KEY_DOWN range and the digits 0 to 9.
bool isSoftMarkerKey(int key) { return (key >= KEY_LEFT && key <= KEY_DOWN) || (key >= '0' && key <= '9'); }

PopupMenu loggingPopupMenu(InstrumentType type, bool fileOpen) {
    PopupMenu menu{popupMenuId(type, fileOpen), {}};
    for (const PopupMenuItem& item : kMenuItems) {
        if (!variantHasCommand(type, item.command)) continue;
        // Lines, stations and comments go into a file: only with one open.
        if (!fileOpen && item.command <= MENU_COMMENT) continue;
        menu.items.push_back(item);
        // The Em38Mk2 shows the same command under another label; only the copy in menu.items is
        // relabelled, never kMenuItems.
        if (item.command == MENU_CALIBRATION && type == InstrumentType::Em38Mk2) menu.items.back().text = "Ca&libration";
    }
    return menu;
}

// Adds the line increment to the numeric value of the current line name and prints the result with
// two decimals, so "12" with increment 1 gives "13.00".
std::u16string nextLineName(std::u16string_view line, double increment) {
    const double number = parseSettingDouble(toStoredBytes(line));
    return fromStoredBytes(formatText("%.2f", number + increment));
}

// --- LoggingControl

LoggingControl::LoggingControl(const Variant& variant, SurveyConfig& config, SurveyContext& context,
                               LoggingLinks links)
    : variant_(variant), config_(config), context_(context), links_(links), dataFile_(variant, &links.messages) {}

// Clears the per-run flags in both the screen and the shared context: soft marker, broken link,
// lost message, pause hint, running procedure, focused state button and map buttons.
void LoggingControl::resetRunFlags() {
    auto& logging = context_.logging;
    context_.run.softMarkerActive = false;
    logging.instrumentLinkBroken = false;
    logging.lostShown = false;
    pauseHintShown_ = false;
    procedureRunning_ = false;
    // 0 puts the focus on the first state button.
    defaultButton_ = 0;
    mapButtons_ = 0;
}

// Runs when the logging screen opens in Monitoring. While waitForData is set, the state buttons
// stay disabled until enableStateButtons runs.
void LoggingControl::enterMonitoring() {
    context_.logging.loggingState = LoggingState::Monitoring;
    // With an instrument the commands wait for its first data; the Grad601
    // and the conductivity meters wait only when a GPS position is due too.
    const bool waitForData =
        instrumentEnabled() && (isEm61(variant_.instrumentType) || gpsEnabled());
    stateButtonsEnabled_ = !waitForData;
    // Without an instrument the channel selectors are free at once; otherwise enableStateButtons
    // opens them.
    channelSelectorsEnabled_ = !instrumentEnabled();
    // The map view starts active only with a GPS; MENU_TOGGLE_VIEW flips it when both sources
    // exist.
    mapViewActive_ = gpsEnabled();
    defaultButton_ = 0;
}

void LoggingControl::enableStateButtons() {
    stateButtonsEnabled_ = true;
    // Also when the instrument became ready only after the first fix: the
    // selectors would otherwise stay disabled for the whole run.
    channelSelectorsEnabled_ = true;
    links_.host.refresh();
}

// While set, every state button except Exit is disabled, along with the colour channels, review
// and every menu command.
void LoggingControl::setProcedureRunning(bool running) {
    procedureRunning_ = running;
    links_.host.refresh();
}

// A non-zero period is also remembered as the run's period. go() and pause() can therefore set 0
// and later restore runTimerPeriodMs_ to return to the earlier rate.
void LoggingControl::setTimerPeriod(uint32_t periodMs) {
    if (periodMs != 0) runTimerPeriodMs_ = periodMs;
    runTimerAt(periodMs);
}

// Changes the host timer without touching runTimerPeriodMs_. This serves temporary rates such as
// one poll per reading period in go().
void LoggingControl::runTimerAt(uint32_t periodMs) {
    timerPeriodMs_ = periodMs;
    links_.host.setTimerPeriod(periodMs);
}

// An Em61Mk2 with handshake mode 1 is polled: watchEm61 sends it a poll on timer ticks instead of
// checking for silence.
bool LoggingControl::polledInstrument() const {
    return variant_.instrumentType == InstrumentType::Em61Mk2 && context_.ports.handshakeMode == 1;
}

// screenState 1 marks the screen as shown, which keyDown, openMenu and menuCommand all require.
void LoggingControl::showLoggingScreen() {
    context_.logging.screenState = 1;
    links_.host.showLoggingScreen();
    if (display_) display_->surveyStarted();
    busyWait(kShowScreenWaitMs);
    links_.host.refresh();
}

// --- what the window shows

std::array<std::string, kStateButtonCount> LoggingControl::stateButtons() const {
    return stateButtonLabels(variant_.instrumentType, state());
}

// index counts from BTN_STATE_FIRST. Review disables all four buttons; otherwise Exit stays
// enabled while waiting for data and during a procedure, so the screen can always be left.
bool LoggingControl::stateButtonEnabled(int index) const {
    if (reviewActive_) return false;
    return index == BTN_STATE_EXIT - BTN_STATE_FIRST || (stateButtonsEnabled_ && !procedureRunning_);
}

// Stays true from the start of the screen until the GPS side sets firstFixSeen. It is never true
// without a GPS or with the screen closed.
bool LoggingControl::waitingForFirstFix() const {
    return gpsEnabled() && state() != LoggingState::Closed && !context_.gpsFix.firstFixSeen;
}

std::string LoggingControl::statusText() const {
    return loggingStatusText(state(), context_.derived.workingSurveyMode);
}

// Only the file's name is shown, not its folder.
std::string LoggingControl::fileText() const {
    if (!dataFile_.isOpen()) return "File:        ";
    return "File: " + dataFile_.path().filename().string();
}

// Joins the current problems with "; ". For example, a failing write plus 3 lost readings gives
// two parts; an empty result means there is nothing to report.
std::string LoggingControl::writeHealthText() const {
    const WriteHealth health = dataFile_.writeHealth();
    std::string text;
    auto add = [&text](const std::string& part) { text += (text.empty() ? "" : "; ") + part; };
    if (health.failing)
        add("Data file not written: " + std::to_string(health.lostRecords) + " records lost (" + health.lastError +
            ")");
    // Kept until logging ends: these readings are gone whatever the disk does next.
    if (health.readingsLost > 0)
        add("Readings lost, the program fell behind: " + std::to_string(health.readingsLost));
    if (health.unclosedManualReadings > 0)
        add("Manual readings paused before their closing position: " +
            std::to_string(health.unclosedManualReadings));
    return text;
}

// --- commands

void LoggingControl::buttonCommand(int id) {
    if (id >= BTN_MAP_FIRST && id < BTN_MAP_FIRST + kMapButtonCount) return mapButton(id);
    // Channel buttons number views from 1: BTN_CHANNEL_FIRST selects view 1, the next id view 2.
    if (id >= BTN_CHANNEL_FIRST && id <= BTN_CHANNEL_LAST) return selectColourChannel(id - BTN_CHANNEL_FIRST + 1);
    const int index = id - BTN_STATE_FIRST;
    if (index < 0 || index >= kStateButtonCount || !stateButtonEnabled(index)) return;
    switch (state()) {
        case LoggingState::Logging:
            // While logging, only the pause button acts.
            if (id == BTN_PAUSE) pause();
            return;
        case LoggingState::Monitoring:
            if (id == BTN_STATE_FIRST) file();
            else if (id == BTN_STATE_SECOND) menuCommand(isEm61(variant_.instrumentType) ? MENU_NULLING : MENU_MAP_SIZE);
            else if (id == BTN_STATE_EXIT) exitLogging();
            else openMenu();
            return;
        case LoggingState::StandBy:
            if (id == BTN_STATE_FIRST) go();
            else if (id == BTN_STATE_SECOND) quickLine();
            else if (id == BTN_STATE_EXIT) exitLogging();
            else openMenu();
            return;
        case LoggingState::Closed: return;
    }
}

// A press counts only when its bit is set in mapButtons_ and the map is shown. Zoom and fit also
// need review to be active, so their bits alone do not enable them.
void LoggingControl::mapButton(int id) {
    if (!display_ || !(mapButtons_ & (1u << (id - BTN_MAP_FIRST))) || !mapVisible()) return;
    switch (id) {
        case BTN_MAP_LEFT: display_->panMap(MapDirection::Left); break;
        case BTN_MAP_RIGHT: display_->panMap(MapDirection::Right); break;
        case BTN_MAP_UP: display_->panMap(MapDirection::Up); break;
        case BTN_MAP_DOWN: display_->panMap(MapDirection::Down); break;
        case kZoomInButton:
        case kZoomOutButton:
            if (reviewActive_) display_->zoomMap(id == kZoomInButton);
            break;
        case kFitAllButton:
            if (reviewActive_) display_->fitAllMap();
            break;
        case kEnterReviewId: enterReview(); break;
        case kExitReviewId: exitReview(); break;
        default: break;
    }
}

// Review exists only on the Velox line, in Stand By, with an open file and a visible map, and
// never during a procedure.
bool LoggingControl::reviewAvailable() const {
    return variant_.productLine == ProductLine::Velox && state() == LoggingState::StandBy && dataFile_.isOpen() &&
           mapVisible() && !procedureRunning_;
}

void LoggingControl::enterReview() {
    // Entering a second time, or without a display, is ignored.
    if (reviewActive_ || !display_ || !reviewAvailable()) return;
    reviewActive_ = true;
    // The review set swaps Enter Review for Exit Review and adds zoom and fit.
    mapButtons_ = kReviewModeButtons;
    display_->enterReview();
    links_.host.refresh();
}

void LoggingControl::exitReview() {
    // Returns when not reviewing, which lets exitLogging call this without checking first.
    if (!reviewActive_) return;
    reviewActive_ = false;
    mapButtons_ = standByMapButtons();
    // The channel in force during review, compared after display_->exitReview(); settings are
    // saved only if the value differs by then.
    const int reviewChannel = config_.colourMapView;
    if (display_) display_->exitReview();
    // A channel chosen in review was for review only: the settings keep the live one again.
    if (config_.colourMapView != reviewChannel) saveSettingsNow();
    links_.host.refresh();
}

// A hidden map gets no map buttons. The Velox line gets every bit except zoom, fit and Exit
// Review, leaving the pans and Enter Review; other lines get only the four pans.
uint32_t LoggingControl::standByMapButtons() const {
    if (!mapVisible()) return 0;
    return variant_.productLine == ProductLine::Velox ? kAllMapButtons & ~kZoomAndFitButtons & ~kExitReviewButton
                                                      : kPanButtons;
}

// Ignored while the selectors are disabled, during a procedure, without a map, or when the view is
// already chosen. It is also ignored when no channel view is set (colourMapView 0 or less, as
// after zeroOffsetsWithoutInstrument). Otherwise the new view is saved at once.
void LoggingControl::selectColourChannel(int view) {
    if (!channelSelectorsEnabled_ || procedureRunning_ || !mapVisible() || config_.colourMapView <= 0 ||
        config_.colourMapView == view)
        return;
    config_.colourMapView = view;
    saveSettingsNow();
    if (display_) display_->colourChannelChanged();
    links_.host.refresh();
}

// Returns whether the key is a pan key, even when the pan itself is skipped for a hidden map or no
// open file, so the caller treats it as handled. 'P' pans Up here, but keyWhileLogging tests the
// pause key first.
bool LoggingControl::panKey(int key) {
    MapDirection direction;
    switch (key) {
        case KEY_LEFT:
        case 'L': direction = MapDirection::Left; break;
        case KEY_RIGHT:
        case 'R': direction = MapDirection::Right; break;
        case KEY_UP:
        case 'P': direction = MapDirection::Up; break;
        case KEY_DOWN:
        case 'D': direction = MapDirection::Down; break;
        default: return false;
    }
    if (display_ && mapVisible() && fileOpen()) display_->panMap(direction);
    return true;
}

// Opens only on the shown screen and outside Logging; a 0 from the host means the menu was
// dismissed.
void LoggingControl::openMenu() {
    if (context_.logging.screenState != 1 || state() == LoggingState::Logging) return;
    const int chosen = links_.host.popupMenu(loggingPopupMenu(variant_.instrumentType, fileOpen()));
    if (chosen != 0) menuCommand(chosen);
}

void LoggingControl::refuse(std::string_view text) {
    links_.messages.show(std::string(INFORMATION_TITLE), std::string(text), MessageButtons::Ok);
}

// Checks that a command's data source exists and tells the operator why when it does not; commands
// not listed always pass. Map Size and Map Display Options need both a GPS and the active map
// view.
bool LoggingControl::available(int command) {
    switch (command) {
        case MENU_NEW_LINE:
        case MENU_NEW_STATION:
        case MENU_NULLING:
        case MENU_PROFILE_OPTIONS:
        case MENU_CALIBRATION:
            // The comma operator shows the refusal and then returns false.
            if (!instrumentEnabled()) return refuse(NEEDS_INSTRUMENT_TEXT), false;
            return true;
        case MENU_SCALE_SPEED_BAR:
        case MENU_GPS_WARNING_MASK:
            if (!gpsEnabled()) return refuse(NEEDS_GPS_TEXT), false;
            return true;
        case MENU_MAP_SIZE:
        case MENU_MAP_DISPLAY_OPTIONS:
            if (!gpsEnabled()) return refuse(NEEDS_GPS_TEXT), false;
            if (!mapViewActive_) return refuse(NEEDS_MAP_TEXT), false;
            return true;
        case MENU_ENTER_BACKGROUND:
            if (!mapVisible()) return refuse(NEEDS_MAP_TEXT), false;
            return true;
        default: return true;
    }
}

// Every menu command passes this gate, whether it comes from the popup, the second state button or
// a letter key. The screen must be shown and not closed, no procedure may be running, and the
// variant must carry the command with its source available. Every accepted command ends with a
// refresh.
void LoggingControl::menuCommand(int id) {
    if (context_.logging.screenState != 1 || state() == LoggingState::Closed || procedureRunning_) return;
    if (!variantHasCommand(variant_.instrumentType, id) || !available(id)) return;
    switch (id) {
        case MENU_NEW_LINE: newLine(); break;
        case MENU_NEW_STATION: newStation(); break;
        case MENU_COMMENT: comment(); break;
        case MENU_COORDINATES_UNITS: coordinatesUnits(); break;
        case MENU_NULLING:
            if (procedures_) procedures_->startNulling();
            break;
        case MENU_CALIBRATION:
            if (procedures_ && variant_.instrumentType == InstrumentType::Em61Lx2) procedures_->startFilterCalibration();
            break;
        // Without both sources the view cannot change.
        case MENU_TOGGLE_VIEW:
            // Only with both an instrument and a GPS is there a choice of views.
            if (!instrumentEnabled() || !gpsEnabled()) break;
            mapViewActive_ = !mapViewActive_;
            if (display_) display_->viewToggled();
            break;
        case MENU_SCALE_READINGS:
        case MENU_SCALE_SPEED_BAR:
        case MENU_MAP_SIZE:
        case MENU_MAP_DISPLAY_OPTIONS:
        case MENU_PROFILE_OPTIONS:
        case MENU_ALARM_SETTINGS:
        // These only open a display dialog, so without a display they do nothing.
        case MENU_GPS_WARNING_MASK: displayCommand(id); break;
        case MENU_AUDIO_OPTIONS:
            displayCommand(id);
            // The readers go by the settings they started with: they take the new ones at once.
            links_.acquisition.setAudioTicks(config_.audioTicks != 0);
            shareLinkBreakSettings(config_, context_.gpsReader);
            break;
        case MENU_ENTER_BACKGROUND:
            if (display_) display_->enterBackgroundFiles();
            break;
        case MENU_REMOVE_BACKGROUND:
            if (display_) display_->removeBackgroundFiles();
            break;
        default:
            break;
    }
    links_.host.refresh();
}

// Maps each dialog command to its display dialog; ids without a dialog do nothing.
void LoggingControl::displayCommand(int id) {
    if (!display_) return;
    switch (id) {
        case MENU_SCALE_READINGS: display_->readingScaleDialog(); break;
        case MENU_SCALE_SPEED_BAR: display_->speedScaleDialog(); break;
        case MENU_MAP_SIZE: display_->mapSizeDialog(); break;
        case MENU_ALARM_SETTINGS: display_->alarmSettingsDialog(); break;
        case MENU_AUDIO_OPTIONS: display_->audioOptionsDialog(); break;
        case MENU_GPS_WARNING_MASK: display_->gpsWarningMaskDialog(); break;
        case MENU_MAP_DISPLAY_OPTIONS: display_->mapDisplayOptionsDialog(); break;
        case MENU_PROFILE_OPTIONS: display_->profileDisplayOptionsDialog(); break;
        default: break;
    }
}

// Collects the values the data file header records from the shared context; a UTM zone not yet
// fixed is written as 0.
HeaderValues LoggingControl::headerValues() const {
    HeaderValues values;
    values.workingGpsOffsetY = context_.derived.workingGpsOffsetY;
    values.handshakeMode = context_.ports.handshakeMode;
    values.referenceEasting = context_.gpsFix.headerReference.easting;
    values.referenceNorthing = context_.gpsFix.headerReference.northing;
    const int zone = context_.gpsFix.zone.utmZone;
    values.utmZone = zone == UTM_ZONE_NOT_FIXED ? 0 : zone;
    return values;
}

// Collects the values the line start group records: the current station increment and the previous
// null values and filter factors.
LineStartValues LoggingControl::lineStartValues() const {
    LineStartValues values;
    values.stationIncrement = context_.derived.stationIncrement;
    values.previousNullValues = context_.calibration.previousNullValues;
    values.previousFilterFactorLeft = context_.derived.previousFilterFactorLeft;
    values.previousFilterFactorRight = context_.derived.previousFilterFactorRight;
    return values;
}

// Works only in Monitoring with no file open. DATA_FILE_CONTINUE leads to the checks in
// continueFile, and DATA_FILE_CREATED with an open file leads to Stand By. Any other result leaves
// the screen in Monitoring.
void LoggingControl::file() {
    if (state() != LoggingState::Monitoring || dataFile_.isOpen()) return;
    DataFileCreation creation{variant_,        config_,         dataFile_, links_.picker, links_.messages,
                              headerValues(), lineStartValues()};
    const int result = createDataFile(creation);
    busyWait(kAfterFileWaitMs);
    if (result == DATA_FILE_CONTINUE) {
        continueFile();
    } else if (result == DATA_FILE_CREATED && dataFile_.isOpen()) {
        mapButtons_ = standByMapButtons();
        if (!instrumentEnabled()) zeroOffsetsWithoutInstrument();
        enterStandBy();
    }
    links_.host.refresh();
}

void LoggingControl::zeroOffsetsWithoutInstrument() {
    // Without an instrument the positions are the antenna's own: no offset in X or Y.
    context_.derived.workingGpsOffsetY = 0.0;
    // The swath extents are recomputed with an offset of 0.0; exitLogging recomputes them later
    // from the settings.
    computeSwathExtents(variant_, config_, context_, 0.0);
    // 0 turns the colour channel selection off, so selectColourChannel ignores the channel
    // buttons.
    config_.colourMapView = 0;
}

// Every check runs before anything is written, so that a refused file stays
// exactly as it was; then the continuation header group, and the survey so
// far is drawn from the file.
void LoggingControl::continueFile() {
    // Nothing can be continued without an open file.
    if (!dataFile_.isOpen()) return;
    // Each refusal closes the file before its message is shown, so the screen stays in Monitoring
    // with no file open.
    const auto refuse = [this](const char* title, const std::string& text) {
        dataFile_.close();
        links_.messages.show(title, text, MessageButtons::Ok);
    };
    // The reader lives only inside the block below; the zone it finds is carried out here and
    // adopted only after all checks pass.
    std::optional<int> adoptedZone;
    {
        const DataFileReader reader = DataFileReader::onDescriptor(dataFile_.descriptor(), dataFile_.recordLength());
        AppendRunValues run;
        // The file is checked against the offset this run will use, which is none without an
        // instrument.
        run.workingGpsOffsetY = instrumentEnabled() ? context_.derived.workingGpsOffsetY : 0.0;
        run.validFixReceived = context_.gpsFix.firstFixSeen;
        const int zone = context_.gpsFix.zone.utmZone;
        run.utmZone = zone == UTM_ZONE_NOT_FIXED ? 0 : zone;
        // A refused verdict carries the text shown to the operator.
        const AppendVerdict verdict = checkAppendCompatibility(reader, variant_, config_, run);
        if (!verdict.accepted) return refuse(APPEND_WARNING_TITLE, verdict.refusal);
        // In the file's zone the origin moves; the file's survey is measured from there.
        if (verdict.adoptZone) adoptedZone = verdict.adoptZone;
        const MapPoint origin = adoptedZone ? originInZone(*adoptedZone) : context_.gpsFix.origin;
        if (gpsEnabled()) {
            if (display_) display_->showPleaseWait();
            // Reads the file's positions to count them and find their bounding box, calling the
            // callback to advance the progress display.
            const AppendSurveyScan scan = scanAppendSurvey(reader, origin, [this] {
                if (display_) display_->advanceProgress();
            });
            // The file's survey box must fit the present map around the origin, or the file is
            // refused.
            if (display_ && !display_->surveyBoxFitsMap(scan.box, origin))
                return refuse(APPEND_WARNING_TITLE, APPEND_MAP_TOO_SMALL_TEXT);
            // A full file cannot take one more position: it is refused, and the program goes on.
            if (scan.positions >= MAX_LOGGED_FIXES) return refuse(APPEND_INFORMATION_TITLE, APPEND_FULL_TEXT);
            links_.messages.show(APPEND_INFORMATION_TITLE, appendPositionsText(scan.positions), MessageButtons::Ok);
            // The count carries on from the file, so the MAX_LOGGED_FIXES limit covers old and new
            // positions together.
            context_.gpsReader.loggedFixCount = static_cast<int>(scan.positions);
        }
    }
    // The zone is adopted only now, when no check can refuse the file any more.
    if (adoptedZone) adoptSurveyZone(*adoptedZone);
    if (!instrumentEnabled()) zeroOffsetsWithoutInstrument();
    // A partial record at the end is dropped, so the header that follows starts on a record
    // boundary.
    dataFile_.cutToWholeRecords();
    dataFile_.writeHeader(true, config_, headerValues());
    dataFile_.writeLineStart(config_, lineStartValues());
    dataFile_.writeTimeMark();
    saveSettingsNow();
    dataFile_.reopen();
    mapButtons_ = standByMapButtons();
    enterStandBy();
    if (display_) display_->surveyContinued();
}

// The survey's first fix projected in `zone`, in map units.
MapPoint LoggingControl::originInZone(int zone) const {
    const SurveyZone& survey = context_.gpsFix.zone;
    // Projects the survey's zone reference point into the given zone, then converts both
    // coordinates to the configured map units.
    const UtmCoordinates utm = geodeticToUtm(survey.zoneReferenceLatitude, survey.zoneReferenceLongitude, zone, true);
    return {toMapUnits(utm.easting, config_.mapUnits), toMapUnits(utm.northing, config_.mapUnits)};
}

// The survey continues in the file's zone, from its first fix projected there.
void LoggingControl::adoptSurveyZone(int zone) {
    const MapPoint origin = originInZone(zone);
    // The shared fix state and the display both move to the new origin, so old and new positions
    // are measured in one frame.
    context_.gpsFix.moveIntoZone(zone, origin);
    if (display_) display_->surveyOriginMoved(origin);
}

// Enters Stand By without a refresh; its callers refresh afterwards.
void LoggingControl::enterStandBy() {
    context_.logging.loggingState = LoggingState::StandBy;
    defaultButton_ = 0;
}

// Starts or resumes logging from Stand By. The instrument is first set up for the survey mode,
// then the file gets STARTED before the state turns to Logging.
void LoggingControl::go() {
    if (state() != LoggingState::StandBy) return;
    // While the map state is MAP_FULL_WARNED, the state pause() leads to through
    // display_->mapFullWarned(), Go is refused with a ring.
    if (mapFullState() == MAP_FULL_WARNED) {
        links_.sounds.playSound(SOUND_RING, false);
        links_.messages.show("WARNING", "Cannot start logging.\r\nPlease increase the map size\r\nby 20-25%.",
                             MessageButtons::Ok);
        return;
    }
    auto& derived = context_.derived;
    if (instrumentEnabled()) {
        if (config_.surveyMode == SURVEY_WHEEL) {
            // The timer stops first, taking the timed polls and the watchdog with it, while the
            // instrument switches to wheel triggering. If that fails, the run period comes back.
            setTimerPeriod(0);
            // Logging in the wrong mode would write readings that are not
            // the wheel's: without the instrument's answer, Go is refused.
            if (!links_.acquisition.startWheelTriggering()) {
                setTimerPeriod(runTimerPeriodMs_);
                links_.messages.show(std::string(CONNECTION_ISSUE_TITLE), std::string(CONNECTION_ISSUE_TEXT),
                                     MessageButtons::Ok);
                links_.host.refresh();
                return;
            }
        } else if (config_.surveyMode == SURVEY_AUTO && polledInstrument()) {
            // One poll per reading period.
            if (derived.readingPeriodMs > 0) runTimerAt(derived.readingPeriodMs);
        } else {
            // A streaming instrument in Auto keeps one record in recordsPerReading, so a value of
            // 5 keeps one in five. Manual keeps every record.
            links_.acquisition.setRecordDecimation(config_.surveyMode == SURVEY_AUTO ? derived.recordsPerReading : 1);
        }
    }
    // No map buttons are offered while logging; pause() gives the Stand By set back.
    mapButtons_ = 0;
    // In Manual the active mode keeps its earlier value, and that value decides whether watchEm61
    // watches the link.
    if (config_.surveyMode != SURVEY_MANUAL) derived.activeSurveyMode = config_.surveyMode;
    defaultButton_ = 0;
    pauseHintShown_ = true;

    // A file that could not be written since the last pause is tried again.
    dataFile_.recover();
    // "$STARTED" goes in before the state changes, so that no GPS group of
    // the new start can precede it in the file.
    const Tick now = tickNow();
    // The same tick marks both the file's logging start and the run's resume time below.
    dataFile_.setLoggingStartTick(now);
    // A closing position still awaited from before the pause belongs to no reading of this start.
    context_.gpsReader.manualReadingTaken = false;
    dataFile_.writeEvent(fromStoredBytes(STARTED_EVENT));
    // GPS groups are let into the file only after STARTED; pause() shuts them out again before
    // PAUSED.
    dataFile_.acceptGpsGroups();
    if (display_) display_->loggingResumed();
    context_.logging.loggingState = LoggingState::Logging;
    context_.run.loggingResumeTick = now;
    links_.host.refresh();
}

// Ends the logging window at `end`: what the readers read until then and
// the window has not handled yet is handled now, while logging, so that it
// is in the file before the pause or the close.
void LoggingControl::closeLoggingWindow(Tick end) {
    dataFile_.closeLoggingWindow(end);
    links_.acquisition.handleReadBefore(end);
}

// Pauses logging. Pending readings are handled first, then the state turns to Stand By and the GPS
// groups are shut out. PAUSED, or its map-full form, is written before the instrument returns to
// its Monitoring acquisition.
void LoggingControl::pause() {
    if (state() != LoggingState::Logging) return;
    closeLoggingWindow(tickNow());
    // Those readings may have reached the limit of positions, which ended logging.
    if (state() != LoggingState::Logging) return;
    auto& logging = context_.logging;
    logging.loggingState = LoggingState::StandBy;
    context_.run.softMarkerActive = false;
    pauseHintShown_ = false;
    if (display_) display_->loggingSuspended();
    // A GPS group the reader is writing now goes in before "PAUSED", or not at all.
    dataFile_.refuseGpsGroups();
    // The last Manual reading's closing position has not come: none may
    // follow "PAUSED", and the operator sees the reading left open.
    if (context_.gpsReader.manualReadingTaken.exchange(false)) dataFile_.countUnclosedManualReading();
    const bool mapFull = mapFullState() == MAP_FULL;
    // A map that filled during logging is recorded in the event and warned about below.
    dataFile_.writeEvent(mapFull ? PAUSED_MAP_FULL_EVENT : PAUSED_EVENT);
    dataFile_.reopen();
    context_.run.loggingTimeMs = context_.run.lastLoggingTotalMs;
    if (instrumentEnabled()) {
        if (config_.surveyMode == SURVEY_WHEEL) {
            links_.acquisition.stopWheelTriggering();
            // Timed acquisition runs again: the watchdog (and the polls) with it.
            context_.derived.activeSurveyMode = SURVEY_AUTO;
            // The run period comes back after the zero that go() set.
            setTimerPeriod(runTimerPeriodMs_);
        } else if (config_.surveyMode == SURVEY_AUTO && polledInstrument()) {
            // Back to the polls of Monitoring.
            runTimerAt(runTimerPeriodMs_);
        } else {
            links_.acquisition.setRecordDecimation(1);
        }
    }
    defaultButton_ = 0;
    mapButtons_ = standByMapButtons();
    links_.host.refresh();
    if (mapFull) {
        display_->mapFullWarned();
        links_.sounds.playSound(SOUND_RING_2S, false);
        links_.messages.show("WARNING", "Please select Map Size option\r\nand increase the map size\r\nby 20-25%.",
                             MessageButtons::Ok);
    }
}

// Restarts the reading and station counters for a new line or station; the callers change
// lineCount themselves.
void LoggingControl::resetLineCounters() {
    context_.run.readingCount = 0;
    context_.run.stationStarted = false;
}

// A line start group is always followed by a time mark, as a station mark is in newStation.
void LoggingControl::writeLineStartGroup() {
    dataFile_.writeLineStart(config_, lineStartValues());
    dataFile_.writeTimeMark();
}

void LoggingControl::saveSettingsNow() { saveSettings(variant_, config_); }

// Opens the next line without the dialog, from Stand By or while logging. The name grows by
// lineIncrement, so "4" with increment 1 becomes "5.00". One-way lines restart at the start
// station; back-and-forth lines turn direction, negate the increment and start from the station
// reached.
void LoggingControl::quickLine() {
    const LoggingState s = state();
    if (s != LoggingState::StandBy && s != LoggingState::Logging) return;
    if (!instrumentEnabled()) return refuse(NEEDS_INSTRUMENT_TEXT);
    const std::u16string line = nextLineName(config_.surveyLine, config_.lineIncrement);
    const std::string question = "New Line: " + toStoredBytes(line);
    // 1 is the Yes answer; any other answer cancels with nothing changed.
    if (links_.messages.show("Quick Line", question, MessageButtons::YesNo) != 1) return;

    ++context_.run.lineCount;
    resetLineCounters();
    auto& derived = context_.derived;
    config_.surveyLine = line;
    if (config_.lineSequence == LINE_ONE_WAY) {
        derived.stationValue = config_.startStation;
    } else {
        derived.stationIncrement = -derived.stationIncrement;
        config_.lineDirection = oppositeDirection(config_.lineDirection);
    }
    config_.startStation = derived.stationValue;
    writeLineStartGroup();
    saveSettingsNow();
    links_.host.refresh();
}

// Offers the same next line as quickLine, but in a dialog the operator can edit, and only in Stand
// By. The entered line name is cut to kStoredLineLength, and the settings are saved before the
// line start group is written.
void LoggingControl::newLine() {
    if (state() != LoggingState::StandBy) return;
    const auto& derived = context_.derived;
    const bool oneWay = config_.lineSequence == LINE_ONE_WAY;
    NewLineProposal proposal;
    proposal.currentLine = config_.surveyLine;
    proposal.lastStation = derived.stationValue;
    proposal.newLine = nextLineName(config_.surveyLine, config_.lineIncrement);
    proposal.lineIncrement = config_.lineIncrement;
    proposal.lineSequence = config_.lineSequence;
    proposal.lineDirection = oneWay ? config_.lineDirection : oppositeDirection(config_.lineDirection);
    proposal.startStation = oneWay ? config_.startStation : derived.stationValue;
    // For back-and-forth lines the proposal turns the direction and negates the increment. For
    // example, increment 2.5 at station 100 proposes a line starting at 100 with -2.5.
    proposal.stationIncrement = oneWay ? derived.stationIncrement : -derived.stationIncrement;

    const std::optional<NewLineEntry> entry = links_.host.askNewLine(proposal);
    if (!entry) return;
    config_.surveyLine = entry->line.substr(0, kStoredLineLength);
    config_.lineIncrement = entry->lineIncrement;
    config_.lineSequence = entry->lineSequence;
    config_.lineDirection = entry->lineDirection;
    config_.startStation = entry->startStation;
    context_.derived.stationValue = entry->startStation;
    context_.derived.stationIncrement = entry->stationIncrement;
    saveSettingsNow();
    writeLineStartGroup();
    ++context_.run.lineCount;
    resetLineCounters();
    links_.host.refresh();
}

// Moves to a station the operator enters. A station mark and a time mark go into the file, and the
// reading counters restart.
void LoggingControl::newStation() {
    if (state() != LoggingState::StandBy) return;
    const NewStationView view{config_.surveyLine, config_.startStation, context_.derived.stationValue};
    const std::optional<double> station = links_.host.askNewStation(view);
    if (!station) return;
    context_.derived.stationValue = *station;
    resetLineCounters();
    dataFile_.writeStationMark(*station);
    dataFile_.writeTimeMark();
    saveSettingsNow();
    links_.host.refresh();
}

void LoggingControl::comment() {
    if (state() != LoggingState::StandBy || !dataFile_.isOpen()) return;
    const std::optional<std::u16string> text = links_.host.askComment();
    if (!text) return;
    // Comments are cut to kCommentLength characters and written as REC_COMMENT events.
    dataFile_.writeEvent(text->substr(0, kCommentLength), REC_COMMENT);
}

// A negative result from coordinatesDisplayOf leaves the setting unchanged. The GPS reader gets
// the new display at once through shareLinkBreakSettings, as it does after the audio options.
void LoggingControl::coordinatesUnits() {
    const CoordinatesUnitsChoice choice = coordinatesUnitsChoice(config_.nmeaData, config_.coordinatesDisplay);
    const std::optional<int> selection = links_.host.askCoordinatesUnits(choice);
    if (!selection) return;
    const int display = coordinatesDisplayOf(choice, *selection);
    if (display < 0) return;
    config_.coordinatesDisplay = display;
    shareLinkBreakSettings(config_, context_.gpsReader);
    saveSettingsNow();
}

// Setting the timer period to 0 keeps runTimerPeriodMs_, so the run's period is still remembered
// after acquisition stops.
void LoggingControl::stopAcquisition() {
    setTimerPeriod(0);
    links_.acquisition.stopReaders();
    closeGpsPort(context_);
    closeInstrumentPort(context_);
}

// From Stand By the operator must confirm, and from Monitoring Exit is immediate; Logging and
// Closed ignore it. The screen ends Closed with screenState 0, so keys and menu commands are
// ignored until it is shown again.
void LoggingControl::exitLogging() {
    const LoggingState s = state();
    if (s == LoggingState::StandBy) {
        if (links_.messages.show("Confirm Exit", "Exit Logging?", MessageButtons::YesNo) != 1) return;
    } else if (s != LoggingState::Monitoring) {
        return;
    }
    // The map size and scale of the live map come back before the screen goes.
    exitReview();
    // The readers stop before the file closes, so that none writes into a closing file.
    stopAcquisition();
    if (procedures_) procedures_->abandon();
    auto& logging = context_.logging;
    // Also for a file that could not be opened again: it is the survey's.
    if (dataFile_.isOpen()) {
        dataFile_.close();
        dataFile_.setBaseName({});
        resetLineCounters();
        context_.run.lineCount = 0;
        context_.run.loggingTimeMs = 0;
        context_.run.loggingResumeTick = 0;
        context_.run.lastLoggingTotalMs = 0;
    }
    // The next survey of this run gets its full count of positions.
    context_.gpsReader.loggedFixCount = 0;
    // The offset and the swath go back to the configured values, undoing
    // zeroOffsetsWithoutInstrument.
    context_.derived.workingGpsOffsetY = config_.gpsOffsetY;
    computeSwathExtents(variant_, config_, context_);
    context_.run.softMarkerActive = false;
    logging.instrumentLinkBroken = false;
    logging.lostShown = false;
    mapButtons_ = 0;
    pauseHintShown_ = false;
    // The background files belong to the logging run, with or without a data file.
    if (display_) display_->surveyEnded();
    logging.loggingState = LoggingState::Closed;
    context_.logging.screenState = 0;
    links_.host.showStartScreen();
}

// --- keys

void LoggingControl::keyDown(int key) {
    // Keys count only on the shown logging screen, and Logging has its own small set of keys.
    if (context_.logging.screenState != 1) return;
    if (state() == LoggingState::Logging) keyWhileLogging(key);
    else if (state() != LoggingState::Closed) keyWhileNotLogging(key);
}

void LoggingControl::keyUp(int key) {
    // A marker key released in any state clears the marker, so that it never sticks.
    if (variant_.instrumentType == InstrumentType::Em61Lx2 && config_.pauseKey == 0 && isSoftMarkerKey(key) &&
        context_.run.softMarkerActive) {
        context_.run.softMarkerActive = false;
        links_.host.refresh();
    }
}

// On an Em61Lx2 with pauseKey 0, arrows and digits are soft marker keys and never pause or pan.
// With softMarkerKey 1, a press sets the marker until keyUp clears it. Otherwise the pause key
// pauses and the pan keys pan.
void LoggingControl::keyWhileLogging(int key) {
    if (variant_.instrumentType == InstrumentType::Em61Lx2 && config_.pauseKey == 0 && isSoftMarkerKey(key)) {
        if (config_.softMarkerKey == 1 && !context_.run.softMarkerActive) {
            context_.run.softMarkerActive = true;
            links_.host.refresh();
        }
        return;
    }
    if (isPauseKey(config_.pauseKey, key)) pause();
    else panKey(key);
}

void LoggingControl::moveDefaultButton() {
    // Tab moves the focus through the four state buttons and wraps, so 3 goes back to 0.
    defaultButton_ = (defaultButton_ + 1) % kStateButtonCount;
    links_.host.refresh();
}

// Enter presses the focused button through buttonCommand, so the button's enabled check still
// applies.
void LoggingControl::pressDefaultButton() { buttonCommand(BTN_STATE_FIRST + defaultButton_); }

// In review only the review keys, the pans and the colour channel work.
void LoggingControl::keyWhileReviewing(int key) {
    switch (key) {
        case 'F': mapButton(kFitAllButton); return;
        case 'E': exitReview(); return;
        case KEY_PLUS: mapButton(kZoomInButton); return;
        case KEY_MINUS: mapButton(kZoomOutButton); return;
        // Any other key can only pan; menu letters do nothing in review.
        default: panKey(key); return;
    }
}

// Review keys take over while reviewing. Go, QLine, New Line, New Station and Comment letters act
// only in Stand By, and File only outside it.
void LoggingControl::keyWhileNotLogging(int key) {
    if (reviewActive_) return keyWhileReviewing(key);
    const bool standBy = state() == LoggingState::StandBy;
    switch (key) {
        case 'I': enterReview(); return;
        case KEY_TAB: moveDefaultButton(); return;
        case KEY_ENTER: pressDefaultButton(); return;
        case 'F':
            // In Stand By the first button is Go, which is reached with 'G' or F2 instead.
            if (!standBy) buttonCommand(BTN_STATE_FIRST);
            return;
        case 'G':
        case KEY_F2:
            if (standBy) buttonCommand(BTN_STATE_FIRST);
            return;
        case 'Q':
            if (standBy) buttonCommand(BTN_STATE_SECOND);
            return;
        case 'X': buttonCommand(BTN_STATE_EXIT); return;
        case 'M':
        case KEY_F3: buttonCommand(BTN_STATE_MENU); return;
        case 'E':
            if (standBy) menuCommand(MENU_NEW_LINE);
            return;
        case 'N':
            if (standBy) menuCommand(MENU_NEW_STATION);
            return;
        case 'C':
            if (standBy) menuCommand(MENU_COMMENT);
            return;
        default: break;
    }
    // The pan letters L, R, P and D are taken here before the menu letters, none of which they
    // share.
    if (panKey(key)) return;
    // A letter with a menu command still goes through the full gate of menuCommand.
    if (const int command = menuCommandOfKey(key)) menuCommand(command);
}

// Ends logging when the positions reach their limit. Pending readings are handled first; the state
// then goes to Monitoring rather than Stand By, and the file is closed, leaving File or Exit as
// the next steps.
void LoggingControl::stopAtFixLimit() {
    if (state() != LoggingState::Logging) return;
    // Stopping the timer keeps runTimerPeriodMs_ as the run's period.
    setTimerPeriod(0);
    closeLoggingWindow(tickNow());
    context_.logging.loggingState = LoggingState::Monitoring;
    pauseHintShown_ = false;
    // Flushed to the disk and closed before the operator reads that it is saved.
    dataFile_.close();
    links_.host.refresh();
}

// --- timers

void LoggingControl::onStatusTick() {
    // While logging, a file that cannot be written is tried again.
    if (state() == LoggingState::Logging && dataFile_.isOpen() && !dataFile_.writable()) dataFile_.recover();
    // Write failures are reported in every state, including after logging ends.
    dataFile_.reportPendingFailure();
}

// On each tick, pending write failures are reported. For EM61 variants the instrument is then
// polled or its link watched.
void LoggingControl::onTimer() {
    dataFile_.reportPendingFailure();
    if (!instrumentEnabled()) return;
    if (isEm61(variant_.instrumentType)) watchEm61();
}

void LoggingControl::watchEm61() {
    // Watches only while the active mode is Auto and no calibration dialog is open.
    if (context_.derived.activeSurveyMode != SURVEY_AUTO || context_.calibration.calibrationDialogOpen) return;
    // A polled instrument whose reader is ready gets a poll instead of the silence check.
    if (polledInstrument() && context_.em61.readerReady) {
        links_.acquisition.pollInstrument();
        return;
    }
    watchEm61Link();
}

// While logging, each tick with the link marked broken writes a connection break event. A silence
// longer than the variant's timeout marks the link broken, refreshes the screen the first time,
// and rings on each such tick when the disconnect alarm is set.
void LoggingControl::watchEm61Link() {
    auto& logging = context_.logging;
    if (state() == LoggingState::Logging && logging.instrumentLinkBroken) dataFile_.writeEvent(CONNECTION_BREAK_EVENT);
    const uint32_t silence = tickNow() - context_.logging.lastDataTick;
    // The test is <=, so with a 2000 ms timeout 2000 ms of silence passes and 2001 ms breaks the
    // link.
    if (silence <= connectionTimeoutMs(variant_.instrumentType)) return;
    logging.instrumentLinkBroken = true;
    // exchange returns the old value, so only the first tick after lostShown was cleared triggers
    // a refresh.
    if (!logging.lostShown.exchange(true)) links_.host.refresh();
    if (config_.audioDisconnectAlarm) links_.sounds.playSound(SOUND_RING, false);
}

}  // namespace velox
