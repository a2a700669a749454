#pragma once
// The EM61 reader threads: read the instrument port byte by byte, frame the
// stream and hand frames to the reading handler on the user-interface
// thread: each frame, stamped with the tick of its last byte, goes into
// `frameBuffer` and its message is posted, so the reader never waits for the
// user interface and a busy window never bunches the frames' times. The
// EM61-LX2 always streams and one frame in `dispatchEvery` is handed over;
// the EM61-MK2 streams after "OV", answers polls after "OK", and sends wheel
// frames while wheel triggering is on: one reader of the right output, plus
// a wheel reader that waits suspended until the logging screen switches to
// the wheel. While the watchdog reports the link broken a streaming or
// polled reader repeats the "H","X" handshake until the instrument answers;
// a port that fails (the instrument unplugged) is opened again once a second.
//
// Stopping never waits on the user-interface thread: stop() closes the port
// and releases the channel, so a reader in a handshake or in a pause returns
// at once and the thread can be joined.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "platform/sound_player.h"
#include "acquisition/em61_frame.h"
#include "config/survey_config.h"
#include "config/survey_context.h"
#include "platform/event.h"
#include "platform/reader_gate.h"

namespace velox {

class HandOverChannel;
class SerialPort;
class SoundPlayer;

// The pause after a reconnection handshake before reading resumes.
inline constexpr std::chrono::milliseconds EM61_RELINK_PAUSE{1000};
// The longest the polled reader waits for the timer's wake-up before it
// reads what arrived anyway: 1.1 times the fastest poll period, plus 1 ms.
inline constexpr std::chrono::milliseconds EM61_WAKE_WAIT{111};

// What the instrument sends the reader.
enum class Em61Output {
    Stream,  // a frame every 55 ms (`runEm61Reader`); one in `dispatchEvery` is handed over
    Polled,  // EM61-MK2 "OK": a frame per poll "A" (`runEm61PolledReader`)
    Wheel,   // EM61-MK2 wheel triggering: a frame per wheel step (`runEm61WheelReader`)
};

class Em61Reader {
public:
    // The settings are read when the reader starts; the port is the one in
    // `context.ports.instrumentPort`.
    Em61Reader(const SurveyConfig& config, SurveyContext& context, HandOverChannel& channel, SoundPlayer& sounds,
               Em61Output output = Em61Output::Stream);
    // Stops and joins. Never destroy the reader from inside its own reading
    // handler: the reader is waiting for that handler to return.
    ~Em61Reader();
    Em61Reader(const Em61Reader&) = delete;
    Em61Reader& operator=(const Em61Reader&) = delete;

    // Starts the reader of its output on its own thread, held at its gate
    // until resume() when `suspended`; reopens the channel. False when no
    // instrument port is open or a reader is already running.
    bool start(bool suspended = false);
    // Closes the instrument port, releases the channel and wakes the reader
    // wherever it waits; returns at once. The thread then ends by itself.
    void stop();
    // Waits for the thread to end; call after stop().
    void join();
    bool running() const { return thread_.joinable() && !finished_; }

    void suspend() { gate_.suspend(); }
    void resume() { gate_.resume(); }
    bool waitParked(std::chrono::milliseconds timeout) { return gate_.waitParked(timeout); }

    // The audio dialog may change the tick sound while the reader runs.
    void setAudioTicks(bool on) { audioTicks_ = on; }

    Em61Output output() const { return output_; }

private:
    static constexpr int PORT_STATE_OPEN = 1;
    static constexpr int PORT_STATE_READER_RUNNING = 2;

    void run();
    void runEm61Reader();
    void runEm61PolledReader();
    void runEm61WheelReader();
    // One pass of the polled reader: reads until a read returns nothing or
    // the stream says the instrument's answer is over. False when the
    // reader is to end.
    bool readPolledPass();
    // After a suspension: the port may have been opened again meanwhile.
    // False when there is none and it cannot be opened.
    bool takeCurrentPort();
    void finish();
    void onFrame(const Em61Frame& frame);
    void dispatch(const Em61Frame& frame, Tick arrived);
    bool relink();
    bool reopenPort();
    // Sleeps up to `span`, less when the reader is suspended meanwhile;
    // false when the reader is being stopped.
    bool pause(std::chrono::milliseconds span);

    const SurveyConfig& config_;
    SurveyContext& context_;
    HandOverChannel& channel_;
    SoundPlayer& sounds_;

    std::thread thread_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> finished_{false};
    Event stopEvent_;
    ReaderGate gate_;

    // Read when the reader starts (the settings do not change while logging,
    // except the tick sound).
    std::atomic<bool> audioTicks_{false};
    const Em61Output output_;
    int message_ = 0;
    bool autoMode_ = true;

    // The reader thread's own.
    std::shared_ptr<SerialPort> port_;
    Em61Framer framer_;
    Em61FrameCounter counter_;
};

}  // namespace velox
