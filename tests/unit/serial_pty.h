#pragma once
// A pseudo-terminal pair standing in for a serial device: the program opens
// the slave through the port map, the test plays the device on the master.

#include <termios.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "recording_fakes.h"

namespace velox::test {

class PtyPair {
public:
    // Opens the master and keeps one descriptor on the slave for the whole
    // life of the pair, so the terminal outlives the program's opens and
    // closes and its settings can be read back.
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& slavePath() const { return slavePath_; }
    // Makes the slave port `portIndex` (COM<index+1>) in the port map.
    void registerAs(int portIndex) const;
    termios slaveSettings() const;
    // Bytes the program can read but has not yet read.
    int pendingInput() const;

    // The device's side.
    void send(std::string_view bytes) const;
    // What the program wrote, gathered until `quiet` passes with nothing new.
    std::string receive(std::chrono::milliseconds quiet = std::chrono::milliseconds(100)) const;
    int master() const { return master_; }
    // Another reader of the program's side: reads `count` bytes from the
    // slave (fewer only when none come for a long while).
    std::string receiveOnSlave(size_t count) const;
    // The device vanishes: the program's side hangs up.
    void closeMaster();

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

// Plays a device on the master side of a pair: records every byte the
// program sends and answers what `respond` returns for the bytes so far.
class PtyPeer {
public:
    using Respond = std::function<std::string(const std::string& received)>;
    PtyPeer(const PtyPair& pty, Respond respond);
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;
    std::string received();

private:
    void run();

    const PtyPair& pty_;
    Respond respond_;
    std::mutex mutex_;
    std::string received_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace velox::test
