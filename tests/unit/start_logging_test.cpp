// The start of logging against pseudo-terminal ports: the refusals, the
// busy and silent instruments, the handshake answers and the timer periods,
// the disabled-instrument and disabled-GPS paths, and the order in which the
// readers are started.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/start_logging.h"
#include "config/survey_config.h"
#include "config/survey_context.h"
#include "logging/logging_control.h"
#include "logging_test_support.h"
#include "serial/ports.h"
#include "serial_pty.h"
#include "test_support.h"

namespace velox {
namespace {

using test::HandshakePeer;
using test::PtyPair;

// The default variant for every case: an Em61Lx2 of the Velox line, with an empty third member.
const Variant kLx2{InstrumentType::Em61Lx2, ProductLine::Velox, {}};
// Port indices are zero-based, so 3 is named COM4 in the program's messages, and index 2 becomes
// COM3.
constexpr int kInstrumentPort = 3;  // COM4
constexpr int kGpsPort = 5;         // COM6

// Fixture for one start attempt. Its constructor registers the two pseudo-terminal pairs at the
// configured port indices. The destructor closes both ports, so a failed case leaves no port open
// for the next one.
struct Start {
    explicit Start(const Variant& v = kLx2) : variant(v) {
        context.variant = variant;
        config.instrumentPort = kInstrumentPort;
        config.gpsPort = kGpsPort;
        instrument.registerAs(kInstrumentPort);
        gps.registerAs(kGpsPort);
    }
    ~Start() {
        closeInstrumentPort(context);
        closeGpsPort(context);
    }
    // This derives the settings first, then builds a fresh LoggingControl over the recording
    // fakes, then calls startLogging. Because every call replaces the control, repeated runs in
    // one fixture each get a new one.
    bool run() {
        deriveSettingsValues(variant, config, context);
        control = std::make_unique<LoggingControl>(variant, config, context,
                                                   LoggingLinks{messages, picker, sounds, acquisition, host});
        LoggingStart start{variant, config, context, messages, acquisition, *control};
        return startLogging(start);
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& s : messages.shown()) out.push_back(s.text);
        return out;
    }
    // This is the state a refused start must leave behind: no port, no logging state, no timer,
    // and no reader started.
    void expectNothingOpen() const {
        EXPECT_EQ(context.ports.instrumentPortState.load(), 0);
        EXPECT_EQ(context.ports.gpsPortState.load(), 0);
        EXPECT_FALSE(context.ports.instrumentPort.load());
        EXPECT_FALSE(context.ports.gpsPort.load());
        EXPECT_EQ(context.logging.loggingState.load(), LoggingState::Closed);
        EXPECT_EQ(context.logging.screenState.load(), 0);
        EXPECT_EQ(host.timerPeriod, 0u);
        EXPECT_FALSE(acquisition.called("startInstrument"));
        EXPECT_FALSE(acquisition.called("createGps"));
    }

    test::TempDataRoot data;
    // The waits and the handshake's answer windows run on this clock, which
    // moves 25 ms each time it is read.
    test::ManualClock clock{0, 25};
    PtyPair instrument;
    PtyPair gps;
    Variant variant;
    SurveyConfig config;
    SurveyContext context;
    test::RecordingMessages messages;
    test::AcceptingPicker picker;
    test::RecordingSounds sounds;
    test::FakeAcquisition acquisition;
    test::ScriptedHost host;
    // Members are destroyed in reverse order, so the control goes before the fakes it links to.
    std::unique_ptr<LoggingControl> control;
};

// A refusal with both inputs off shows exactly one message and opens nothing.
TEST(StartLogging, BothDisabledIsRefused) {
    Start s;
    s.config.instrumentEnabled = 0;
    s.config.gpsInput = 0;
    EXPECT_FALSE(s.run());
    ASSERT_EQ(s.messages.shown().size(), 1u);
    EXPECT_EQ(s.messages.shown()[0].title, "EM AND GPS DISABLED");
    EXPECT_EQ(s.messages.shown()[0].text, "Instrument Disabled and GPS Disabled");
    s.expectNothingOpen();
}

// The shared-port check names the port one above its index (2 → COM3) and opens nothing.
TEST(StartLogging, SharedPortIsRefusedNamingIt) {
    Start s;
    s.config.instrumentPort = 2;
    s.config.gpsPort = 2;
    s.instrument.registerAs(2);
    EXPECT_FALSE(s.run());
    ASSERT_EQ(s.messages.shown().size(), 1u);
    EXPECT_EQ(s.messages.shown()[0].title, "Serial Port Issue");
    EXPECT_EQ(s.messages.shown()[0].text,
              "Serial Port COM3 Assigned to Instrument and GPS, please change port selection.");
    s.expectNothingOpen();
}

// A second context holds the instrument port open. The start tries four times with 10 ms waits
// between attempts, reports once, and closes the GPS port it had opened.
TEST(StartLogging, BusyInstrumentPortIsReportedOnceAndTheGpsPortClosed) {
    Start s;
    SurveyContext otherProgram;
    otherProgram.variant = kLx2;
    test::RecordingMessages ignored;
    ASSERT_TRUE(openInstrumentPort(s.config, otherProgram, ignored, false));

    EXPECT_FALSE(s.run());
    EXPECT_EQ(s.texts(), std::vector<std::string>{"Cannot open COM4 "});
    EXPECT_EQ(s.clock.waits(), (std::vector<uint32_t>{10, 10, 10}));  // between the four attempts
    s.expectNothingOpen();
    closeInstrumentPort(otherProgram);
}

// Index 40 has no registered pair. The instrument port, already open by then, must be closed
// again.
TEST(StartLogging, MissingGpsPortClosesTheInstrumentPort) {
    Start s;
    s.config.gpsPort = 40;  // COM41: nothing there
    EXPECT_FALSE(s.run());
    EXPECT_EQ(s.texts(), std::vector<std::string>{"Cannot open COM41 for GPS"});
    s.expectNothingOpen();
}

// A peer with an empty answer never replies. Each of the three attempts sends "HX" and waits out a
// one-second window on the manual clock, which advances 25 ms per read.
TEST(StartLogging, SilentInstrumentIsAConnectionIssueAfterThreeAttempts) {
    Start s;
    HandshakePeer peer(s.instrument, "");
    const Tick before = s.clock.tick;
    EXPECT_FALSE(s.run());
    EXPECT_GE(s.clock.tick - before, 3000u);  // three answer windows of a second
    ASSERT_EQ(s.messages.shown().size(), 1u);
    EXPECT_EQ(s.messages.shown()[0].title, "Connection Issue");
    EXPECT_EQ(s.messages.shown()[0].text, "Instrument OFF or Disconnected, or wrong COM port selected");
    EXPECT_EQ(peer.received(), "HXHXHX");
    s.expectNothingOpen();
}

// For both instruments, "OK" gives handshake mode 1 and a 100 ms timer, while "OV" gives mode 0
// and 300 ms. The acquisition calls must also come in this exact order.
TEST(StartLogging, AnsweringInstrumentStartsTheReadersAndTheTimer) {
    // answer, handshakeMode, timer period
    const std::tuple<std::string, int, uint32_t> cases[] = {{"OK", 1, 100}, {"OV", 0, 300}};
    for (const Variant& variant : {kLx2, Variant{InstrumentType::Em61Mk2, ProductLine::Velox, {}}}) {
        for (const auto& [answer, mode, period] : cases) {
            Start s(variant);
            s.config.surveyMode = SURVEY_WHEEL;  // the run starts in Auto whatever the settings say
            s.config.nullApply = 0;
            s.config.lastNullValues = {1, 2, 3, 4};
            HandshakePeer peer(s.instrument, answer);
            ASSERT_TRUE(s.run()) << answer;
            EXPECT_TRUE(s.messages.shown().empty());
            EXPECT_EQ(s.context.ports.handshakeMode.load(), mode);
            EXPECT_EQ(s.host.timerPeriod, period);
            EXPECT_EQ(s.acquisition.calls,
                      (std::vector<std::string>{"decimation 1", "startInstrument", "createGps", "resumeGps"}));
            EXPECT_EQ(s.context.logging.loggingState.load(), LoggingState::Monitoring);
            EXPECT_EQ(s.context.logging.screenState.load(), 1);
            EXPECT_EQ(s.host.screen, "logging");
            EXPECT_EQ(s.context.derived.activeSurveyMode, SURVEY_AUTO);
            EXPECT_EQ(s.context.derived.workingSurveyMode, SURVEY_WHEEL);
            // With nullApply 0, the stored null values are cleared to zeros at the start.
            EXPECT_EQ(s.config.lastNullValues, (std::array<double, 4>{}));
            EXPECT_EQ(s.context.ports.gpsPortState.load(), 1);
            EXPECT_TRUE(s.control->waitingForFirstFix());
            EXPECT_FALSE(s.control->stateButtonEnabled(0));  // until the first data
            EXPECT_EQ(s.control->statusText(), "Monitoring (Wheel)");
        }
    }
}

// With the instrument off there is no handshake and no timer. The colour map view is switched off,
// and the state button is usable at once, with no first data to wait for.
TEST(StartLogging, InstrumentDisabledOpensOnlyTheGps) {
    Start s;
    s.config.instrumentEnabled = 0;
    s.config.colourMapView = 1;
    ASSERT_TRUE(s.run());
    EXPECT_EQ(s.context.ports.instrumentPortState.load(), 0);
    EXPECT_EQ(s.context.ports.gpsPortState.load(), 1);
    EXPECT_EQ(s.host.timerPeriod, 0u);
    EXPECT_EQ(s.acquisition.calls, (std::vector<std::string>{"decimation 1", "createGps", "resumeGps"}));
    EXPECT_EQ(s.config.colourMapView, 0);
    EXPECT_TRUE(s.control->stateButtonEnabled(0));
}

// With GPS off, no GPS reader is created and no first fix is awaited. The map view is switched
// off, yet logging still reaches Monitoring.
TEST(StartLogging, GpsDisabledStartsNoGpsReader) {
    Start s;
    s.config.gpsInput = 0;
    s.config.colourMapView = 1;
    HandshakePeer peer(s.instrument, "OK");
    ASSERT_TRUE(s.run());
    EXPECT_EQ(s.context.ports.gpsPortState.load(), 0);
    EXPECT_FALSE(s.acquisition.called("createGps"));
    EXPECT_EQ(s.config.colourMapView, 0);
    EXPECT_FALSE(s.control->mapViewActive());
    EXPECT_FALSE(s.control->waitingForFirstFix());
    EXPECT_EQ(s.context.logging.loggingState.load(), LoggingState::Monitoring);
}

// Three start/exit cycles run on one pair and one peer. Each exitLogging must close both ports and
// reset the state, or the next open would fail.
TEST(StartLogging, ExitThenStartAgainReusesThePorts) {
    Start s;
    HandshakePeer peer(s.instrument, "OK");
    for (int run = 0; run < 3; ++run) {
        ASSERT_TRUE(s.run()) << run;
        s.control->exitLogging();
        EXPECT_EQ(s.context.ports.instrumentPortState.load(), 0);
        EXPECT_EQ(s.context.ports.gpsPortState.load(), 0);
        EXPECT_EQ(s.context.logging.loggingState.load(), LoggingState::Closed);
    }
}

}  // namespace
}  // namespace velox
