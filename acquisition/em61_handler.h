#pragma once
// The EM61 reading handlers on the user-interface thread (EM61-LX2 with one
// and two sensors, EM61-MK2): take the oldest frame the reader handed over
// in `frameBuffer` (with the tick of its arrival), route it by `em61Phase`,
// and in the normal phase write the reading record while logging, feed the
// colour swath, count stations and readings, play the sounds and describe
// what the panes show. Drawing is left to the panes, which draw an
// `Em61Readout`.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "acquisition/em61_decode.h"
#include "acquisition/em61_mk2_decode.h"
#include "acquisition/survey_record_sink.h"
#include "config/survey_config.h"
#include "config/survey_context.h"

namespace velox {

class SoundPlayer;

// The colour swath of the map as the reading handlers feed it.
class ColourSwathInput {
public:
    virtual ~ColourSwathInput() = default;
    // Entries are taken only between two GPS fixes while logging.
    virtual bool collecting() const = 0;
    // The palette index of a reading on the colour scale.
    virtual int colourIndexOf(double value) const = 0;
    // An entry is one index, or left + 64 × right with two sensors.
    virtual void colourBufferAppend(int entry) = 0;
};

// The nulling and filter-calibration procedures take the frames of their phases.
class Em61CalibrationInput {
public:
    virtual ~Em61CalibrationInput() = default;
    virtual void onCalibrationFrame(const Em61CalibrationFrame& frame) = 0;
};

inline constexpr std::string_view NORMALISATION_NOTICE_TITLE = "Normalization:";
inline constexpr std::string_view MARKER_TEXT = "MARKER";
inline constexpr Colour BATTERY_WARNING_BACKGROUND = 0x0000FF;  // red
inline constexpr int COLOUR_INDEX_LAST = 49;
inline constexpr int SECOND_SENSOR_COLOUR_FACTOR = 64;

// What the notice area of the numeric pane should do after a frame.
enum class NoticeChange { Unchanged, Show, Clear };

// What one frame changed on the logging screen.
struct Em61Readout {
    NoticeChange notice = NoticeChange::Unchanged;
    std::array<std::string, 3> noticeLines;  // "Normalization:" and "%3d %c" while normalising

    // Normalisation has just finished.
    bool instrumentReady = false;
    bool enableStateButtons = false;

    // Set for a frame of the normal phase (one of the two, by instrument);
    // the fields below are then valid.
    std::optional<Lx2Reading> reading;
    std::optional<Mk2Reading> mk2Reading;
    int sensorCount = 1;
    bool recordWritten = false;
    bool counted = false;  // logging: the station and reading counters moved and the profile advances
    std::string stationText;      // "%-11.2f"
    std::string readingCountText; // "%-7d"
    std::string loggingTimeText;  // "%02d:%02d:%02d"
    std::string markerText;       // "MARKER" or empty
    std::string batteryText;      // " %4.1f V" (EM61-MK2 "%4.1f V")
    std::optional<Colour> batteryBackground;
    std::string currentText;      // "%4.1f A"
    std::string gateText;         // EM61-MK2: "4" or "D"
    // EM61-LX2: E, L and F per sensor, "%9.1f": left E, L, F, then right E,
    // L, F. EM61-MK2: channels 1 to 4, "%10.1f".
    std::array<std::string, 6> channelTexts;
    int channelCount = 0;  // the texts in use
    bool hasReading() const { return reading || mk2Reading; }
};

// Formats of the read-outs.
std::string stationText(double stationValue);
std::string readingCountText(int readingCount);
std::string loggingTimeText(uint32_t totalMs);
std::string batteryText(double volts);
std::string currentText(double amps);
std::string channelText(double millivolts);

// The colour entry of a reading for the channel chosen by `colourMapView`
// (1 E, 2 L, 3 F); nullopt when no colour is drawn.
std::optional<int> colourEntryOf(const Lx2Reading& reading, int sensorCount, int colourMapView,
                                 const ColourSwathInput& swath);
// EM61-MK2: channel 1-4 by `colourMapView`, always from the linear values
// (compressed amplitude is for the profiles only).
std::optional<int> colourEntryOf(const Mk2Reading& reading, int colourMapView, const ColourSwathInput& swath);

class Em61Handler {
public:
    struct Links {
        SoundPlayer& sounds;
        // The survey's data file; null while there is none.
        SurveyRecordSink* dataFile = nullptr;
        // Null until the map exists.
        ColourSwathInput* swath = nullptr;
        // Null until the procedures exist: their frames are then dropped.
        Em61CalibrationInput* calibration = nullptr;
    };

    Em61Handler(const SurveyConfig& config, SurveyContext& context, Links links);

    // The handler of WM_LX2_READING_1 and WM_LX2_READING_2.
    Em61Readout onLx2Reading(int message);
    // The handler of WM_EM61_READING.
    Em61Readout onMk2Reading();

    Links& links() { return links_; }
    // Phase, current ring and alarm state; the procedures and the logging
    // screen (back to normalising at each start of logging) change the phase.
    Em61State& state() { return state_; }

private:
    // The oldest frame handed over, with its tick; nothing when none waits.
    std::optional<HandedFrame> takeFrame();
    // What the frame's outcome in its phase (one of the phases' results) shows.
    template <typename Outcome>
    Em61Readout readoutOf(const Outcome& outcome, int sensorCount, const Em61Record& record, Tick tick);
    void onOutcome(std::monostate, const Em61Record&, Tick, Em61Readout&) {}
    void onOutcome(const Em61NormaliseProgress& progress, const Em61Record&, Tick, Em61Readout& readout);
    void onOutcome(const Em61CalibrationFrame& frame, const Em61Record&, Tick, Em61Readout&);
    void onOutcome(const Lx2Reading& reading, const Em61Record& record, Tick tick, Em61Readout& readout);
    void onOutcome(const Mk2Reading& reading, const Em61Record& record, Tick tick, Em61Readout& readout);
    bool takenAsLogged(Tick tick) const;
    // Colour entry, reading record, counters and logging time of a reading taken while logging.
    void logReading(std::optional<int> colourEntry, const Em61Record& record, Tick tick, Em61Readout& readout);
    void countDroppedFrames(uint64_t dropped);
    void playAlarm(const AlarmSounds& sounds);
    Lx2ReadingInputs readingInputs(int sensorCount) const;
    Mk2ReadingInputs mk2ReadingInputs() const;

    const SurveyConfig& config_;
    SurveyContext& context_;
    Links links_;
    Em61State state_;
};

}  // namespace velox
