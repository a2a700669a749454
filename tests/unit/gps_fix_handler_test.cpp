// The fix and status handlers: read-out texts, validity and the warning
// mask, the first fix, the speed and its units, the logged-fix count.

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "acquisition/gps_fix_handler.h"
#include "acquisition/gps_reader.h"
#include "config/survey_config.h"
#include "config/survey_context.h"
#include "platform/sound_player.h"
#include "platform/text.h"
#include "recording_fakes.h"

namespace velox {
namespace {

// Wraps an NMEA body as the receiver sends it: $, the body, * and the nmeaChecksum value as two
// upper-case hex digits. The suffix buffer holds those two digits and the terminating zero.
std::string withChecksum(const std::string& body) {
    char suffix[4];
    std::snprintf(suffix, sizeof suffix, "%02X", nmeaChecksum(body));
    return "$" + body + "*" + suffix;
}

// `position` is the four fields "ddmm.mmm,N,dddmm.mmm,E".
std::string ggaAt(const std::string& time, const std::string& position, int quality, int satellites,
                  const std::string& dop = "1.2") {
    // GGA field order: time, latitude, N/S, longitude, E/W, quality, satellites and dilution,
    // followed by fixed altitude and geoid fields and two empty trailing fields.
    return withChecksum("GPGGA," + time + "," + position + "," + std::to_string(quality) + "," +
                        std::to_string(satellites) + "," + dop + ",545.4,M,46.9,M,,");
}
// 48°07.038' N is 48° 7' 2.28", which the geodetic readout shows as N48°07'2.2800.
const std::string kMunich = "4807.038,N,01131.000,E";
// Lies on zone 32's central meridian, so it projects to easting 500000.00 m and northing
// 4982950.40 m.
const std::string k45N9E = "4500.000,N,00900.000,E";

// An LLK sentence carrying grid easting and northing in metres. The fixed fields after them read
// back as quality RTK3, 9 satellites and dilution 1.2 in the readout test.
std::string llkAt(const std::string& time, double easting, double northing) {
    char body[128];
    std::snprintf(body, sizeof body, "GPLLK,%s,010124,%.3f,M,%.3f,M,3,9,1.2,EHT,12.3,M", time.c_str(), easting,
                  northing);
    return withChecksum(body);
}

class RecordedMap final : public MapSink {
public:
    void startSurvey(MapPoint origin) override { starts.push_back(origin); }
    void closeColourPiece() override { ++colourPieces; }
    void onFix(const MapFix& fix) override { fixes.push_back(fix); }
    bool inReview() const override { return review; }
    std::vector<MapPoint> starts;
    std::vector<MapFix> fixes;
    int colourPieces = 0;
    bool review = false;
};

// Config, context, sound recorder and map shared within a test. Tests that need a clean first-fix
// state build a fresh SurveyContext and a handler in it through handlerIn.
class FixHandler : public ::testing::Test {
protected:
    SurveyConfig config;
    SurveyContext context;
    test::RecordingSounds sounds;
    RecordedMap map;

    void SetUp() override { initProjection(); }

    GpsFixOutcome fix(GpsFixHandler& handler, const std::string& sentence, bool logScreenActive = true) {
        return feed(context, handler, sentence, logScreenActive);
    }
    GpsFixHandler handlerFor(int nmeaData) { return handlerIn(context, nmeaData); }
    // Sets nmeaData before building the handler, so the config it is given and the sentence format
    // from configureGpsFormat agree.
    GpsFixHandler handlerIn(SurveyContext& in, int nmeaData) {
        config.nmeaData = nmeaData;
        return GpsFixHandler(config, in, configureGpsFormat(nmeaData, config.pseudoGgaSlam), sounds, map);
    }
    // Puts the sentence where the reader leaves it, then calls onGpsFix and returns the outcome
    // the handler reports.
    static GpsFixOutcome feed(SurveyContext& in, GpsFixHandler& handler, const std::string& sentence,
                              bool logScreenActive = true) {
        in.gpsReader.currentSentence.store(sentence, 1000);
        return handler.onGpsFix(logScreenActive);
    }
};

// Readouts are UTF-16 strings; comparing them as UTF-8 lets the expectations be plain literals,
// degree signs included.
std::string utf8(const std::u16string& text) { return toUtf8(text); }

// Each case selects its format through nmeaData: 1 GGA, 0 GGA/GSA, 5 GLL, 3 LLK and 7 pseudo-GGA,
// as the case names show. Invalid fixes (one satellite or quality 0) show N/A coordinates, and a
// UTM display leaves the geodetic fields empty. LLK values are divided by the unit length, so 5000
// m shows as 16404.20 ft or 16404.17 US ft.
TEST_F(FixHandler, ReadoutTextsOfEachKindOfSentence) {
    struct Case {
        const char* name;
        int nmeaData;
        int coordinatesDisplay;
        int mapUnits;
        std::string sentence;
        const char* satellites;
        const char* quality;
        const char* dilution;
        const char* coordinate1;
        const char* coordinate2;
    };
    // A dilution of 10 or more is shown rounded to a whole number, so 12.34 becomes " 12". GGA/GSA
    // leaves the dilution empty until a GSA sentence arrives.
    const Case cases[] = {
        {"GGA geodetic", 1, 0, 0, ggaAt("123519", kMunich, 1, 8, "0.9"), " 8", "AGPS", "0.9", "N48°07'2.2800 \"",
         "E011°31'0.0000 \""},
        {"GGA dilution of 10 and more", 1, 0, 0, ggaAt("123519", kMunich, 4, 8, "12.34"), " 8", "RTK4", " 12",
         "N48°07'2.2800 \"", "E011°31'0.0000 \""},
        {"GGA one satellite", 1, 0, 0, ggaAt("123519", kMunich, 1, 1), " 1", "AGPS", "1.2", "     N/A     ",
         "     N/A     "},
        {"GGA quality 0", 1, 0, 0, ggaAt("123519", kMunich, 0, 8), " 8", "NO FIX", "1.2", "     N/A     ",
         "     N/A     "},
        {"GGA without fields", 1, 0, 0, withChecksum("GPGGA,123519"), " 0", "", "", "     N/A     ",
         "     N/A     "},
        {"GGA/GSA leaves the dilution to GSA", 0, 0, 0, ggaAt("123519", kMunich, 2, 8), " 8", "DGPS", "",
         "N48°07'2.2800 \"", "E011°31'0.0000 \""},
        {"GGA with UTM display leaves the geodetic fields", 1, 1, 0, ggaAt("123519", kMunich, 2, 8), " 8", "DGPS",
         "1.2", "", ""},
        {"GLL has no satellites nor quality", 5, 0, 0, withChecksum("GPGLL,4807.038,N,01131.000,E,123519,A"), "",
         "", "", "N48°07'2.2800 \"", "E011°31'0.0000 \""},
        {"LLK in metres", 3, 1, 0, llkAt("120000.00", 1000.0, 5000.0), " 9", "RTK3", "1.2",
         "5000.00      m", "1000.00      m"},
        {"LLK in feet by the display", 3, 2, 0, llkAt("120000.00", 1000.0, 5000.0), " 9", "RTK3", "1.2",
         "16404.20     ft", "3280.84      ft"},
        {"LLK geodetic display uses the map unit", 3, 0, 2, llkAt("120000.00", 1000.0, 5000.0), " 9", "RTK3",
         "1.2", "16404.17     USft", "3280.83      USft"},
        {"pseudo-GGA without SLAM", 7, 1, 0, "$GPGGA,120000.00,5000.000,N,1000.000,E,1,,,,M", "", "", "", "5000.00      m",
         "1000.00      m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh context for each case, because the first valid fix locks the zone and origin in
        // the context and would carry over to the next case.
        SurveyContext fresh;
        config.coordinatesDisplay = c.coordinatesDisplay;
        config.mapUnits = c.mapUnits;
        GpsFixHandler handler = handlerIn(fresh, c.nmeaData);
        feed(fresh, handler, c.sentence);
        const GpsReadouts& r = handler.readouts();
        EXPECT_EQ(utf8(r.satellites), c.satellites);
        EXPECT_EQ(utf8(r.quality), c.quality);
        EXPECT_EQ(utf8(r.dilution), c.dilution);
        EXPECT_EQ(utf8(r.coordinate1), c.coordinate1);
        EXPECT_EQ(utf8(r.coordinate2), c.coordinate2);
    }
}

// With pseudoGgaSlam on, the satellites field of a pseudo-GGA sentence is shown in the dilution
// place, with a red background when it is 00. The fields from the dilution onwards carry SLAM
// values, the first printed eight characters wide.
TEST_F(FixHandler, SlamCountOnRedWhenZeroAndValuesOutsideTheLx2) {
    config.pseudoGgaSlam = 1;
    context.variant.instrumentType = InstrumentType::Em61Mk2;
    GpsFixHandler handler = handlerFor(7);
    fix(handler, withChecksum("GPGGA,120000.00,5000.000,N,1000.000,E,1,00,1.500,,M,2.250,,3.5"));
    EXPECT_EQ(utf8(handler.readouts().dilution), " 00");
    EXPECT_TRUE(handler.readouts().dilutionRedBackground);
    EXPECT_EQ(utf8(handler.readouts().slamValues[0]), "   1.500");
    fix(handler, withChecksum("GPGGA,120000.00,5000.000,N,1000.000,E,1,07,1.500,,M,2.250,,3.5"));
    EXPECT_EQ(utf8(handler.readouts().dilution), " 07");
    EXPECT_FALSE(handler.readouts().dilutionRedBackground);

    SurveyContext lx2Context;  // the EM61-LX2 has no field for the SLAM values
    // pseudoGgaSlam is still 1 here, so the empty SLAM value comes only from the instrument type
    // of the fresh context.
    GpsFixHandler lx2 = handlerIn(lx2Context, 7);
    feed(lx2Context, lx2, withChecksum("GPGGA,120000.00,5000.000,N,1000.000,E,1,07,1.500,,M,2.250,,3.5"));
    EXPECT_EQ(utf8(lx2.readouts().slamValues[0]), "");
}

// Each case has its own context and sound recorder, so played() lists only the warning for that
// one fix. A limit of exactly 4.0 dilution or 5 satellites passes. A warning sounds only when the
// audio option is on and the link is not broken.
TEST_F(FixHandler, WarningMaskColoursTheLampAndWarns) {
    struct Case {
        const char* name;
        int nmeaData;
        int maskWarning;
        int quality;
        int satellites;
        const char* dop;
        bool audio;
        bool linkBroken;
        bool green;
        bool warned;
    };
    // Mask: at least DGPS, at most 4.0 dilution, at least 5 satellites.
    const Case cases[] = {
        {"autonomous fails DGPS", 1, 1, 1, 8, "1.2", true, false, false, true},
        {"DGPS passes", 1, 1, 2, 8, "1.2", true, false, true, false},
        {"too few satellites", 1, 1, 2, 4, "1.2", true, false, false, true},
        {"dilution too large", 1, 1, 2, 8, "4.1", true, false, false, true},
        {"dilution at the limit", 1, 1, 2, 5, "4.0", true, false, true, false},
        {"mask disabled", 1, 0, 1, 2, "9.9", true, false, true, false},
        {"no audio warning", 1, 1, 1, 8, "1.2", false, false, false, false},
        {"silent during a link break", 1, 1, 1, 8, "1.2", true, true, false, false},
        {"invalid fix still judged", 1, 1, 0, 8, "1.2", true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SurveyContext fresh;
        test::RecordingSounds quiet;
        config.gpsMaskWarning = c.maskWarning;
        config.gpsMaskQuality = 1;
        config.gpsMaskDilution = 4.0;
        config.gpsMaskSatellites = 5;
        config.audioGpsMaskWarning = c.audio;
        fresh.gpsReader.gpsLinkBroken = c.linkBroken;
        config.nmeaData = c.nmeaData;
        // Built directly instead of through handlerIn, so the per-case recorder receives the
        // sounds; pseudo-GGA SLAM is off.
        GpsFixHandler handler(config, fresh, configureGpsFormat(c.nmeaData, 0), quiet, map);
        feed(fresh, handler, ggaAt("123519", kMunich, c.quality, c.satellites, c.dop));
        // The first fix colours lamp B (the indicator starts as a backslash).
        EXPECT_EQ(handler.readouts().lampA, LAMP_WHITE);
        EXPECT_EQ(handler.readouts().lampB, c.green ? LAMP_GREEN : LAMP_RED);
        EXPECT_EQ(quiet.played(), c.warned ? std::vector<std::string>{"SOUND_GPSWARNING"}
                                           : std::vector<std::string>{});
    }
}

// In GGA/GSA the GSA sentence supplies the dilution: its PDOP field, 6.5 here, is shown at once
// and used by the mask at the next GGA fix. A GSA without the DOP fields shows N/A and keeps the
// last dilution, 1.5.
TEST_F(FixHandler, GsaDilutionFeedsTheMaskOfGgaGsa) {
    config.gpsMaskQuality = 1;
    GpsFixHandler handler = handlerFor(0);
    context.gpsReader.currentSentence.store(withChecksum("GPGSA,A,3,04,05,,09,12,,,24,,,,,6.5,2.1,5.8"), 1);
    handler.onGpsStatus();
    EXPECT_EQ(utf8(handler.readouts().dilution), "6.5 ");
    fix(handler, ggaAt("123519", kMunich, 2, 8));
    EXPECT_EQ(handler.readouts().lampB, LAMP_RED);  // PDOP 6.5 is above 4.0

    context.gpsReader.currentSentence.store(withChecksum("GPGSA,A,3,04,05,,09,12,,,24,,,,,1.5,1.1,0.9"), 1);
    handler.onGpsStatus();
    fix(handler, ggaAt("123520", kMunich, 2, 8));
    EXPECT_EQ(handler.readouts().lampA, LAMP_GREEN);  // the coloured lamp changed side
    EXPECT_EQ(handler.readouts().lampB, LAMP_WHITE);
    EXPECT_DOUBLE_EQ(context.gpsFix.gpsDilution, 1.5);

    context.gpsReader.currentSentence.store(withChecksum("GPGSA,A,3,04,05"), 1);
    handler.onGpsStatus();
    EXPECT_EQ(utf8(handler.readouts().dilution), "N/A");
    EXPECT_DOUBLE_EQ(context.gpsFix.gpsDilution, 1.5);
}

// A mask quality of 4 would fail a judged GLL fix, yet the lamp is green and nothing sounds,
// because GLL carries no quality, satellites or dilution. After two fixes the colour sits on lamp
// A.
TEST_F(FixHandler, GllLampIsAlwaysGreen) {
    config.gpsMaskQuality = 4;
    GpsFixHandler handler = handlerFor(5);
    fix(handler, withChecksum("GPGLL,4807.038,N,01131.000,E,123519,A"));
    fix(handler, withChecksum("GPGLL,4807.038,N,01131.000,E,123520,A"));
    EXPECT_EQ(handler.readouts().lampA, LAMP_GREEN);
    EXPECT_TRUE(sounds.played().empty());
}

// The one-satellite fix is invalid and fixes nothing. The first valid fix sets the origin, the
// header reference and the survey box corners to the same UTM point, locks zone 32, and asks for
// the state buttons because the instrument is ready. At 45°N 9°E it gives the same numbers as the
// projection test.
TEST_F(FixHandler, FirstValidFixSetsOriginZoneAndStartsTheMap) {
    config.coordinatesDisplay = 1;
    config.colourMapView = 1;
    context.run.instrumentReady = true;
    GpsFixHandler handler = handlerFor(1);
    EXPECT_FALSE(fix(handler, ggaAt("120000", k45N9E, 2, 1)).valid);  // invalid: nothing fixed
    EXPECT_FALSE(context.gpsFix.firstFixSeen);
    EXPECT_TRUE(map.starts.empty());

    const GpsFixOutcome first = fix(handler, ggaAt("120000", k45N9E, 2, 8));
    EXPECT_TRUE(first.valid);
    EXPECT_TRUE(first.enableStateButtons);
    const GpsFixState& s = context.gpsFix;
    EXPECT_TRUE(s.firstFixSeen);
    EXPECT_NEAR(s.origin.easting, 500000.00, 0.005);
    EXPECT_NEAR(s.origin.northing, 4982950.40, 0.005);
    EXPECT_DOUBLE_EQ(s.headerReference.easting, s.origin.easting);
    EXPECT_DOUBLE_EQ(s.headerReference.northing, s.origin.northing);
    EXPECT_EQ(s.zone.utmZone, 32);
    EXPECT_DOUBLE_EQ(s.surveyBox.minEasting, s.origin.easting);
    EXPECT_DOUBLE_EQ(s.surveyBox.maxNorthing, s.origin.northing);
    EXPECT_EQ(utf8(handler.readouts().zone), "32");
    EXPECT_EQ(utf8(handler.readouts().utmEasting), "   500000.00 m");
    EXPECT_EQ(utf8(handler.readouts().utmNorthing), "  4982950.40 m");
    EXPECT_EQ(utf8(handler.readouts().speed), "");  // no speed at the first fix

    // The map starts at the origin and then takes the fix as an ordinary one.
    ASSERT_EQ(map.starts.size(), 1u);
    ASSERT_EQ(map.fixes.size(), 1u);
    EXPECT_DOUBLE_EQ(map.fixes[0].distance, 0.0);
    EXPECT_EQ(map.colourPieces, 1);

    // The second fix is passed on as an ordinary one, with its distance from the first. It neither
    // restarts the map nor asks for the state buttons again.
    const GpsFixOutcome second = fix(handler, ggaAt("120001", "4500.001,N,00900.000,E", 2, 8));
    EXPECT_FALSE(second.enableStateButtons);
    EXPECT_EQ(map.starts.size(), 1u);
    ASSERT_EQ(map.fixes.size(), 2u);
    EXPECT_NEAR(map.fixes[1].distance, 1.852, 0.01);  // a thousandth of a minute north
    EXPECT_NEAR(s.origin.easting, 500000.00, 0.005);  // the origin stays
}

// Latitude 45, longitude 9 is easting 500000.00 m, northing 4982950.40 m in
// zone 32: each display unit shows them divided by its length, "%12.2f" and
// the unit; an invalid fix takes the position off the UTM fields.
TEST_F(FixHandler, UtmTextsInEachDisplayUnit) {
    struct Case {
        int coordinatesDisplay;
        double metresPerUnit;
        const char* unit;
    };
    // Feet are 0.3048 m and US survey feet 1200/3937 m; for example, easting 500000 m is
    // 1640419.95 ft.
    const Case cases[] = {{1, 1.0, " m"}, {2, 0.3048, " ft"}, {3, 0.304800609601219, " USft"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        SurveyContext run;
        config.coordinatesDisplay = c.coordinatesDisplay;
        GpsFixHandler handler = handlerIn(run, 1);
        feed(run, handler, ggaAt("120000", k45N9E, 2, 8));
        const GpsReadouts& r = handler.readouts();
        for (const auto& [text, metres] : {std::pair{utf8(r.utmEasting), 500000.00},
                                           std::pair{utf8(r.utmNorthing), 4982950.40}}) {
            const std::string unit(c.unit);
            // The number fills exactly twelve characters before the unit; 4982950.40 m is
            // 16348262.47 ft, which still fits in twelve.
            ASSERT_EQ(text.size(), 12 + unit.size()) << text;
            EXPECT_EQ(text.substr(12), unit);
            // The tolerance allows half a centimetre of projection error, scaled into the unit,
            // plus the rounding of the two printed decimals.
            EXPECT_NEAR(std::stod(text.substr(0, 12)), metres / c.metresPerUnit, 0.005 / c.metresPerUnit + 0.005);
        }
        EXPECT_EQ(utf8(r.zone), "32");
        EXPECT_TRUE(r.coordinate1.empty());  // the geodetic fields are not drawn

        // One satellite makes the fix invalid, which replaces both UTM texts with N/A.
        feed(run, handler, ggaAt("120001", k45N9E, 2, 1));
        EXPECT_EQ(utf8(handler.readouts().utmEasting), "     N/A     ");
        EXPECT_EQ(utf8(handler.readouts().utmNorthing), "     N/A     ");
    }
}

TEST_F(FixHandler, MapIsStartedEvenWhenTheScreenIsBusyButFollowsOnlyAnActiveScreen) {
    config.colourMapView = 2;
    GpsFixHandler handler = handlerFor(1);
    // With the log screen inactive, the first fix still starts the map at the origin, but no fix
    // is passed on and no colour piece is closed.
    const GpsFixOutcome outcome = fix(handler, ggaAt("120000", k45N9E, 2, 8), false);
    EXPECT_FALSE(outcome.enableStateButtons);  // the instrument is not ready yet
    EXPECT_EQ(map.starts.size(), 1u);
    EXPECT_TRUE(map.fixes.empty());
    EXPECT_EQ(map.colourPieces, 0);

    map.review = true;  // in review the swath piece is still closed, the map not moved
    fix(handler, ggaAt("120001", k45N9E, 2, 8));
    EXPECT_TRUE(map.fixes.empty());
    EXPECT_EQ(map.colourPieces, 1);

    map.review = false;
    // While logging in Manual mode, the fix passed to the map carries both the logging and the
    // manual flags.
    context.logging.loggingState = LoggingState::Logging;
    context.derived.workingSurveyMode = SURVEY_MANUAL;
    fix(handler, ggaAt("120002", k45N9E, 2, 8));
    ASSERT_EQ(map.fixes.size(), 1u);
    EXPECT_TRUE(map.fixes[0].logging);
    EXPECT_TRUE(map.fixes[0].manual);
}

TEST_F(FixHandler, SpeedInEachUnitAndUnknownWithoutElapsedTime) {
    struct Case {
        int speedUnits;
        int mapUnits;
        const char* shown;
        double bar;
    };
    // 10 m in one second.
    const Case cases[] = {
        {0, 0, "10.00 m/s", 10.0},       {1, 0, "32.81 ft/s", 32.8084},  {2, 0, "36.00 km/h", 36.0},
        {3, 0, "22.37 mph", 22.369},     {0, 1, "10.00 m/s", 10.0},      {1, 1, "32.81 ft/s", 32.8084},
        {2, 1, "36.00 km/h", 36.0005},   {3, 2, "22.37 mph", 22.3686},   {7, 0, "10.00 m/s", 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.speedUnits) + " on map units " + std::to_string(c.mapUnits));
        SurveyContext fresh;
        config.speedUnits = c.speedUnits;
        config.mapUnits = c.mapUnits;
        GpsFixHandler handler = handlerIn(fresh, 3);
        feed(fresh, handler, llkAt("120000.00", 1000.0, 5000.0));
        feed(fresh, handler, llkAt("120001.00", 1000.0, 5010.0));
        EXPECT_EQ(utf8(handler.readouts().speed), c.shown);
        ASSERT_TRUE(handler.readouts().speedBarValue);
        EXPECT_NEAR(*handler.readouts().speedBarValue, c.bar, 0.01);
    }

    config.speedUnits = 2;
    config.mapUnits = 0;
    GpsFixHandler handler = handlerFor(3);
    fix(handler, llkAt("120000.00", 1000.0, 5000.0));
    fix(handler, llkAt("120000.00", 1000.0, 5010.0));  // the same time: no speed
    EXPECT_EQ(utf8(handler.readouts().speed), "  N/A km/h");
    EXPECT_FALSE(handler.readouts().speedBarValue);
    EXPECT_FALSE(context.gpsFix.groundSpeed);
    // Measured from the fix at 120000.00 on northing 5010: 20 m in two seconds is 10 m/s, or 36.00
    // km/h.
    fix(handler, llkAt("120002.00", 1000.0, 5030.0));  // the time moved on: known again
    EXPECT_EQ(utf8(handler.readouts().speed), "36.00 km/h");
}

// A continued file of the neighbouring zone moves the survey into that zone
// between two fixes: the fix before is in the other zone's grid, hundreds of
// kilometres away in numbers, and must not give a distance or a speed.
TEST_F(FixHandler, MovingIntoAnotherZoneStartsTheTrackAfresh) {
    // 0.008 minute of longitude at 45° is about 0.008 × 1852 × cos 45° ≈ 10.5 m, so the speed over
    // one second starts with 10.
    config.speedUnits = 0;
    GpsFixHandler handler = handlerFor(1);
    const std::string east = "4500.000,N,01159.000,E";      // zone 32, a kilometre from zone 33
    const std::string furtherEast = "4500.000,N,01159.008,E";  // about 10.5 m further east
    fix(handler, ggaAt("120000", east, 2, 8));
    fix(handler, ggaAt("120001", furtherEast, 2, 8));
    ASSERT_EQ(context.gpsFix.zone.utmZone, 32);
    const std::string walking = utf8(handler.readouts().speed);
    ASSERT_NE(walking.find("10."), std::string::npos) << walking;

    // moveIntoZone takes the new zone and a reference point in its grid. Here that point is
    // 11°59'E projected into zone 33 with the zone held fixed.
    int zone = 33;
    const UtmCoordinates first = geodeticToUtm(45.0, 11.0 + 59.0 / 60.0, zone, true);
    context.gpsFix.moveIntoZone(33, {first.easting, first.northing});
    // This fix lies in zone 33's grid and the previous one in zone 32's, so the handler reports
    // distance 0 and leaves the speed text as it was.
    fix(handler, ggaAt("120002", furtherEast, 2, 8));
    EXPECT_EQ(utf8(handler.readouts().speed), walking) << "no speed across the two grids";
    ASSERT_FALSE(map.fixes.empty());
    EXPECT_EQ(map.fixes.back().distance, 0.0);
    EXPECT_NEAR(map.fixes.back().position.easting, geodeticToUtm(45.0, 11.0 + 59.008 / 60.0, zone, true).easting,
                0.01);

    fix(handler, ggaAt("120003", east, 2, 8));  // back west in the new grid: the speed is known again
    EXPECT_NE(utf8(handler.readouts().speed).find("10."), std::string::npos) << utf8(handler.readouts().speed);
}

// loggedFixCount grows only while logging, with the instrument link up and outside Manual mode,
// and invalid fixes count too. The limit is reached on the fix that brings the count to
// MAX_LOGGED_FIXES, shown as 7200. It is only reported: ending logging is left to the screen.
TEST_F(FixHandler, LoggedFixCountAndItsLimit) {
    GpsFixHandler handler = handlerFor(1);
    fix(handler, ggaAt("120000", k45N9E, 2, 8));
    EXPECT_EQ(context.gpsReader.loggedFixCount, 0);  // not logging
    EXPECT_EQ(utf8(handler.readouts().fixCount), "");

    context.logging.loggingState = LoggingState::Logging;
    fix(handler, ggaAt("120001", k45N9E, 2, 8));
    fix(handler, ggaAt("120002", k45N9E, 0, 8));  // invalid fixes count too
    EXPECT_EQ(context.gpsReader.loggedFixCount, 2);
    EXPECT_EQ(utf8(handler.readouts().fixCount), "    2");

    context.logging.instrumentLinkUp = false;  // nothing was written for it
    fix(handler, ggaAt("120003", k45N9E, 2, 8));
    context.logging.instrumentLinkUp = true;
    context.derived.workingSurveyMode = SURVEY_MANUAL;  // the reader counts in Manual mode
    fix(handler, ggaAt("120004", k45N9E, 2, 8));
    EXPECT_EQ(context.gpsReader.loggedFixCount, 2);

    context.derived.workingSurveyMode = SURVEY_AUTO;
    // Starting from MAX_LOGGED_FIXES − 2, the next fix brings the count one below the limit and
    // the one after reaches it.
    context.gpsReader.loggedFixCount = MAX_LOGGED_FIXES - 2;
    EXPECT_FALSE(fix(handler, ggaAt("120005", k45N9E, 2, 8)).fixLimitReached);
    const GpsFixOutcome last = fix(handler, ggaAt("120006", k45N9E, 2, 8));
    EXPECT_TRUE(last.fixLimitReached);
    EXPECT_EQ(utf8(handler.readouts().fixCount), " 7200");
    EXPECT_EQ(context.logging.loggingState, LoggingState::Logging)
        << "the screen ends logging once what was read until now is in the file";
    EXPECT_EQ(FIX_LIMIT_TEXT,
              "Maximum number of GPS positions reached.\r\nCurrent data file is saved.\r\n"
              "Please press OK and restart the program.");
}

TEST_F(FixHandler, DrawnFieldsLoseTheRedOfALinkBreak) {
    GpsFixHandler handler = handlerFor(0);
    // linkBreakRedFields gives the fields a link break turns red for a format, here format 0,
    // GGA/GSA. Each field loses its red when a fix redraws it.
    context.gpsReader.redFields = linkBreakRedFields(0);
    fix(handler, ggaAt("120000", k45N9E, 2, 8));
    // GGA/GSA draws all but the dilution, which waits for the GSA sentence.
    EXPECT_EQ(context.gpsReader.redFields, GPS_FIELD_DILUTION);
    context.gpsReader.currentSentence.store(withChecksum("GPGSA,A,3,04,05,,09,12,,,24,,,,,1.5,1.1,0.9"), 1);
    handler.onGpsStatus();
    EXPECT_EQ(context.gpsReader.redFields, 0u);

    // For GGA the red set is both lamps, the dilution, the satellites, the UTM easting and
    // northing, and the zone.
    EXPECT_EQ(linkBreakRedFields(1), GPS_FIELD_LAMP_A | GPS_FIELD_LAMP_B | GPS_FIELD_DILUTION |
                                         GPS_FIELD_SATELLITES | GPS_FIELD_UTM_EASTING | GPS_FIELD_UTM_NORTHING |
                                         GPS_FIELD_ZONE);

    // A local grid's values stand in the place of the UTM ones and take their red off.
    SurveyContext grid;
    config.coordinatesDisplay = 1;
    GpsFixHandler local = handlerIn(grid, 3);
    grid.gpsReader.redFields = linkBreakRedFields(1);
    // LLK fills the UTM easting and northing fields with local grid values and clears their red;
    // the zone field stays red.
    feed(grid, local, llkAt("120000.00", 1000.0, 5000.0));
    EXPECT_EQ(grid.gpsReader.redFields, GPS_FIELD_ZONE);  // a local grid has no zone
}

}  // namespace
}  // namespace velox
