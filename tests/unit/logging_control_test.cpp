// The logging screen's control without a window: state machine, buttons,
// keys and the soft marker, menu availability, the line, station and
// comment commands with the records they leave in the file, exit, and the
// EM61-LX2 watchdog.

#include <algorithm>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "acquisition/gps_reader.h"
#include "config/survey_config.h"
#include "config/survey_context.h"
#include "data_file_test_support.h"
#include "geo/utm.h"
#include "logging/append_check.h"
#include "logging/data_file_reader.h"
#include "logging/instrument_procedures.h"
#include "logging/logging_control.h"
#include "logging_test_support.h"
#include "platform/handover.h"
#include "platform/text.h"
#include "serial/ports.h"
#include "serial_pty.h"
#include "test_support.h"

namespace velox {
namespace {

using test::AcceptingPicker;
using test::RecordingMessages;
using test::ScriptedHost;
using test::FakeAcquisition;
using test::ManualClock;
using test::RecordingSounds;

// The variant most tests run with: an EM61-LX2 on the Velox line, its third member
// value-initialised. Other tests build their own variant to show how a different instrument or
// product line changes the behaviour.
const Variant kLx2{InstrumentType::Em61Lx2, ProductLine::Velox, {}};

// A logging screen in Monitoring, as the start of logging leaves it, with
// its first data arrived.
struct Screen {
    // The context gets the variant and its derived settings before the control is built, so the
    // control starts from the same derived values the tests read. The data folder is pointed at
    // this screen's temporary root before any file is opened. Then the start of logging is
    // replayed in order: the run flags are reset, Monitoring is entered, and the state buttons are
    // enabled as the first data would enable them. The monitoring timer is set to 100 ms, which
    // the later `timerPeriod` checks expect to find again.
    explicit Screen(const Variant& v = kLx2, SurveyConfig settings = SurveyConfig()) : variant(v), config(settings) {
        context.variant = variant;
        deriveSettingsValues(variant, config, context);
        control = std::make_unique<LoggingControl>(variant, config, context,
                                                   LoggingLinks{messages, picker, sounds, acquisition, host});
        // Set after the control exists; `file()` is only called later, so every data file a test
        // creates lands in this screen's own temporary folder.
        config.dataFolder = fromUtf8(data.path().string());
        control->resetRunFlags();
        control->enterMonitoring();
        control->enableStateButtons();
        control->setTimerPeriod(100);
        // ExitFromMonitoringAsksNothing expects exit to put this back to 0, so it starts at 1
        // here, as the open screen would leave it.
        context.logging.screenState = 1;
    }
    LoggingState state() const { return control->state(); }
    // This helper returns void so that it can use ASSERT_EQ. In gtest a fatal failure inside a
    // helper ends only the helper, so the test goes on; when Stand By was not reached, the test's
    // own later checks report it.
    void toStandBy() {
        control->file();
        ASSERT_EQ(state(), LoggingState::StandBy);
    }
    // Decodes the file at the control's current path from the disk, record by record, with the
    // layout of this screen's variant. Tests therefore see only what has actually been written,
    // not anything the control still holds.
    std::vector<DataRecord> records() const {
        DataFileReader reader(control->dataFile().path(), RECORD_LENGTH);
        const RecordLayout layout = layoutOf(variant.instrumentType, variant.productLine);
        std::vector<DataRecord> out;
        for (std::size_t i = 0; i < reader.recordCount(); ++i) out.push_back(decodeRecord(layout, reader.record(i).bytes));
        return out;
    }
    // Event and comment texts in file order, e.g. "X$STARTED", "CPAUSED".
    std::vector<std::string> events() const {
        // Each entry is the record's type letter followed by its text. In the tests "X" marks an
        // event and "C" a comment. The text is dereferenced without a check, so every event and
        // comment record must carry one.
        std::vector<std::string> out;
        for (const DataRecord& r : records())
            if (r.kind == RecordKind::Event || r.kind == RecordKind::Comment) out.push_back(r.type + *r.text);
        return out;
    }

    // Each Screen has its own root, so two screens in one test, as in the continuation tests,
    // write to separate folders.
    test::TempDataRoot data;
    // The control's ticks come from this clock, and tests move them by hand with `clock.tick +=
    // ms`. This makes window edges and watchdog timeouts exact to the millisecond.
    ManualClock clock{1'000'000};
    Variant variant;
    SurveyConfig config;
    SurveyContext context;
    RecordingMessages messages;
    AcceptingPicker picker;
    RecordingSounds sounds;
    FakeAcquisition acquisition;
    ScriptedHost host;
    // Members are destroyed in reverse order of declaration, so the control goes first, while the
    // fakes, settings and folder it was given still exist.
    std::unique_ptr<LoggingControl> control;
};

// Waits until `condition` holds; the deadline only ends a test that would
// otherwise hang.
bool eventually(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Removes only trailing blanks. The line-name checks use it to compare a record's space-padded
// text with the plain line name.
std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// In Monitoring the EM61 variants offer Null as their second button, while the others offer Map
// Size. In Stand By every listed instrument gets the same four labels. In Logging the expected
// array is four empty strings, because there are no state buttons to label.
TEST(LoggingButtons, LabelsPerStateAndVariant) {
    using Labels = std::array<std::string, 4>;
    const std::tuple<InstrumentType, LoggingState, Labels> cases[] = {
        {InstrumentType::Em61Lx2, LoggingState::Monitoring, {"&File", "N&ull", "E&xit", "&Menu"}},
        {InstrumentType::Em61Mk2, LoggingState::Monitoring, {"&File", "N&ull", "E&xit", "&Menu"}},
        {InstrumentType::Em31Mk2, LoggingState::Monitoring, {"&File", "Map &Size", "E&xit", "&Menu"}},
        {InstrumentType::Grad601, LoggingState::Monitoring, {"&File", "Map &Size", "E&xit", "&Menu"}},
        {InstrumentType::Em61Lx2, LoggingState::StandBy, {"&Go", "&QLine", "E&xit", "&Menu"}},
        {InstrumentType::Em38, LoggingState::StandBy, {"&Go", "&QLine", "E&xit", "&Menu"}},
        {InstrumentType::Em61Lx2, LoggingState::Logging, {}},
    };
    // The failure message names the instrument and the state as an integer, so a failing row of
    // the table can be found.
    for (const auto& [type, state, labels] : cases)
        EXPECT_EQ(stateButtonLabels(type, state), labels) << instrumentName(type) << " " << int(state);
}

TEST(LoggingButtons, StatusLineTexts) {
    EXPECT_EQ(loggingStatusText(LoggingState::Monitoring, SURVEY_AUTO), "Monitoring (Auto)");
    EXPECT_EQ(loggingStatusText(LoggingState::StandBy, SURVEY_WHEEL), "Stand By (Wheel)");
    EXPECT_EQ(loggingStatusText(LoggingState::Logging, SURVEY_MANUAL), "Logging (Manual)");
    // Closed has no status text at all, whatever the survey mode.
    EXPECT_EQ(loggingStatusText(LoggingState::Closed, SURVEY_AUTO), "");
}

TEST(LoggingButtons, FirstDataEnablesAllButExit) {
    Screen s;
    // Entering Monitoring again puts the buttons back to their state before the first data: only
    // Exit, index 2, is enabled.
    s.control->enterMonitoring();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.control->stateButtonEnabled(i), i == 2) << i;
    // The File key waits for the data too.
    s.control->keyDown('F');
    EXPECT_EQ(s.picker.shown, 0);
    // This stands in for the arrival of the first data.
    s.control->enableStateButtons();
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(s.control->stateButtonEnabled(i));

    SurveyConfig noInstrument;
    noInstrument.instrumentEnabled = 0;
    // With the instrument disabled there is no instrument data to wait for, so File is usable as
    // soon as Monitoring is entered.
    Screen gpsOnly(kLx2, noInstrument);
    gpsOnly.control->enterMonitoring();
    EXPECT_TRUE(gpsOnly.control->stateButtonEnabled(0));
}

// The channel selectors wait for the first data with the state buttons: a
// click before it changes nothing.
TEST(LoggingButtons, ChannelSelectorsWaitForTheFirstData) {
    SurveyConfig settings;
    settings.colourMapView = 1;
    Screen s(kLx2, settings);
    s.control->enterMonitoring();
    EXPECT_FALSE(s.control->channelSelectorsEnabled());
    // Pressed while the selectors are still disabled, so `colourMapView` must stay at 1.
    s.control->buttonCommand(BTN_CHANNEL_FIRST + 1);
    EXPECT_EQ(s.config.colourMapView, 1);
    s.control->enableStateButtons();
    EXPECT_TRUE(s.control->channelSelectorsEnabled());
    // The second selector gives view 2; the selector index plus one is the view number, as the
    // colour map test below shows again with index 2 giving 3.
    s.control->buttonCommand(BTN_CHANNEL_FIRST + 1);
    EXPECT_EQ(s.config.colourMapView, 2);
}

TEST(LoggingStates, FileGoPauseExitWriteTheSurveyInOrder) {
    Screen s;
    EXPECT_EQ(s.control->statusText(), "Monitoring (Auto)");
    // Before any file is open, the file field holds the label padded with blanks.
    EXPECT_EQ(s.control->fileText(), "File:        ");

    s.control->keyDown('F');
    ASSERT_EQ(s.state(), LoggingState::StandBy);
    EXPECT_EQ(s.control->stateButtons()[0], "&Go");
    // In Stand By, Enter presses Go.
    EXPECT_EQ(s.control->defaultButton(), 0);
    EXPECT_EQ(s.control->mapButtonsEnabled(), 0x08Fu);  // pans and "Enter Rev&iew"; zoom and fit wait for review
    const std::string name = s.control->dataFile().path().filename().string();
    EXPECT_EQ(s.control->fileText(), "File: " + name);

    // The clock is moved between File and Go, so the equality checks below prove that the start
    // tick is taken at Go and not when the file was opened.
    s.clock.tick += 500;
    s.control->keyDown('G');
    ASSERT_EQ(s.state(), LoggingState::Logging);
    EXPECT_TRUE(s.control->pauseButtonShown());
    EXPECT_TRUE(s.control->pauseHintShown());
    EXPECT_EQ(s.control->mapButtonsEnabled(), 0u);
    // While logging, acquisition decimates by the derived records per reading. On pause it goes
    // back to 1, so every frame is shown while in Stand By.
    EXPECT_EQ(s.acquisition.decimation, s.context.derived.recordsPerReading);
    EXPECT_EQ(s.control->dataFile().loggingStartTick(), s.clock.tick);
    EXPECT_EQ(s.context.run.loggingResumeTick, s.clock.tick);

    // Set by hand to show that the pause takes its logging time from this last value shown.
    s.context.run.lastLoggingTotalMs = 4200;  // what the reading handler showed last
    s.control->keyDown('Q');                       // any key pauses
    ASSERT_EQ(s.state(), LoggingState::StandBy);
    EXPECT_EQ(s.context.run.loggingTimeMs, 4200u);
    EXPECT_EQ(s.acquisition.decimation, 1u);
    EXPECT_FALSE(s.control->pauseHintShown());
    EXPECT_EQ(s.control->mapButtonsEnabled(), 0x08Fu);  // the pan buttons and "Enter Rev&iew" again

    // Exit returns the host to the start screen, stops the timer and the readers, closes the file,
    // and resets the accumulated logging time.
    s.control->exitLogging();
    EXPECT_EQ(s.state(), LoggingState::Closed);
    EXPECT_EQ(s.host.screen, "start");
    EXPECT_EQ(s.host.timerPeriod, 0u);
    EXPECT_TRUE(s.acquisition.called("stopReaders"));
    EXPECT_FALSE(s.control->fileOpen());
    EXPECT_EQ(s.context.run.loggingTimeMs, 0u);

    const std::vector<DataRecord> records = s.records();
    // The file starts with the product tag, and the header records follow it. Only the two events
    // are compared, in the order they were written.
    ASSERT_GE(records.size(), 4u);
    EXPECT_EQ(records[0].kind, RecordKind::ProductTag);
    EXPECT_EQ(s.events(), (std::vector<std::string>{"X$STARTED", "XPAUSED"}));
}

// Pause and the limit of positions end the logging window at their own tick:
// the readings read until then and still waiting for the window are handled
// first, while logging, so that they are in the file before "PAUSED" and
// before the close; readings read later are not the survey's.
TEST(LoggingStates, WhatWasReadBeforeAPauseOrTheLimitIsHandledBeforeIt) {
    // The same sequence is run once ending by pause and once by the fix limit. Only the ending
    // record differs between the two runs.
    for (const bool atTheLimit : {false, true}) {
        Screen s;
        s.toStandBy();
        s.control->go();
        DataFile& file = s.control->dataFile();
        const Tick go = s.clock.tick;
        s.clock.tick += 700;
        std::optional<LoggingState> stateWhileHandling;
        // The fake stands in for the reader's queue. It writes a reading only if it falls in the
        // logging window and before `until`. Ticks are compared as a signed 32-bit difference,
        // which stays correct if the counter wraps. For example, when `until` is go+700, go+699
        // gives -1 and is written, while go+700 gives 0 and is left out.
        s.acquisition.whileHandling = [&](Tick until) {
            stateWhileHandling = s.state();
            for (const Tick read : {go + 100, go + 699, go + 700})
                if (file.inLoggingWindow(read) && static_cast<int32_t>(read - until) < 0)
                    file.writeReading("T", read);
        };
        // The clock stands at go+700 when the window ends, and that tick is the one excluded
        // above.
        if (atTheLimit) s.control->stopAtFixLimit();
        else s.control->pause();
        // The hook must run while the state is still Logging. If the state changed first, the
        // queued readings would no longer be the survey's.
        EXPECT_EQ(stateWhileHandling, LoggingState::Logging) << atTheLimit;
        std::vector<std::string> order;
        for (const DataRecord& r : s.records())
            if (r.kind == RecordKind::Reading) order.push_back("reading " + std::to_string(*r.tick - go));
            else if (r.kind == RecordKind::Event) order.push_back(*r.text);
        // At the limit no "PAUSED" event is written; the survey ends with the last reading
        // handled.
        const std::vector<std::string> expected =
            atTheLimit ? std::vector<std::string>{"$STARTED", "reading 100", "reading 699"}
                       : std::vector<std::string>{"$STARTED", "reading 100", "reading 699", "PAUSED"};
        EXPECT_EQ(order, expected) << atTheLimit;
        EXPECT_FALSE(file.inLoggingWindow(go + 700)) << "the pause's own millisecond is after it";
        EXPECT_TRUE(file.inLoggingWindow(go + 699)) << "a reading handled late is still judged by its tick";
    }
}

// A Manual reading's closing position is the next position received; when
// the pause comes first, the reading stays open, none may follow "PAUSED",
// and the screen says so until logging ends. Go forgets an awaited position.
TEST(LoggingStates, APauseBeforeAManualReadingsClosingPositionIsShown) {
    SurveyConfig manual;
    manual.surveyMode = SURVEY_MANUAL;
    Screen s(kLx2, manual);
    s.toStandBy();
    s.control->go();
    // This stands in for the reader having written a Manual reading that is still waiting for its
    // closing position.
    s.context.gpsReader.manualReadingTaken = true;  // a Manual reading was written
    s.control->pause();
    // The pause drops the wait, so no closing position can follow "PAUSED", and counts the reading
    // as left open.
    EXPECT_FALSE(s.context.gpsReader.manualReadingTaken);
    EXPECT_EQ(s.control->dataFile().writeHealth().unclosedManualReadings, 1u);
    EXPECT_EQ(s.control->writeHealthText(), "Manual readings paused before their closing position: 1");
    EXPECT_TRUE(s.messages.shown().empty()) << "nothing failed: the screen only says it";

    s.context.gpsReader.manualReadingTaken = true;
    // Go clears the flag again but keeps the count: the text stays until logging ends.
    s.control->go();
    EXPECT_FALSE(s.context.gpsReader.manualReadingTaken);
    EXPECT_EQ(s.control->writeHealthText(), "Manual readings paused before their closing position: 1");
}

// Readings the program never took in time have a message of their own, not
// the disk's, and their count stays on screen while the disk recovers.
TEST(LoggingStates, ReadingsLostInTheProgramAreToldApartFromTheDisk) {
    Screen s;
    s.toStandBy();
    s.control->go();
    DataFile& file = s.control->dataFile();
    // Two losses, 3 and 2 readings, are reported separately. Only one message box is raised, and
    // the total of 5 shows in the health text.
    file.countReadingsLost(3);
    file.countReadingsLost(2);
    ASSERT_EQ(s.messages.shown().size(), 1u) << "told once";
    EXPECT_EQ(s.messages.shown()[0].title, "Data File");
    EXPECT_EQ(s.messages.shown()[0].text, READINGS_LOST_TEXT);
    EXPECT_EQ(s.messages.shown()[0].text.find("disk"), std::string::npos);
    // A successful write followed by a status tick would clear a disk failure. The lost-readings
    // count survives both, and `failing` stays false, because the disk never failed.
    file.writeEvent(u"COMMENT");  // a good write
    s.control->onStatusTick();
    EXPECT_EQ(s.control->writeHealthText(), "Readings lost, the program fell behind: 5");
    EXPECT_FALSE(file.writeHealth().failing);
}

TEST(LoggingStates, ExitFromStandByAsksFirst) {
    Screen s;
    s.toStandBy();
    // An answer of 0 declines the confirmation. Everything must then stay as it was: the state,
    // the open file, the readers and the monitoring timer.
    s.messages.answers["Confirm Exit"] = 0;
    s.control->buttonCommand(BTN_STATE_EXIT);
    ASSERT_EQ(s.messages.shown().size(), 1u);
    EXPECT_EQ(s.messages.shown()[0].text, "Exit Logging?");
    EXPECT_EQ(s.state(), LoggingState::StandBy);
    EXPECT_TRUE(s.control->fileOpen());
    EXPECT_FALSE(s.acquisition.called("stopReaders"));
    EXPECT_EQ(s.host.timerPeriod, 100u);

    // An answer of 1 accepts; the X key goes through the same confirmation as the Exit button.
    s.messages.answers["Confirm Exit"] = 1;
    s.control->keyDown('X');
    EXPECT_EQ(s.state(), LoggingState::Closed);
    EXPECT_FALSE(s.control->fileOpen());
    // Leaving logging resets the line count for the next survey.
    EXPECT_EQ(s.context.run.lineCount, 0);
}

TEST(LoggingStates, ExitFromMonitoringAsksNothing) {
    Screen s;
    // The offset in force is given a value different from the stored setting, so that the exit is
    // seen to put the stored value back.
    s.context.derived.workingGpsOffsetY = 9.0;
    s.config.gpsOffsetY = 1.5;
    s.control->keyDown('X');
    EXPECT_TRUE(s.messages.shown().empty());
    EXPECT_EQ(s.state(), LoggingState::Closed);
    // The 1 the Screen set on construction goes back to 0.
    EXPECT_EQ(s.context.logging.screenState.load(), 0);
    EXPECT_EQ(s.context.derived.workingGpsOffsetY, 1.5);
}

// A GPS-only file has no instrument to offset from: both offsets in force
// become zero for the run (the stored settings keep theirs), and leaving
// the logging screen puts the stored offsets back in force.
TEST(LoggingStates, FileWithTheInstrumentDisabledZeroesBothOffsets) {
    SurveyConfig settings;
    settings.instrumentEnabled = 0;
    settings.gpsOffsetX = 0.5;
    settings.gpsOffsetY = 1.5;
    settings.colourMapView = 1;
    Screen s(kLx2, settings);
    // With swath edges L and R, the GPS-only run expects both to equal (L+R)/2. The ASSERT_NE
    // makes sure that this equality cannot hold by chance before File.
    const double halfSwath = (s.context.derived.swathToLeftEdge + s.context.derived.swathToRightEdge) / 2;
    ASSERT_NE(s.context.derived.swathToLeftEdge, s.context.derived.swathToRightEdge);
    s.toStandBy();
    EXPECT_EQ(s.context.derived.workingGpsOffsetY, 0.0);
    EXPECT_DOUBLE_EQ(s.context.derived.swathToLeftEdge, halfSwath);
    EXPECT_DOUBLE_EQ(s.context.derived.swathToRightEdge, halfSwath);
    // With no instrument the colour view is switched off, since it has no channels to show.
    EXPECT_EQ(s.config.colourMapView, 0);
    EXPECT_EQ(s.config.gpsOffsetX, 0.5);
    EXPECT_EQ(s.config.gpsOffsetY, 1.5);

    s.control->exitLogging();
    EXPECT_EQ(s.context.derived.workingGpsOffsetY, 1.5);
    // With the offset back in force, the two edges again differ by twice the X offset: 2 × 0.5 =
    // 1.0.
    EXPECT_DOUBLE_EQ(s.context.derived.swathToLeftEdge - s.context.derived.swathToRightEdge, 2 * 0.5);

    // With the instrument the offsets stay in force.
    SurveyConfig withInstrument = settings;
    withInstrument.instrumentEnabled = 1;
    Screen lx2(kLx2, withInstrument);
    lx2.toStandBy();
    EXPECT_EQ(lx2.context.derived.workingGpsOffsetY, 1.5);
    EXPECT_DOUBLE_EQ(lx2.context.derived.swathToLeftEdge - lx2.context.derived.swathToRightEdge, 2 * 0.5);
}

// A file of this program, written by an earlier run with the same settings.
std::filesystem::path earlierFile(Screen& s) {
    // Marks a fix as seen, as continuing a file requires, and closes the file with Exit. The path
    // can then be offered to a new screen as an existing file.
    s.context.gpsFix.firstFixSeen = true;
    s.toStandBy();
    const std::filesystem::path path = s.control->dataFile().path();
    s.control->exitLogging();
    return path;
}

TEST(LoggingStates, AContinuedFileGetsItsHeaderAfterEveryCheckPassed) {
    Screen s;
    // One display is shared by both screens; only the continuing screen's last call is checked.
    test::RecordingDisplay map;
    s.control->setDisplay(&map);
    const std::filesystem::path path = earlierFile(s);
    const std::string before = test::readFile(path);

    Screen again;
    again.control->setDisplay(&map);
    again.context.gpsFix.firstFixSeen = true;
    // Setting the picker's choice makes `file()` continue this existing file instead of starting a
    // new one.
    again.picker.chosen = path;
    again.control->file();
    EXPECT_EQ(again.state(), LoggingState::StandBy);
    const std::string after = test::readFile(path);
    ASSERT_GT(after.size(), before.size());
    // The bytes already on disk are left untouched; the new header only follows them.
    EXPECT_EQ(after.substr(0, before.size()), before) << "the earlier records stay as they were";
    EXPECT_EQ(after.substr(before.size(), 3), "vLX") << "the continuation tag, lower-cased";
    ASSERT_FALSE(again.messages.shown().empty());
    // The message reports how many positions the continued file already holds: none here, since
    // the earlier run never logged.
    EXPECT_EQ(again.messages.shown().back().text, appendPositionsText(0));
    EXPECT_EQ(map.calls.back(), "continued");
}

// A power cut can leave a file ending in part of a record: appended after
// it, every later record would be out of step and unreadable.
TEST(LoggingStates, AFileEndingInACutOffRecordIsContinuedOnARecordBoundary) {
    Screen s;
    const std::filesystem::path path = earlierFile(s);
    const std::string whole = test::readFile(path);
    ASSERT_EQ(whole.size() % RECORD_LENGTH, 0u);
    // Appends part of a record, so the file no longer ends on a record boundary.
    test::writeFile(path, whole + "@$GPGGA,0308");

    Screen again;
    again.context.gpsFix.firstFixSeen = true;
    again.picker.chosen = path;
    again.control->file();
    EXPECT_EQ(again.state(), LoggingState::StandBy);
    const std::string after = test::readFile(path);
    // The whole size must again be a multiple of the record length, and the tag must start right
    // after the last whole record. Both prove that the fragment was dropped rather than built
    // upon.
    EXPECT_EQ(after.size() % RECORD_LENGTH, 0u);
    EXPECT_EQ(after.substr(0, whole.size()), whole) << "the whole records stay as they were";
    EXPECT_EQ(after.substr(whole.size(), 3), "vLX") << "the continuation tag right after them";
    // This is the only message; the dropped fragment raises no refusal and no write error.
    EXPECT_EQ(again.messages.texts(), std::vector<std::string>{appendPositionsText(0)}) << "no refusal, no write failure";
}

TEST(LoggingStates, ARefusedContinuationLeavesTheFileByteIdentical) {
    const struct {
        const char* what;
        // `change` puts the new screen into the state that must cause the refusal, just before
        // File.
        std::string bytes;  // empty: an earlier file of this program
        std::function<void(Screen&, test::RecordingDisplay&)> change;
        std::string text;
    } cases[] = {
        {"a damaged first record", "VLXLX2  W108GPS...", [](Screen&, test::RecordingDisplay&) {},
         "Invalid File Format.\r\nFile Record # 1 invalid.\r\nThe file will be closed."},
        {"no valid fix yet", "", [](Screen& s, test::RecordingDisplay&) { s.context.gpsFix.firstFixSeen = false; },
         "Valid GPS position must be \r\nreceived to append file.\r\nCheck settings and GPS performance."},
        {"a map too small", "", [](Screen&, test::RecordingDisplay& map) { map.boxFits = false; },
         APPEND_MAP_TOO_SMALL_TEXT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Screen first;
        test::RecordingDisplay map;
        // A case with its own bytes writes them to this name; an empty case replaces the path with
        // an earlier file of this program.
        std::filesystem::path path = first.data.path() / "old.RX2";
        if (c.bytes.empty())
            path = earlierFile(first);
        else
            test::writeFile(path, c.bytes);
        const std::string before = test::readFile(path);
        Screen s;
        s.control->setDisplay(&map);
        s.context.gpsFix.firstFixSeen = true;
        c.change(s, map);
        s.picker.chosen = path;
        s.control->file();
        // A refused continuation leaves the screen in Monitoring with no file open. The last
        // message explains the refusal, and the file's bytes are exactly as before.
        EXPECT_EQ(s.state(), LoggingState::Monitoring);
        EXPECT_FALSE(s.control->fileOpen());
        ASSERT_FALSE(s.messages.shown().empty());
        EXPECT_EQ(s.messages.shown().back().text, c.text);
        EXPECT_EQ(test::readFile(path), before);
    }
}

TEST(LoggingStates, AFileOfTheNeighbouringZoneMovesTheSurveyIntoItsZone) {
    Screen morning;
    // The earlier file is written while the survey is in zone 60.
    morning.context.gpsFix.zone.utmZone = 60;
    const std::filesystem::path path = earlierFile(morning);

    Screen s;
    test::RecordingDisplay map;
    s.control->setDisplay(&map);
    s.context.gpsFix.firstFixSeen = true;
    SurveyZone& zone = s.context.gpsFix.zone;
    zone.utmZone = 1;
    zone.zoneReferenceLatitude = -41.0;
    zone.zoneReferenceLongitude = -179.5;  // zone 1, beside zone 60 across the date line
    s.picker.chosen = path;
    // The current fix lies in zone 1. Continuing the zone-60 file moves the survey into zone 60.
    s.control->file();
    ASSERT_EQ(s.state(), LoggingState::StandBy);
    EXPECT_EQ(zone.utmZone, 60);
    int fixed = 60;
    // The expected origin is the same reference latitude and longitude projected in zone 60. A
    // display call `originMoved` must follow.
    const UtmCoordinates expected = geodeticToUtm(-41.0, -179.5, fixed, true);
    EXPECT_DOUBLE_EQ(s.context.gpsFix.origin.easting, expected.easting);
    EXPECT_DOUBLE_EQ(s.context.gpsFix.origin.northing, expected.northing);
    EXPECT_NE(std::find(map.calls.begin(), map.calls.end(), "originMoved"), map.calls.end());
}

TEST(LoggingReview, EnterZoomFitAllAndLeaveByButtonsAndKeys) {
    Screen s;
    test::RecordingDisplay map;
    s.control->setDisplay(&map);
    s.context.gpsFix.firstFixSeen = true;
    s.toStandBy();
    // Clears the calls from opening the file, so that only the review's own calls are compared.
    map.calls.clear();
    s.control->keyDown('I');
    ASSERT_TRUE(s.control->reviewActive());
    // While reviewing, all state buttons are disabled.
    for (int i = 0; i < kStateButtonCount; ++i) EXPECT_FALSE(s.control->stateButtonEnabled(i));
    s.control->keyDown(KEY_PLUS);
    s.control->keyDown(KEY_MINUS);
    // In review F fits all, instead of opening a file.
    s.control->keyDown('F');
    s.control->keyDown('G');  // Go waits for the end of review
    s.control->keyDown('M');  // so does the menu
    s.control->keyDown('X');  // and Exit
    // The arrow still pans in review, and E leaves review. G, M and X left no call and changed
    // nothing: no state change and no menu.
    s.control->keyDown(KEY_LEFT);
    s.control->keyDown('E');
    EXPECT_FALSE(s.control->reviewActive());
    EXPECT_EQ(map.calls, (std::vector<std::string>{"review", "zoomIn", "zoomOut", "fitAll", "panLeft", "reviewLeft"}));
    EXPECT_EQ(s.state(), LoggingState::StandBy);
    EXPECT_TRUE(s.host.lastMenu == std::nullopt);

    map.calls.clear();
    // Index 7 enters review, index 6 fits all and index 8 leaves it. This is the button route to
    // the same display calls.
    s.control->buttonCommand(BTN_MAP_FIRST + 7);  // "Enter Rev&iew"
    s.control->buttonCommand(BTN_MAP_FIRST + 6);  // "&Fit All"
    s.control->buttonCommand(BTN_MAP_FIRST + 8);  // "&Exit Review"
    EXPECT_EQ(map.calls, (std::vector<std::string>{"review", "fitAll", "reviewLeft"}));
}

TEST(LoggingReview, OnlyFromStandByOnTheVeloxLine) {
    Screen monitoring;
    test::RecordingDisplay map;
    monitoring.control->setDisplay(&map);
    // In Monitoring there is no file, so the review key does nothing.
    monitoring.control->keyDown('I');
    EXPECT_FALSE(monitoring.control->reviewActive()) << "no file open";

    Screen orv(Variant{InstrumentType::Em61Lx2, ProductLine::Orv});
    orv.control->setDisplay(&map);
    orv.context.gpsFix.firstFixSeen = true;
    orv.toStandBy();
    orv.control->keyDown('I');
    // The same steps on the Orv product line never enter review.
    EXPECT_FALSE(orv.control->reviewActive()) << "the Orv line has no review";
}

TEST(LoggingStates, MapFullRefusesGoAndPauseWarnsOnce) {
    Screen s;
    test::RecordingDisplay map;
    s.control->setDisplay(&map);
    s.toStandBy();
    // The map was already warned full, so Go is refused with a warning and a single ring, and the
    // state stays Stand By.
    map.mapFull = MAP_FULL_WARNED;
    s.control->go();
    EXPECT_EQ(s.state(), LoggingState::StandBy);
    ASSERT_EQ(s.messages.shown().size(), 1u);
    EXPECT_EQ(s.messages.shown()[0].title, "WARNING");
    EXPECT_EQ(s.messages.shown()[0].text, "Cannot start logging.\r\nPlease increase the map size\r\nby 20-25%.");
    EXPECT_EQ(s.sounds.taken(), std::vector<std::string>{"SOUND_RING"});

    map.mapFull = MAP_HAS_ROOM;  // the map was enlarged
    s.control->go();
    // Filling up during logging is found at the pause. The pause moves the map to warned, shows
    // the Map Size advice, rings for 2 s and writes a pause event with its own text.
    map.mapFull = MAP_FULL;  // the map filled up while logging
    s.control->pause();
    EXPECT_EQ(map.mapFull, MAP_FULL_WARNED);
    EXPECT_EQ(s.messages.shown().back().text,
              "Please select Map Size option\r\nand increase the map size\r\nby 20-25%.");
    EXPECT_EQ(s.sounds.taken().back(), "SOUND_RING_2S");
    EXPECT_EQ(s.events(), (std::vector<std::string>{"X$STARTED", "XPAUSED BMP"}));
}

TEST(LoggingStates, WheelModeSwitchesTheInstrumentAroundLogging) {
    SurveyConfig wheel;
    wheel.surveyMode = SURVEY_WHEEL;
    Screen s(kLx2, wheel);
    s.toStandBy();
    s.control->go();
    // In Wheel mode the timer stops while logging, and the active mode switches to Wheel.
    EXPECT_EQ(s.host.timerPeriod, 0u);
    EXPECT_EQ(s.context.derived.activeSurveyMode, SURVEY_WHEEL);
    s.control->pause();
    EXPECT_EQ(s.host.timerPeriod, 100u);
    EXPECT_EQ(s.acquisition.calls.back(), "wheelOff");
    // Pause turns the wheel off and restarts the 100 ms timer, because the active mode is back to
    // Auto.
    EXPECT_EQ(s.context.derived.activeSurveyMode, SURVEY_AUTO) << "the instrument streams again: the watchdog watches";
}

// An instrument that does not acknowledge the wheel command: Go is refused
// with the connection message, nothing is written and logging does not
// start in the wrong mode (it would write readings that are not the wheel's).
TEST(LoggingStates, UnansweredWheelSwitchStaysInStandByWithTheConnectionIssue) {
    SurveyConfig wheel;
    wheel.surveyMode = SURVEY_WHEEL;
    // Both EM61 variants are checked. The wheel switch goes through acquisition, and
    // `wheelAnswers` decides whether it is acknowledged.
    for (const Variant& variant : {kLx2, Variant{InstrumentType::Em61Mk2, ProductLine::Velox, {}}}) {
        Screen s(variant, wheel);
        s.context.derived.activeSurveyMode = SURVEY_AUTO;  // as the start of logging leaves it
        s.toStandBy();
        const uint32_t mapButtons = s.control->mapButtonsEnabled();
        s.acquisition.wheelAnswers = false;
        s.control->go();
        EXPECT_EQ(s.state(), LoggingState::StandBy);
        ASSERT_EQ(s.messages.shown().size(), 1u);
        EXPECT_EQ(s.messages.shown()[0].title, "Connection Issue");
        EXPECT_EQ(s.messages.shown()[0].text, "Instrument OFF or Disconnected, or wrong COM port selected");
        EXPECT_EQ(s.host.timerPeriod, 100u) << "the watchdog goes on";
        EXPECT_EQ(s.context.derived.activeSurveyMode, SURVEY_AUTO);
        // The refusal leaves the map buttons as they were in Stand By. The retry after the
        // acknowledgement reaches Logging.
        EXPECT_EQ(s.control->mapButtonsEnabled(), mapButtons);
        EXPECT_TRUE(s.events().empty()) << "nothing started";

        s.acquisition.wheelAnswers = true;
        s.control->go();
        EXPECT_EQ(s.state(), LoggingState::Logging);
    }
}

// The polled EM61-MK2: timer 1 polls at the reading period while logging in
// Auto and at the period of Monitoring otherwise; it polls only when the
// reader waits for a poll and watches the instrument's silence otherwise.
TEST(LoggingStates, PolledMk2IsPolledAtTheReadingPeriodWhileLogging) {
    SurveyConfig settings;
    settings.readingPeriod = 0.25;
    Screen s(Variant{InstrumentType::Em61Mk2, ProductLine::Velox, {}}, settings);
    // Sets the handshake setting under which the MK2 is polled by timer 1.
    s.context.ports.handshakeMode = 1;
    s.toStandBy();
    s.control->go();
    // The reading period of 0.25 s gives 250 ms polls while logging in Auto.
    EXPECT_EQ(s.host.timerPeriod, 250u);
    EXPECT_FALSE(s.acquisition.called("decimation 1")) << "every polled frame is a reading";
    s.control->pause();
    EXPECT_EQ(s.host.timerPeriod, 100u) << "back to the polls of Monitoring";

    // The watchdog timer starts from now.
    s.context.logging.lastDataTick = s.clock.tick.load();
    s.context.em61.readerReady = true;
    // The reader is ready, so the tick polls.
    s.control->onTimer();
    EXPECT_EQ(s.acquisition.calls.back(), "poll");
    s.context.em61.readerReady = false;  // the poll is unanswered
    s.clock.tick += 201;
    // 201 ms of silence with the poll unanswered is past the timeout, so the link is marked broken
    // and the notice shown. The fixture below finds the boundary between 200 and 201 ms.
    s.control->onTimer();
    EXPECT_TRUE(s.context.logging.instrumentLinkBroken);
    EXPECT_TRUE(s.context.logging.lostShown);

    // The settings are built inline for a Manual-mode MK2.
    Screen manual(Variant{InstrumentType::Em61Mk2, ProductLine::Velox, {}}, [] {
        SurveyConfig c;
        c.surveyMode = SURVEY_MANUAL;
        return c;
    }());
    manual.context.ports.handshakeMode = 1;
    // The active mode is Auto here, while the stored mode is Manual.
    manual.context.derived.activeSurveyMode = SURVEY_AUTO;
    manual.toStandBy();
    manual.control->go();
    EXPECT_EQ(manual.host.timerPeriod, 100u) << "Manual mode keeps polling for the marker frames";
    manual.context.em61.readerReady = true;
    manual.control->onTimer();
    EXPECT_EQ(manual.acquisition.calls.back(), "poll");
}

// The file cannot be opened again at a pause (its path is taken by a
// folder): it stays the survey's file with its name, what cannot be written
// is counted and shown, Go and the status tick while logging try it again,
// and once it opens writing resumes in the same file. Leaving logging then
// resets the counters as always.
TEST(LoggingStates, AFileThatCannotBeReopenedKeepsItsNameCountsItsLossesAndIsRetried) {
    Screen s;
    s.toStandBy();
    s.control->go();
    const std::filesystem::path path = s.control->dataFile().path();
    const std::filesystem::path aside = s.data.path() / "aside.RX2";
    // A directory now takes the file's path, so any attempt to open the file there fails until it
    // is moved back.
    std::filesystem::rename(path, aside);
    std::filesystem::create_directory(path);

    // The pause's reopen fails, yet the file still counts as open under its old name.
    s.control->pause();
    EXPECT_TRUE(s.control->fileOpen());
    EXPECT_EQ(s.control->fileText(), "File: " + path.filename().string());
    s.control->go();
    EXPECT_EQ(s.state(), LoggingState::Logging);
    // Go's event cannot be written. The status tick tries again, finds the file still not
    // writable, counts 1 lost record, and tells it once in a Data File message.
    s.control->onStatusTick();
    EXPECT_FALSE(s.control->dataFile().writable());
    const std::string health = s.control->writeHealthText();
    EXPECT_NE(health.find("1 records lost"), std::string::npos) << health;
    ASSERT_EQ(s.messages.shown().size(), 1u);
    EXPECT_EQ(s.messages.shown()[0].title, "Data File");

    // Putting the file back lets the next status tick reopen it.
    std::filesystem::remove(path);
    std::filesystem::rename(aside, path);
    s.control->onStatusTick();
    EXPECT_TRUE(s.control->dataFile().writable());
    // The line count is set here only to show that exit resets it.
    s.context.run.lineCount = 3;
    s.control->pause();
    // Only the $STARTED of the second Go is missing. It was the one record lost while the path was
    // a directory; both PAUSED events reached the file.
    EXPECT_EQ(s.events(), (std::vector<std::string>{"X$STARTED", "XPAUSED", "XPAUSED"}));

    s.messages.answers["Confirm Exit"] = 1;
    s.control->exitLogging();
    EXPECT_FALSE(s.control->fileOpen());
    EXPECT_EQ(s.context.run.lineCount, 0);
    EXPECT_EQ(s.control->fileText(), "File:        ");
}

// The GPS positions reached their limit: timer 1 stops, logging is over and
// the file is closed with the whole survey on the disk by the time the
// screen shows it (the operator is told it is saved once this returns).
// A second survey of the same run starts from no positions.
TEST(LoggingStates, FixLimitClosesTheFileAndTheNextSurveyCountsAfresh) {
    Screen s;
    s.toStandBy();
    s.control->go();
    s.control->pause();
    s.control->go();  // the survey so far: started, paused, started again
    // A snapshot taken at each screen refresh during `stopAtFixLimit`: whether the file was open,
    // and which events were on disk.
    struct Seen {
        bool fileOpen;
        std::vector<std::string> eventsOnDisk;
    };
    std::vector<Seen> atRefresh;
    s.host.onRefresh = [&] { atRefresh.push_back({s.control->dataFile().isOpen(), s.events()}); };
    // The fix count is set before the stop. The next survey below shows that exit resets it.
    s.context.gpsReader.loggedFixCount = 7200;
    s.control->stopAtFixLimit();
    s.host.onRefresh = nullptr;

    ASSERT_FALSE(atRefresh.empty()) << "the screen shows the end";
    for (const Seen& seen : atRefresh) {
        EXPECT_FALSE(seen.fileOpen) << "closed before the screen shows it";
        // No PAUSED is written at the limit; the events end with the second $STARTED.
        EXPECT_EQ(seen.eventsOnDisk, (std::vector<std::string>{"X$STARTED", "XPAUSED", "X$STARTED"}));
    }
    EXPECT_FALSE(s.control->dataFile().isOpen());
    EXPECT_TRUE(s.messages.shown().empty()) << "the control itself tells nothing";
    EXPECT_EQ(s.host.timerPeriod, 0u);
    // Logging ends in Monitoring, not in Stand By, with timer 1 stopped. No message comes from the
    // control.
    EXPECT_EQ(s.state(), LoggingState::Monitoring);

    Screen next;
    next.toStandBy();
    next.context.gpsReader.loggedFixCount = 1234;
    // Exiting resets the logged fix count, so a later survey starts from 0.
    next.control->exitLogging();
    EXPECT_EQ(next.context.gpsReader.loggedFixCount, 0);
}

TEST(LoggingKeys, PauseKeyChoices) {
    // pauseKey, key, pauses
    const std::tuple<int, int, bool> cases[] = {
        {0, 'Z', true},       {0, KEY_SPACE, true}, {0, KEY_ENTER, true}, {1, KEY_ENTER, true}, {1, 'P', false},
        {1, KEY_SPACE, false}, {2, KEY_SPACE, true}, {2, KEY_ENTER, false}, {3, 'P', true},      {3, 'Q', false},
    };
    // From the table: pauseKey 0 pauses on any key tried; 1 only on Enter; 2 only on Space; 3 only
    // on P.
    for (const auto& [pauseKey, key, pauses] : cases) {
        SurveyConfig c;
        c.pauseKey = pauseKey;
        Screen s(kLx2, c);
        s.toStandBy();
        s.control->go();
        s.control->keyDown(key);
        EXPECT_EQ(s.state(), pauses ? LoggingState::StandBy : LoggingState::Logging)
            << "pauseKey " << pauseKey << " key " << key;
    }
}

TEST(LoggingKeys, SoftMarkerOnArrowsAndDigitsWithAnyKeyPausing) {
    // variant, pauseKey, softMarkerKey, key, marker set, pauses
    const Variant mk2{InstrumentType::Em61Mk2, ProductLine::Velox, {}};
    // With the EM61-LX2, pauseKey 0 and softMarkerKey 1, the arrows and digits set the marker
    // without pausing, while a letter pauses. With softMarkerKey 0 or pauseKey 1 an arrow neither
    // marks nor pauses. On the MK2 an arrow pauses and sets no marker.
    const std::tuple<Variant, int, int, int, bool, bool> cases[] = {
        {kLx2, 0, 1, KEY_LEFT, true, false}, {kLx2, 0, 1, '7', true, false},  {kLx2, 0, 1, KEY_DOWN, true, false},
        {kLx2, 0, 0, KEY_UP, false, false},  {kLx2, 1, 1, KEY_LEFT, false, false}, {kLx2, 0, 1, 'K', false, true},
        {mk2, 0, 1, KEY_LEFT, false, true},
    };
    for (const auto& [variant, pauseKey, softMarkerKey, key, marker, pauses] : cases) {
        SurveyConfig c;
        c.pauseKey = pauseKey;
        c.softMarkerKey = softMarkerKey;
        Screen s(variant, c);
        s.toStandBy();
        s.control->go();
        s.control->keyDown(key);
        const std::string label = instrumentName(variant.instrumentType) + " pauseKey " + std::to_string(pauseKey) +
                                  " marker " + std::to_string(softMarkerKey) + " key " + std::to_string(key);
        EXPECT_EQ(s.context.run.softMarkerActive, marker) << label;
        EXPECT_EQ(s.state(), pauses ? LoggingState::StandBy : LoggingState::Logging) << label;
        // Releasing the key always clears the marker, whether or not it was set.
        s.control->keyUp(key);
        EXPECT_FALSE(s.context.run.softMarkerActive) << label;
    }
}

TEST(LoggingKeys, TabMovesTheDefaultAndEnterPressesIt) {
    Screen s;
    s.toStandBy();
    // Tab moves the default from Go, 0, to QLine, 1.
    s.control->keyDown(KEY_TAB);
    EXPECT_EQ(s.control->defaultButton(), 1);
    // The answer 0 declines the Quick Line question, so nothing changes. Its title shows that
    // Enter pressed QLine.
    s.messages.answers["Quick Line"] = 0;
    s.control->keyDown(KEY_ENTER);  // "&QLine"
    ASSERT_EQ(s.messages.shown().size(), 1u);
    EXPECT_EQ(s.messages.shown()[0].title, "Quick Line");
    // Three more Tabs from 1 wrap round the four buttons to 0.
    for (int i = 0; i < 3; ++i) s.control->keyDown(KEY_TAB);
    EXPECT_EQ(s.control->defaultButton(), 0);
    s.control->keyDown(KEY_ENTER);  // "&Go"
    EXPECT_EQ(s.state(), LoggingState::Logging);
}

TEST(LoggingKeys, StandByLettersDoNothingInMonitoring) {
    Screen s;
    // A comment text is made available so that a comment dialog opened by mistake could take it.
    // With no file open, nothing may react: no message and no line proposal.
    s.host.commentText = u"never";
    for (int key : {int('G'), int(KEY_F2), int('Q'), int('E'), int('N'), int('C')}) s.control->keyDown(key);
    EXPECT_EQ(s.state(), LoggingState::Monitoring);
    EXPECT_TRUE(s.messages.shown().empty());
    EXPECT_FALSE(s.host.lastProposal);
}

TEST(LoggingMenu, MenusOfTheEm61Lx2) {
    const PopupMenu monitoring = loggingPopupMenu(InstrumentType::Em61Lx2, false);
    const PopupMenu fileOpen = loggingPopupMenu(InstrumentType::Em61Lx2, true);
    // The menu ids are fixed: one for Monitoring and one with a file open. Both are compared as
    // they stand.
    EXPECT_EQ(monitoring.id, 491);
    EXPECT_EQ(fileOpen.id, 492);
    std::vector<int> ids;
    for (const PopupMenuItem& item : fileOpen.items) ids.push_back(item.command);
    // The file-open menu holds 18 commands, and command 517 is not among them.
    EXPECT_EQ(ids, (std::vector<int>{501, 502, 503, 504, 505, 506, 507, 508, 509, 510, 511, 512, 513, 514, 515, 516,
                                     518, 519}));
    EXPECT_EQ(monitoring.items.front().command, MENU_NULLING);
    EXPECT_EQ(fileOpen.items[15].text, "Ca&librate Filter");
    // Other instruments get their own menu ids.
    EXPECT_EQ(loggingPopupMenu(InstrumentType::Em38Mk2, true).id, 498);
    EXPECT_EQ(loggingPopupMenu(InstrumentType::Em34_3, false).id, 495);
}

TEST(LoggingMenu, UnavailableCommandsAreRefused) {
    const std::string none;
    const std::string instrument(NEEDS_INSTRUMENT_TEXT);
    const std::string gps(NEEDS_GPS_TEXT);
    const std::string map(NEEDS_MAP_TEXT);
    // instrumentEnabled, gpsInput, map view hidden, command, refusal
    const std::tuple<int, int, bool, int, std::string> cases[] = {
        {0, 1, false, MENU_NEW_LINE, instrument},     {0, 1, false, MENU_NEW_STATION, instrument},
        {0, 1, false, MENU_NULLING, instrument},      {0, 1, false, MENU_PROFILE_OPTIONS, instrument},
        {1, 0, false, MENU_SCALE_SPEED_BAR, gps},     {1, 0, false, MENU_GPS_WARNING_MASK, gps},
        {1, 0, false, MENU_MAP_SIZE, gps},            {1, 0, false, MENU_MAP_DISPLAY_OPTIONS, gps},
        {1, 0, false, MENU_ENTER_BACKGROUND, map},    {1, 1, true, MENU_MAP_SIZE, map},
        {1, 1, true, MENU_ENTER_BACKGROUND, map},     {1, 1, false, MENU_MAP_SIZE, none},
        {1, 1, true, MENU_MAP_DISPLAY_OPTIONS, map},  {1, 1, false, MENU_MAP_DISPLAY_OPTIONS, none},
        {0, 0, false, MENU_COMMENT, none},            {0, 0, false, MENU_AUDIO_OPTIONS, none},
    };
    for (const auto& [instrumentEnabled, gpsInput, mapHidden, command, refusal] : cases) {
        SurveyConfig c;
        c.instrumentEnabled = instrumentEnabled;
        c.gpsInput = gpsInput;
        Screen s(kLx2, c);
        s.toStandBy();
        // Toggling view hides the map. A map command is then refused because no map is shown.
        if (mapHidden) s.control->menuCommand(MENU_TOGGLE_VIEW);
        // With no comment text the dialog acts as cancelled, so the comment command writes
        // nothing.
        s.host.commentText.reset();
        s.control->menuCommand(command);
        const std::string label = "command " + std::to_string(command) + " instrument " +
                                  std::to_string(instrumentEnabled) + " gps " + std::to_string(gpsInput);
        // Without GPS, Enter Background gets the map refusal, not the GPS one. Comment and Audio
        // Options are never refused, even with neither the instrument nor the GPS.
        if (refusal.empty()) {
            EXPECT_TRUE(s.messages.shown().empty()) << label;
        } else {
            ASSERT_EQ(s.messages.shown().size(), 1u) << label;
            EXPECT_EQ(s.messages.shown()[0].title, "INFORMATION") << label;
            EXPECT_EQ(s.messages.shown()[0].text, refusal) << label;
        }
    }
}

TEST(LoggingMenu, MenuButtonRunsTheChosenCommand) {
    Screen s;
    s.toStandBy();
    s.host.menuChoice = MENU_COMMENT;
    s.host.commentText = u"buried pipe at the fence";
    s.control->buttonCommand(BTN_STATE_MENU);
    // The menu button shows the file-open menu and then runs the host's choice.
    ASSERT_TRUE(s.host.lastMenu);
    EXPECT_EQ(s.host.lastMenu->id, 492);
    // The comment keeps its first 11 characters: "buried pipe at the fence" becomes "buried pipe".
    EXPECT_EQ(s.events(), std::vector<std::string>{"Cburied pipe"});

    // Toggle View needs the instrument and the GPS; it never refuses.
    EXPECT_TRUE(s.control->mapViewActive());
    s.control->menuCommand(MENU_TOGGLE_VIEW);
    EXPECT_FALSE(s.control->mapViewActive());
}

TEST(LoggingMenu, CoordinatesUnitsAreChosenAndSaved) {
    struct Case {
        int nmeaData;
        int storedBefore;
        std::optional<int> selection;  // nothing: Cancel
        int shownSelection;
        int storedAfter;
    };
    // For GGA, the shown index and the stored value match. For LLQ and pseudo-GGA, the dialog
    // lacks the geodetic entry, so stored = shown + 1. Pseudo-GGA: stored 3 is shown as 2, and
    // choosing 0 stores 1.
    const Case cases[] = {
        {1, 0, 2, 0, 2},            // GGA: "UTM feet"
        {4, 0, 1, 0, 2},            // LLQ: no geodetic display, "feet"
        {7, 3, 0, 2, 1},            // pseudo-GGA: "meters"
        {1, 3, std::nullopt, 3, 3}, // Cancel changes nothing
    };
    for (const Case& c : cases) {
        SurveyConfig settings;
        settings.nmeaData = c.nmeaData;
        settings.coordinatesDisplay = c.storedBefore;
        Screen s(kLx2, settings);
        s.host.unitsSelection = c.selection;
        s.control->menuCommand(MENU_COORDINATES_UNITS);
        // The dialog must be offered even when it is cancelled.
        ASSERT_TRUE(s.host.lastUnitsChoice);
        EXPECT_EQ(s.host.lastUnitsChoice->selected, c.shownSelection) << c.nmeaData;
        EXPECT_EQ(s.config.coordinatesDisplay, c.storedAfter) << c.nmeaData;
        SurveyConfig reloaded;
        SurveyContext context;
        // The settings are reloaded from storage only when something was chosen. This shows that
        // the choice was saved and not only set in memory.
        if (c.selection) {
            loadSettings(kLx2, reloaded, context);
            EXPECT_EQ(reloaded.coordinatesDisplay, c.storedAfter) << "saved";
        }
    }
}

// The logging menu changes the coordinate units and the disconnection alarm
// while the GPS reader runs: the next link break reddens the fields of the
// units now shown and rings as the menu left it. The menu writes the
// settings on this thread while the reader handles its breaks on its own:
// the reader goes by what the menu handed it, never by the settings.
TEST(LoggingMenu, ALinkBreakAfterAMenuChangeGoesByTheNewSettings) {
    SurveyConfig settings;
    settings.nmeaData = 1;
    settings.coordinatesDisplay = 0;  // latitude and longitude
    settings.audioDisconnectAlarm = 1;
    Screen s(kLx2, settings);
    s.toStandBy();
    s.control->go();
    ASSERT_EQ(s.state(), LoggingState::Logging);

    test::PtyPair receiver;
    // A pseudo-terminal stands in for the GPS port, so the real reader thread runs on it.
    receiver.registerAs(s.config.gpsPort);
    ASSERT_TRUE(openGpsPort(s.config, s.context, s.messages));
    HandOverChannel channel;
    GpsReader reader(s.config, s.context, configureGpsFormat(1, 0), channel, s.control->dataFile(), s.sounds,
                     s.messages);
    ASSERT_TRUE(reader.start());
    reader.resume();
    auto& gps = s.context.gpsReader;
    // The reader needs to reach this port state before a silence can count as a break.
    ASSERT_TRUE(eventually([&] { return s.context.ports.gpsPortState == 2; }));

    s.host.unitsSelection = 1;  // "UTM meters"
    // The units change while the reader is running.
    s.control->menuCommand(MENU_COORDINATES_UNITS);
    ASSERT_EQ(s.config.coordinatesDisplay, 1);
    // Moving the clock past the silence limit makes the reader find the break on its own thread.
    // The wait lasts until it has marked red fields.
    s.clock.tick += GPS_SILENCE_MS + 1;
    ASSERT_TRUE(eventually([&] { return gps.redFields != 0 && !gps.gpsLinkBroken; }));
    // With UTM units, the zone field is red and the two coordinate fields are not; this follows
    // the units set by the menu.
    EXPECT_EQ(gps.redFields, linkBreakRedFields(1));
    EXPECT_NE(gps.redFields & GPS_FIELD_ZONE, 0u);
    EXPECT_EQ(gps.redFields & (GPS_FIELD_COORDINATE_1 | GPS_FIELD_COORDINATE_2), 0u);
    EXPECT_EQ(s.sounds.taken(), std::vector<std::string>{"SOUND_RING"});

    // Back to latitude and longitude, and the alarm switched off.
    gps.redFields = 0;
    s.host.unitsSelection = 0;
    s.control->menuCommand(MENU_COORDINATES_UNITS);
    // The dialog is simulated by clearing the alarm setting before the menu command hands it to
    // the reader.
    s.config.audioDisconnectAlarm = 0;  // as the audio dialog leaves it
    s.control->menuCommand(MENU_AUDIO_OPTIONS);
    s.clock.tick += GPS_SILENCE_MS + 1;
    ASSERT_TRUE(eventually([&] { return gps.redFields != 0 && !gps.gpsLinkBroken; }));
    EXPECT_EQ(gps.redFields, linkBreakRedFields(0));
    // The second break marks the latitude and longitude fields but does not ring.
    EXPECT_EQ(s.sounds.taken(), std::vector<std::string>{"SOUND_RING"}) << "no second ring";

    reader.stop();
    reader.join();
    // Each break leaves one event; its text is cut to 11 characters in the file.
    std::vector<std::string> breaks;
    for (const std::string& event : s.events())
        if (event.starts_with("XGPS")) breaks.push_back(event);
    EXPECT_EQ(breaks, (std::vector<std::string>{"XGPS CONN BR", "XGPS CONN BR"}));  // event texts keep 11 characters
}

TEST(LoggingDisplayCommands, ButtonsKeysAndMenusReachTheDisplay) {
    using Calls = std::vector<std::string>;
    struct Case {
        const char* what;
        bool fileOpen;
        std::function<void(LoggingControl&)> act;
        Calls expected;
    };
    const Case cases[] = {
        {"pan buttons with a file", true,
         [](LoggingControl& c) {
             // Pan buttons run from left to down in order, giving one display call each.
             for (int id = BTN_MAP_LEFT; id <= BTN_MAP_DOWN; ++id) c.buttonCommand(id);
         },
         {"panLeft", "panRight", "panUp", "panDown"}},
        {"pan keys with a file", true,
         [](LoggingControl& c) {
             for (int key : {int(KEY_LEFT), int('R'), int('P'), int(KEY_DOWN)}) c.keyDown(key);
         },
         {"panLeft", "panRight", "panUp", "panDown"}},
        {"no panning before a file is open", false,
         [](LoggingControl& c) {
             c.buttonCommand(BTN_MAP_LEFT);
             c.keyDown(KEY_LEFT);
         },
         {}},
        {"zoom and fit wait for review mode", true,
         [](LoggingControl& c) {
             // Zoom in, zoom out and fit all are ignored outside review.
             for (int id = BTN_MAP_FIRST + 4; id <= BTN_MAP_FIRST + 6; ++id) c.buttonCommand(id);
         },
         {}},
        {"display menus", true,
         [](LoggingControl& c) {
             for (int id : {MENU_SCALE_READINGS, MENU_SCALE_SPEED_BAR, MENU_MAP_SIZE, MENU_ALARM_SETTINGS,
                            MENU_AUDIO_OPTIONS, MENU_GPS_WARNING_MASK, MENU_MAP_DISPLAY_OPTIONS,
                            MENU_PROFILE_OPTIONS, MENU_TOGGLE_VIEW})
                 c.menuCommand(id);
         },
         {"readingScale", "speedScale", "mapSize", "alarm", "audio", "gpsMask", "mapOptions", "profileOptions",
          "toggled"}},
        {"background menus, and the end of the run", false,
         [](LoggingControl& c) {
             // The background commands work even with no file open. Exit tells the display the run
             // has ended.
             c.menuCommand(MENU_ENTER_BACKGROUND);
             c.menuCommand(MENU_REMOVE_BACKGROUND);
             c.exitLogging();
         },
         {"enterBackground", "removeBackground", "ended"}},
        {"go and pause", true,
         [](LoggingControl& c) {
             c.go();
             c.pause();
         },
         {"resumed", "suspended"}},
    };
    for (const Case& c : cases) {
        Screen s;
        test::RecordingDisplay display;
        s.control->setDisplay(&display);
        if (c.fileOpen) s.toStandBy();
        c.act(*s.control);
        // Each case has a fresh screen and display, so only its own calls are compared.
        EXPECT_EQ(display.calls, c.expected) << c.what;
    }
}

// The audio dialog may switch the reading ticks while the reader runs: the
// reader is handed the setting as the dialog leaves it.
TEST(LoggingDisplayCommands, AudioOptionsHandTheTicksToTheReader) {
    Screen s;
    test::RecordingDisplay display;
    s.control->setDisplay(&display);
    // The dialog is simulated by setting the value before the menu command hands it to
    // acquisition.
    s.config.audioTicks = 0;  // as if the dialog had just switched them off
    s.control->menuCommand(MENU_AUDIO_OPTIONS);
    EXPECT_TRUE(s.acquisition.called("ticksOff"));
    s.config.audioTicks = 1;
    s.control->menuCommand(MENU_AUDIO_OPTIONS);
    EXPECT_TRUE(s.acquisition.called("ticksOn"));
}

TEST(LoggingDisplayCommands, ArrowsPanWhileLoggingOnlyWhenTheyNeitherPauseNorMark) {
    SurveyConfig settings;
    settings.pauseKey = 1;  // Enter pauses
    Screen s(kLx2, settings);
    test::RecordingDisplay display;
    s.control->setDisplay(&display);
    s.toStandBy();
    s.control->go();
    // Enter is the pause key here and the soft marker is not set on the arrow, so the left arrow
    // pans while logging.
    s.control->keyDown(KEY_LEFT);
    EXPECT_EQ(s.state(), LoggingState::Logging);
    s.control->keyDown(KEY_ENTER);
    EXPECT_EQ(s.state(), LoggingState::StandBy);
    // Go resumes the display, the arrow pans, and Enter's pause suspends it, in that order.
    EXPECT_EQ(display.calls, (std::vector<std::string>{"resumed", "panLeft", "suspended"}));
}

TEST(LoggingDisplayCommands, ChannelSelectorsChooseTheColourMapAndSaveIt) {
    SurveyConfig settings;
    settings.colourMapView = 1;
    Screen s(kLx2, settings);
    test::RecordingDisplay display;
    s.control->setDisplay(&display);
    // Selector index 2 selects colour view 3.
    s.control->buttonCommand(BTN_CHANNEL_FIRST + 2);
    EXPECT_EQ(s.config.colourMapView, 3);
    s.control->buttonCommand(BTN_CHANNEL_FIRST + 2);  // already shown: nothing to redraw
    // Only one redraw: pressing the selector already shown changes nothing.
    EXPECT_EQ(display.calls, std::vector<std::string>{"channel"});
    SurveyConfig reloaded;
    SurveyContext context;
    loadSettings(kLx2, reloaded, context);
    EXPECT_EQ(reloaded.colourMapView, 3);

    // With the colour view off there are no selectors to press.
    s.config.colourMapView = 0;
    // View 0 means no selectors are shown, so a press is ignored.
    s.control->buttonCommand(BTN_CHANNEL_FIRST);
    EXPECT_EQ(s.config.colourMapView, 0);
}

// What the screen asked of the instrument's procedures.
class RecordingProcedures final : public InstrumentProcedures {
public:
    void startNulling() override { calls.push_back("nulling"); }
    void startFilterCalibration() override { calls.push_back("calibration"); }
    void abandon() override { calls.push_back("abandon"); }
    std::vector<std::string> calls;
};

TEST(LoggingProcedures, NullButtonKeyAndMenusStartTheProcedures) {
    Screen s;
    RecordingProcedures procedures;
    s.control->setProcedures(&procedures);
    // In Monitoring, the second state button is Null.
    s.control->buttonCommand(BTN_STATE_SECOND);  // "N&ull"
    s.control->keyDown('U');
    s.control->menuCommand(MENU_NULLING);
    s.control->menuCommand(MENU_CALIBRATION);
    // The button, the U key and the Null menu all start nulling; the menu also starts calibration.
    EXPECT_EQ(procedures.calls, (std::vector<std::string>{"nulling", "nulling", "nulling", "calibration"}));

    // Both need the instrument.
    SurveyConfig noInstrument;
    noInstrument.instrumentEnabled = 0;
    Screen gpsOnly(kLx2, noInstrument);
    gpsOnly.control->setProcedures(&procedures);
    procedures.calls.clear();
    gpsOnly.control->menuCommand(MENU_NULLING);
    gpsOnly.control->menuCommand(MENU_CALIBRATION);
    EXPECT_TRUE(procedures.calls.empty());
    // Each refused command shows the instrument message once.
    EXPECT_EQ(gpsOnly.messages.texts(),
              (std::vector<std::string>{std::string(NEEDS_INSTRUMENT_TEXT), std::string(NEEDS_INSTRUMENT_TEXT)}));
}

TEST(LoggingProcedures, WhileOneRunsOnlyExitWorksAndLeavingGivesItUp) {
    SurveyConfig settings;
    settings.colourMapView = 1;
    Screen s(kLx2, settings);
    RecordingProcedures procedures;
    s.control->setProcedures(&procedures);
    s.toStandBy();
    // With a procedure running, only Exit, index 2, stays enabled.
    s.control->setProcedureRunning(true);
    for (int i = 0; i < kStateButtonCount; ++i) EXPECT_EQ(s.control->stateButtonEnabled(i), i == 2) << i;

    s.host.menuChoice = MENU_COMMENT;
    s.host.commentText = u"no";
    // None of these keys, buttons or menus reaches anything while the procedure runs. There is no
    // Go, no menu, no procedure start, no channel change and no comment.
    for (const int key : {int('G'), int('Q'), int('M'), int('C'), int('U'), int('A'), int(KEY_ENTER)}) s.control->keyDown(key);
    s.control->buttonCommand(BTN_STATE_FIRST);
    s.control->buttonCommand(BTN_CHANNEL_FIRST + 1);
    s.control->menuCommand(MENU_CALIBRATION);
    EXPECT_EQ(s.state(), LoggingState::StandBy);
    EXPECT_FALSE(s.host.lastMenu) << "the menu does not open";
    EXPECT_TRUE(procedures.calls.empty());
    EXPECT_EQ(s.config.colourMapView, 1);
    EXPECT_EQ(s.events(), std::vector<std::string>{}) << "no comment went in";

    // The watchdog goes on watching while the instrument still sends.
    s.context.logging.lastDataTick = s.clock.tick.load();
    // 500 ms of silence breaks the link even with a procedure running.
    s.clock.tick += 500;
    s.control->onTimer();
    EXPECT_TRUE(s.context.logging.instrumentLinkBroken);

    // Exit still asks for confirmation. It closes, stops the readers, and abandons the running
    // procedure exactly once.
    s.control->keyDown('X');
    EXPECT_EQ(s.messages.shown().back().title, "Confirm Exit");
    EXPECT_EQ(s.state(), LoggingState::Closed);
    // The readers are stopped and the procedure given up.
    const auto stop = std::find(s.acquisition.calls.begin(), s.acquisition.calls.end(), "stopReaders");
    EXPECT_NE(stop, s.acquisition.calls.end());
    EXPECT_EQ(procedures.calls, std::vector<std::string>{"abandon"});
}

TEST(LoggingProcedures, LineStartsRecordTheOffsetsInForceBeforeTheLastNulling) {
    SurveyConfig settings;
    // The EM61-LX2 has four channels: 10, 20, 30 and 40 are the latest null values, and 1 to 4 are
    // the values before the last nulling.
    settings.lastNullValues = {10.0, 20.0, 30.0, 40.0};
    Screen s(kLx2, settings);
    s.context.calibration.previousNullValues = {1.0, 2.0, 3.0, 4.0};
    s.toStandBy();
    std::vector<std::vector<double>> offsets;
    for (const DataRecord& r : s.records())
        if (r.kind == RecordKind::NullOffset) offsets.push_back(r.values);
    // The checks at indices 0, 4 and 7 show that the header's records carry the latest value only.
    // Each line-start record pairs a channel's latest value with its previous one.
    ASSERT_EQ(offsets.size(), 8u);  // the header's and the line start's
    EXPECT_EQ(offsets[0], std::vector<double>{10.0});
    EXPECT_EQ(offsets[4], (std::vector<double>{10.0, 1.0}));
    EXPECT_EQ(offsets[7], (std::vector<double>{40.0, 4.0}));
}

TEST(LoggingLines, QuickLineTable) {
    struct Case {
        std::u16string line;
        int sequence;
        int direction;
        double startStation;
        double lastStation;
        std::u16string newLine;
        int newDirection;
        double newStart;
        double incrementSign;
    };
    // A numeric line is advanced and written with two decimals: "4" gives "5.00", and "7.5" gives
    // "8.50". "Line A" gives "1.00". Alternate lines reverse the direction, start at the last
    // station and negate the increment. One-way lines keep the direction, the start station and
    // the increment sign.
    const Case cases[] = {
        {u"4", LINE_ALTERNATE, LINE_NORTH, 0.0, 37.5, u"5.00", LINE_SOUTH, 37.5, -1.0},
        {u"4", LINE_ALTERNATE, LINE_WEST, 0.0, 12.0, u"5.00", LINE_EAST, 12.0, -1.0},
        {u"7.5", LINE_ONE_WAY, LINE_EAST, 3.0, 40.0, u"8.50", LINE_EAST, 3.0, 1.0},
        {u"Line A", LINE_ONE_WAY, LINE_NORTH, 0.0, 9.0, u"1.00", LINE_NORTH, 0.0, 1.0},
    };
    for (const Case& c : cases) {
        SurveyConfig config;
        config.surveyLine = c.line;
        config.lineSequence = c.sequence;
        config.lineDirection = c.direction;
        config.startStation = c.startStation;
        Screen s(kLx2, config);
        s.toStandBy();
        // This stands in for the station reached at the end of the line.
        s.context.derived.stationValue = c.lastStation;
        // Read before the quick line, because the quick line may change its sign.
        const double increment = s.context.derived.stationIncrement;
        s.control->quickLine();
        ASSERT_EQ(s.messages.shown().size(), 1u);
        EXPECT_EQ(s.messages.shown()[0].text, "New Line: " + toUtf8(c.newLine));
        EXPECT_EQ(s.config.surveyLine, c.newLine);
        EXPECT_EQ(s.config.lineDirection, c.newDirection);
        EXPECT_EQ(s.config.startStation, c.newStart);
        EXPECT_EQ(s.context.derived.stationValue, c.newStart);
        EXPECT_EQ(s.context.derived.stationIncrement, c.incrementSign * increment);
        EXPECT_EQ(s.context.run.lineCount, 1);

        // The new line start is in the file, and the settings keep it.
        const std::vector<DataRecord> records = s.records();
        std::vector<std::string> lines;
        for (const DataRecord& r : records)
            if (r.kind == RecordKind::Line) lines.push_back(trimmed(*r.text));
        EXPECT_EQ(lines.back(), toUtf8(c.newLine));
        // A time mark follows the line records and is the file's last record.
        EXPECT_EQ(records.back().kind, RecordKind::TimeMark);
        SurveyConfig reloaded;
        SurveyContext context;
        // Reloading proves that the new line name was saved.
        loadSettings(kLx2, reloaded, context);
        EXPECT_EQ(reloaded.surveyLine, c.newLine);
    }
}

TEST(LoggingLines, QuickLineAnsweredNoOrWithoutInstrumentChangesNothing) {
    Screen s;
    s.toStandBy();
    // Declining leaves the default line "1" and counts no line.
    s.messages.answers["Quick Line"] = 0;
    s.control->quickLine();
    EXPECT_EQ(s.config.surveyLine, u"1");
    EXPECT_EQ(s.context.run.lineCount, 0);

    SurveyConfig c;
    c.instrumentEnabled = 0;
    Screen gpsOnly(kLx2, c);
    gpsOnly.toStandBy();
    gpsOnly.control->quickLine();
    // With the instrument disabled, a quick line is refused with the instrument message only.
    EXPECT_EQ(gpsOnly.messages.texts(), std::vector<std::string>{std::string(NEEDS_INSTRUMENT_TEXT)});
}

TEST(LoggingLines, NewLineDialogProposesAndStores) {
    SurveyConfig c;
    c.surveyLine = u"4";
    c.lineSequence = LINE_ALTERNATE;
    c.lineDirection = LINE_NORTH;
    Screen s(kLx2, c);
    s.toStandBy();
    s.context.derived.stationValue = 25.0;
    // The host's dialog answers with this entry. Its name is longer than the field.
    s.host.newLine = NewLineEntry{u"NORTH FIELD 12345", 2.0, LINE_ONE_WAY, LINE_EAST, 100.0, 0.5};
    s.control->keyDown('E');

    ASSERT_TRUE(s.host.lastProposal);
    const NewLineProposal& p = *s.host.lastProposal;
    EXPECT_EQ(p.currentLine, u"4");
    EXPECT_EQ(p.lastStation, 25.0);
    EXPECT_EQ(p.newLine, u"5.00");
    EXPECT_EQ(p.lineDirection, LINE_SOUTH);
    EXPECT_EQ(p.startStation, 25.0);
    EXPECT_EQ(p.stationIncrement, -s.config.stationIncrementAuto);

    EXPECT_EQ(s.config.surveyLine, u"NORTH FIELD ");  // 12 characters are kept
    EXPECT_EQ(s.config.lineIncrement, 2.0);
    EXPECT_EQ(s.config.lineSequence, LINE_ONE_WAY);
    EXPECT_EQ(s.config.lineDirection, LINE_EAST);
    EXPECT_EQ(s.config.startStation, 100.0);
    EXPECT_EQ(s.context.derived.stationValue, 100.0);
    EXPECT_EQ(s.context.derived.stationIncrement, 0.5);
    EXPECT_EQ(s.context.run.lineCount, 1);
    const std::vector<DataRecord> records = s.records();
    std::optional<double> startStation;
    std::optional<char> direction;
    for (const DataRecord& r : records) {
        // The last start-station and direction records written must match the entry.
        if (r.kind == RecordKind::StartStation) startStation = r.station;
        if (r.kind == RecordKind::Direction) direction = r.direction;
    }
    EXPECT_EQ(startStation, 100.0);
    EXPECT_EQ(direction, 'E');

    // Cancel changes nothing.
    s.host.newLine.reset();
    // With the dialog cancelled, the line count stays at 1.
    s.control->newLine();
    EXPECT_EQ(s.context.run.lineCount, 1);
}

TEST(LoggingLines, NewStationAndCommentRecords) {
    Screen s;
    s.toStandBy();
    // The reading count and station flag are set by hand, so the new station is seen to reset
    // them.
    s.context.run.readingCount = 17;
    s.context.run.stationStarted = true;
    s.host.newStation = 42.25;
    s.control->keyDown('N');
    ASSERT_TRUE(s.host.lastStationView);
    EXPECT_EQ(s.host.lastStationView->currentLine, u"1");
    EXPECT_EQ(s.context.derived.stationValue, 42.25);
    EXPECT_EQ(s.context.run.readingCount, 0);
    EXPECT_FALSE(s.context.run.stationStarted);

    // An empty comment is still written, as a record with a blank text field.
    s.host.commentText = u"";
    s.control->keyDown('C');
    const std::vector<DataRecord> records = s.records();
    ASSERT_GE(records.size(), 3u);
    // The order is the station record, then a time mark, then the comment record.
    const DataRecord& station = records[records.size() - 3];
    EXPECT_EQ(station.kind, RecordKind::Station);
    EXPECT_EQ(station.station, 42.25);
    EXPECT_EQ(records[records.size() - 2].kind, RecordKind::TimeMark);
    EXPECT_EQ(records.back().kind, RecordKind::Comment);
    // The comment's 11-character text field, after the type byte, is all blanks.
    EXPECT_EQ(records.back().bytes.substr(1, 11), std::string(11, ' '));
}

class Lx2Watchdog : public ::testing::Test {
protected:
    // Each test starts in Stand By, with the last instrument data at the current tick.
    void SetUp() override {
        s.toStandBy();
        s.context.logging.lastDataTick = s.clock.tick.load();
    }
    // Only the clock moves; no data arrives, so the silence grows by `ms`.
    void silence(uint32_t ms) { s.clock.tick += ms; }
    Screen s;
};

TEST_F(Lx2Watchdog, SilencePastTheTimeoutBreaksTheLinkOnce) {
    // 200 ms of silence is not yet past the timeout, and one more millisecond is.
    silence(200);
    s.control->onTimer();
    EXPECT_FALSE(s.context.logging.instrumentLinkBroken);
    silence(1);
    s.control->onTimer();
    EXPECT_TRUE(s.context.logging.instrumentLinkBroken);
    EXPECT_TRUE(s.context.logging.lostShown);
    const int refreshes = s.host.refreshes;
    // A later tick on a link already broken does not refresh the screen again.
    s.control->onTimer();
    EXPECT_EQ(s.host.refreshes, refreshes);  // the notice is drawn once
    EXPECT_EQ(s.sounds.taken(), (std::vector<std::string>{"SOUND_RING", "SOUND_RING"}));
    EXPECT_TRUE(s.events().empty());  // Stand By writes no break events
}

TEST_F(Lx2Watchdog, WhileLoggingEachTickOfABrokenLinkIsRecorded) {
    // Logging, so that the breaks are written to the file.
    s.control->go();
    silence(300);
    s.control->onTimer();  // finds the link broken
    s.control->onTimer();
    s.control->onTimer();
    // The link break does not pause logging.
    EXPECT_EQ(s.events(), (std::vector<std::string>{"X$STARTED", "X1CONN BRK 1", "X1CONN BRK 1"}));
    EXPECT_EQ(s.state(), LoggingState::Logging);
}

TEST_F(Lx2Watchdog, QuietWithoutAlarmOutsideAutoAndDuringCalibration) {
    // Without the alarm the break is still marked, but nothing rings.
    s.config.audioDisconnectAlarm = 0;
    silence(1000);
    s.control->onTimer();
    EXPECT_TRUE(s.sounds.taken().empty());
    EXPECT_TRUE(s.context.logging.instrumentLinkBroken);

    // In Wheel and Manual the watchdog does not break the link, even after the long silence.
    for (int mode : {SURVEY_WHEEL, SURVEY_MANUAL}) {
        s.context.logging.instrumentLinkBroken = false;
        s.context.derived.activeSurveyMode = mode;
        s.control->onTimer();
        EXPECT_FALSE(s.context.logging.instrumentLinkBroken) << mode;
    }
    s.context.derived.activeSurveyMode = SURVEY_AUTO;
    // The watchdog also stays quiet while the calibration dialog is open.
    s.context.calibration.calibrationDialogOpen = true;
    s.control->onTimer();
    EXPECT_FALSE(s.context.logging.instrumentLinkBroken);
}

}  // namespace
}  // namespace velox
