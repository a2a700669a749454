#pragma once
// EM61-LX2 filter calibration arithmetic and texts: the coefficient k of a
// coil is the ratio of its mean early to its mean late channel over the
// ground, shown to the operator as the filter factor (125 to 1000).

#include <array>
#include <string>
#include <string_view>

#include "platform/operator_messages.h"

namespace velox {

inline constexpr int FILTER_CAL_SAMPLES = 200;
inline constexpr double FILTER_FACTOR_MIN = 125.0;
inline constexpr double FILTER_FACTOR_MAX = 1000.0;

// A factor the filter can take: finite and from 125 to 1000.
bool filterFactorInRange(double factor);

enum Coil : int { COIL_LEFT = 0, COIL_RIGHT = 1 };

// What the on-ground means give for one coil. A mean late channel that is
// zero or negative gives no usable ratio and is out of range whatever the
// early channel.
struct CoilCalibration {
    double coefficient = 0.0;
    double factor = 0.0;
    bool inRange = false;
};
CoilCalibration calibrateCoil(double meanEarly, double meanLate);

// A message for the operator: title, text (lines joined by CR LF) and buttons.
struct ProcedureMessage {
    std::string title;
    std::string text;
    MessageButtons buttons = MessageButtons::Ok;
    bool operator==(const ProcedureMessage&) const = default;
};

ProcedureMessage nullingQuestion();
ProcedureMessage filterCalibrationStart();
ProcedureMessage groundPrompt(int sensorCount);
// A coil whose factor is out of range keeps `restoredFactor`.
ProcedureMessage coilFailed(Coil coil, double factor, double restoredFactor);
// The factors found; `restored` marks a coil that kept its previous factor.
ProcedureMessage calibrationComplete(int sensorCount, const std::array<double, 2>& factors,
                                     const std::array<bool, 2>& restored);

// The notice lines while the on-ground frames are summed.
std::array<std::string, 2> calculatingNotice(int phaseCount);

}  // namespace velox
