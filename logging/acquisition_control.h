#pragma once
// What the start of logging and the logging screen ask of the reader threads.
// The screen drives the readers only through this interface; the program
// supplies the implementation that owns the instrument and GPS readers.
//
// Every call runs on the user-interface thread. None may wait for a reader
// that is itself waiting for the user-interface thread (a reader blocked in
// its hand-over must be released, not joined).

#include <cstdint>

#include "platform/clock.h"

namespace velox {

class AcquisitionControl {
public:
    virtual ~AcquisitionControl() = default;

    // Starts the instrument reader on the instrument port the context holds
    // (after a successful handshake); for the EM61-MK2 the one of its output
    // ("OK" polled, "OV" streaming) and its wheel reader, suspended.
    virtual void startInstrumentReader() = 0;
    // Creates the GPS reader, suspended: it reads nothing until
    // resumeGpsReader, so no fix arrives before the logging screen is shown.
    virtual void createGpsReader() = 0;
    virtual void resumeGpsReader() = 0;

    // Keeps one instrument record in `everyNth` as a reading and restarts the
    // count (Auto mode takes `recordsPerReading`; 1 takes every record).
    virtual void setRecordDecimation(uint32_t everyNth) = 0;

    // The polled EM61-MK2: sends the poll "A" when the reader waits for one
    // and wakes it.
    virtual void pollInstrument() = 0;

    // Wheel mode: switches the instrument to wheel triggering ("H","W") with
    // its reader held off the port meanwhile, and back to continuous output
    // ("H","X"); the EM61-MK2's wheel reader takes over the port and gives
    // it back. startWheelTriggering returns false, with the instrument's
    // reader going on, when the instrument did not acknowledge.
    virtual bool startWheelTriggering() = 0;
    virtual void stopWheelTriggering() = 0;

    // Holds the instrument reader off the port: it stops at its next pass
    // and waits there. Callable from its own reading handler, which it
    // waits for: it stops once the handler has returned.
    virtual void suspendInstrumentReader() = 0;
    // Empties the instrument port's buffers and lets the reader go on; the
    // watchdog counts its silence from now.
    virtual void resumeInstrumentReader() = 0;
    // "Audio Tiks During Data Collection" changed: the running reader ticks
    // by the new setting from its next frame.
    virtual void setAudioTicks(bool on) = 0;

    // Runs, in order, the handlers of the frames and sentences handed over
    // and read before `tick` (an earlier millisecond): what was read before a pause or the limit
    // of positions goes into the file before it. Callable from a handler
    // that has done its own work.
    virtual void handleReadBefore(Tick tick) = 0;

    // Stops every reader that runs and returns once their threads have
    // ended. Safe when none runs and when called twice. The ports are closed
    // by the caller afterwards.
    virtual void stopReaders() = 0;
};

}  // namespace velox
