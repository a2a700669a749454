#pragma once
// The GPS monitor's reading side, without a window: it shows the raw lines
// of the GPS port before logging, and sends the operator's commands to the
// receiver. The reader thread assembles lines between "$" and line feed
// without checking or filtering them, says "NO DATA" after a silence, and
// hands the lines to the window (bytes that print nothing spelled out in
// hex) through a bounded queue without ever waiting for it. Paused, it
// blocks at its gate instead of reading.

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "config/survey_context.h"
#include "platform/dialog_form.h"
#include "platform/reader_gate.h"

namespace velox {

class SerialPort;

inline constexpr uint32_t MONITOR_SILENCE_MS = 7000;
inline constexpr std::string_view MONITOR_NO_DATA = "NO DATA";
// A line that grows past this many characters is dropped.
inline constexpr size_t MONITOR_MAX_LINE = 200;
// The lines the monitor keeps: the newest ones.
inline constexpr size_t MONITOR_LINE_LIMIT = 2000;
// The send buffer holds 30 bytes: the command and CR LF.
inline constexpr size_t MONITOR_COMMAND_CHARS = 27;
inline constexpr std::u16string_view MONITOR_FIRST_COMMAND = u"$PASHS,NME,SAT,A,ON";

// "$" starts a line; a line feed ends it and the line is what came before,
// less its last character (normally the carriage return); bytes outside a
// line are ignored and bytes inside it kept as they are.
class MonitorLineAssembler {
public:
    std::optional<std::string> push(uint8_t byte);

private:
    std::string buffer_;
    bool collecting_ = false;
};

// A line as the monitor lists it: printable ASCII as it came, every other
// byte as "<hh>" (hex, upper case), so that line noise can be read.
std::string monitorVisibleText(std::string_view line);

// The bytes Send writes: the command, one byte per character, then CR LF;
// nothing when the command is longer than MONITOR_COMMAND_CHARS.
std::optional<std::string> monitorCommandBytes(std::u16string_view command);

// "Send Message to GPS Receiver" (GetGPSMessage): the command to send, as
// the operator accepts or edits it. A command that does not fit the send
// buffer is refused, never cut.
enum GpsMessageControl : int { GPS_MESSAGE_TEXT = 1203 };
class GpsMessageForm final : public FormLogic {
public:
    explicit GpsMessageForm(std::u16string_view command);
    DialogForm& form() override { return form_; }
    FormOutcome accept(OperatorMessages& messages) override;
    const std::u16string& accepted() const { return accepted_; }

private:
    DialogForm form_;
    std::u16string accepted_;
};

class GpsMonitorReader {
public:
    // `linesWaiting` runs on the reader thread when lines wait in an empty
    // queue; it must only arrange for takeLines to be called soon.
    GpsMonitorReader(SurveyContext& context, std::function<void()> linesWaiting);
    ~GpsMonitorReader();
    GpsMonitorReader(const GpsMonitorReader&) = delete;
    GpsMonitorReader& operator=(const GpsMonitorReader&) = delete;

    // Reads the port the context holds until the port is closed or stop()
    // is called. False when a reader already runs.
    bool start();
    // The reader parks at its gate; returns once it is parked (or after a
    // short wait when it is busy elsewhere).
    void pause();
    void resume();
    bool paused() const { return paused_; }
    // True while the paused reader waits at its gate, reading nothing.
    bool parked() const { return gate_.waitParked(std::chrono::milliseconds::zero()); }
    // Ends the thread and waits for it; the reader never waits for the
    // window, so this returns promptly.
    void stop();
    bool running() const { return thread_.joinable() && !finished_; }

    // The lines received since the last call as they are listed
    // (monitorVisibleText), oldest first (at most MONITOR_LINE_LIMIT).
    std::deque<std::string> takeLines();

private:
    void run();
    void deliver(std::string line);

    SurveyContext& context_;
    std::function<void()> linesWaiting_;
    std::thread thread_;
    mutable ReaderGate gate_;  // mutable: parked() asks it without waiting
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> paused_{false};
    std::mutex linesMutex_;
    std::deque<std::string> lines_;
};

}  // namespace velox
