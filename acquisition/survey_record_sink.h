#pragma once
// What the readers and the reading handlers hand to the survey's data file.
// The logging side implements it; the acquisition side knows nothing of the
// file's records, and the GPS reader may write through it on its own thread.

#include <cstdint>
#include <string_view>

#include "platform/clock.h"

namespace velox {

// How a line of the GPS port is kept.
enum class GpsGroupKind {
    Sentence,       // a sentence with a good checksum, whole, with its trailer
    RawLine,        // a line without "$" or with a wrong checksum, as it came
    OtherSentence,  // a sentence of no kind the survey uses: its first piece only
};

class SurveyRecordSink {
public:
    virtual ~SurveyRecordSink() = default;

    // One GPS group with its status character and the sentence count of its
    // trailer; false when not taken (before the start of logging, or while
    // GPS groups are refused around a pause).
    virtual bool writeGpsGroup(std::string_view sentence, Tick tick, GpsGroupKind kind, char status,
                               long sentenceCount) = 0;
    // An event of a reader thread: written only while GPS groups are taken.
    virtual void writeReaderEvent(std::u16string_view text) = 0;
    virtual void writeReading(std::string_view readingBytes, Tick tick) = 0;

    // The logging window (Go ... Pause), by the readings' own ticks.
    virtual bool isAtOrAfterLoggingStart(Tick tick) const = 0;
    virtual bool inLoggingWindow(Tick tick) const = 0;
    // Readings read while logging that never reached a writer.
    virtual void countReadingsLost(uint64_t readings) = 0;
};

}  // namespace velox
