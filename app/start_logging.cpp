/*
 * Carries out the start of a logging session in a fixed order: reset the run values from the
 * settings, refuse when nothing is enabled or both inputs share a port, open the ports, make the
 * instrument answer and start its reader, then create the GPS reader, set the timer and enter
 * monitoring. A failure before the GPS reader is created closes the ports already opened and
 * leaves the logging state Closed. The GPS reader is resumed only after the logging screen is
 * shown, as the last step.
 */
#include "app/start_logging.h"

#include <string>

#include "logging/acquisition_control.h"
#include "logging/logging_control.h"
#include "platform/clock.h"
#include "platform/operator_messages.h"
#include "serial/handshake.h"
#include "serial/ports.h"

namespace velox {

namespace {

// The delays below, in milliseconds, are spent in busyWait between the steps.
constexpr int kInstrumentOpenAttempts = 4;
constexpr uint32_t kBetweenOpenAttemptsMs = 10;
constexpr uint32_t kAfterReaderStartMs = 50;
constexpr uint32_t kEm61FirstTimerPeriodMs = 500;
// The EM61-MK2: after its answer, after starting the polled or the streaming readers.
constexpr uint32_t kMk2AfterAnswerMs = 100;
constexpr uint32_t kMk2AfterPolledStartMs = 200;
constexpr uint32_t kMk2AfterStreamStartMs = 100;
constexpr uint32_t kMk2PolledFirstTimerPeriodMs = 100;

// Runs before any check, so even a refused start leaves these run values reset, with the state at
// Monitoring until startLogging sets it to Closed.
void prepareSurveyValues(LoggingStart& s) {
    SurveyConfig& config = s.config;
    SurveyContext& context = s.context;
    const InstrumentType type = s.variant.instrumentType;

    s.control.resetRunFlags();
    // Only the EM61-LX2 and the Grad601 keep the chosen sensor count.
    if (type != InstrumentType::Em61Lx2 && !isGrad601(type)) config.sensorCountIndex = 0;
    s.acquisition.setRecordDecimation(1);
    config.gpsOffsetY = context.derived.workingGpsOffsetY;

    context.run.gpsEnabled = config.gpsInput != 0 ? 1 : 0;
    if (config.gpsInput == 0 || s.variant.productLine == ProductLine::Orv || config.instrumentEnabled == 0)
        config.colourMapView = 0;
    else if (type == InstrumentType::Em31Mk2 && config.component == 1)
        config.colourMapView = 2;

    context.gpsFix.firstFixSeen = false;
    context.gpsFix.gpsDilution = -2.0;
    context.gpsReader.gpsSentenceCount = 0;
    context.logging.loggingState = LoggingState::Monitoring;

    // With nulls not applied, the stored nulls are cleared before they become the previous nulls.
    if (config.nullApply == 0) config.lastNullValues = {};
    context.calibration.previousNullValues = config.lastNullValues;
    context.derived.activeSurveyMode = SURVEY_AUTO;
    context.derived.workingSurveyMode = config.surveyMode;
}

bool nothingToLog(LoggingStart& s) {
    if (s.config.instrumentEnabled != 0 || s.config.gpsInput != 0) return false;
    s.messages.show("EM AND GPS DISABLED", "Instrument Disabled and GPS Disabled", MessageButtons::Ok);
    return true;
}

bool portsConflict(LoggingStart& s) {
    const BuildSwitches& switches = s.variant.switches;
    const SurveyConfig& config = s.config;
    // No conflict is reported when either side is simulated, the GPS is not on input 1 or the
    // instrument is off; the port is shown one-based, so port 0 reads as COM1.
    if (switches.simulateEm61Mk2 || switches.simulateGps || config.gpsInput != 1 || config.instrumentEnabled == 0 ||
        config.instrumentPort != config.gpsPort)
        return false;
    s.messages.show("Serial Port Issue",
                    "Serial Port COM" + std::to_string(config.gpsPort + 1) +
                        " Assigned to Instrument and GPS, please change port selection.",
                    MessageButtons::Ok);
    return true;
}

// Up to four attempts 10 ms apart; only the last failure is reported.
bool openInstrumentPortWithRetries(LoggingStart& s) {
    // A port that is already open is closed first, so every attempt opens it afresh.
    if (s.context.ports.instrumentPortState != 0) closeInstrumentPort(s.context);
    for (int attempt = 1; attempt <= kInstrumentOpenAttempts; ++attempt) {
        const bool last = attempt == kInstrumentOpenAttempts;
        if (openInstrumentPort(s.config, s.context, s.messages, last)) return true;
        if (!last) busyWait(kBetweenOpenAttemptsMs);
    }
    return false;
}

bool openPorts(LoggingStart& s) {
    bool failed = false;
    // Both ports are tried even when the first fails, and then both are closed, so neither is left
    // open on failure.
    if (s.config.instrumentEnabled != 0 && !openInstrumentPortWithRetries(s)) failed = true;
    if (s.config.gpsInput == 1 && !s.variant.switches.simulateGps && !openGpsPort(s.config, s.context, s.messages))
        failed = true;
    if (!failed) return true;
    closeInstrumentPort(s.context);
    closeGpsPort(s.context);
    return false;
}

// An EM61 must answer "H","X" before its readers start.
bool em61Answers(LoggingStart& s) {
    if (instrumentHandshake('H', 'X', 0, s.config, s.context, s.messages)) return true;
    s.messages.show(std::string(CONNECTION_ISSUE_TITLE), std::string(CONNECTION_ISSUE_TEXT), MessageButtons::Ok);
    closeInstrumentPort(s.context);
    closeGpsPort(s.context);
    return false;
}

bool startEm61Lx2(LoggingStart& s) {
    if (!em61Answers(s)) return false;
    s.acquisition.startInstrumentReader();
    busyWait(kAfterReaderStartMs);
    s.control.setTimerPeriod(kEm61FirstTimerPeriodMs);
    return true;
}

// "OK": the polled reader, which the timer wakes with each poll; "OV": the
// streaming reader. Either with the wheel reader waiting.
bool startEm61Mk2(LoggingStart& s) {
    if (!em61Answers(s)) return false;
    busyWait(kMk2AfterAnswerMs);
    const bool polled = s.context.ports.handshakeMode == 1;
    if (polled) s.context.em61.wakeEvent.reset();
    s.acquisition.startInstrumentReader();
    // With handshake mode 1 the reader starts after a 200 ms wait and a 100 ms first timer period;
    // otherwise after 100 ms with 500 ms.
    busyWait(polled ? kMk2AfterPolledStartMs : kMk2AfterStreamStartMs);
    s.control.setTimerPeriod(polled ? kMk2PolledFirstTimerPeriodMs : kEm61FirstTimerPeriodMs);
    busyWait(kAfterReaderStartMs);
    return true;
}

// The instrument's reader; the branches of the other instruments come with
// their readers, until then their port is open and nothing reads it.
bool startInstrument(LoggingStart& s) {
    if (s.config.instrumentEnabled == 0) return true;
    if (s.variant.instrumentType == InstrumentType::Em61Lx2) return startEm61Lx2(s);
    if (s.variant.instrumentType == InstrumentType::Em61Mk2) return startEm61Mk2(s);
    return true;
}

void markDataNow(SurveyContext& context) {
    const Tick now = tickNow();
    context.logging.lastDataTick = now;
    context.logging.lastRecordTick = now;
}

}  // namespace

// Mode 1 (polled) ticks every 100 ms and any other mode every 300 ms; startLogging sets this over
// the first period set while starting the instrument.
uint32_t loggingTimerPeriod(int handshakeMode) { return handshakeMode == 1 ? 100 : 300; }

bool startLogging(LoggingStart& s) {
    prepareSurveyValues(s);
    // Evaluated left to right and stopped at the first failure, so the ports are opened only after
    // both refusals pass, and the instrument starts only when the ports opened.
    const bool started = !nothingToLog(s) && !portsConflict(s) && openPorts(s) && startInstrument(s);
    if (!started) {
        s.context.logging.loggingState = LoggingState::Closed;
        return false;
    }

    const bool gps = s.config.gpsInput != 0;
    if (gps) s.acquisition.createGpsReader();
    markDataNow(s.context);
    if (s.config.instrumentEnabled != 0 && !s.variant.switches.altInstrumentReader)
        s.control.setTimerPeriod(loggingTimerPeriod(s.context.ports.handshakeMode));

    s.control.enterMonitoring();
    // Marked again after entering monitoring, so the data and record ticks hold the time
    // monitoring began.
    markDataNow(s.context);
    s.control.showLoggingScreen();
    if (gps) s.acquisition.resumeGpsReader();
    return true;
}

// Bundles the members with the caller's control and messages into a LoggingStart for this one
// call.
bool LoggingStartSequence::startLogging(LoggingControl& control, OperatorMessages& messages) {
    LoggingStart start{variant_, config_, context_, messages, acquisition_, control};
    return velox::startLogging(start);
}

}  // namespace velox
