#pragma once
// The EM61 procedures run from the logging screen: nulling (phase -1) and
// the EM61-LX2 filter calibration, in the air (phase -2) and on the ground
// (phase -3). They take the frames of their phases from the reading
// handler, keep the notice area up to date, ask the operator at each step,
// and record and save what the operator accepts.
//
// No message is shown while the instrument reader waits for its handler:
// a step that needs the operator holds the reader off the port, asks the
// screen to show the message once the handler has returned, and lets the
// reader go on (its port emptied) after the answer. The watchdog is silent
// meanwhile. Everything runs on the user-interface thread.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "acquisition/em61_handler.h"
#include "calibration/filter_factor.h"
#include "calibration/nulling.h"
#include "config/survey_config.h"
#include "config/survey_context.h"
#include "logging/instrument_procedures.h"

namespace velox {

class AcquisitionControl;
class DataFile;
class SoundPlayer;

// What the procedures ask of the logging screen.
class ProcedureScreen {
public:
    virtual ~ProcedureScreen() = default;
    // The notice area of the numeric pane; no lines clear it.
    virtual void showNotice(std::span<const std::string> lines) = 0;
    // While a procedure runs the state buttons (but Exit), the menu commands
    // and the channel selectors are disabled.
    virtual void setProcedureRunning(bool running) = 0;
    // The profile panes start their curves afresh.
    virtual void resetProfiles() = 0;
    // Shows `message` once the current handler has returned, unless
    // `wanted` then says that the procedure no longer asks (it was given
    // up meanwhile), and passes the answer (1 the first button, 0 the
    // second) to `answered`.
    virtual void ask(const ProcedureMessage& message, std::function<bool()> wanted,
                     std::function<void(int)> answered) = 0;
};

struct ProcedureLinks {
    ProcedureScreen& screen;
    AcquisitionControl& acquisition;
    SoundPlayer& sounds;
};

// The offsets and filter values a procedure may change, as they were when it
// started: what Cancel, a failure and abandoning put back.
struct FilterValuesInForce {
    NullValues lastNullValues{};
    NullValues previousNullValues{};
    std::array<double, 2> coefficients{};  // left, right
    std::array<double, 2> factors{};
    std::array<double, 2> previousFactors{};
};

class Em61Procedures final : public InstrumentProcedures, public Em61CalibrationInput {
public:
    Em61Procedures(const Variant& variant, SurveyConfig& config, SurveyContext& context, ProcedureLinks links);

    // A logging run starts: the reading handler's state (phase and count) and
    // the data file the records go to.
    void attach(Em61State& state, DataFile& dataFile);

    // InstrumentProcedures
    void startNulling() override;
    void startFilterCalibration() override;
    void abandon() override;

    // Em61CalibrationInput: a frame of phase -1, -2 or -3.
    void onCalibrationFrame(const Em61CalibrationFrame& frame) override;

    bool running() const { return running_; }

private:
    int phase() const { return state_ ? state_->em61Phase : EM61_NORMALISING; }
    int sensorCount() const { return config_.sensorCountIndex == 0 ? 1 : 2; }
    bool canStart() const { return state_ && phase() == EM61_NORMAL && !running_ && !asking_; }
    void begin(int em61Phase);
    void nullingFrame(const NullValues& values);
    void inAirFrame(const NullValues& values);
    void onGroundFrame(const NullValues& values);
    void finishCalibration();
    void acceptCalibration();
    // Before the first message of a step: the reader is held off, the notice
    // cleared, the watchdog silenced and the beep sounded.
    void holdForOperator();
    // Asks; a stale answer (the procedure was given up meanwhile) is dropped.
    void ask(const ProcedureMessage& message, std::function<void(int)> answered);
    // Shows the queued failure and completion messages one after the other.
    void askNextResult();
    // The reader goes on with its port emptied; the watchdog watches again.
    void releaseReader();
    // Back to the normal phase with the reader going and the commands enabled.
    void end();
    // A coil's filter values in force.
    struct CoilFilter {
        double& coefficient;
        double& factor;
        double& previousFactor;
    };
    CoilFilter filterOf(int coil);
    void restoreCoil(int coil);
    void restoreAll();
    void saveSettingsNow();

    const Variant variant_;
    SurveyConfig& config_;
    SurveyContext& context_;
    ProcedureLinks links_;
    Em61State* state_ = nullptr;
    DataFile* dataFile_ = nullptr;

    bool running_ = false;
    bool asking_ = false;      // a message is waiting for its answer
    bool readerHeld_ = false;  // the reader is held off the port for the operator
    uint64_t askToken_ = 0;
    FilterValuesInForce inForce_;
    NullValues nullSums_{};
    NullValues backupNullValues_{};
    NullValues calibrationSums_{};  // left E, left L, right E, right L
    // The results still to be shown after the on-ground part, in order.
    std::vector<std::pair<ProcedureMessage, std::function<void(int)>>> results_;
};

// The values of `config` and `context` a procedure may change.
FilterValuesInForce filterValuesInForce(const SurveyConfig& config, const SurveyContext& context);

}  // namespace velox
