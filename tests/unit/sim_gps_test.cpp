// The GPS stand-in: every sentence kind passes the program's checksum rule
// and decodes, with the program's own decoder, to the walked position; rates,
// time, settable quality and the line faults.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "acquisition/gps_fix.h"
#include "acquisition/nmea_assembler.h"
#include "acquisition/nmea_format.h"
#include "config/survey_config.h"
#include "geo/utm.h"
#include "tools/sim/gps_module.h"
#include "tools/sim/nmea_encoder.h"

namespace velox::sim {
namespace {

using namespace std::chrono_literals;

// Splits the output at line feeds and requires each piece to be non-empty and end in a carriage
// return, so every returned sentence has lost its CR LF. A trailing piece with no line feed is
// still returned, and the carriage-return check flags it.
std::vector<std::string> linesOf(const std::string& stream) {
    std::vector<std::string> lines;
    std::istringstream in(stream);
    for (std::string line; std::getline(in, line);) {
        EXPECT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '\r') << line;
        line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Independent of the program: XOR between "$" and "*" equals the two hex digits.
bool ownChecksumOk(const std::string& line) {
    const size_t star = line.find('*');
    // The line must start with '$', and the first '*' must be followed by exactly two characters.
    // For example, in "$AB*12" the star is at index 3, so the size must be 6.
    if (line.empty() || line[0] != '$' || star == std::string::npos || star + 3 != line.size()) return false;
    // The two characters are read as base-16, and substr(1, star - 1) covers exactly the
    // characters between '$' and '*'.
    return std::stoi(line.substr(star + 1), nullptr, 16) == nmeaChecksum(std::string_view(line).substr(1, star - 1));
}

// Output up to `now`, polled every 50 ms as the simulator's loop would.
std::string collect(GpsModule& m, SimTime now, SimTime from = SimTime{0}) {
    // Polls at from, from + 50 ms and so on, strictly below now, then once more at now so that
    // output due exactly at now is included. For example, collect(m, 3s) polls 0, 50 … 2950 ms and
    // then 3000 ms.
    std::string out;
    for (SimTime t = from; t < now; t += std::chrono::milliseconds(50)) m.emitDue(t, out);
    m.emitDue(now, out);
    return out;
}

// Shared settings only: each test builds its own WalkModel and GpsModule from them, after changing
// whatever it needs.
struct GpsFixture : ::testing::Test {
    WalkSettings walkSettings;
    GpsSettings gps;
    SurveyConfig config;
    GpsFixture() {
        // A non-zero antenna offset makes the antenna and the walk centre differ, so a sentence
        // carrying the centre's position would fail the checks against antennaAt.
        walkSettings.antennaOffsetX = 0.4;
        walkSettings.antennaOffsetY = -0.6;
        // 82800 + 3540 + 58 = 86398 s, so the epoch at 2 s reports 0.
        gps.utcStart = 23 * 3600.0 + 59 * 60.0 + 58.0;  // crosses midnight
    }
};

TEST(SimNmea, FieldsAreZeroPaddedAndRounded) {
    EXPECT_EQ(latitudeFields(45.5, 5), "4530.00000,N");
    // A sixtieth of a degree south is one minute: the degrees are padded to two digits and the
    // minutes to two digits plus five decimals.
    EXPECT_EQ(latitudeFields(-1.0 / 60.0, 5), "0001.00000,S");
    EXPECT_EQ(longitudeFields(9.0, 5), "00900.00000,E");
    // 0.999999999° × 60 = 59.99999994 minutes, which rounds to 60.00000 at five decimals and is
    // carried into the degrees.
    EXPECT_EQ(longitudeFields(-122.999999999, 5), "12300.00000,W");  // minutes round up to a whole degree
    EXPECT_EQ(timeField(0.0), "000000.00");
    // Rounded to hundredths, 86399.999 becomes 86400.00, which wraps to midnight rather than
    // printing hour 24.
    EXPECT_EQ(timeField(86399.999), "000000.00");
    EXPECT_EQ(timeField(12 * 3600 + 34 * 60 + 56.78), "123456.78");
    // checksummed adds the leading '$', the '*', two hex digits and CR LF around the body.
    EXPECT_EQ(checksummed("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
              "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n");
}

// Each kind of input: every line is well formed, the position sentence is
// recognised by the program's format table and decodes to the antenna's
// position at the epoch.
TEST_F(GpsFixture, EveryKindDecodesToTheWalkedAntennaPosition) {
    // linesPerEpoch is 2 only for the kind that follows each position with a status sentence.
    const struct {
        NmeaKind kind;
        bool slam;
        bool feet;
        int linesPerEpoch;
    } kinds[] = {
        {NmeaKind::GGA_GSA, false, false, 2}, {NmeaKind::GGA, false, false, 1}, {NmeaKind::POS, false, false, 1},
        {NmeaKind::LLK, false, false, 1},     {NmeaKind::LLQ, false, false, 1}, {NmeaKind::GLL, false, false, 1},
        {NmeaKind::GGK, false, false, 1},     {NmeaKind::PSEUDO_GGA, false, false, 1},
        {NmeaKind::PSEUDO_GGA, false, true, 1}, {NmeaKind::PSEUDO_GGA, true, false, 1},
        {NmeaKind::PSEUDO_GLL, false, false, 1},
    };
    WalkModel walk(walkSettings);
    for (const auto& k : kinds) {
        // A single number names the case in failure output, e.g. kind × 10 + 1 for the slam
        // variant and kind × 10 + 2 for the feet variant.
        SCOPED_TRACE(static_cast<int>(k.kind) * 10 + k.slam + 2 * k.feet);
        // Only the kind and its two flags are set; the last two flags stay false.
        gps.output = {k.kind, k.slam, k.feet, false, false};
        gps.rateHz = 5;
        GpsModule module(gps, walk);
        const std::string stream = collect(module, 3s);  // epochs at 0, 0.2 … 3.0 s
        const std::vector<std::string> lines = linesOf(stream);
        // Epochs at 0, 0.2 … 3.0 s make 16, times the number of lines each epoch sends.
        ASSERT_EQ(lines.size(), 16u * k.linesPerEpoch);

        const GpsSentenceFormat& format = configureGpsFormat(static_cast<int>(k.kind), k.slam);
        config.rtsUnits = 0;
        int epoch = 0;
        for (const std::string& line : lines) {
            EXPECT_LE(line.size(), MAX_SENTENCE_CHARS);
            // A valid checksum must appear exactly when the format demands one, so kinds without a
            // checksum must not carry a valid one.
            EXPECT_EQ(ownChecksumOk(line), format.checksumRequired) << line;
            const GpsLineKind kind = classifyGpsLine(line, format);
            // Status lines are checked against the configured dilution and skipped, so they do not
            // advance the epoch counter.
            if (kind == GpsLineKind::Status) {
                EXPECT_NEAR(*decodeGpsStatus(line), gps.dilution, 1e-9);
                continue;
            }
            ASSERT_EQ(kind, GpsLineKind::Position) << line;
            // Only position lines advance the counter, so the n-th position belongs to the epoch
            // at n × 0.2 s.
            const SimTime t = fromSeconds(epoch++ * 0.2);
            const GpsFix fix = decodeGpsFix(line, format, config, 0);
            ASSERT_TRUE(fix.valid) << line;
            // The expected position is the antenna's, not the walk centre's, which is why the
            // fixture sets an offset.
            const Pose antenna = walk.antennaAt(toSeconds(t));
            if (fix.hasGeodetic) {
                const GeoPoint expected = walk.toGeodetic(antenna.position);
                // Five decimals of minutes: about 2 cm.
                EXPECT_NEAR(fix.latitude, expected.latitude, 2e-7) << line;
                EXPECT_NEAR(fix.longitude, expected.longitude, 2e-7) << line;
            } else {
                // Grid kinds report site metres shifted by the grid's false origin, checked to 2
                // mm.
                EXPECT_NEAR(fix.easting, GRID_FALSE_EASTING + antenna.position.east, 2e-3) << line;
                EXPECT_NEAR(fix.northing, GRID_FALSE_NORTHING + antenna.position.north, 2e-3) << line;
            }
            if (k.slam) {
                EXPECT_EQ(fix.slamCount, gps.satellites);
            }
            // POS and GGK carry their time elsewhere than the program looks.
            if (fix.utcSeconds) {
                // fmod wraps the day: at t = 2 s, 86398 + 2 = 86400 becomes 0.
                EXPECT_NEAR(*fix.utcSeconds, std::fmod(gps.utcStart + toSeconds(t), 86400.0), 1e-6);
            }
        }
    }
}

TEST_F(GpsFixture, PositionsMoveAlongTheWalkAndUtcAdvancesThroughMidnight) {
    WalkModel walk(walkSettings);
    GpsModule module(gps, walk);
    const std::vector<std::string> lines = linesOf(collect(module, 4s));
    // Five lines for epochs 0 to 4 s, one per second, each a single sentence.
    ASSERT_EQ(lines.size(), 5u);
    const GpsSentenceFormat& format = configureGpsFormat(1, 0);
    SurveyZone zone;
    std::vector<double> times;
    UtmCoordinates previous{};
    for (size_t i = 0; i < lines.size(); ++i) {
        const GpsFix fix = decodeGpsFix(lines[i], format, config, 0);
        ASSERT_TRUE(fix.valid);
        EXPECT_EQ(fix.quality, 2);
        EXPECT_EQ(fix.satellites, 9);
        ASSERT_TRUE(fix.utcSeconds);
        times.push_back(*fix.utcSeconds);
        // The zone starts unset and is filled in by the first projection. Every later fix is
        // projected into that same zone, so the steps are measured in one grid.
        const UtmCoordinates utm = projectInSurveyZone(zone, fix.latitude, fix.longitude);
        if (i > 0) {
            // Each step spans one second, so its length should be close to the walking speed. The
            // 0.15 m margin absorbs the walk's variation.
            const double step = std::hypot(utm.easting - previous.easting, utm.northing - previous.northing);
            EXPECT_NEAR(step, walkSettings.speed, 0.15) << "one second of walking";
        }
        previous = utm;
    }
    EXPECT_EQ(zone.utmZone, 32);
    // Starting at 86398 s, the third epoch wraps to 0.
    const std::vector<double> expected{86398.0, 86399.0, 0.0, 1.0, 2.0};
    for (size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], expected[i], 1e-6);
}

TEST_F(GpsFixture, RatesGiveTheirEpochCounts) {
    WalkModel walk(walkSettings);
    for (const int hz : {1, 5, 10, 20}) {
        gps.rateHz = hz;
        GpsModule module(gps, walk);
        std::string stream;
        // 270 steps of 37 ms reach 9.99 s, so the epoch at 10 s is never polled; at 1 Hz the
        // epochs are 0 … 9.
        for (SimTime t = 0ms; t <= 10s; t += 37ms) module.emitDue(t, stream);
        EXPECT_EQ(module.epochsSent(), 10 * hz) << hz;  // epochs from 0 up to the last poll at 9.99 s
    }
}

TEST_F(GpsFixture, SettableQualityFailsTheWarningMaskAndExtraSentencesAreMixedIn) {
    gps.quality = 1;
    gps.satellites = 4;
    gps.dilution = 6.5;
    gps.output.withRmc = true;
    gps.output.withVtg = true;
    WalkModel walk(walkSettings);
    GpsModule module(gps, walk);
    std::string stream;
    module.emitDue(0s, stream);
    const std::vector<std::string> lines = linesOf(stream);
    ASSERT_EQ(lines.size(), 3u);
    // rfind(prefix, 0) == 0 is a starts-with test: the epoch sends GGA first, then RMC, then VTG.
    EXPECT_EQ(lines[1].rfind("$GPRMC,", 0), 0u);
    EXPECT_EQ(lines[2].rfind("$GPVTG,", 0), 0u);
    const GpsSentenceFormat& format = configureGpsFormat(1, 0);
    for (const std::string& line : lines) EXPECT_TRUE(checksumMatches(line)) << line;
    // The extra sentences are not taken for positions, so mixing them in adds no fixes.
    EXPECT_EQ(classifyGpsLine(lines[1], format), GpsLineKind::Other);
    const GpsFix fix = decodeGpsFix(lines[0], format, config, 0);
    EXPECT_EQ(fix.quality, 1);
    EXPECT_EQ(fix.satellites, 4);
    // Dilution is optional in a fix; this line assumes the GGA supplied it.
    EXPECT_NEAR(*fix.dilution, 6.5, 1e-9);
}

// The line faults, passed through the program's line assembler: bad
// checksums and missing "$" give raw lines, an over-long line loses its
// beginning, and the good sentences after it are still found.
TEST_F(GpsFixture, LineFaultsReachTheProgramAsPromised) {
    WalkModel walk(walkSettings);
    const GpsSentenceFormat& format = configureGpsFormat(1, 0);
    // Two seconds at the default rate give epochs at 0, 1 and 2 s, hence the counts of 3.
    const struct {
        LineFaults faults;
        int raw;
        int positions;
    } cases[] = {
        {{false, false, false}, 0, 3},
        {{true, false, false}, 3, 0},
        {{false, true, false}, 3, 0},
        {{false, false, true}, 3, 3},
    };
    for (const auto& c : cases) {
        GpsModule module(gps, walk);
        module.setLineFaults(c.faults);
        const std::string stream = collect(module, 2s);
        if (c.faults.overlong) {
            // The over-long fault puts a run of at least 200 'X' characters into the stream.
            EXPECT_NE(stream.find(std::string(200, 'X')), std::string::npos);
        }
        NmeaLineAssembler assembler;
        int raw = 0, positions = 0;
        // Bytes are fed one at a time, as a serial read might deliver them; push yields a line
        // only once it is complete.
        for (const char b : stream) {
            const auto line = assembler.push(static_cast<uint8_t>(b), 0);
            if (!line) continue;
            const GpsLineKind kind = classifyGpsLine(line->text, format);
            // The comparisons add 0 or 1.
            raw += kind == GpsLineKind::Raw;
            positions += kind == GpsLineKind::Position;
        }
        EXPECT_EQ(raw, c.raw);
        EXPECT_EQ(positions, c.positions);
    }
}

TEST_F(GpsFixture, SwitchedOffReceiverIsSilentAndResumesOnTime) {
    WalkModel walk(walkSettings);
    GpsModule module(gps, walk);
    std::string stream = collect(module, 1s);
    // While switched off the module schedules nothing, so nextDue reports NEVER.
    module.setPowered(false, 1500ms);
    EXPECT_EQ(module.nextDue(), NEVER);
    // Polls from 1.5 s to 4 s produce nothing while the power is off.
    stream += collect(module, 4s, 1500ms);
    // Powered on at 4.5 s, the next epoch comes at 5 s, keeping to the whole-second grid rather
    // than starting at 4.5 s.
    module.setPowered(true, 4500ms);
    stream += collect(module, 6s, 4500ms);
    EXPECT_EQ(linesOf(stream).size(), 4u);  // 0, 1, then 5, 6 s
}

// The program's GPS monitor sends commands: each line is kept and told,
// split over reads or not, and answered with the configured reply; a
// receiver switched off hears nothing.
TEST_F(GpsFixture, CommandsAreKeptAndAnswered) {
    gps.reply = "$PASHR,ACK*3D";
    WalkModel walk(walkSettings);
    GpsModule module(gps, walk);
    std::vector<std::string> heard;
    module.setCommandListener([&heard](const std::string& command) { heard.push_back(command); });
    // A command ended by CR alone is not yet complete, so the listener is not called.
    module.receive("$PASHS,NME,SAT,A,ON\r", 0s);
    EXPECT_TRUE(heard.empty());
    // The LF completes the first command even though it arrived in a later read, and "$X" ends at
    // its own LF. Neither kept command includes the line ending.
    module.receive("\n$X\n", 10ms);
    EXPECT_EQ(heard, (std::vector<std::string>{"$PASHS,NME,SAT,A,ON", "$X"}));
    EXPECT_EQ(module.commandsReceived(), heard);
    EXPECT_EQ(module.nextDue(), SimTime{0}) << "the replies are due at once";
    std::string out;
    module.emitDue(20ms, out);
    // Both replies are emitted before the epoch's GGA in the same call.
    EXPECT_EQ(out.rfind("$PASHR,ACK*3D\r\n$PASHR,ACK*3D\r\n$GPGGA,", 0), 0u);
    module.setPowered(false, 30ms);
    // Input to a switched-off receiver is dropped without reaching the listener.
    module.receive("$OFF\r\n", 40ms);
    EXPECT_EQ(heard.size(), 2u);
}

}  // namespace
}  // namespace velox::sim
