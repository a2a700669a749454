/*
 * Runs the EM61 nulling and the LX2 filter calibration as a sequence of phases. A start command
 * snapshots the values in force and sets the phase in the handler's shared Em61State. Each
 * calibration frame of that phase is routed to its step, and a finished step holds the reader,
 * asks the operator and then moves on or ends. attach must come first, because canStart refuses
 * while no state is attached. Every question carries a token from askToken_, so an answer that
 * arrives after attach, abandon or a newer question is dropped. Failures, Cancel and abandon
 * restore from inForce_, and accepted values are written to an open data file and saved.
 */
#include "calibration/em61_procedures.h"

#include "logging/acquisition_control.h"
#include "logging/data_file.h"
#include "platform/sound_player.h"

namespace velox {

namespace {

// The channels of a coil in the null offsets: left E, L; right E, L.
constexpr int firstChannelOf(int coil) { return 2 * coil; }

}  // namespace

// The snapshot restoreCoil reads back from: config's current offsets, the context's previous
// offsets, and both coils' coefficient, factor and previous factor.
FilterValuesInForce filterValuesInForce(const SurveyConfig& config, const SurveyContext& context) {
    const auto& d = context.derived;
    FilterValuesInForce v;
    v.lastNullValues = config.lastNullValues;
    v.previousNullValues = context.calibration.previousNullValues;
    v.coefficients = {d.filterCoefficientLeft, d.filterCoefficientRight};
    v.factors = {config.filterFactorLeft, config.filterFactorRight};
    v.previousFactors = {d.previousFilterFactorLeft, d.previousFilterFactorRight};
    return v;
}

Em61Procedures::Em61Procedures(const Variant& variant, SurveyConfig& config, SurveyContext& context,
                               ProcedureLinks links)
    : variant_(variant), config_(config), context_(context), links_(links) {}

// The three members are references into context_.derived and config_, so assigning through even a
// const CoilFilter changes the live values. Any coil other than COIL_LEFT gets the right coil's
// values.
Em61Procedures::CoilFilter Em61Procedures::filterOf(int coil) {
    auto& d = context_.derived;
    if (coil == COIL_LEFT) return {d.filterCoefficientLeft, config_.filterFactorLeft, d.previousFilterFactorLeft};
    return {d.filterCoefficientRight, config_.filterFactorRight, d.previousFilterFactorRight};
}

// Bumping askToken_ makes any answer still pending from an earlier run fail its wanted() check and
// be ignored.
void Em61Procedures::attach(Em61State& state, DataFile& dataFile) {
    state_ = &state;
    dataFile_ = &dataFile;
    running_ = asking_ = readerHeld_ = false;
    results_.clear();
    ++askToken_;
}

// --- starting

void Em61Procedures::startNulling() {
    if (!canStart()) return;
    // With a file open the nulling is recorded: the operator confirms it first.
    if (dataFile_ && dataFile_->isOpen()) {
        // Answer 1 is the first button (Yes). canStart is checked again because the state may have
        // changed while the question was waiting.
        ask(nullingQuestion(), [this](int answer) {
            if (answer == 1 && canStart()) begin(EM61_NULLING);
        });
        return;
    }
    begin(EM61_NULLING);
}

void Em61Procedures::startFilterCalibration() {
    // Only the EM61-LX2 has the filter calibration; other instruments leave the command without
    // effect.
    if (!canStart() || variant_.instrumentType != InstrumentType::Em61Lx2) return;
    ask(filterCalibrationStart(), [this](int answer) {
        if (answer != 1 || !canStart()) return;
        // Every frame is used.
        links_.acquisition.setRecordDecimation(1);
        begin(EM61_FILTER_CAL_AIR);
    });
}

// The snapshot is taken before any frame of the new phase changes the offsets. phaseCount 0 makes
// the first frame save and zero them in accumulateNull.
void Em61Procedures::begin(int em61Phase) {
    inForce_ = filterValuesInForce(config_, context_);
    state_->phaseCount = 0;
    state_->em61Phase = em61Phase;
    running_ = true;
    links_.screen.resetProfiles();
    links_.screen.setProcedureRunning(true);
}

// --- frames

void Em61Procedures::onCalibrationFrame(const Em61CalibrationFrame& frame) {
    // Frames that arrive while the operator is asked are not part of any step.
    if (!state_ || !running_ || readerHeld_ || frame.em61Phase != phase()) return;
    // A copy of the channels, since accumulateNull may overwrite the offsets the frame was decoded
    // with.
    const NullValues values = frame.decoded.channels;
    switch (frame.em61Phase) {
        case EM61_NULLING: nullingFrame(values); break;
        case EM61_FILTER_CAL_AIR: inAirFrame(values); break;
        case EM61_FILTER_CAL_GROUND: onGroundFrame(values); break;
        default: break;
    }
}

void Em61Procedures::nullingFrame(const NullValues& values) {
    // 50 frames for the MK2 and 100 for any other instrument. accumulateNull keeps the old offsets
    // in previousNullValues, so they are the previous ones recorded with the new.
    const int samples =
        variant_.instrumentType == InstrumentType::Em61Mk2 ? NULLING_SAMPLES_MK2 : NULLING_SAMPLES_LX2;
    const NullProgress progress = accumulateNull(state_->phaseCount, nullSums_, values, samples,
                                                 config_.lastNullValues, context_.calibration.previousNullValues);
    if (progress != NullProgress::Done) {
        links_.screen.showNotice(nullingNotice(state_->phaseCount, samples));
        return;
    }
    // Done leaves phaseCount at samples, so it is set one past, e.g. 101 for the LX2.
    state_->phaseCount = samples + 1;
    if (dataFile_ && dataFile_->isOpen())
        dataFile_->writeNullOffsets(config_.lastNullValues, context_.calibration.previousNullValues);
    saveSettingsNow();
    end();
}

// The old offsets go into backupNullValues_, not previousNullValues, so Cancel or a failure can
// restore them and acceptCalibration can promote them.
void Em61Procedures::inAirFrame(const NullValues& values) {
    const NullProgress progress = accumulateNull(state_->phaseCount, nullSums_, values, NULLING_SAMPLES_LX2,
                                                 config_.lastNullValues, backupNullValues_);
    if (progress != NullProgress::Done) {
        links_.screen.showNotice(inAirNotice(state_->phaseCount, NULLING_SAMPLES_LX2));
        return;
    }
    state_->phaseCount = NULLING_SAMPLES_LX2 + 1;
    holdForOperator();
    ask(groundPrompt(sensorCount()), [this](int answer) {
        if (answer != 1) {
            restoreAll();
            end();
            return;
        }
        // The phase changes before the reader is released, so the next frames already reach
        // onGroundFrame with fresh sums and a count from 0.
        calibrationSums_ = {};
        state_->phaseCount = 0;
        state_->em61Phase = EM61_FILTER_CAL_GROUND;
        releaseReader();
    });
}

void Em61Procedures::onGroundFrame(const NullValues& values) {
    // All four channels are summed, and unlike accumulateNull no first frame is discarded, so
    // exactly FILTER_CAL_SAMPLES (200) frames are used.
    for (size_t i = 0; i < values.size(); ++i) calibrationSums_[i] += values[i];
    ++state_->phaseCount;
    links_.screen.showNotice(calculatingNotice(state_->phaseCount));
    if (state_->phaseCount >= FILTER_CAL_SAMPLES) finishCalibration();
}

// Each coil on its own: an out-of-range coil keeps its factor and gets its
// offsets back; the others take their new factors until the operator decides.
void Em61Procedures::finishCalibration() {
    const int coils = sensorCount();
    std::array<bool, 2> failed{};
    std::array<double, 2> shown{config_.filterFactorLeft, config_.filterFactorRight};
    results_.clear();
    for (int coil = 0; coil < coils; ++coil) {
        const double meanEarly = calibrationSums_[firstChannelOf(coil)] / FILTER_CAL_SAMPLES;
        const double meanLate = calibrationSums_[firstChannelOf(coil) + 1] / FILTER_CAL_SAMPLES;
        const CoilCalibration c = calibrateCoil(meanEarly, meanLate);
        const CoilFilter filter = filterOf(coil);
        if (!c.inRange) {
            failed[coil] = true;
            restoreCoil(coil);
            links_.screen.resetProfiles();
            // filter was taken before restoreCoil, but its references now read the restored
            // factor, which is the one the message reports.
            results_.push_back({coilFailed(static_cast<Coil>(coil), c.factor, filter.factor), nullptr});
            continue;
        }
        filter.coefficient = c.coefficient;
        filter.previousFactor = filter.factor;
        // The previous factor becomes the one in force before the calibration, and shown carries
        // the new factor into the completion message.
        filter.factor = shown[coil] = c.factor;
    }
    // With one sensor the completion message is queued only when the left coil passed, and with
    // two sensors when either coil passed. If every coil failed, only the failure messages are
    // shown.
    if (!failed[COIL_LEFT] || (coils == 2 && !failed[COIL_RIGHT])) {
        results_.push_back({calibrationComplete(coils, shown, failed), [this](int answer) {
                                // Cancel restores both coils from the snapshot, including a coil
                                // that passed and its offsets.
                                if (answer == 1) acceptCalibration();
                                else restoreAll();
                            }});
    }
    askNextResult();
}

void Em61Procedures::askNextResult() {
    if (results_.empty()) {
        end();
        return;
    }
    // The entry is moved out before it is erased from the front of the queue. The failure messages
    // come first, in coil order, and the completion message comes last.
    auto [message, then] = std::move(results_.front());
    results_.erase(results_.begin());
    // This is called for each message, so the beep sounds each time, but the reader is suspended
    // only once.
    holdForOperator();
    ask(message, [this, then = std::move(then)](int answer) {
        if (then) then(answer);
        askNextResult();
    });
}

// The offsets in force before the in-air part went into the backup: they are
// the previous ones now.
void Em61Procedures::acceptCalibration() {
    // The derived previous factors were set in finishCalibration, so they hold the factors from
    // before the calibration. A single sensor writes 0.0 for the right coil.
    const auto& d = context_.derived;
    context_.calibration.previousNullValues = backupNullValues_;
    if (dataFile_ && dataFile_->isOpen()) {
        dataFile_->writeNullOffsets(config_.lastNullValues, backupNullValues_);
        if (sensorCount() == 1)
            dataFile_->writeFilterFactors(config_.filterFactorLeft, 0.0, d.previousFilterFactorLeft, 0.0);
        else
            dataFile_->writeFilterFactors(config_.filterFactorLeft, config_.filterFactorRight,
                                          d.previousFilterFactorLeft, d.previousFilterFactorRight);
    }
    links_.screen.resetProfiles();
    saveSettingsNow();
}

// --- the operator

void Em61Procedures::holdForOperator() {
    // readerHeld_ keeps repeated calls from suspending the reader twice.
    if (!readerHeld_) {
        readerHeld_ = true;
        links_.acquisition.suspendInstrumentReader();
    }
    links_.screen.showNotice({});
    context_.calibration.calibrationDialogOpen = true;
    links_.sounds.playSound(SOUND_BEEP, true);
}

void Em61Procedures::ask(const ProcedureMessage& message, std::function<void(int)> answered) {
    asking_ = true;
    // Any later ask, attach or abandon changes askToken_, so this answer's wanted() then fails and
    // the screen neither shows nor delivers it.
    const uint64_t token = ++askToken_;
    const auto wanted = [this, token] { return token == askToken_; };
    links_.screen.ask(message, wanted, [this, wanted, answered = std::move(answered)](int answer) {
        if (!wanted()) return;
        // asking_ is cleared before the callback runs, so a callback that asks again leaves it
        // set.
        asking_ = false;
        answered(answer);
    });
}

// Only a held reader is resumed, which lets end call this whether or not a question was asked.
void Em61Procedures::releaseReader() {
    if (!readerHeld_) return;
    readerHeld_ = false;
    context_.calibration.calibrationDialogOpen = false;
    links_.acquisition.resumeInstrumentReader();
}

// Clearing results_ drops any queued messages, so nothing more is asked once a procedure has
// ended.
void Em61Procedures::end() {
    results_.clear();
    links_.screen.showNotice({});
    releaseReader();
    if (state_) state_->em61Phase = EM61_NORMAL;
    running_ = false;
    links_.screen.setProcedureRunning(false);
}

// Leaving the logging screen: the readers are stopped; whatever the
// procedure changed goes back to what was in force before it.
void Em61Procedures::abandon() {
    // The token bump drops any pending answer even when no procedure is running.
    ++askToken_;
    asking_ = false;
    results_.clear();
    if (!running_) return;
    restoreAll();
    // restoreAll does not touch previousNullValues, which nulling overwrote at its first frame, so
    // it is put back here.
    context_.calibration.previousNullValues = inForce_.previousNullValues;
    context_.calibration.calibrationDialogOpen = false;
    readerHeld_ = false;
    running_ = false;
    // The phase is set to NORMALISING, not NORMAL, so canStart refuses until something else sets
    // the phase back. The reader is not resumed, only marked not held.
    if (state_) state_->em61Phase = EM61_NORMALISING;
    links_.screen.setProcedureRunning(false);
    // Other commands may have saved the settings while the offsets were cleared.
    saveSettingsNow();
}

// --- restoring

void Em61Procedures::restoreCoil(int coil) {
    // One sensor: the in-air part cleared all four offsets.
    const int first = sensorCount() == 1 ? 0 : firstChannelOf(coil);
    // With two sensors the left coil restores channels 0–1 and the right coil 2–3; with one sensor
    // all four channels, 0–3.
    const int last = sensorCount() == 1 ? 3 : first + 1;
    for (int channel = first; channel <= last; ++channel)
        config_.lastNullValues[channel] = inForce_.lastNullValues[channel];
    const CoilFilter filter = filterOf(coil);
    filter.coefficient = inForce_.coefficients[coil];
    filter.factor = inForce_.factors[coil];
    filter.previousFactor = inForce_.previousFactors[coil];
}

void Em61Procedures::restoreAll() {
    restoreCoil(COIL_LEFT);
    if (sensorCount() == 2) restoreCoil(COIL_RIGHT);
    links_.screen.resetProfiles();
}

void Em61Procedures::saveSettingsNow() { saveSettings(variant_, config_); }

}  // namespace velox
