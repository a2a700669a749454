#pragma once
// The run-time record shared by the screens, dialogs, handlers and reader
// threads, in two halves: what only the user-interface thread touches (plain
// fields), and what the reader threads share with it (atomics, locked values
// and hand-over queues).

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "acquisition/em61_frame.h"
#include "acquisition/gps_state.h"
#include "config/variant.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/handover_queue.h"
#include "serial/port_slot.h"

namespace velox {

// States of the logging screen.
enum class LoggingState : int { Closed = -2, StandBy = -1, Monitoring = 0, Logging = 1 };

struct SurveyContext {
    // Fixed when the program starts.
    Variant variant{};
    int portraitScreen = 0;

    // --- The user-interface thread's own: plain fields, touched by no reader
    // thread (a reader's start() runs on the user-interface thread and may read
    // them there).

    // Values derived from the settings whenever they are loaded or edited.
    struct Derived {
        uint32_t readingPeriodMs = 200;
        uint32_t recordsPerReading = 4;
        double stationIncrement = 1.0;
        double stationValue = 0.0;
        int workingSurveyMode = 0;
        int activeSurveyMode = 0;
        double workingGpsOffsetY = 0.0;
        int cursorWidth = 13;
        int cursorHeight = 6;
        int cursorBandPixels = 0;
        int mapPaneWidth = 0;  // set by the logging-screen layout
        double filterCoefficientLeft = 0.0;
        double filterCoefficientRight = 0.0;
        double previousFilterFactorLeft = 0.0;
        double previousFilterFactorRight = 0.0;
        double swathToLeftEdge = 0.0;  // metres
        double swathToRightEdge = 0.0;
        double swathToLeftEdgeMap = 0.0;  // map units
        double swathToRightEdgeMap = 0.0;
        int nccModel = 0;           // EM61-MK2 N.C.C. models
        int workingDipoleMode = 0;  // EM34-3 coil configuration in force
    } derived;

    // The start window and its screens.
    struct Screen {
        int windowWidth = 0;
        int windowHeight = 0;
        int clientWidth = 0;
        int clientHeight = 0;
        int largeScreen = 0;
        int textHeight = 0;
        int lineHeight = 0;
        int layoutColumnWidth = 140;
        int buttonX = 0;
        int buttonY = 0;
        int buttonWidth = 0;
        int buttonHeight = 0;
        int selectedButton = 0;
        int uptimeWarning = 0;
    } screen;

    // The logging run: the reading handlers' counters and the logging screen's
    // control state.
    struct Run {
        int gpsEnabled = 0;
        bool instrumentReady = false;  // normalisation has finished
        bool stationStarted = false;
        int readingCount = 0;
        bool softMarkerActive = false;    // an arrow or digit key is held
        uint32_t loggingTimeMs = 0;       // logging time before the last resume
        Tick loggingResumeTick = 0;
        uint32_t lastLoggingTotalMs = 0;  // the total the reading handlers showed last
        int lineCount = 0;
    } run;

    // The fix handler's state.
    GpsFixState gpsFix;

    // The instrument procedures (nulling, filter calibration).
    struct Calibration {
        // The null offsets in force before the last nulling: recorded beside the new ones.
        std::array<double, 4> previousNullValues{};
        // A calibration message is on screen: the watchdog does not report the silent reader.
        bool calibrationDialogOpen = false;
    } calibration;

    // The display option dialogs.
    struct Display {
        int mapOptionsChanged = 0;  // what the last "Map Display Options" OK changed
        int profileGridScale = 0;   // conductivity meters: scale lines of 0 conductivity, 1 in-phase
    } display;

    // Text of the message dialog: at most 255 characters, lines joined by CR LF.
    struct Message {
        std::u16string title;
        std::u16string text;
    } message;

    // --- Shared with the reader threads: every field is an atomic, guarded by
    // its own lock, or a hand-over queue.

    // Serial ports. A reader takes its own copy of its port (empty when
    // closed); closing the port is what stops it.
    struct Ports {
        PortSlot instrumentPort;
        PortSlot gpsPort;
        std::atomic<int> instrumentPortState{0};  // 0 closed, 1 open, 2 reader running
        std::atomic<int> gpsPortState{0};
        std::atomic<int> handshakeMode{-1};  // -1 none yet, 1 "OK", 0 "OV"
    } ports;

    // The state of logging and of the links that the readers read or set.
    struct Logging {
        std::atomic<LoggingState> loggingState{LoggingState::Closed};
        std::atomic<int> screenState{0};  // 0 start screen, 1 logging screen, 2 GPS monitor
        std::atomic<bool> instrumentLinkBroken{false};  // set by the watchdog, cleared by the instrument reader
        // The instrument answers (set by the instrument side; stays true without an
        // instrument reader). GPS lines are written while logging only when it is.
        std::atomic<bool> instrumentLinkUp{true};
        std::atomic<bool> lostShown{false};  // the lost-connection notice is on screen
        std::atomic<Tick> lastDataTick{0};
        std::atomic<Tick> lastRecordTick{0};
    } logging;

    // EM61 frames handed from the reader to the reading handler, and the
    // decimation. The handler keeps its phase, current ring and alarm state itself.
    struct Em61 {
        // Frames the reader handed over, oldest first, each stamped when its
        // last byte arrived; the reading handler takes one per message.
        HandOverQueue<HandedFrame> frameBuffer{EM61_HANDOVER_CAPACITY};
        std::atomic<int> dispatchEvery{1};
        // The reader is between stamping a frame and handing it over.
        std::atomic<bool> handingOver{false};
        std::atomic<bool> frameCounterReset{false};  // asks the reader to restart its count of frames
        // Set by the reader when its frame ended the lost-connection notice; taken by the handler.
        std::atomic<bool> lostNoticeCleared{false};
        // The polled EM61-MK2: the reader waits for the next poll (`readerReady`),
        // and the logging timer wakes it when it has sent one (`wakeEvent`).
        std::atomic<bool> readerReady{false};
        Event wakeEvent;
    } em61;

    // The GPS reader's hand-over, flags and counters.
    GpsReaderState gpsReader;
};

}  // namespace velox
