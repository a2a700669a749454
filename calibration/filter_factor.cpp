/*
 * Computes a coil's filter coefficient and factor from the on-ground means, and builds the
 * operator messages and notice lines of the calibration and nulling questions. calibrateCoil
 * decides the range check whose result selects coilFailed or calibrationComplete.
 */
#include "calibration/filter_factor.h"

#include <cmath>

#include "config/survey_config.h"
#include "platform/text.h"

namespace velox {

namespace {

// Failure and completion texts end every line with CR LF.
std::string linesEnded(std::initializer_list<std::string> lines) {
    std::string text;
    // Each line, the last included, gets CR LF, so {"a", "b"} gives "a\r\nb\r\n".
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// A ratio of zeros is shown as "nan", never as "-nan".
double unsignedNan(double value) { return std::isnan(value) ? std::fabs(value) : value; }

}  // namespace

bool filterFactorInRange(double factor) {
    // NaN and infinities fail isfinite, and both bounds are inclusive, so 125.0 and 1000.0 pass.
    return std::isfinite(factor) && factor >= FILTER_FACTOR_MIN && factor <= FILTER_FACTOR_MAX;
}

CoilCalibration calibrateCoil(double meanEarly, double meanLate) {
    CoilCalibration c;
    // For example, early 3.0 and late 1.0 give coefficient 3.0, which is at most 3.1, so the
    // factor is 108·3 + 18 = 342 and in range. A late mean of 0 gives an infinite or NaN ratio.
    c.coefficient = meanEarly / meanLate;
    c.factor = filterFactorFromCoefficient(c.coefficient);
    // The meanLate check also rejects a negative late mean whose ratio would map to an in-range
    // factor.
    c.inRange = meanLate > 0.0 && filterFactorInRange(c.factor);
    return c;
}

ProcedureMessage nullingQuestion() { return {"NULLING", "DO YOU WANT TO PERFORM NULLING", MessageButtons::YesNo}; }

ProcedureMessage filterCalibrationStart() {
    return {"Filter Calibration Part 1",
            "Lift coil(s) in the air and\r\nhold them for about 5 seconds (until the beep)\r\n"
            "Press OK when you are ready to start",
            MessageButtons::OkCancel};
}

ProcedureMessage groundPrompt(int sensorCount) {
    // One sensor is told singular "Filter Factor" and titled "Calibration Part 2"; two sensors get
    // the plural text and "Filter Calibration Part 2".
    if (sensorCount == 1)
        return {"Calibration Part 2",
                "Ready to calculate Filter Factor\r\nPlace coil(s) on the ground.\r\n"
                "Press  OK  when  you are ready to start",
                MessageButtons::OkCancel};
    return {"Filter Calibration Part 2",
            "Ready to calculate Filter Factors\r\nPlace coil(s) on the ground.\r\nPress OK when you are ready to start",
            MessageButtons::OkCancel};
}

ProcedureMessage coilFailed(Coil coil, double factor, double restoredFactor) {
    const char* side = coil == COIL_LEFT ? "Left" : "Right";
    // The title and first line name the side, and both factors are printed with one decimal.
    return {formatText("Filter Factor %s Coil", side),
            linesEnded({"Calibration Failed.", formatText("Calculated Filter Factor for %s Coil ( %.1f )", side, unsignedNan(factor)),
                        " is out of valid range ( 125 to 1000 ).",
                        formatText("Program restores previous value ( %.1f )", restoredFactor)}),
            MessageButtons::Ok};
}

ProcedureMessage calibrationComplete(int sensorCount, const std::array<double, 2>& factors,
                                     const std::array<bool, 2>& restored) {
    std::string first;
    // One sensor shows only the left factor. Two sensors show both on two lines, each marked "
    // (restored)" when that coil failed.
    if (sensorCount == 1) {
        first = formatText("Filter Factor = %.1f", factors[COIL_LEFT]);
    } else {
        first = formatText("Filter Factor for Left  Sensor = %.1f%s\r\n Filter Factor for Right Sensor = %.1f%s",
                           factors[COIL_LEFT], restored[COIL_LEFT] ? " (restored)" : "", factors[COIL_RIGHT],
                           restored[COIL_RIGHT] ? " (restored)" : "");
    }
    return {"Filter Calibration Complete",
            linesEnded({first, "Press OK to accept the calibration", "or CANCEL to restore previous values"}),
            MessageButtons::OkCancel};
}

std::array<std::string, 2> calculatingNotice(int phaseCount) {
    // Three-wide counts, e.g. " 17 of 200".
    return {"Calculating:", formatText("%3d of %3d", phaseCount, FILTER_CAL_SAMPLES)};
}

}  // namespace velox
