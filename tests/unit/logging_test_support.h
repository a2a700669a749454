/*
 * Lets a test drive the logging control without hardware or a window. Each double logs the calls
 * it receives as short tags in a public calls vector, in call order, and answers from public
 * fields the test sets beforehand. Two hooks, whileHandling and onRefresh, run test code in the
 * middle of a call so the state at that moment can be checked. HandshakePeer sits on one end of a
 * pseudo-terminal pair and replies to the bytes written to the other end.
 */
#pragma once
// Doubles for the logging screen's tests: readers that only record what the
// screen asked of them, a sound recorder, a save-file dialog that accepts the
// proposed name, and an instrument on a pseudo-terminal that answers the
// "H","X" handshake.

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "logging/acquisition_control.h"
#include "logging/data_file_naming.h"
#include "logging/logging_control.h"
#include "platform/sound_player.h"
#include "recording_fakes.h"
#include "serial_pty.h"

namespace velox::test {

// Every override appends a fixed tag to calls, so a test can check the exact order of starts,
// suspends and stops, not only that they happened.
class FakeAcquisition final : public AcquisitionControl {
public:
    void startInstrumentReader() override { calls.push_back("startInstrument"); }
    void createGpsReader() override { calls.push_back("createGps"); }
    void resumeGpsReader() override { calls.push_back("resumeGps"); }
    // Keeps only the last value but logs each one, so setting 5 and then 1 leaves decimation at 1
    // and two entries, "decimation 5" and "decimation 1".
    void setRecordDecimation(uint32_t everyNth) override {
        decimation = everyNth;
        calls.push_back("decimation " + std::to_string(everyNth));
    }
    void pollInstrument() override { calls.push_back("poll"); }
    // Answers with wheelAnswers; setting it to false makes the control see the wheel triggering
    // refused.
    bool startWheelTriggering() override {
        calls.push_back("wheelOn");
        return wheelAnswers;
    }
    void stopWheelTriggering() override { calls.push_back("wheelOff"); }
    void suspendInstrumentReader() override { calls.push_back("suspendInstrument"); }
    void resumeInstrumentReader() override { calls.push_back("resumeInstrument"); }
    void setAudioTicks(bool on) override { calls.push_back(on ? "ticksOn" : "ticksOff"); }
    // Logs first and then runs the hook with the same tick, so a hook that inspects calls already
    // finds this entry.
    void handleReadBefore(Tick tick) override {
        calls.push_back("handleReadBefore");
        if (whileHandling) whileHandling(tick);
    }
    void stopReaders() override { calls.push_back("stopReaders"); }

    // True if any entry matches exactly, whatever its position or how often it occurs; to check
    // order, read calls directly.
    bool called(const std::string& call) const {
        for (const std::string& c : calls)
            if (c == call) return true;
        return false;
    }
    std::vector<std::string> calls;
    uint32_t decimation = 0;
    bool wheelAnswers = true;  // the instrument acknowledges "H","W"
    // What the readings still waiting for the window do when they are handled.
    std::function<void(Tick)> whileHandling;
};

// Accepts the proposed name in the proposed folder, or a fixed path.
class AcceptingPicker final : public DataFilePicker {
public:
    // Counts each showing. A set chosen path wins; otherwise the result is the request's folder
    // joined with name plus extension, e.g. folder data, name line1 and extension .dat give
    // data/line1.dat. It always returns a path.
    std::optional<std::filesystem::path> chooseSaveFile(const SaveFileRequest& request) override {
        ++shown;
        if (chosen) return *chosen;
        return request.initialFolder / (request.proposedName + request.kind.extension);
    }
    std::optional<std::filesystem::path> chosen;
    int shown = 0;
};

// Each ask method stores the request it was shown in the matching last field and returns the
// preset answer as it stands; an answer left unset is returned as an empty optional.
class ScriptedHost final : public LoggingScreenHost {
public:
    void setTimerPeriod(uint32_t periodMs) override { timerPeriod = periodMs; }
    void showLoggingScreen() override { screen = "logging"; }
    void showStartScreen() override { screen = "start"; }
    // Counts before calling the hook, so inside onRefresh the count already includes this refresh.
    void refresh() override {
        ++refreshes;
        if (onRefresh) onRefresh();
    }
    // menuChoice starts at 0 and is returned for every menu until the test changes it.
    int popupMenu(const PopupMenu& menu) override {
        lastMenu = menu;
        return menuChoice;
    }
    std::optional<NewLineEntry> askNewLine(const NewLineProposal& proposal) override {
        lastProposal = proposal;
        return newLine;
    }
    std::optional<double> askNewStation(const NewStationView& view) override {
        lastStationView = view;
        return newStation;
    }
    // Unlike the other questions, it keeps nothing of the request and only returns commentText.
    std::optional<std::u16string> askComment() override { return commentText; }
    std::optional<int> askCoordinatesUnits(const CoordinatesUnitsChoice& choice) override {
        lastUnitsChoice = choice;
        return unitsSelection;
    }
    std::optional<CoordinatesUnitsChoice> lastUnitsChoice;
    std::optional<int> unitsSelection;

    uint32_t timerPeriod = 0;
    std::string screen;
    int refreshes = 0;
    std::function<void()> onRefresh;  // runs at each refresh, to look at the state the screen shows
    int menuChoice = 0;
    std::optional<PopupMenu> lastMenu;
    std::optional<NewLineEntry> newLine;
    std::optional<NewLineProposal> lastProposal;
    std::optional<double> newStation;
    std::optional<NewStationView> lastStationView;
    std::optional<std::u16string> commentText;
};

// Records what the control asked of the map, panes and display dialogs.
class RecordingDisplay final : public LoggingDisplay {
public:
    void surveyStarted() override { calls.push_back("started"); }
    // The table is indexed by the enumerator's integer value, so its order (left, right, up, down)
    // has to match the order of MapDirection's enumerators.
    void panMap(MapDirection direction) override {
        static const char* const names[] = {"panLeft", "panRight", "panUp", "panDown"};
        calls.push_back(names[static_cast<int>(direction)]);
    }
    void colourChannelChanged() override { calls.push_back("channel"); }
    void readingScaleDialog() override { calls.push_back("readingScale"); }
    void speedScaleDialog() override { calls.push_back("speedScale"); }
    void mapSizeDialog() override { calls.push_back("mapSize"); }
    void alarmSettingsDialog() override { calls.push_back("alarm"); }
    void audioOptionsDialog() override { calls.push_back("audio"); }
    void gpsWarningMaskDialog() override { calls.push_back("gpsMask"); }
    void mapDisplayOptionsDialog() override { calls.push_back("mapOptions"); }
    void profileDisplayOptionsDialog() override { calls.push_back("profileOptions"); }
    void viewToggled() override { calls.push_back("toggled"); }
    void loggingResumed() override { calls.push_back("resumed"); }
    void loggingSuspended() override { calls.push_back("suspended"); }
    int mapFullState() const override { return mapFull; }
    // Changes only the field and logs nothing, so tests read mapFull to see whether the warning
    // was given.
    void mapFullWarned() override { mapFull = MAP_FULL_WARNED; }
    void enterReview() override { calls.push_back("review"); }
    void exitReview() override { calls.push_back("reviewLeft"); }
    void zoomMap(bool zoomIn) override { calls.push_back(zoomIn ? "zoomIn" : "zoomOut"); }
    void fitAllMap() override { calls.push_back("fitAll"); }
    void showPleaseWait() override { calls.push_back("pleaseWait"); }
    // Records nothing, so progress steps add no entries to calls.
    void advanceProgress() override {}
    // Ignores the box and the origin and answers boxFits.
    bool surveyBoxFitsMap(const SurveyBox&, MapPoint) const override { return boxFits; }
    void surveyOriginMoved(MapPoint) override { calls.push_back("originMoved"); }
    void surveyContinued() override { calls.push_back("continued"); }
    void enterBackgroundFiles() override { calls.push_back("enterBackground"); }
    void removeBackgroundFiles() override { calls.push_back("removeBackground"); }
    void surveyEnded() override { calls.push_back("ended"); }
    std::vector<std::string> calls;
    int mapFull = MAP_HAS_ROOM;
    bool boxFits = true;
};

// Answers every "H","X" (or "H","W") pair with `answer`; silent with an empty answer.
class HandshakePeer {
public:
    // The lambda holds its own copy of answer and looks only at the last character of each
    // received string, returning answer after X or W and an empty string otherwise.
    HandshakePeer(const PtyPair& pty, std::string answer)
        : peer_(pty, [answer](const std::string& received) {
              const char last = received.back();
              return last == 'X' || last == 'W' ? answer : std::string();
          }) {}
    // Returns what the wrapped PtyPeer reports as received.
    std::string received() { return peer_.received(); }

private:
    PtyPeer peer_;
};

}  // namespace velox::test
