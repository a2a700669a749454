// The EM61-LX2 stand-in: frame layout, auto-ranging, handshake behaviour, and
// its frames read back by the program's own framer and decoder.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/em61_decode.h"
#include "acquisition/em61_frame.h"
#include "tools/sim/em61_encoder.h"
#include "acquisition/em61_mk2_decode.h"
#include "tools/sim/em61_lx2_module.h"
#include "tools/sim/em61_mk2_module.h"

namespace velox::sim {
namespace {

using namespace std::chrono_literals;

TEST(SimEm61Frame, LaysOutLetterGainWordsCurrentBatteryAndBothEndBytes) {
    // Frame layout: byte 0 is the letter, and byte 1 holds a two-bit range code per word, with the
    // first word in bits 7-6. Bytes 2-9 hold four big-endian signed words, bytes 10-11 the
    // current, byte 12 the battery, and bytes 13-14 two 0x7F end bytes. A word is the value in mV
    // times the range divisor over 20. The divisor is 100 for code 3, 10 for code 1 and 1 for code
    // 0.
    Em61FrameContent c;
    c.letter = 'E';
    c.millivolts = {2.0, -4.0, 20000.0, 700000.0};  // fine, fine negative, medium, coarse
    c.currentCounts = 0x0600;
    c.batteryCounts = 80;
    const auto f = encodeEm61Frame(c);

    EXPECT_EQ(f[0], 'E');
    // Codes 3, 3, 1, 0 in bits 7-6 … 1-0.
    EXPECT_EQ(f[1], 0b11'11'01'00);
    EXPECT_EQ((f[2] << 8) | f[3], 10);                                // 2 mV × 100 / 20
    EXPECT_EQ(static_cast<int16_t>((f[4] << 8) | f[5]), -20);         // −4 mV
    EXPECT_EQ((f[6] << 8) | f[7], 10000);                             // 20000 mV × 10 / 20
    // 700000 / 20 = 35000 does not fit in a signed 16-bit word, so the coarse word clips to 32767.
    EXPECT_EQ((f[8] << 8) | f[9], 32767);                             // clipped at full scale
    EXPECT_EQ(f[10], 0x06);
    EXPECT_EQ(f[11], 0x00);
    EXPECT_EQ(f[12], 80);
    EXPECT_EQ(f[13], 0x7F);
    EXPECT_EQ(f[14], 0x7F);
}

TEST(SimEm61Frame, AutoRangingKeepsTheFinestRangeThatFits) {
    struct Case {
        double mv;
        int code;
        int word;
    };
    // The finest range holds up to 32767 × 20 / 100 = 6553.4 mV. At 6553.5 mV the medium range is
    // used, giving 6553.5 × 10 / 20 = 3276.75, rounded to 3277. 65600 mV needs the coarse range,
    // giving 3280. Clipping is symmetric at ±32767.
    const Case cases[] = {
        {0.0, 3, 0},         {6553.4, 3, 32767},    {6553.5, 1, 3277},
        {-6553.4, 3, -32767}, {65534.0, 1, 32767}, {65600.0, 0, 3280}, {-1e9, 0, -32767},
    };
    for (const Case& c : cases) {
        const RangedWord w = rangeFor(c.mv);
        EXPECT_EQ(w.code, c.code) << c.mv;
        EXPECT_EQ(w.word, c.word) << c.mv;
        // The round trip is checked to within half a count (10 mV over the divisor). Large coarse
        // values are skipped, because clipping makes them unrecoverable.
        if (w.code != 0 || std::abs(c.mv) < 600000) {
            EXPECT_NEAR(w.word * EM61_MV_PER_COUNT / rangeDivisor(w.code, 0), c.mv, 10.0 / rangeDivisor(w.code, 0) + 1e-9);
        }
    }
}

struct Em61Fixture : ::testing::Test {
    // With no noise, every frame is fully determined by the walk and the single target.
    WalkSettings walkSettings;
    SignalSettings signalSettings;
    Em61Settings em;
    Em61Fixture() {
        signalSettings.noise = 0.0;
        signalSettings.targets = {{{0.0, 3.0}, 0.3, 500.0, 0.25}};  // on the first line, 3 m in
    }
};

// Output up to `now`, polled every 50 ms as the simulator's loop would.
std::string run(DeviceModule& m, SimTime now, SimTime from = SimTime{0}) {
    // Polls every 50 ms from `from` up to, but not including, `now`, then once at `now` itself, so
    // output due exactly at `now` is included. Callers pass the previous end as `from` so that
    // polling carries on where it stopped.
    std::string out;
    for (SimTime t = from; t < now; t += std::chrono::milliseconds(50)) m.emitDue(t, out);
    m.emitDue(now, out);
    return out;
}

TEST_F(Em61Fixture, StreamsOnlyAfterHThenXAndAnswersAsConfigured) {
    // "X" counts only after "H". The reply is then OK, OV or nothing, as configured, and frames
    // follow in every case. Ten periods plus 1 µs after the command give exactly ten frames.
    const struct {
        HandshakeAnswer answer;
        std::string reply;
    } cases[] = {{HandshakeAnswer::OK, "OK"}, {HandshakeAnswer::OV, "OV"}, {HandshakeAnswer::NONE, ""}};
    for (const auto& c : cases) {
        em.answer = c.answer;
        WalkModel walk(walkSettings);
        SignalModel signal(signalSettings, 1);
        Em61Lx2Module m(em, walk, signal, 1);
        EXPECT_EQ(m.nextDue(), NEVER);
        m.receive("X", 0ms);  // X without H is no command
        EXPECT_EQ(run(m, 100ms), "");
        m.receive("H", 100ms);
        m.receive("X", 140ms);
        const std::string answer = run(m, 140ms);
        EXPECT_EQ(answer, c.reply);
        // The first frame one period after the command, then one per period.
        const std::string frames = run(m, 140ms + fromSeconds(10 * EM61_FRAME_PERIOD_S) + 1us, 140ms);
        EXPECT_EQ(frames.size(), 10 * EM61_WIRE_BYTES);
    }
}

TEST_F(Em61Fixture, HStopsTheStreamAndSwitchingOffNeedsANewHandshake) {
    WalkModel walk(walkSettings);
    SignalModel signal(signalSettings, 1);
    Em61Lx2Module m(em, walk, signal, 1);
    m.receive("HX", 0ms);
    // "OK" is two bytes, followed by 18 frames within the first second.
    EXPECT_EQ(run(m, 1s).size(), 2 + 18 * EM61_WIRE_BYTES);
    m.receive("H", 1s);
    EXPECT_EQ(run(m, 2s, 1s), "");
    // This X completes the H sent at 1 s, so the instrument answers again, with no frame due yet
    // at 2 s.
    m.receive("X", 2s);
    EXPECT_EQ(run(m, 2s), "OK");

    // While off, the instrument sends nothing and ignores commands. After power returns, it stays
    // silent until a new H and X.
    m.setPowered(false, 3s);
    EXPECT_EQ(run(m, 4s, 3s), "");
    m.receive("HX", 4s);  // ignored while off
    m.setPowered(true, 5s);
    EXPECT_EQ(run(m, 6s, 5s), "");
    m.receive("HX", 6s);
    EXPECT_EQ(run(m, 6s), "OK");
}

TEST_F(Em61Fixture, FramesStayOnAbsoluteDeadlines) {
    WalkModel walk(walkSettings);
    SignalModel signal(signalSettings, 1);
    Em61Lx2Module m(em, walk, signal, 1);
    m.receive("HX", 0ms);
    // Polled at uneven moments, the count follows the period exactly.
    SimTime t{0};
    for (int i = 0; i < 3000; ++i) {
        // Poll steps vary between 20 and 50 ms. If frames were timed from the poll that sent them,
        // each late poll would delay all later frames, and the count would fall behind elapsed
        // time / period.
        t += std::chrono::microseconds(20000 + (i * 7919) % 30000);
        run(m, t);
    }
    const auto expected = static_cast<int64_t>(toSeconds(t) / EM61_FRAME_PERIOD_S);
    EXPECT_NEAR(m.framesSent(), expected, 1);
}

// The program's framer and decoder recover the model's values: frames fed
// byte by byte, three frames to fill the current ring, then each decoded
// reading equals the noise-free model at the frame's time.
TEST_F(Em61Fixture, ProgramDecoderRecoversModelValuesForOneAndTwoSensors) {
    for (const int sensors : {1, 2}) {
        for (const int current : {1536, 3072}) {
            em.sensorCount = sensors;
            em.currentCounts = current;
            WalkModel walk(walkSettings);
            SignalModel signal(signalSettings, 1);
            Em61Lx2Module m(em, walk, signal, 1);
            m.receive("HX", 0ms);
            // The first two bytes are the "OK" reply.
            std::string bytes = run(m, 8s).substr(2);  // after "OK"

            Em61Framer framer;
            Em61State state;
            int index = 0;
            double largest = 0.0;
            for (const char b : bytes) {
                if (framer.push(static_cast<uint8_t>(b)) != Em61Framer::Outcome::Frame) continue;
                // The frame's scheduled time, which the model is evaluated at below; the first
                // frame is due one period after the command.
                const SimTime due = nthTick(fromSeconds(EM61_FRAME_PERIOD_S), index++, EM61_FRAME_PERIOD_S);
                Em61Record record = em61RecordFromFrame(framer.frame());
                const Em61Decoded d = decodeLx2(sensors, record, state, {});
                if (index <= CURRENT_WINDOW) continue;  // ring filling
                EXPECT_EQ(d.letter, 'T');
                // Currents jitter by a count; the ring's mean normalises them.
                const double jitter = 2.0 / current;
                for (int coil = 0; coil < sensors; ++coil) {
                    const GateValues g = signal.response(walk.coilAt(toSeconds(due), coil, sensors));
                    // The channels come in early/late pairs, one pair per coil.
                    EXPECT_NEAR(d.channels[2 * coil], g.early, 0.2 + jitter * g.early) << index;
                    EXPECT_NEAR(d.channels[2 * coil + 1], g.late, 0.2 + jitter * g.late) << index;
                    largest = std::max(largest, d.channels[2 * coil]);
                }
                EXPECT_NEAR(batteryVolts(d.battery), 12.5, 0.1);
            }
            // One less than 8 s / period, because the first frame comes only one period after the
            // command.
            EXPECT_NEAR(index, 8.0 / EM61_FRAME_PERIOD_S - 1, 1);
            EXPECT_GT(largest, 100.0) << "the walk passes over the target";
        }
    }
}

// What nulling and the filter calibration measure: in the air only the
// instrument's offsets, on the ground the soil of each coil on top of them.
TEST_F(Em61Fixture, OffsetsStayWhenTheCoilsAreLiftedAndEachCoilHasItsSoil) {
    // No targets, so only the instrument's offsets and the soil contribute. The coils are lifted
    // from 1 s to 2 s. The same current scale (1536 / 1585.6) multiplies every value.
    signalSettings.targets.clear();
    signalSettings.soilFactor = {280.0, 450.0};
    em.offsets = {40.0, -12.0, 25.0, 9.0};
    em.lifted = {{1s, 2s}};
    WalkModel walk(walkSettings);
    SignalModel signal(signalSettings, 1);
    Em61Lx2Module m(em, walk, signal, 1);

    const Em61FrameContent air = m.contentAt(1500ms, false);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(air.millivolts[i], em.offsets[i] * 1536 / 1585.6, 1e-9) << i;
    EXPECT_FALSE(m.liftedAt(2500ms));
    const Em61FrameContent ground = m.contentAt(2500ms, false);
    const double scale = 1536 / 1585.6;
    for (int coil = 0; coil < 2; ++coil) {
        // Removing the scale and the offset leaves the soil alone; the ratio of its early to late
        // gate must equal the coefficient of that coil's soil factor.
        const double early = ground.millivolts[2 * coil] / scale - em.offsets[2 * coil];
        const double late = ground.millivolts[2 * coil + 1] / scale - em.offsets[2 * coil + 1];
        EXPECT_NEAR(early / late, coefficientOfFactor(signalSettings.soilFactor[coil]), 1e-9) << coil;
    }
    // toggleLift returns the new lifted state, which overrides the lifted windows until it is
    // toggled back.
    EXPECT_TRUE(m.toggleLift());
    EXPECT_TRUE(m.liftedAt(2500ms)) << "the key lifts the coils whatever the time";
    EXPECT_NEAR(m.contentAt(2500ms, false).millivolts[1], em.offsets[1] * scale, 1e-9);
    EXPECT_FALSE(m.toggleLift());
    EXPECT_FALSE(m.liftedAt(2500ms));
}

TEST_F(Em61Fixture, FrameLogHoldsWhatEachFrameCarries) {
    // Each log line holds seconds, letter, four mV values and the current. The mV values match the
    // sent words after range quantisation, to within 1e-4, and the log has one line per frame
    // sent.
    em.offsets = {40.0, -12.0, 25.0, 9.0};
    WalkModel walk(walkSettings);
    SignalModel signal(signalSettings, 1);
    Em61Lx2Module m(em, walk, signal, 1);
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    m.setFrameLog(log);
    m.receive("HX", 0ms);
    const std::string bytes = run(m, 1s).substr(2);
    // Rewound so that the same FILE can be read back from its start.
    std::rewind(log);

    Em61Framer framer;
    int lines = 0;
    for (const char b : bytes) {
        if (framer.push(static_cast<uint8_t>(b)) != Em61Framer::Outcome::Frame) continue;
        double seconds = 0.0;
        char letter = 0;
        std::array<double, 4> mv{};
        int current = 0;
        ASSERT_EQ(std::fscanf(log, "%lf %c %lf %lf %lf %lf %d", &seconds, &letter, &mv[0], &mv[1], &mv[2], &mv[3],
                              &current),
                  7);
        ++lines;
        const Em61Frame& f = framer.frame();
        EXPECT_EQ(letter, static_cast<char>(f.bytes[0]));
        EXPECT_EQ(current, static_cast<int16_t>((f.bytes[10] << 8) | f.bytes[11]));
        for (int i = 0; i < 4; ++i) {
            const int16_t word = static_cast<int16_t>((f.bytes[2 + 2 * i] << 8) | f.bytes[3 + 2 * i]);
            // rangeCode takes word i's code from byte 1.
            const int divisor = velox::rangeDivisor(velox::rangeCode(f.bytes[1], i + 1), i + 1);
            EXPECT_NEAR(mv[i], word * 20.0 / divisor, 1e-4) << lines << " " << i;
        }
    }
    EXPECT_EQ(lines, m.framesSent());
    EXPECT_GT(lines, 15);
    std::fclose(log);
}

TEST_F(Em61Fixture, MarkerWindowsAndModesGiveTheirLetters) {
    // Inside a marker window the mode letter E becomes P. A marker pressed at 3 s already marks
    // content asked for at 2.9 s. markerLetter maps the other mode letters in the same way.
    em.mode = 'E';
    em.markerPressed = {{1s, 2s}};
    WalkModel walk(walkSettings);
    SignalModel signal(signalSettings, 1);
    Em61Lx2Module m(em, walk, signal, 1);
    EXPECT_EQ(m.contentAt(500ms, false).letter, 'E');
    EXPECT_EQ(m.contentAt(1500ms, false).letter, 'P');
    EXPECT_EQ(m.contentAt(2500ms, false).letter, 'E');
    m.pressMarker(3s);
    EXPECT_EQ(m.contentAt(2900ms, false).letter, 'P');
    EXPECT_EQ(markerLetter('T'), 'M');
    EXPECT_EQ(markerLetter('D'), 'N');
    EXPECT_EQ(markerLetter('F'), 'Q');
}

TEST_F(Em61Fixture, BatteryDrainsSlowly) {
    em.batteryVolts = 12.5;
    em.batteryDrainPerHour = 1.0;
    WalkModel walk(walkSettings);
    SignalModel signal(signalSettings, 1);
    Em61Lx2Module m(em, walk, signal, 1);
    // At 12.5 V the battery reads 83 counts. Two hours at 1 V per hour leave 10.5 V, or 70 counts.
    EXPECT_EQ(m.contentAt(0s, false).batteryCounts, 83);
    EXPECT_EQ(m.contentAt(std::chrono::hours(2), false).batteryCounts, 70);  // 10.5 V × 6.66757
}


// ---- the EM61-MK2

// Decodes every frame in `bytes` with the program's MK2 decoder; calls `check`
// with the frame's letter and channels once the current ring is full.
void decodeMk2Frames(const std::string& bytes, const Mk2Settings& settings,
                     const std::function<void(int index, char letter, const std::array<double, 4>&)>& check) {
    // Built with the wheel letters so that wheel frames are framed too. The callback gets the
    // zero-based frame index once CURRENT_WINDOW frames have filled the ring.
    Em61Framer framer(EM61_WHEEL_LETTERS);
    Em61State state;
    int index = 0;
    for (const char b : bytes) {
        if (framer.push(static_cast<uint8_t>(b)) != Em61Framer::Outcome::Frame) continue;
        Em61Record record = em61RecordFromFrame(framer.frame());
        const Em61Decoded d = decodeMk2(record, state, settings, {});
        if (++index > CURRENT_WINDOW) check(index - 1, d.letter, d.channels);
    }
}

// The stand-in sends its gates as the instrument does; the program's decoder,
// independent of it, recovers the model's four gates for every model, coil,
// gate mode and output.
TEST_F(Em61Fixture, Mk2GatesAreRecoveredByTheProgramsDecoder) {
    // With OV the module streams frames on the period. With OK it sends a frame only after each
    // "A" poll, EM61_MK2_POLL_REPLY later, and `due` holds that time. A current of 0 leaves the
    // model's own value.
    em.offsets = {5.0, 3.0, -2.0, 1.0};
    const struct {
        int model;
        int size;
        char mode;
        HandshakeAnswer answer;
        int current;  // 0: the model's own
    } cases[] = {
        {0, 0, 'T', HandshakeAnswer::OV, 0},    {0, 0, 'D', HandshakeAnswer::OV, 0},
        {1, 0, 'T', HandshakeAnswer::OV, 0},    {1, 1, 'D', HandshakeAnswer::OV, 1200},
        {1, 2, 'E', HandshakeAnswer::OV, 0},    {2, 1, 'F', HandshakeAnswer::OV, 2800},
        {3, 2, 'T', HandshakeAnswer::OV, 2000}, {0, 3, 'T', HandshakeAnswer::OK, 2900},
    };
    for (const auto& c : cases) {
        em.model = c.model;
        em.sensorSize = c.size;
        em.mode = c.mode;
        em.answer = c.answer;
        em.currentCounts = c.current;
        WalkModel walk(walkSettings);
        SignalModel signal(signalSettings, 1);
        Em61Mk2Module m(em, walk, signal, 1);
        m.receive("HX", 0ms);
        std::string bytes = run(m, 50ms);
        ASSERT_EQ(bytes.substr(0, 2), c.answer == HandshakeAnswer::OK ? "OK" : "OV");
        std::vector<SimTime> due;
        if (c.answer == HandshakeAnswer::OK) {
            // One frame for each poll.
            for (int i = 1; i <= 60; ++i) {
                m.receive("A", i * 100ms);
                due.push_back(i * 100ms + EM61_MK2_POLL_REPLY);
                bytes += run(m, i * 100ms + 50ms, i * 100ms);
            }
        } else {
            bytes += run(m, 6s, 50ms);
            for (int i = 0; i < 120; ++i) due.push_back(nthTick(fromSeconds(EM61_FRAME_PERIOD_S), i, EM61_FRAME_PERIOD_S));
        }
        // The settings passed to the decoder: 1 for polled (OK) or 0 for streamed, then the model
        // and size, then a flag true for models 2 and 3.
        const Mk2Settings settings{c.answer == HandshakeAnswer::OK ? 1 : 0, c.model, c.size, c.model >= 2};
        int frames = 0;
        double largest = 0.0;
        decodeMk2Frames(bytes.substr(2), settings, [&](int index, char letter, const std::array<double, 4>& channels) {
            ++frames;
            EXPECT_EQ(letter, c.mode);
            // The model's gates at the frame's due time, for the letter received.
            const std::array<double, 4> model = m.gatesAt(due[static_cast<size_t>(index)], letter, false);
            // Within the word's resolution (up to 0.3 mV on F's steep fourth
            // gate) and the current's jitter of a count.
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(channels[i], model[i], 0.35 + 0.005 * std::abs(model[i]))
                    << "model " << c.model << " size " << c.size << " " << c.mode << " frame " << index << " gate " << i;
            largest = std::max(largest, channels[0]);
        });
        EXPECT_GT(frames, 50) << c.model << " " << c.mode;
        EXPECT_GT(largest, 100.0) << "the walk passes over the target";
    }
}

TEST_F(Em61Fixture, Mk2AnswersPollsOnlyAfterOkAndTheWheelPerDistanceWalked) {
    // An "A" sent before the handshake gets no reply. After "OK" the instrument sends nothing
    // until polled, and two polls give two frames.
    em.answer = HandshakeAnswer::OK;
    WalkModel walk(walkSettings);
    SignalModel signal(signalSettings, 1);
    Em61Mk2Module m(em, walk, signal, 1);
    m.receive("A", 0ms);
    EXPECT_EQ(run(m, 100ms), "") << "no poll before the handshake";
    m.receive("HX", 100ms);
    EXPECT_EQ(run(m, 1s, 100ms), "OK") << "after OK the instrument waits for polls";
    m.receive("AA", 1s);
    EXPECT_EQ(run(m, 1100ms, 1s).size(), 2 * EM61_WIRE_BYTES);

    // "H","W": wheel frames, one per 0.2 m walked (1 m/s), J without and K with the marker.
    em.wheelStep = 0.25;
    // After "H" and "W", frames follow the distance walked, one per wheelStep of 0.25 m. The
    // letter is J outside the marker window and K inside it. A later "HX" returns to polls. With
    // mode D the wheel letter is 'j'.
    em.markerPressed = {{3s, 4s}};
    Em61Mk2Module wheel(em, walk, signal, 1);
    wheel.receive("HW", 2s);
    const std::string bytes = run(wheel, 6s, 2s);
    ASSERT_EQ(bytes.substr(0, 2), "OK");
    const double walked = walk.distanceAt(6.0) - walk.distanceAt(2.0);
    std::string letters;
    Em61Framer framer(EM61_WHEEL_LETTERS);
    for (const char b : bytes.substr(2))
        if (framer.push(static_cast<uint8_t>(b)) == Em61Framer::Outcome::Frame) letters += framer.frame().letter();
    // Within one frame of the walked distance divided by the step.
    EXPECT_NEAR(static_cast<double>(letters.size()), walked / 0.25, 1.0);
    EXPECT_NE(letters.find('J'), std::string::npos);
    EXPECT_NE(letters.find('K'), std::string::npos);
    EXPECT_EQ(letters.find_first_not_of("JK"), std::string::npos) << letters;
    wheel.receive("HX", 6s);
    EXPECT_EQ(run(wheel, 7s, 6s), "OK") << "back to polls";

    em.mode = 'D';
    Em61Mk2Module differential(em, walk, signal, 1);
    differential.receive("HW", 0s);
    const std::string d = run(differential, 2s).substr(2);
    EXPECT_EQ(d[0], 'j');
}

}  // namespace
}  // namespace velox::sim
