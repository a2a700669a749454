// Pushes arbitrary bytes through the EM61 framers and hands every frame to the
// EM61-LX2 and the EM61-MK2 reading logic in each phase; replays the same
// bytes as stored reading records. The first byte picks the settings.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>

#include "acquisition/em61_decode.h"
#include "acquisition/em61_frame.h"
#include "acquisition/em61_mk2_decode.h"

namespace {

// The bits of `choice` set the inputs, and some fields share bits. For example, 0xA5 gives
// sensorCount 2, softMarker 0, dispatchEvery 1, alarmType 2, alarmAudio 0, alarmChannel 0 and
// descending 0.
velox::Lx2ReadingInputs inputsFrom(uint8_t choice) {
    velox::Lx2ReadingInputs inputs;
    inputs.sensorCount = 1 + (choice & 1);
    inputs.softMarkerActive = (choice >> 1) & 1;
    inputs.dispatchEvery = (choice >> 2) & 7;  // 0 included: nonsense must be survived
    inputs.alarm.alarmType = (choice >> 5) % 3;
    inputs.alarm.alarmAudio = choice % 3;
    inputs.alarm.alarmChannel = (choice >> 3) % 4;
    inputs.alarm.alarmDescendingReadings = (choice >> 4) & 1;
    inputs.lastNullValues = {1.5, -2.0, 0.0, 3.0};
    inputs.filterCoefficientLeft = 2.7037;
    inputs.filterCoefficientRight = 3.46875;
    return inputs;
}

// The bits of `choice` fill the four settings fields and manualMode, with bit 7 setting
// manualMode.
velox::Mk2ReadingInputs mk2InputsFrom(uint8_t choice) {
    velox::Mk2ReadingInputs inputs;
    inputs.settings = {choice & 1, (choice >> 1) & 3, (choice >> 3) % 5, ((choice >> 6) & 1) != 0};
    inputs.manualMode = (choice >> 7) & 1;
    inputs.lastNullValues = {1.5, -2.0, 0.0, 3.0};
    return inputs;
}

// The EM61-MK2 wheel letters included; the decoded values stay finite and
// the record keeps the ring's mean current.
void mk2Frames(const uint8_t* data, size_t size) {
    // data[0] exists here because the caller returns on empty input first.
    const velox::Mk2ReadingInputs inputs = mk2InputsFrom(data[0]);
    // Unlike the framer in LLVMFuzzerTestOneInput, this one also accepts the wheel letters.
    velox::Em61Framer framer(velox::EM61_WHEEL_LETTERS);
    velox::Em61State state;
    int frames = 0;
    for (size_t i = 1; i < size; ++i) {
        if (framer.push(data[i]) != velox::Em61Framer::Outcome::Frame) continue;
        // Every eleventh frame switches phase: frame 11 gives 1, frame 22 gives 0, and frame 33
        // gives -1.
        if (++frames % 11 == 0) state.em61Phase = frames % 3 - 1;  // nulling, normalising, normal
        velox::Em61Record record = velox::em61RecordFromFrame(framer.frame());
        const auto outcome = velox::handleMk2Frame(record, inputs, state);
        // The current ring's position must stay within [0, CURRENT_WINDOW) whatever the frames
        // hold.
        if (state.currentRing.position < 0 || state.currentRing.position >= velox::CURRENT_WINDOW) __builtin_trap();
        if (const auto* reading = std::get_if<velox::Mk2Reading>(&outcome)) {
            for (double channel : reading->channels)
                if (!std::isfinite(channel)) __builtin_trap();
            if (!std::isfinite(reading->currentAmps)) __builtin_trap();
            // After handling, the record's recorded mean current must lie within 0.01 of the
            // ring's mean.
            if (std::abs(velox::recordedMeanCurrent(record) - state.currentRing.meanCurrent) > 0.01) __builtin_trap();
            // Decoding the handled record with the same settings and null values must succeed and
            // give back the same letter.
            const auto replayed = velox::decodeRecordedMk2(record, inputs.settings, inputs.lastNullValues);
            if (!replayed || replayed->letter != reading->letter) __builtin_trap();
        }
    }
    // Replays every byte, the first included, in slices of 27. The last slice is shorter: size 60
    // gives 27, 27 and 6. Results are ignored; the decoder only has to survive.
    const std::span<const uint8_t> bytes(data, size);
    for (size_t at = 0; at < size; at += 27)
        velox::decodeRecordedMk2(bytes.subspan(at, std::min<size_t>(27, size - at)), inputs.settings,
                                 inputs.lastNullValues);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Returning here guards the reads of data[0] below and in mk2Frames.
    if (size == 0) return 0;
    const velox::Lx2ReadingInputs inputs = inputsFrom(data[0]);
    velox::Em61Framer framer;
    velox::Em61FrameCounter counter;
    velox::Em61State state;
    // frames % 5 indexes these five phases.
    const int phases[] = {velox::EM61_NORMALISING, velox::EM61_NORMAL, velox::EM61_NULLING,
                          velox::EM61_FILTER_CAL_AIR, velox::EM61_FILTER_CAL_GROUND};
    int frames = 0;
    for (size_t i = 1; i < size; ++i) {
        if (framer.push(data[i]) != velox::Em61Framer::Outcome::Frame) {
            // Bytes that do not end a frame must never leave more than 181 bytes buffered.
            if (framer.buffered() > 181) __builtin_trap();
            continue;
        }
        const velox::Em61Frame& frame = framer.frame();
        // Every frame the framer emits must carry one of the stream letters.
        if (velox::EM61_STREAM_LETTERS.find(frame.letter()) == std::string_view::npos) __builtin_trap();
        // Frames the counter does not dispatch are neither counted nor handled; dispatchEvery may
        // be 0 here.
        if (!counter.onFrame(inputs.dispatchEvery, true).dispatch) continue;
        // Mostly the normal phase, now and then another one.
        if (++frames % 7 == 0) state.em61Phase = phases[frames % 5];
        // A phase, once set, holds until the next seventh frame. Frames 7, 14, 21, 28 and 35
        // select phases[2], [4], [1], [3] and [0].
        velox::Em61Record record = velox::em61RecordFromFrame(frame);
        const auto outcome = velox::handleLx2Frame(record, inputs, state);
        if (state.currentRing.position < 0 || state.currentRing.position >= velox::CURRENT_WINDOW) __builtin_trap();
        // Decoded frames carry the mean current in their record.
        const bool decoded = std::holds_alternative<velox::Lx2Reading>(outcome) ||
                             std::holds_alternative<velox::Em61CalibrationFrame>(outcome);
        // Only decoded outcomes are checked for the mean current; other outcomes are not checked.
        if (decoded && std::abs(velox::recordedMeanCurrent(record) - state.currentRing.meanCurrent) > 0.01)
            __builtin_trap();
    }
    const std::span<const uint8_t> bytes(data, size);
    for (size_t at = 0; at < size; at += 27) {
        const auto record = bytes.subspan(at, std::min<size_t>(27, size - at));
        // Both LX2 record decoders run on each slice, and neither result is checked.
        velox::decodeRecordedLx2One(record, 0.0, 0.0);
        velox::decodeRecordedLx2Two(record, inputs.lastNullValues);
    }
    // The MK2 pass reads the same bytes with a fresh framer and state.
    mk2Frames(data, size);
    return 0;
}
