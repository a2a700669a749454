// The stand-in's walk, signal model, fault schedule and command line.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "tools/sim/fault_schedule.h"
#include "tools/sim/signal_model.h"
#include "tools/sim/sim_options.h"
#include "tools/sim/simulator.h"
#include "tools/sim/walk_model.h"
#include "background/ascii_import.h"
#include "background/background_record.h"
#include "geo/utm.h"
#include <sstream>

namespace velox::sim {
namespace {

using namespace std::chrono_literals;

TEST(SimWalk, WalksParallelLinesOverTheSiteAndBackAtWalkingPace) {
    WalkSettings s;
    s.siteWidth = 6.0;
    s.siteLength = 20.0;
    s.lineSpacing = 2.0;
    // Width 6 m with 2 m spacing gives lines at east 0, 2, 4 and 6, that is, four lines of 20 m.
    const WalkModel walk(s);
    // Out and back: four lines, three half turns of radius 1, twice.
    const double pattern = 4 * 20.0 + 3 * std::numbers::pi;
    // The full out-and-back cycle takes twice the pattern length divided by the walking speed.
    const double period = 2 * pattern / s.speed;
    double travelled = 0.0;
    SitePoint last = walk.centreAt(0).position;
    // Chords sampled every 0.1 s approximate the path length, so the average speed must come
    // within 5% of the setting.
    for (double t = 0.1; t <= period; t += 0.1) {
        const Pose p = walk.centreAt(t);
        // Within the site, except for the turns just beyond its ends.
        EXPECT_GE(p.position.east, -0.1);
        EXPECT_LE(p.position.east, 6.1);
        EXPECT_GE(p.position.north, -1.1);
        EXPECT_LE(p.position.north, 21.1);
        travelled += std::hypot(p.position.east - last.east, p.position.north - last.north);
        last = p.position;
    }
    EXPECT_NEAR(travelled / period, s.speed, 0.05 * s.speed);
    // Mid-line: on a line and heading along it; the second line runs south.
    const Pose first = walk.centreAt(10.0);
    EXPECT_NEAR(first.position.east, 0.0, 0.06);
    // A cosine of 1 means heading north; the next check's −1 means south.
    EXPECT_NEAR(std::cos(first.heading), 1.0, 1e-9);
    // The distance is the first line (20 m), one half turn (π m) and 10 m along the second line,
    // divided by the speed to give a time.
    const Pose second = walk.centreAt((20.0 + std::numbers::pi + 10.0) / s.speed);
    EXPECT_NEAR(second.position.east, 2.0, 0.06);
    EXPECT_NEAR(std::cos(second.heading), -1.0, 1e-9);
}

TEST(SimWalk, AntennaAndCoilsSitWhereTheOffsetsPutThem) {
    WalkSettings s;
    s.antennaOffsetX = 0.5;   // right
    s.antennaOffsetY = 1.0;   // ahead
    const WalkModel walk(s);
    const double t = 10.0;    // walking north on the first line
    const Pose centre = walk.centreAt(t);
    const Pose antenna = walk.antennaAt(t);
    // Walking north, "right" is east and "ahead" is north, so the offsets appear unrotated in site
    // coordinates.
    EXPECT_NEAR(antenna.position.east - centre.position.east, 0.5, 1e-9);
    EXPECT_NEAR(antenna.position.north - centre.position.north, 1.0, 1e-9);
    const SitePoint left = walk.coilAt(t, 0, 2);
    const SitePoint right = walk.coilAt(t, 1, 2);
    // With two coils, coil 0 sits half a coil width to the left of centre and coil 1 half a width
    // to the right; a single coil sits on the centre line.
    EXPECT_NEAR(left.east, centre.position.east - COIL_WIDTH / 2, 1e-9);
    EXPECT_NEAR(right.east, centre.position.east + COIL_WIDTH / 2, 1e-9);
    EXPECT_NEAR(walk.coilAt(t, 0, 1).east, centre.position.east, 1e-9);
}

TEST(SimWalk, SeedDecidesTheUnsteadinessAndGeodeticScaleIsRight) {
    WalkSettings a, b;
    b.seed = 2;
    // Equal settings give identical positions, so the unsteadiness is deterministic; changing only
    // the seed changes it.
    EXPECT_EQ(WalkModel(a).centreAt(12.3).position.east, WalkModel(a).centreAt(12.3).position.east);
    EXPECT_NE(WalkModel(a).centreAt(12.3).position.east, WalkModel(b).centreAt(12.3).position.east);
    // At 45° one degree of latitude is 111131.8 m and of longitude 78846.8 m.
    const WalkModel walk(a);
    // 78.8468 m east and 111.1317 m north are each 0.001° at 45°, measured from the default origin
    // at 45° N 9° E.
    const GeoPoint p = walk.toGeodetic({78.8468, 111.1317});
    EXPECT_NEAR(p.latitude - 45.0, 0.001, 1e-7);
    EXPECT_NEAR(p.longitude - 9.0, 0.001, 1e-7);
}

TEST(SimSignal, SoilCalibratesToItsFactorAndTargetsPeakAboveThemselves) {
    SignalSettings s;
    s.noise = 0.0;
    // The target's fields are its position, depth 0.5, early amplitude 300 and late ratio 0.2.
    s.targets = {{{10.0, 10.0}, 0.5, 300.0, 0.2}};
    const SignalModel model(s, 1);
    const GateValues soil = model.response({-20.0, -20.0});
    // With noise at zero and the point far from the target, the soil alone gives early/late =
    // 292/108 ≈ 2.704.
    EXPECT_NEAR(soil.early / soil.late, (310.0 - 18.0) / 108.0, 1e-6);
    // Filtered over soil: near zero.
    EXPECT_NEAR(soil.early - coefficientOfFactor(310.0) * soil.late, 0.0, 1e-6);

    SignalSettings soilOnly = s;
    soilOnly.targets.clear();
    const SignalModel soilModel(soilOnly, 1);
    // Subtracting a soil-only model is only exact because the noise is zero: what remains is the
    // target alone.
    const auto target = [&](const SitePoint& p) {
        const GateValues all = model.response(p);
        const GateValues ground = soilModel.response(p);
        return GateValues{all.early - ground.early, all.late - ground.late};
    };
    const GateValues above = target({10.0, 10.0});
    EXPECT_NEAR(above.early, 300.0, 1e-9);
    // Directly above the target, early is the amplitude 300 and late is 300 × 0.2 = 60.
    EXPECT_NEAR(above.late, 60.0, 1e-9);
    // Falls off as the sixth power of the distance to the coil.
    EXPECT_NEAR(target({10.0 + 0.7 * 0.9, 10.0}).early, 300.0 * std::pow(1.0 / 1.49, 3), 1e-6);
    EXPECT_LT(target({13.0, 10.0}).early, 0.2);
}

TEST(SimSignal, NoiseHasTheConfiguredSpreadAndRepeatsWithTheSeed) {
    SignalSettings s;
    s.noise = 2.0;
    s.targets = {};
    SignalModel a(s, 7), b(s, 7);
    double sum = 0.0, sumSq = 0.0;
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
        const double base = a.response({1, 1}).early;
        const double e = a.measure({1, 1}).early - base;
        // response on a must not advance a's random sequence; otherwise a and b, built with the
        // same seed, would drift apart.
        EXPECT_EQ(b.measure({1, 1}).early - base, e);
        sum += e;
        sumSq += e * e;
    }
    EXPECT_NEAR(sum / n, 0.0, 0.15);
    // 4000 samples bring the mean to within 0.15 of 0 and the RMS to within 0.15 of the configured
    // 2.0.
    EXPECT_NEAR(std::sqrt(sumSq / n), 2.0, 0.15);
}

TEST(SimSignal, TargetListsAreReadOrRefused) {
    std::string error;
    // Targets may be separated by ';' or by a newline, fields may be padded with spaces, '#'
    // starts a comment, the fifth field (the late ratio) is optional and a depth of 0 is accepted.
    const auto ok = parseTargets("1,2,0.5,100; 3 , 4 ,1,50,0.4\n# comment\n5,6,0,10 # trailing\n", error);
    ASSERT_TRUE(ok);
    ASSERT_EQ(ok->size(), 3u);
    EXPECT_EQ((*ok)[1].position.east, 3.0);
    EXPECT_EQ((*ok)[1].lateRatio, 0.4);
    EXPECT_EQ((*ok)[2].depth, 0.0);
    // Refused in turn: too few fields, a non-number, a negative depth, too many fields, an empty
    // field and NaN. Each refusal must set the error text.
    for (const char* bad : {"1,2,3", "1,2,x,4", "1,2,-1,4", "1,2,3,4,5,6", "1,,3,4", "nan,1,1,1"}) {
        error.clear();
        EXPECT_FALSE(parseTargets(bad, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

// The targets' list loads as a labelled background file with geodetic
// columns: each target lands where the walk puts it.
TEST(SimSignal, TargetsBecomeALabelledBackgroundList) {
    WalkSettings settings;
    settings.origin = {44.99999, 8.99999};  // the site straddles no zone edge
    const WalkModel walk(settings);
    // Only positions are given; one target lies west of the site, at −0.4 m east.
    const std::vector<BuriedTarget> targets{{{3.0, 8.0}}, {{-0.4, 16.0}}, {{12.5, 39.0}}};
    const std::string list = labelledTargetList(walk, targets);
    AsciiImportOptions options;
    options.labels = true;
    options.coordinatesType = COORDINATES_GEODETIC;
    std::istringstream in(list);
    std::ostringstream out;
    // The importer writes fixed-length records into out, which are sliced below by index.
    ASSERT_EQ(importAsciiBackground(in, options, out).records, 3);
    int zone = UTM_ZONE_NOT_FIXED;
    // The zone is fixed by this first conversion, giving the UTM corner that site metres are
    // measured from.
    const UtmCoordinates corner = geodeticToUtm(settings.origin.latitude, settings.origin.longitude, zone, false);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const auto record = parseBackgroundRecord(out.str().substr(i * BACKGROUND_RECORD_LENGTH, BACKGROUND_RECORD_LENGTH), true);
        ASSERT_TRUE(record);
        // Labels number the targets from T1 in list order.
        EXPECT_EQ(record->label, "T" + std::to_string(i + 1));
        // Site metres against UTM metres: the grid's scale and convergence stay within a few centimetres here.
        EXPECT_NEAR(record->easting - corner.easting, targets[i].position.east, 0.1) << i;
        EXPECT_NEAR(record->northing - corner.northing, targets[i].position.north, 0.1) << i;
    }
}

TEST(SimFaults, ParsedWindowsSwitchOnAndOff) {
    std::string error;
    FaultSchedule schedule;
    // "+3" gives a 3 s window; the window is half-open, on at 10 s and off again at 13 s.
    const auto off = parseFault("em-off@10+3", error);
    const auto noise = parseFault("gps-noise@2.5", error);
    ASSERT_TRUE(off && noise);
    schedule.add(*off);
    schedule.add(*noise);
    EXPECT_FALSE(schedule.active(FaultKind::INSTRUMENT_OFF, 9999ms));
    EXPECT_TRUE(schedule.active(FaultKind::INSTRUMENT_OFF, 10s));
    EXPECT_FALSE(schedule.active(FaultKind::INSTRUMENT_OFF, 13s));
    // Without a duration the noise lasts 5 s, from 2.5 s up to 7.5 s.
    EXPECT_TRUE(schedule.active(FaultKind::GPS_NOISE, 7499ms));  // default 5 s
    EXPECT_FALSE(schedule.active(FaultKind::GPS_OFF, 11s));
    EXPECT_EQ(schedule.nextChange(0s), 2500ms);
    // nextChange returns the first change strictly after the given time, so the noise ending at
    // 7.5 s is skipped in favour of 10 s.
    EXPECT_EQ(schedule.nextChange(7500ms), 10s);
    EXPECT_EQ(schedule.nextChange(13s), NEVER);
    // Refused in turn: an unknown name, no start, an empty start, a negative start, a non-numeric
    // duration and two durations.
    for (const char* bad : {"em-of@1", "em-off", "em-off@", "em-off@-1", "em-off@1+x", "gps-off@1+2+3"}) {
        error.clear();
        EXPECT_FALSE(parseFault(bad, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

TEST(SimOptionsTest, DefaultsMatchTheProgramAndEveryOptionIsDocumented) {
    std::string error;
    const auto o = parseOptions({}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->instrumentCom, 4);
    EXPECT_EQ(o->gpsCom, 6);
    EXPECT_EQ(o->em.sensorCount, 2);
    EXPECT_EQ(o->em.answer, HandshakeAnswer::OK);
    EXPECT_EQ(o->gpsSettings.output.kind, NmeaKind::GGA);
    EXPECT_EQ(o->gpsSettings.rateHz, 1);
    EXPECT_FALSE(o->signal.targets.empty());

    const std::string help = helpText();
    for (const char* option :
         {"--programdata", "--seed", "--speed", "--duration", "--quiet", "--no-instrument", "--em-port", "--sensors",
          "--answer", "--mode", "--marker", "--current", "--battery ", "--battery-drain", "--soil-factor",
          "--soil-level", "--noise", "--targets ", "--targets-file", "--no-gps", "--gps-port", "--nmea", "--slam",
          "--grid-feet", "--rate", "--quality", "--satellites", "--dilution", "--extra", "--utc", "--origin",
          "--site", "--line-spacing", "--walk-speed", "--antenna-offset", "--offset", "--lift", "--frame-log",
          "--gps-record", "--gps-reply", "--fault", "--instrument", "--model", "--sensor-size", "--wheel-step", "em-off", "em-noise",
          "em-unplug", "gps-off", "gps-bad-checksum", "gps-no-dollar", "gps-long-line", "gps-noise", "gps-unplug"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

TEST(SimOptionsTest, ValuesAreReadAndNonsenseRefused) {
    std::string error;
    // "--utc 23:59:30" is 82800 + 3540 + 30 = 86370 s; "--fault gps-unplug@3+2" covers 3 to 5 s,
    // so it is active at 4 s.
    const auto o = parseOptions({"--sensors", "1", "--answer", "OV", "--nmea", "7", "--slam", "--rate", "20",
                                 "--utc", "23:59:30", "--origin", "-33.5,151.25", "--antenna-offset", "0.5,-1",
                                 "--fault", "gps-unplug@3+2", "--targets", "1,1,1,100", "--speed", "10",
                                 "--gps-record", "/tmp/heard.txt", "--gps-reply", "$PASHR,ACK*3D"},
                                error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->em.sensorCount, 1);
    EXPECT_EQ(o->em.answer, HandshakeAnswer::OV);
    EXPECT_EQ(o->gpsSettings.output.kind, NmeaKind::PSEUDO_GGA);
    EXPECT_TRUE(o->gpsSettings.output.slamFields);
    EXPECT_EQ(o->gpsSettings.rateHz, 20);
    EXPECT_EQ(o->gpsSettings.utcStart, 86370.0);
    EXPECT_EQ(o->walk.origin.latitude, -33.5);
    EXPECT_EQ(o->walk.antennaOffsetY, -1.0);
    EXPECT_TRUE(o->faults.active(FaultKind::GPS_UNPLUG, 4s));
    EXPECT_EQ(o->signal.targets.size(), 1u);
    EXPECT_EQ(o->speed, 10.0);
    EXPECT_EQ(o->gpsRecord, "/tmp/heard.txt");
    EXPECT_EQ(o->gpsSettings.reply, "$PASHR,ACK*3D");

    // Two soil factors give one per coil, and "--lift" may be repeated, each adding a window.
    const auto coils = parseOptions({"--soil-factor", "280,450", "--offset", "40,-12,25,9", "--lift", "2+3",
                                     "--lift", "10+1", "--frame-log", "frames.txt"},
                                    error);
    ASSERT_TRUE(coils) << error;
    EXPECT_EQ(coils->signal.soilFactor, (std::array<double, 2>{280.0, 450.0}));
    EXPECT_EQ(coils->em.offsets, (std::array<double, 4>{40.0, -12.0, 25.0, 9.0}));
    ASSERT_EQ(coils->em.lifted.size(), 2u);
    // Lift "2+3" covers from 2 s up to but not including 5 s.
    EXPECT_TRUE(coils->em.lifted[0].contains(4s));
    EXPECT_FALSE(coils->em.lifted[0].contains(5s));
    EXPECT_EQ(coils->frameLog, "frames.txt");
    // A single soil factor applies to both coils, and a short offset list is padded with zeros to
    // four values.
    const auto one = parseOptions({"--soil-factor", "500", "--offset", "3,4"}, error);
    ASSERT_TRUE(one) << error;
    EXPECT_EQ(one->signal.soilFactor, (std::array<double, 2>{500.0, 500.0}));
    EXPECT_EQ(one->em.offsets, (std::array<double, 4>{3.0, 4.0, 0.0, 0.0}));

    const auto mk2 = parseOptions({"--instrument", "em61-mk2", "--model", "3", "--sensor-size", "2", "--wheel-step",
                                   "0.5"},
                                  error);
    ASSERT_TRUE(mk2) << error;
    EXPECT_EQ(mk2->instrumentKind, SimInstrument::Em61Mk2);
    EXPECT_EQ(mk2->em.model, 3);
    EXPECT_EQ(mk2->em.sensorSize, 2);
    EXPECT_EQ(mk2->em.wheelStep, 0.5);
    EXPECT_EQ(mk2->em.currentCounts, 0) << "the model's own current";
    // "--current" overrides the model's own current for this instrument.
    EXPECT_EQ(parseOptions({"--instrument", "em61-mk2", "--current", "2000"}, error)->em.currentCounts, 2000);

    // Among the refusals, "--em-port 6" clashes with the GPS's default port 6, "--rate 2" is not
    // one of the accepted rates, and empty paths and replies are refused.
    const std::vector<std::vector<std::string>> refused{
        {"--rate", "2"},          {"--nmea", "9"},        {"--sensors", "3"},  {"--answer", "ok"},
        {"--em-port", "0"},       {"--gps-port", "61"},   {"--speed", "0"},    {"--utc", "24:00:00"},
        {"--origin", "95,0"},     {"--mode", "X"},        {"--bogus"},         {"--seed"},
        {"--em-port", "6"},       {"--extra", "gsv"},     {"--targets-file", "/nonexistent/targets"},
        {"--soil-factor", "10"},  {"--soil-factor", "310,"}, {"--soil-factor", "1,2,3"}, {"--offset", "1,2,3"},
        {"--offset", "1,x"},      {"--lift", "5"},        {"--frame-log", ""},
        {"--gps-reply", ""},      {"--gps-record", ""},
        {"--instrument", "em38"}, {"--model", "4"},       {"--sensor-size", "-1"}, {"--wheel-step", "0"},
    };
    // Each refusal must both fail and leave a message in the error text.
    for (const auto& args : refused) {
        error.clear();
        EXPECT_FALSE(parseOptions(args, error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

}  // namespace
}  // namespace velox::sim
