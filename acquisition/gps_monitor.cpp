/*
 * Implements the GPS monitor's non-window side. MonitorLineAssembler cuts the byte stream into
 * lines. monitorVisibleText spells out the bytes that do not print. monitorCommandBytes applies
 * the length limit that GpsMessageForm::accept uses to refuse a command. GpsMonitorReader runs
 * run() on its own thread, and each pass passes the gate (pause or stop), reads one byte from the
 * context's GPS port, stores each complete line in currentSentence and queues its visible text. A
 * silence of more than MONITOR_SILENCE_MS queues "NO DATA" instead. The queue is bounded and
 * shared with takeLines under linesMutex_.
 */
#include "acquisition/gps_monitor.h"

#include <chrono>
#include <utility>

#include "platform/clock.h"
#include "platform/operator_messages.h"
#include "platform/text.h"
#include "serial/serial_port.h"

namespace velox {

namespace {

constexpr uint8_t kLineFeed = 0x0A;
constexpr size_t kMessageEditChars = 100;
// How long pause() waits for the reader to park: longer than one read's time-out.
constexpr auto kParkWait = std::chrono::milliseconds(200);
// The pause after a read that found the device gone.
constexpr auto kDeadPortPause = std::chrono::milliseconds(10);

constexpr std::string_view kMessageTitle = "Send Message to GPS Receiver";

}  // namespace

// A "$" always restarts the line, dropping anything collected so far. A line feed returns the
// buffer less its last byte, so "$GPGGA,1*47" followed by CR and LF yields "$GPGGA,1*47", and "$"
// followed straight by a line feed yields an empty line.
std::optional<std::string> MonitorLineAssembler::push(uint8_t byte) {
    if (byte == '$') {
        buffer_.assign(1, '$');
        collecting_ = true;
        return std::nullopt;
    }
    if (byte == kLineFeed) {
        if (!collecting_ || buffer_.empty()) return std::nullopt;
        collecting_ = false;
        std::string line = buffer_.substr(0, buffer_.size() - 1);
        buffer_.clear();
        return line;
    }
    // Checked before the byte is appended, so the buffer reaches at most 201 characters. The next
    // byte that is neither "$" nor a line feed clears it and is itself ignored, and a line feed at
    // 201 returns a 200-character line.
    if (buffer_.size() > MONITOR_MAX_LINE) {
        buffer_.clear();
        collecting_ = false;
    }
    if (collecting_) buffer_.push_back(static_cast<char>(byte));
    return std::nullopt;
}

// Each non-printing byte takes four characters, its high nibble first: a carriage return (0x0D)
// becomes "<0D>". The reserve covers only the all-printable case.
std::string monitorVisibleText(std::string_view line) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(line.size());
    for (const char c : line) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte >= 0x20 && byte <= 0x7E) {
            shown.push_back(c);
        } else {
            shown += '<';
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0x0F];
            shown += '>';
        }
    }
    return shown;
}

// The length is counted in UTF-16 units: 27 characters give 29 bytes with CR LF, while 28 give
// nothing.
std::optional<std::string> monitorCommandBytes(std::u16string_view command) {
    if (command.size() > MONITOR_COMMAND_CHARS) return std::nullopt;
    return toStoredBytes(command) + "\r\n";
}

// ---- Send Message to GPS Receiver

GpsMessageForm::GpsMessageForm(std::u16string_view command) {
    form_.templateName = "GetGPSMessage";
    form_.title = std::string(kMessageTitle);
    form_.narrow = true;
    const int group = form_.addGroup("", 0);
    // The edit shows at most the first 100 characters and accepts 100, more than can be sent, so
    // accept is what enforces MONITOR_COMMAND_CHARS.
    form_.addEdit(GPS_MESSAGE_TEXT, "", std::u16string(command.substr(0, kMessageEditChars)), group).maxLength =
        kMessageEditChars;
    form_.addNote(-1, "Accept or edit GPS message and click on OK to send", group);
}

// A refusal shows the count, points back at the edit and leaves accepted_ as it was. On success
// accepted_ keeps the text as typed, not the bytes to send.
FormOutcome GpsMessageForm::accept(OperatorMessages& messages) {
    const std::u16string text = form_.text(GPS_MESSAGE_TEXT);
    if (!monitorCommandBytes(text)) {
        messages.show(std::string(kMessageTitle),
                      formatText("The message has %zu characters; at most %zu can be sent.\r\nPlease shorten it.",
                                 text.size(), MONITOR_COMMAND_CHARS),
                      MessageButtons::Ok);
        return FormOutcome::refused(GPS_MESSAGE_TEXT);
    }
    accepted_ = text;
    return FormOutcome::done();
}

// ---- the reader

GpsMonitorReader::GpsMonitorReader(SurveyContext& context, std::function<void()> linesWaiting)
    : context_(context), linesWaiting_(std::move(linesWaiting)) {}

GpsMonitorReader::~GpsMonitorReader() { stop(); }

// A thread that ended by itself (port closed or absent) is joined here so that it can be started
// again, while a live one makes start fail. The flags and the gate are reset before the new thread
// exists, so it never sees an old stop or pause.
bool GpsMonitorReader::start() {
    if (thread_.joinable()) {
        if (!finished_) return false;
        thread_.join();  // it ended by itself when its port was closed
    }
    stop_ = false;
    finished_ = false;
    paused_ = false;
    gate_.resume();
    thread_ = std::thread([this] { run(); });
    return true;
}

void GpsMonitorReader::pause() {
    paused_ = true;
    gate_.suspend();
    // Waits only when the thread is alive, since a reader that has ended would never park.
    if (running()) gate_.waitParked(kParkWait);
}

void GpsMonitorReader::resume() {
    paused_ = false;
    gate_.resume();
}

void GpsMonitorReader::stop() {
    stop_ = true;
    // Lets a reader parked at the gate see stop_, so that the join can complete.
    gate_.wake();
    if (thread_.joinable()) thread_.join();
}

std::deque<std::string> GpsMonitorReader::takeLines() {
    std::lock_guard lock(linesMutex_);
    // Swaps in an empty deque, so the caller gets every queued line and the reader starts a fresh
    // queue.
    return std::exchange(lines_, {});
}

void GpsMonitorReader::deliver(std::string line) {
    bool wasEmpty = false;
    {
        std::lock_guard lock(linesMutex_);
        wasEmpty = lines_.empty();
        lines_.push_back(std::move(line));
        if (lines_.size() > MONITOR_LINE_LIMIT) lines_.pop_front();
    }
    // Called outside the lock and only when the queue goes from empty to non-empty, so lines
    // arriving before the window takes them notify it once. At 2001 lines the oldest is dropped.
    if (wasEmpty && linesWaiting_) linesWaiting_();
}

void GpsMonitorReader::run() {
    MonitorLineAssembler assembler;
    std::shared_ptr<SerialPort> port;
    Tick lastLine = tickNow();
    for (;;) {
        bool waited = false;
        if (!gate_.pass([this] { return stop_.load(); }, &waited)) break;
        // What the receiver sent during a pause was not read: no silence.
        if (waited) lastLine = tickNow();
        // The port is taken from the context once and kept; if none is there the thread ends, and
        // start can later join and restart it.
        if (!port && !(port = context_.ports.gpsPort.load())) break;
        const ReadResult r = port->readByte();
        if (r.status == ReadStatus::Closed) break;
        // A failed read keeps the port and retries after the pause.
        if (r.status == ReadStatus::Failed) std::this_thread::sleep_for(kDeadPortPause);
        if (r.status == ReadStatus::Byte) {
            if (std::optional<std::string> line = assembler.push(r.byte)) {
                // Noted before the line is handed over: whoever sees the line
                // knows that the silence is counted from it.
                lastLine = tickNow();
                // The sentence keeps the bytes as they came; only the list spells them out.
                context_.gpsReader.currentSentence.store(*line, lastLine);
                deliver(monitorVisibleText(*line));
            }
        }
        // Only complete lines reset the timer, so a stream of bytes that never forms a line still
        // counts as silence. Resetting after "NO DATA" repeats it every 7 seconds while the
        // silence lasts.
        if (ticksSince(lastLine) > MONITOR_SILENCE_MS) {
            lastLine = tickNow();
            deliver(std::string(MONITOR_NO_DATA));
        }
    }
    // Set last, so running() turns false only after the loop has finished with the port and the
    // queue.
    finished_ = true;
}

}  // namespace velox
