// EM61-MK2 decoding: the calibration table of every gate mode, model, coil
// size and current range, the "OV" current divisors, the N.C.C. models, the
// record rewrite, the replay of a record from the file, and the Manual take
// rule. Expected values are worked out by hand from the instrument's table.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "acquisition/em61_mk2_decode.h"
#include "acquisition/em61_mk2_reader.h"
#include "config/survey_config.h"
#include "em61_test_frames.h"

namespace velox::test {
namespace {

// One row of the calibration table. Letter, model, coil size index and current go in; the expected
// gate factors, nominal current and range index come out.
struct CalibrationCase {
    char letter;
    int model;
    int sensorSize;
    double current;
    std::array<double, 4> factors;
    double nominal;
    int range;
};

TEST(Mk2Calibration, EveryRowOfTheTable) {
    // The differential fourth-gate factor of size 0 on models 0 and 2: 4 scaled by 1.114/1.112.
    // Size 1 keeps a plain 4.
    const double dOn1By05Standard = 4.0 * 1.114 / 1.112;
    const CalibrationCase cases[] = {
        // Standard coils: T and the other letters 2, 2, 2, 2; D doubles the fourth gate.
        {'T', 0, 1, 900.0, {2, 2, 2, 2}, 3000, 0},
        {'M', 2, 1, 900.0, {2, 2, 2, 2}, 3000, 0},
        {'D', 0, 1, 900.0, {2, 2, 2, 4}, 3000, 0},
        {'N', 2, 3, 900.0, {2, 2, 2, 4}, 3000, 0},
        // The 1 x 0.5 m coil's differential gate.
        {'D', 0, 0, 900.0, {2, 2, 2, dOn1By05Standard}, 3000, 0},
        {'N', 2, 0, 900.0, {2, 2, 2, dOn1By05Standard}, 3000, 0},
        {'T', 0, 0, 900.0, {2, 2, 2, 2}, 3000, 0},
        // High Power, 0.5 x 1.0 m: 1650 and up is the high range.
        {'T', 1, 1, 1650.0, {1.72, 2.54, 3.74, 6.07}, 2230, 1},
        {'T', 1, 1, 1649.99, {1.72, 2.54, 3.74, 6.07}, 1123, 2},
        {'N', 3, 1, 2000.0, {1.72, 2.54, 3.74, 6.07}, 2230, 1},
        // High Power, 1 x 1 m: 2600.
        {'T', 1, 2, 2600.0, {1.33, 1.33 * 1.53, 1.33 * 2.257, 1.33 * 1.885}, 3729, 1},
        {'M', 3, 2, 2599.0, {1.33, 1.33 * 1.53, 1.33 * 2.257, 1.33 * 1.885}, 1920, 2},
        // High Power, the other coils: 1350.
        {'T', 1, 0, 1350.0, {1.72, 2.54, 3.74, 6.07}, 1840, 1},
        {'T', 1, 3, 1349.0, {1.72, 2.54, 3.74, 6.07}, 920, 2},
        {'M', 3, 4, 1400.0, {1.72, 2.54, 3.74, 6.07}, 1840, 1},
        {'D', 1, 0, 1400.0, {1.72, 2.54, 3.74, 6.07 * 1.114 * 1.112}, 1840, 1},
        // E and F whatever the model.
        {'E', 0, 0, 900.0, {0.9025, 1.363, 2.026795, 3.018856}, 1800, 0},
        {'P', 1, 2, 3000.0, {0.9025, 1.363, 2.026795, 3.018856}, 1800, 0},
        {'F', 3, 1, 900.0, {0.9025, 1.363, 2.043, 12.152}, 1800, 0},
        {'Q', 0, 0, 900.0, {0.9025, 1.363, 2.043, 12.152}, 1800, 0},
        // Wheel letters: J and K in mode T, j and k in mode D.
        {'J', 0, 0, 900.0, {2, 2, 2, 2}, 3000, 0},
        {'K', 1, 0, 1400.0, {1.72, 2.54, 3.74, 6.07}, 1840, 1},
        {'j', 0, 0, 900.0, {2, 2, 2, dOn1By05Standard}, 3000, 0},
        {'k', 2, 1, 900.0, {2, 2, 2, 4}, 3000, 0},
    };
    // Labels each row with its letter, model, size and current, so a failing row can be found
    // among the cases.
    for (const CalibrationCase& c : cases) {
        const std::string where = std::string(1, c.letter) + " model " + std::to_string(c.model) + " size " +
                                  std::to_string(c.sensorSize) + " current " + std::to_string(c.current);
        const Mk2Calibration k = mk2Calibration(c.letter, c.model, c.sensorSize, c.current);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(k.factors[i], c.factors[i], 1e-12) << where << " channel " << i + 1;
        EXPECT_EQ(k.nominalCurrent, c.nominal) << where;
        EXPECT_EQ(k.rangeIndex, c.range) << where;
    }
}

TEST(Mk2Letters, GateMarkerAndMode) {
    const struct {
        char letter;
        char gate;
        bool marker;
    } cases[] = {{'T', '4', false}, {'E', '4', false}, {'M', '4', true}, {'P', '4', true}, {'D', 'D', false},
                 {'F', 'D', false}, {'N', 'D', true},  {'Q', 'D', true}, {'J', '4', false}, {'K', '4', true},
                 {'j', 'D', false}, {'k', 'D', true}};
    // Gate '4' covers T, E, M, P, J and K; gate 'D' covers D, F, N, Q, j and k. The marker flag is
    // set for M, P, N, Q, K and k.
    for (const auto& c : cases) {
        EXPECT_EQ(mk2GateLetter(c.letter), c.gate) << c.letter;
        EXPECT_EQ(mk2LetterMeaning(c.letter).marker, c.marker) << c.letter;
    }
}

// Three frames of a steady current through the ring, then one decoded.
struct Decoding {
    Em61State state;
    Mk2Settings settings;
    Em61Record record{};

    // Decodes the same frame CURRENT_WINDOW times, so the running mean current equals the one
    // given. Only the last result is returned, and `record` holds the last rewritten record.
    Em61Decoded decode(char letter, uint8_t gain, std::array<int16_t, 4> words, int16_t current, uint8_t battery = 80,
                       std::array<double, 4> offsets = {}) {
        Em61Decoded d;
        for (int i = 0; i < CURRENT_WINDOW; ++i) {
            record = em61RecordFromFrame(makeEm61Frame(letter, gain, words, current, battery));
            d = decodeMk2(record, state, settings, offsets);
        }
        return d;
    }
};

TEST(Mk2Decode, ChannelsAreCountsTimesFactorAndNominalOverMeanLessTheOffsets) {
    Decoding standard;
    // Output 1 leaves the current word undivided, as `mk2Current` does for output 1. The fourth
    // field is false, so the channels are normalised.
    standard.settings = {1, MK2_STANDARD, 1, false};
    Em61Decoded d = standard.decode('T', 0x00, {100, 200, -50, 1000}, 1500, 80, {1.0, 2.0, 3.0, 4.0});
    // 4.8333 mV a count × 2 × 3000 / 1500.
    const double perCount = 4.8333 * 2 * 2;
    EXPECT_NEAR(d.channels[0], 100 * perCount - 1.0, 1e-9);
    EXPECT_NEAR(d.channels[1], 200 * perCount - 2.0, 1e-9);
    EXPECT_NEAR(d.channels[2], -50 * perCount - 3.0, 1e-9);
    EXPECT_NEAR(d.channels[3], 1000 * perCount - 4.0, 1e-9);
    EXPECT_EQ(d.rangeIndex, 0);
    EXPECT_NEAR(mk2CurrentAmps(d.current, d.rangeIndex), 1500 * 0.0018780699, 1e-12);

    // Range codes: 0xC0 divides word 1 by 100, 0x30 word 2 by 10, 0x02 leaves word 4 whole.
    d = standard.decode('T', 0xF2, {100, 200, -50, 1000}, 1500);
    EXPECT_NEAR(d.channels[0], 1.0 * perCount, 1e-9);
    EXPECT_NEAR(d.channels[1], 2.0 * perCount, 1e-9);
    EXPECT_NEAR(d.channels[3], 1000 * perCount, 1e-9);

    Decoding highPower;
    highPower.settings = {1, MK2_HIGH_POWER, 2, false};
    // Size 2 with a mean of 1000 is below 2600, so it falls in range 2 with nominal 1920. Gate 2
    // is then 100 × 4.8333 × 1.33 × 1.53 × 1920/1000.
    d = highPower.decode('T', 0x00, {100, 100, 100, 100}, 1000);
    // Below 2600: the low range, nominal 1920.
    EXPECT_EQ(d.rangeIndex, 2);
    EXPECT_NEAR(d.channels[1], 100 * 4.8333 * 1.33 * 1.53 * 1920 / 1000, 1e-9);
    EXPECT_NEAR(mk2CurrentAmps(d.current, d.rangeIndex), 1000 * 0.0058988159, 1e-12);
}

TEST(Mk2Decode, OvOutputDividesTheCurrentByTheModelsDivisor) {
    const struct {
        int model;
        int16_t word;
        double current;
    } cases[] = {{MK2_STANDARD, 3141, 3141 / 1.047},
                 {MK2_STANDARD_NCC, 3141, 3141 / 1.047},
                 {MK2_HIGH_POWER, 2120, 2120 / 1.152},
                 {MK2_HIGH_POWER_NCC, 2120, 2120 / 1.152}};
    for (const auto& c : cases) {
        // Output 0 divides the word by 1.047 on models 0 and 2 and by 1.152 on models 1 and 3.
        // Output 1 returns the word unchanged.
        EXPECT_NEAR(mk2Current(c.word, 0, c.model), c.current, 1e-9) << c.model;
        EXPECT_EQ(mk2Current(c.word, 1, c.model), c.word) << "\"OK\" output is not divided";
    }
    Decoding ov;
    ov.settings = {0, MK2_STANDARD, 1, false};
    const Em61Decoded d = ov.decode('T', 0x00, {100, 0, 0, 0}, 3141);
    // 3141 / 1.047 is 3000, and that divided current is the mean the channel is normalised
    // against.
    EXPECT_NEAR(d.current, 3000.0, 1e-3);
    EXPECT_NEAR(d.channels[0], 100 * 4.8333 * 2 * 3000 / (3141 / 1.047), 1e-9);
}

TEST(Mk2Decode, NccModelsAndAZeroCurrentAreNotNormalised) {
    Decoding ncc;
    ncc.settings = {1, MK2_HIGH_POWER_NCC, 0, true};
    // With the fourth field true there is no nominal-over-mean scaling: 100 × 4.8333 × 1.72. A
    // mean of 1000, below 1350 for size 0, still selects range 2.
    Em61Decoded d = ncc.decode('T', 0x00, {100, 0, 0, 0}, 1000);
    EXPECT_NEAR(d.channels[0], 100 * 4.8333 * 1.72, 1e-9);
    EXPECT_EQ(d.rangeIndex, 2) << "the current still picks the range";

    Decoding dead;
    dead.settings = {1, MK2_STANDARD, 1, false};
    // A zero current leaves the normalisation factor at 1, so the channel stays finite: 100 ×
    // 4.8333 × 2.
    d = dead.decode('T', 0x00, {100, 0, 0, 0}, 0);
    EXPECT_TRUE(std::isfinite(d.channels[0]));
    EXPECT_NEAR(d.channels[0], 100 * 4.8333 * 2, 1e-9);
    EXPECT_EQ(dead.state.normalisationFactor, 1.0);
}

TEST(Mk2Decode, RecordKeepsTheMeanCurrentTheWordAsReceivedAndTheBattery) {
    Decoding ov;
    ov.settings = {0, MK2_STANDARD, 1, false};
    Em61Record record{};
    // Three OV words decoded in turn. The record is rewritten on each decode, and the last one is
    // kept.
    for (const int16_t word : {3141, 3142, 3143}) {
        record = em61RecordFromFrame(makeEm61Frame('D', 0x40, {1, 2, 3, 4}, word, 83));
        decodeMk2(record, ov.state, ov.settings, {});
    }
    // (3141 + 3142 + 3143) / 1.047 / 3 = 3000.955…
    EXPECT_EQ((record[10] << 8) | record[11], 3000);
    EXPECT_EQ(record[12], 95);
    EXPECT_EQ((record[13] << 8) | record[14], 3143);
    EXPECT_EQ(record[15], 83);
    EXPECT_EQ(record[0], 'D');
    EXPECT_EQ(record[1], 0x40);
}

// A reading decoded again from its record equals the reading shown live:
// across models, coils, letters and currents (thresholds included).
TEST(Mk2Decode, RecordedReadingEqualsTheLiveOne) {
    for (const int model : {0, 1, 2, 3}) {
        for (const int size : {0, 1, 2, 4}) {
            for (const char letter : {'T', 'N', 'E', 'Q', 'j'}) {
                for (const int16_t current : {900, 1349, 1350, 1650, 2600, 3100}) {
                    // The fourth field is true for models 2 and 3. The currents straddle the 1350,
                    // 1650 and 2600 range thresholds.
                    Mk2Settings settings{1, model, size, model >= 2};
                    Em61State state;
                    const std::array<double, 4> offsets{3.5, -1.25, 0.5, 12.0};
                    Em61Record record{};
                    Em61Decoded live;
                    for (int i = 0; i < CURRENT_WINDOW; ++i) {
                        record = em61RecordFromFrame(makeEm61Frame(letter, 0x9C, {1234, -321, 4567, 89}, current, 80));
                        live = decodeMk2(record, state, settings, offsets);
                    }
                    // Decodes from the record alone, with no running state. The mean current that
                    // sets the range and scaling must therefore come from the record.
                    const auto recorded = decodeRecordedMk2(record, settings, offsets);
                    ASSERT_TRUE(recorded);
                    EXPECT_EQ(recorded->letter, letter);
                    for (int i = 0; i < 4; ++i)
                        EXPECT_NEAR(recorded->channels[i], live.channels[i], 1e-9)
                            << model << " " << size << " " << letter << " " << current << " channel " << i;
                }
            }
        }
    }
    // A 12-byte record cannot hold a reading, so decoding yields nothing.
    EXPECT_FALSE(decodeRecordedMk2(std::array<uint8_t, 12>{}, {}, {})) << "too short to hold a reading";
}

TEST(Mk2ManualTake, OnlyTheFirstFrameOfEachMarkerBurstInManualMode) {
    const std::string letters = "TTMMMMMTDNNTPQ";
    std::string taken;
    int take = 0;
    for (const char letter : letters) {
        // In Manual mode the take is 1 only on the first marker frame after a non-marker frame. In
        // "TTMMMMMTDNNTPQ" that is the first M, the first N and the P; the Q continues P's burst.
        take = nextManualTake(take, mk2LetterMeaning(letter).marker, true);
        if (take == 1) taken += letter;
    }
    EXPECT_EQ(taken, "MNP") << "a burst of marker letters, whatever the mode, counts once";

    take = 0;
    int outside = 0;
    // Outside Manual mode every call returns 1, so the sum equals the number of letters.
    for (const char letter : letters) outside += (take = nextManualTake(take, mk2LetterMeaning(letter).marker, false));
    EXPECT_EQ(outside, static_cast<int>(letters.size())) << "outside Manual mode every frame is taken";
}

// Frames between two ticks of the polled and wheel readers.
TEST(Mk2Readers, AudioTickIntervalFollowsTheReadingRate) {
    const struct {
        double period;
        int mode;
        int every;
    } cases[] = {{0.5, SURVEY_AUTO, 1},  {0.26, SURVEY_AUTO, 1}, {0.25, SURVEY_AUTO, 2}, {0.2, SURVEY_AUTO, 2},
                 {0.1, SURVEY_AUTO, 3},  {0.08, SURVEY_AUTO, 3}, {0.07, SURVEY_AUTO, 6}, {0.05, SURVEY_AUTO, 6}, {0.05, SURVEY_WHEEL, 1},
                 {0.5, SURVEY_MANUAL, 6}, {0.0, SURVEY_AUTO, 1}};
    // In Auto, periods above 0.25 s tick every frame, 0.25–0.2 s every 2nd, 0.1–0.08 s every 3rd,
    // and 0.07 s and below every 6th. Wheel ticks every frame, Manual every 6th, and a zero period
    // every frame.
    for (const auto& c : cases) EXPECT_EQ(audioTickInterval(c.period, c.mode), c.every) << c.period << " " << c.mode;
}

}  // namespace
}  // namespace velox::test
