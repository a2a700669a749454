#pragma once
// The GPS reader thread: reads the GPS port byte by byte, assembles lines,
// writes every line to the data file while logging, and hands position and
// status sentences to the fix and status handlers on the user-interface
// thread: the sentence goes into `handedSentences` and its message is
// posted, so the reader never waits for the user interface (a busy window
// neither holds it off its port nor bunches the sentences' times). A port
// that stays silent is closed and opened again.
//
// Stopping never waits on the user-interface thread: stop() clears
// `gpsReaderRun`, closes the port and releases the channel, and the thread
// can be joined.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "acquisition/nmea_assembler.h"
#include "acquisition/nmea_format.h"
#include "acquisition/survey_record_sink.h"
#include "config/survey_config.h"
#include "config/survey_context.h"
#include "platform/reader_gate.h"

namespace velox {

class HandOverChannel;
class OperatorMessages;
class SerialPort;
class SoundPlayer;

// Position sentences closer together than this are written but not passed
// on (Auto and Wheel mode), which bounds the drawing work per second.
inline constexpr uint32_t MIN_FIX_SPACING_MS = 910;
// Silence on the GPS port after which the link is taken as broken.
inline constexpr uint32_t GPS_SILENCE_MS = 3000;
inline constexpr std::u16string_view GPS_LINK_BREAK_EVENT = u"GPS CONN BRK";

// What the reader does with one complete line: the records it writes, the
// counters, the throttle, the held sentences of Manual mode and the
// messages it sends. Runs on the reader thread.
class GpsLineHandler {
public:
    GpsLineHandler(const GpsSentenceFormat& format, int surveyMode, SurveyContext& context, SurveyRecordSink& dataFile,
                   HandOverChannel& channel);
    void handle(const AssembledLine& line);

private:
    void handleRaw(const AssembledLine& line);
    void handleAutoOrWheel(GpsLineKind kind, const AssembledLine& line);
    void handlePosition(const AssembledLine& line);
    void handleManual(GpsLineKind kind, const AssembledLine& line);
    void writeHeldAfterManualReading();
    // `LoggingState` is Logging and the instrument answers.
    bool writing() const;
    // Whether `line` is written; counts it lost when it was begun in a logging window that has closed since.
    bool writes(const AssembledLine& line);
    bool logging() const;
    void write(const AssembledLine& line, GpsGroupKind kind, char status);
    void handOver(GpsHandOverKind kind, const AssembledLine& line);

    const GpsSentenceFormat& format_;
    bool manual_;
    SurveyContext& context_;
    GpsReaderState& state_;
    SurveyRecordSink& dataFile_;
    HandOverChannel& channel_;
};

// The manual-reading handler's side of the Manual-mode exchange (user-
// interface thread): locks the held sentences, writes each ready one with
// status "p" (counting the position as a logged fix), clears them, unlocks
// and tells the reader that a reading was taken, so that it writes the first
// sentences received after it.
void writeHeldGpsSentences(GpsReaderState& state, SurveyRecordSink& dataFile);
// The same in two steps, for a handler that writes its reading in between:
// the held sentences, then (set by the caller) `manualReadingTaken`.
void writeHeldGpsGroups(GpsReaderState& state, SurveyRecordSink& dataFile);

// The handlers' side of the hand-over: takes the oldest sentence handed
// over into `currentSentence` and says what it is for; nothing when none waits.
std::optional<GpsHandOverKind> takeHandedSentence(GpsReaderState& state);

// A pause at `tick` waits up to `limit` for a sentence whose "$" came before
// then to end, so that the reader writes it before "PAUSED"; false when it did not
// end in time.
bool waitForSentenceBegunBefore(const GpsReaderState& state, Tick tick, std::chrono::milliseconds limit);

// Read-out fields a connection break paints red, by `coordinatesDisplay`.
uint32_t linkBreakRedFields(int coordinatesDisplay);

// Hands the reader the settings its connection-break handling uses
// (`coordinatesDisplay`, `audioDisconnectAlarm`). User-interface thread:
// when logging starts (the reader's constructor does it) and whenever the
// logging menu has changed one of them.
void shareLinkBreakSettings(const SurveyConfig& config, GpsReaderState& state);

class GpsReader {
public:
    // The settings are copied for reopening the port (the port's settings
    // do not change while logging); those the logging menu may change reach
    // the reader through shareLinkBreakSettings, which this calls first. The
    // format is the one configureGpsFormat selected; the survey mode is
    // `workingSurveyMode` as the start of logging left it. `messages` is
    // called on the reader thread when the port cannot be opened again.
    GpsReader(const SurveyConfig& config, SurveyContext& context, const GpsSentenceFormat& format,
              HandOverChannel& channel, SurveyRecordSink& dataFile, SoundPlayer& sounds, OperatorMessages& messages);
    // Stops and joins. Never destroy the reader from inside a GPS handler:
    // the reader is waiting for that handler to return.
    ~GpsReader();
    GpsReader(const GpsReader&) = delete;
    GpsReader& operator=(const GpsReader&) = delete;

    // Creates `runGpsReader` on its own thread, suspended until resume();
    // sets `gpsReaderRun` and reopens the channel. False when a reader
    // thread already exists.
    bool start();
    void resume();
    // The reader parks at the top of its next loop pass; returns at once.
    void suspend();
    // True once a suspended reader waits at its gate; false after `timeout`.
    bool waitParked(std::chrono::milliseconds timeout) { return gate_.waitParked(timeout); }
    // Clears `gpsReaderRun`, closes the GPS port, releases the channel and
    // wakes a suspended reader; returns at once. The thread then ends by itself.
    void stop();
    // Waits for the thread to end; call after stop().
    void join();
    bool running() const { return thread_.joinable() && !finished_; }

private:
    void runGpsReader();
    // Blocks while suspended; false when the reader is to end.
    bool passGate();
    void checkSilence();
    void readAvailableBytes();
    void showSentenceUnderway();
    void recoverGpsLink();

    SurveyConfig config_;
    SurveyContext& context_;
    GpsReaderState& state_;
    HandOverChannel& channel_;
    SurveyRecordSink& dataFile_;
    SoundPlayer& sounds_;
    OperatorMessages& messages_;
    GpsLineHandler lines_;

    std::thread thread_;
    std::atomic<bool> finished_{false};
    ReaderGate gate_;

    // The reader thread's own.
    std::shared_ptr<SerialPort> port_;
    NmeaLineAssembler assembler_;
};

}  // namespace velox
