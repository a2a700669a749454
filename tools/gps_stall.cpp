// velox-gps-stall: what a stall of the user-interface thread costs the GPS
// path. A receiver stand-in sends an epoch of GGA, GSA, RMC and VTG at the
// chosen rate on a pseudo-terminal; the program's GPS reader reads it and
// writes the survey file while this tool, playing the user-interface thread,
// handles none of the reader's messages for the length of the stall and then
// all of them. For each stall it reports the bytes the line had to drop
// because nobody read them, the lines sent and found in the file, how far a
// sentence's tick in the file lies from the moment it was sent, and the
// sentences handed over. With --reader-held the reader itself is held for
// the stall instead, as a reader that waits for the window in its hand-over
// is held.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/gps_reader.h"
#include "acquisition/nmea_format.h"
#include "acquisition/worker_messages.h"
#include "config/survey_config.h"
#include "config/survey_context.h"
#include "logging/data_file.h"
#include "logging/data_file_reader.h"
#include "platform/clock.h"
#include "platform/handover.h"
#include "platform/operator_messages.h"
#include "platform/sound_player.h"
#include "serial/ports.h"
#include "tools/sim/gps_module.h"
#include "tools/sim/pty_port.h"
#include "tools/sim/walk_model.h"

namespace {

using namespace velox;
using Steady = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kGpsCom = 6;
constexpr auto kSettle = 1s;  // handled normally before and after each stall

struct Options {
    int rate = 20;
    std::vector<double> stalls{1, 5, 15, 60};
    bool readerHeld = false;
};

class Silent final : public SoundPlayer, public OperatorMessages {
public:
    void playSound(std::string_view, bool) override {}
    void stopSound() override {}
    int show(const std::string& title, const std::string& text, MessageButtons) override {
        std::fprintf(stderr, "velox-gps-stall: %s: %s\n", title.c_str(), text.c_str());
        return 0;
    }
};

struct SentLine {
    std::string text;  // without CR LF
    Tick tick = 0;     // when it went on the line
};

// The receiver stand-in: sends each epoch when it is due, on its own thread,
// and keeps the lines that went on the line whole.
class Receiver {
public:
    explicit Receiver(int rate) : walk_(sim::WalkSettings{}), module_(settings(rate), walk_) {}
    ~Receiver() { stop(); }

    bool plug(std::string& error) { return port_.plug(error); }
    void start() {
        thread_ = std::thread([this] { run(); });
    }
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // The lines sent since the last call, and the bytes dropped meanwhile.
    std::vector<SentLine> take(uint64_t& dropped) {
        std::lock_guard lock(mutex_);
        dropped = std::exchange(dropped_, 0);
        return std::exchange(lines_, {});
    }

private:
    static sim::GpsSettings settings(int rate) {
        sim::GpsSettings s;
        s.rateHz = rate;
        s.output.kind = sim::NmeaKind::GGA_GSA;
        s.output.withRmc = true;
        s.output.withVtg = true;
        return s;
    }
    void run() {
        const auto begin = Steady::now();
        while (!stop_) {
            const sim::SimTime now = std::chrono::duration_cast<sim::SimTime>(Steady::now() - begin);
            std::string out;
            module_.emitDue(now, out);
            if (!out.empty()) send(out);
            const sim::SimTime next = module_.nextDue();
            std::this_thread::sleep_until(begin + std::chrono::duration_cast<Steady::duration>(next));
        }
    }
    void send(const std::string& out) {
        const Tick tick = tickNow();
        const std::size_t dropped = port_.send(out);
        std::lock_guard lock(mutex_);
        dropped_ += dropped;
        std::istringstream lines(out.substr(0, out.size() - dropped));
        for (std::string line; std::getline(lines, line);) {
            if (lines.eof()) break;  // cut off by the drop
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines_.push_back({line, tick});
        }
    }

    sim::PtyPort port_{kGpsCom};
    sim::WalkModel walk_;
    sim::GpsModule module_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<SentLine> lines_;
    uint64_t dropped_ = 0;
};

// A line as the file holds it: a whole sentence group, or the first 25
// characters of an "other" sentence.
struct FileLine {
    std::string text;
    bool whole = true;
    Tick tick = 0;
};

std::vector<FileLine> linesIn(const std::filesystem::path& path) {
    const Variant variant{InstrumentType::Em61Lx2, ProductLine::Velox, {}};
    DataFileReader records(path, RECORD_LENGTH);
    RecordScanner scanner(records, layoutOf(variant.instrumentType, variant.productLine));
    std::vector<FileLine> out;
    while (const std::optional<ScannedRecord> next = scanner.next()) {
        if (next->group) out.push_back({next->group->sentence, true, next->group->tick.value_or(0)});
        else if (next->record.kind == RecordKind::OtherSentence) out.push_back({next->record.text.value_or(""), false});
    }
    return out;
}

struct RunResult {
    std::size_t sent = 0;
    std::size_t found = 0;
    uint64_t dropped = 0;
    uint32_t worstTickError = 0;  // ms between sending a sentence and its tick in the file
    int fixes = 0;
    int statuses = 0;
    std::size_t peakWaiting = 0;
};

// The user-interface thread of the tool: drains the channel when woken.
class Window {
public:
    Window(HandOverChannel& channel, SurveyContext& context) : channel_(channel) {
        channel_.setWakeUp([this] { woken_ = true; });
        channel_.setHandler([this, &context](int) {
            const std::optional<GpsHandOverKind> kind = takeHandedSentence(context.gpsReader);
            if (kind == GpsHandOverKind::Fix) ++fixes;
            if (kind == GpsHandOverKind::Status) ++statuses;
        });
    }
    ~Window() { channel_.setWakeUp({}); }
    void handleFor(Steady::duration span) {
        const auto end = Steady::now() + span;
        while (Steady::now() < end) {
            if (woken_.exchange(false)) channel_.dispatchPending();
            std::this_thread::sleep_for(1ms);
        }
    }
    int fixes = 0;
    int statuses = 0;

private:
    HandOverChannel& channel_;
    std::atomic<bool> woken_{false};
};

RunResult runStall(double stallSeconds, bool readerHeld, Receiver& receiver, GpsReader& reader, Window& window,
                   SurveyContext& context, DataFile& file, const std::filesystem::path& path) {
    RunResult r;
    file.open(path);
    uint64_t ignored = 0;
    const Tick start = tickNow();
    file.setLoggingStartTick(start);
    context.logging.loggingState = LoggingState::Logging;
    receiver.take(ignored);
    window.fixes = window.statuses = 0;

    window.handleFor(kSettle);
    if (readerHeld) reader.suspend();
    const auto stallEnd = Steady::now() + std::chrono::duration_cast<Steady::duration>(
                                              std::chrono::duration<double>(stallSeconds));
    while (Steady::now() < stallEnd) {
        r.peakWaiting = std::max(r.peakWaiting, context.gpsReader.handedSentences.size());
        std::this_thread::sleep_for(10ms);
    }
    if (readerHeld) reader.resume();
    window.handleFor(kSettle);
    const std::vector<SentLine> sent = receiver.take(r.dropped);
    window.handleFor(300ms);  // the reader reads the last lines
    context.logging.loggingState = LoggingState::StandBy;
    file.close();

    const std::vector<FileLine> inFile = linesIn(path);
    std::size_t at = 0;
    for (const SentLine& line : sent) {
        if (static_cast<int32_t>(line.tick - start) < 0) continue;  // sent before logging began
        ++r.sent;
        const std::string shown = line.text.substr(0, 25);
        const auto found = std::find_if(inFile.begin() + at, inFile.end(), [&](const FileLine& f) {
            return f.whole ? f.text == line.text : f.text == shown;
        });
        if (found == inFile.end()) continue;
        ++r.found;
        at = static_cast<std::size_t>(found - inFile.begin()) + 1;
        if (found->whole) r.worstTickError = std::max(r.worstTickError, found->tick - line.tick);
    }
    r.fixes = window.fixes;
    r.statuses = window.statuses;
    return r;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--reader-held") {
            o.readerHeld = true;
        } else if (arg == "--rate" && i + 1 < argc) {
            o.rate = std::atoi(argv[++i]);
            if (!sim::validGpsRate(o.rate)) return false;
        } else if (arg == "--stalls" && i + 1 < argc) {
            o.stalls.clear();
            std::istringstream list(argv[++i]);
            for (std::string item; std::getline(list, item, ',');) o.stalls.push_back(std::atof(item.c_str()));
            if (o.stalls.empty()) return false;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: velox-gps-stall [--rate 1|5|10|20] [--stalls S,S,...] [--reader-held]\n"
                     "  rate 20 Hz and stalls of 1, 5, 15 and 60 s unless given\n");
        return 2;
    }
    std::string folder = (std::filesystem::temp_directory_path() / "velox-gps-stall-XXXXXX").string();
    if (!mkdtemp(folder.data())) return 1;
    setenv("PROGRAMDATA", folder.c_str(), 1);

    Receiver receiver(options.rate);
    std::string error;
    if (!receiver.plug(error)) {
        std::fprintf(stderr, "velox-gps-stall: %s\n", error.c_str());
        return 1;
    }
    SurveyConfig config;
    config.gpsPort = kGpsCom - 1;
    config.nmeaData = 0;
    config.audioDisconnectAlarm = 0;
    SurveyContext context;
    context.variant = Variant{InstrumentType::Em61Lx2, ProductLine::Velox, {}};
    context.logging.loggingState = LoggingState::StandBy;
    Silent silent;
    if (!openGpsPort(config, context, silent)) return 1;
    DataFile file(context.variant);
    HandOverChannel channel;
    channel.setSource({WM_GPS_FIX, WM_GPS_STATUS}, GPS_HANDOVER_CAPACITY);
    Window window(channel, context);
    GpsReader reader(config, context, configureGpsFormat(config.nmeaData, 0), channel, file, silent, silent);
    reader.start();
    reader.resume();
    receiver.start();

    std::printf("GPS at %d Hz (GGA, GSA, RMC, VTG), the %s held for each stall:\n", options.rate,
                options.readerHeld ? "reader" : "user-interface thread");
    double longest = -1;
    bool lossSeen = false;
    for (std::size_t i = 0; i < options.stalls.size(); ++i) {
        const double stall = options.stalls[i];
        const RunResult r = runStall(stall, options.readerHeld, receiver, reader, window, context, file,
                                     std::filesystem::path(folder) / ("stall" + std::to_string(i) + ".RX2"));
        const bool whole = r.dropped == 0 && r.found == r.sent;
        std::printf("  stall %6.1f s: %6zu lines sent, %6zu in the file, %8llu bytes dropped by the line; "
                    "ticks at most %u ms after sending; %d positions and %d status sentences handed over "
                    "(at most %zu waiting)\n",
                    stall, r.sent, r.found, static_cast<unsigned long long>(r.dropped), r.worstTickError, r.fixes,
                    r.statuses, r.peakWaiting);
        if (whole && !lossSeen) longest = std::max(longest, stall);
        if (!whole) lossSeen = true;
    }
    reader.stop();
    reader.join();
    receiver.stop();
    std::filesystem::remove_all(folder);
    if (longest < 0) std::printf("longest stall without a lost byte: none of those tried\n");
    else std::printf("longest stall without a lost byte: %.1f s (of those tried)\n", longest);
    std::printf("the hand-over keeps up to %zu sentences for the handlers (older ones give way)\n",
                GPS_HANDOVER_CAPACITY);
    return 0;
}
