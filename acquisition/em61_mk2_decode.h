#pragma once
// What the EM61-MK2 reading handler computes from one frame: the four
// channels in millivolts (range codes, the calibration of the gate mode,
// model, coil size and current range, current normalisation and null
// offsets), the current and its range, battery, the gate read-out, the
// marker and the Manual take rule. Pure logic on a record buffer and an
// `Em61State`, as for the EM61-LX2; writing, drawing and sounds are the
// caller's.
//
// Letters: T, D, E and F are the instrument's gate modes, M, N, P and Q the
// same with the marker pressed. Wheel triggering sends J (mode T), K (J with
// the marker pressed), j (mode D) and k (j with the marker pressed); they are
// kept in the file as received and decoded as the mode they stand for.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include "acquisition/em61_decode.h"

namespace velox {

struct SurveyConfig;
struct SurveyContext;

inline constexpr double MK2_MILLIVOLTS_PER_COUNT = 4.8333;
// Amperes per current count, by the current's range index.
inline constexpr std::array<double, 3> AMPS_PER_COUNT{0.0018780699, 0.0058, 0.0058988159};
// The "OV" output reports the current this much too high: Standard and High
// Power coils (the N.C.C. models like their power class).
inline constexpr double MK2_OV_CURRENT_DIVISOR_STANDARD = 1.047;
inline constexpr double MK2_OV_CURRENT_DIVISOR_HIGH_POWER = 1.152;

enum Mk2Model : int { MK2_STANDARD = 0, MK2_HIGH_POWER = 1, MK2_STANDARD_NCC = 2, MK2_HIGH_POWER_NCC = 3 };
bool isHighPowerModel(int instrumentModel);

// What the decoder needs of the settings and of the handshake.
struct Mk2Settings {
    int handshakeMode = 1;  // 1 "OK" (polled), 0 "OV" (continuous)
    int instrumentModel = MK2_STANDARD;
    int sensorSize = 0;
    bool nccModel = false;  // no current normalisation
};
Mk2Settings mk2SettingsOf(const SurveyConfig& config, const SurveyContext& context);

// A frame's letter: the gate mode it stands for and whether the marker is pressed.
struct Mk2Letter {
    char mode = 'T';  // T, D, E or F; any other letter counts as T
    bool marker = false;
};
Mk2Letter mk2LetterMeaning(char letter);
// The gate read-out: "4" in the four-gate modes T and E, "D" in the others.
char mk2GateLetter(char letter);

// The calibration of a frame: the factor of each channel and the nominal
// current G the channels are normalised to, with the current's range index.
struct Mk2Calibration {
    std::array<double, 4> factors{};
    double nominalCurrent = 0.0;
    int rangeIndex = 0;
};
// `current` is the mean current; the High Power thresholds are tested on it.
Mk2Calibration mk2Calibration(char letter, int instrumentModel, int sensorSize, double current);

// The current as the instrument means it: the word, divided in "OV" output.
double mk2Current(int16_t currentWord, int handshakeMode, int instrumentModel);
// G / mean current; 1 for the N.C.C. models and when the mean is 0.
double mk2NormalisationFactor(double nominalCurrent, double meanCurrent, bool nccModel);
double mk2CurrentAmps(double current, int rangeIndex);

// Live decoding: scales and calibrates the words, feeds the current into the
// ring, normalises, subtracts the null offsets in force, and rewrites bytes
// 10-15 of the record: the mean current in 10-12, the current word as
// received in 13-14 and the battery in 15.
Em61Decoded decodeMk2(Em61Record& record, Em61State& state, const Mk2Settings& settings,
                      const std::array<double, 4>& lastNullValues);
// A reading record of a data file: the current is the recorded mean (no
// divisor), the ring is not touched and the offsets are the caller's. Empty
// when fewer than the 13 bytes that carry the reading are given.
std::optional<Em61Recorded> decodeRecordedMk2(std::span<const uint8_t> record, const Mk2Settings& settings,
                                              const std::array<double, 4>& offsets);

// ---- Manual take rule ------------------------------------------------------

// `manualTake` after a frame. Outside Manual mode every frame is taken (1).
// In Manual mode plain frames are not (0) and only the first frame of each
// burst of marker frames is (1; the rest of the burst -1).
int nextManualTake(int manualTake, bool markerFrame, bool manualMode);

// ---- Normal phase ----------------------------------------------------------

struct Mk2ReadingInputs {
    Mk2Settings settings;
    std::array<double, 4> lastNullValues{};
    bool manualMode = false;  // the stored `surveyMode` is Manual
};

struct Mk2Reading {
    char letter = 0;
    std::array<double, 4> channels{};  // millivolts, linear
    double current = 0.0;
    int rangeIndex = 0;
    double batteryVolts = 0.0;
    double currentAmps = 0.0;
    char gate = '4';
    bool marker = false;      // "MARKER" read-out (not in Manual mode)
    bool taken = false;       // logged while logging (the Manual take rule)
    bool markerTick = false;  // Manual mode: a marker frame ticks
};
Mk2Reading mk2NormalReading(Em61Record& record, const Mk2ReadingInputs& inputs, Em61State& state);

using Mk2FrameOutcome = std::variant<std::monostate, Em61NormaliseProgress, Mk2Reading, Em61CalibrationFrame>;
// The handler body: routes the frame by `em61Phase` (nulling is the only
// procedure of the EM61-MK2).
Mk2FrameOutcome handleMk2Frame(Em61Record& record, const Mk2ReadingInputs& inputs, Em61State& state);

}  // namespace velox
