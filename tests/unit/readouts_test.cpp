// The texts of the logging screen and the rectangles of the information block.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "display/readouts.h"
#include "screen_sizes.h"

using namespace velox;

namespace {

// Every character 6 pixels wide (bold 7, caption 10), about the normal text font's average.
int fixedWidth(std::string_view text, ReadoutFont font) {
    // The two bold fonts count 7 pixels a character, ChannelCaption 10 and every other font 6.
    // "Battery: " in a normal font therefore measures 9 × 6 = 54 pixels.
    const bool bold = font == ReadoutFont::TextBold || font == ReadoutFont::InformationBold;
    const int per = bold ? 7 : font == ReadoutFont::ChannelCaption ? 10 : 6;
    return static_cast<int>(text.size()) * per;
}

// Only these fields are set; everything else in the input keeps its default, including no
// instrument and no sensor count.
LoggingLayoutInput screen(int w, int h, bool portrait, bool map) {
    LoggingLayoutInput in;
    in.clientWidth = w;
    in.clientHeight = h;
    in.portrait = portrait;
    in.lineHeight = 18;
    in.mapViewActive = map;
    return in;
}

// As the window does on a narrow screen: the information block's font
// narrows (here from 6 to 3 pixels a character) until the block fits.
ReadoutLayout fittedReadouts(const ReadoutInput& in) {
    // Tries 6, 5, 4 and then 3 pixels a character. The layout at 3 is returned even if it still
    // does not fit, so a caller sees informationFits false rather than the loop running on
    // forever.
    for (int per = 6;; --per) {
        const TextWidth width = [per](std::string_view text, ReadoutFont font) {
            // Only the information fonts narrow, and bold stays one pixel wider than plain. Every
            // other font keeps its fixedWidth width.
            if (font == ReadoutFont::Information) return static_cast<int>(text.size()) * per;
            if (font == ReadoutFont::InformationBold) return static_cast<int>(text.size()) * (per + 1);
            return fixedWidth(text, font);
        };
        ReadoutLayout r = layoutReadouts(in, width);
        if (r.informationFits || per == 3) return r;
    }
}

ReadoutLayout readoutsFor(const LoggingLayout& layout, bool gps = true) {
    ReadoutInput in;
    in.layout = layout;
    in.gpsInput = gps;
    // Uses fixedWidth, so the information block is never narrowed here, unlike fittedReadouts.
    return layoutReadouts(in, fixedWidth);
}

bool overlap(const Rect& a, const Rect& b) {
    // A zero-width rectangle never overlaps anything, which keeps hidden fields and absent panes
    // out of every check. The comparisons are strict, so two rectangles that only share an edge do
    // not count as overlapping.
    return a.width > 0 && b.width > 0 && a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

// Everything the operator sees at once besides the texts: panes and the buttons of every state.
std::vector<Rect> takenPlaces(const LoggingLayout& l) {
    // The eight panes and the pause button always count. The map, the speed bar and the map
    // buttons count only when the layout shows them, and every state button counts.
    std::vector<Rect> taken{l.profileA, l.profileB, l.profileC, l.decay, l.barQ, l.barI, l.numbers, l.pauseButton};
    if (l.mapShown) taken.push_back(l.map);
    if (l.speedBarShown) taken.push_back(l.speedBar);
    for (const Rect& b : l.stateButtons) taken.push_back(b);
    if (l.mapButtonsShown)
        for (const Rect& b : l.mapButtons) taken.push_back(b);
    return taken;
}

LoggingLayoutInput screen(const test::ScreenSize& s, bool map) {
    LoggingLayoutInput in = screen(s.clientWidth(), s.clientHeight(), s.portrait(), map);
    // The screen's own line height replaces the 18 set by the other overload.
    in.lineHeight = s.lineHeight;
    return in;
}

std::string describe(const test::ScreenSize& s, InstrumentType type, int sensors, bool gps) {
    // Builds the failure message that names the screen, the instrument, the sensor count and, when
    // it is off, the GPS.
    return s.describe() + " " + instrumentName(type) + " sensors " + std::to_string(sensors) + (gps ? "" : " no GPS");
}

}  // namespace

TEST(Readouts, StatusLine) {
    // State 1 shows Monitoring, 2 Stand By and 3 Logging, each with the survey mode in brackets.
    // State 0 shows the file name, and with an empty name "File:" followed by spaces.
    EXPECT_EQ(statusText(2, SURVEY_WHEEL, "", true), "Stand By (Wheel)");
    EXPECT_EQ(statusText(1, SURVEY_MANUAL, "", false), "Monitoring (Manual)");
    EXPECT_EQ(statusText(3, SURVEY_AUTO, "", true), "Logging (Auto)");
    EXPECT_EQ(statusText(0, SURVEY_AUTO, "251211_3.RX2", true), "File: 251211_3.RX2");
    EXPECT_EQ(statusText(0, SURVEY_AUTO, "", false), "File:        ");
}

TEST(Readouts, ChannelCaptions) {
    struct Case {
        InstrumentType type;
        int view;
        bool review;
        int component;
        int dipole;
        std::string caption;
    };
    // The same EM61-LX2 view 0 gives twelve spaces live but "Review" in review. EM34-3 view 1
    // gives an empty caption.
    const Case cases[] = {
        {InstrumentType::Em61Lx2, 3, false, 0, 0, "Ch F"},
        {InstrumentType::Em61Lx2, 0, false, 0, 0, "            "},
        {InstrumentType::Em61Mk2, 4, false, 0, 0, "Channel 4/T"},
        {InstrumentType::Em31Mk2, 2, false, 0, 0, "Inphase"},
        {InstrumentType::Em38, 1, false, 1, 1, "Inphase HDM"},
        {InstrumentType::Em38, 1, false, 0, 0, "Conductivity VDM"},
        {InstrumentType::Em38Mk2, 3, false, 0, 0, "Conductivity 0.5 m"},
        {InstrumentType::Em34_3, 1, false, 0, 0, ""},
        {InstrumentType::Em61Lx2, 2, true, 0, 0, "Review ChL"},
        {InstrumentType::Em61Mk2, 4, true, 0, 0, "Review Ch4/T"},
        {InstrumentType::Em31Mk2, 1, true, 0, 0, "Review Conductivity"},
        {InstrumentType::Em38Mk2, 4, true, 0, 0, "Review Inphase 0.5 m"},
        {InstrumentType::Grad601, 1, true, 0, 0, "Review"},
        {InstrumentType::Em61Lx2, 0, true, 0, 0, "Review"},
    };
    for (const Case& c : cases) {
        ChannelCaptionInput in{c.type, c.view, c.review, c.component, c.dipole};
        EXPECT_EQ(channelCaption(in), c.caption) << instrumentName(c.type) << " view " << c.view;
    }
}

TEST(Readouts, NumbersPane) {
    // Two sensors give six labels, left then right, each with E, L and F. One sensor gives three
    // "Ch" labels.
    EXPECT_EQ(numbersPaneLabels(InstrumentType::Em61Lx2, 2, 0),
              (std::vector<std::string>{"LE:", "LL:", "LF:", "RE:", "RL:", "RF:"}));
    EXPECT_EQ(numbersPaneLabels(InstrumentType::Em61Lx2, 1, 0), (std::vector<std::string>{"ChE:", "ChL:", "ChF:"}));
    EXPECT_EQ(numbersPaneLabels(InstrumentType::Grad601, 2, 0), (std::vector<std::string>{"G #1:", "G #2:"}));
    EXPECT_EQ(numbersPaneLabels(InstrumentType::Em31Mk2, 1, 1), (std::vector<std::string>{"Dipole: Horiz."}));
    // An EM61-LX2 value has one decimal in 9 characters, so "12.3" gets five spaces. An EM61-MK2
    // value takes 10 characters, so "-5.0" gets six.
    EXPECT_EQ(numbersValueText(InstrumentType::Em61Lx2, 12.34), "     12.3");
    EXPECT_EQ(numbersValueText(InstrumentType::Em61Mk2, -5.0), "      -5.0");
    EXPECT_EQ(em38Mk2ValueText(1, '1', 2.5), "I1:      2.50");
    EXPECT_EQ(scaleLimitText(InstrumentType::Grad601, 2.5), "2.5 nT/m");
    EXPECT_EQ(scaleLimitText(InstrumentType::Em61Lx2, 500), "500.0 mV");
    // For the EM31-MK2 the last argument picks the unit: false gives mS/m and true ppt, with no
    // space before it.
    EXPECT_EQ(scaleLimitText(InstrumentType::Em31Mk2, 40, false), "40mS/m");
    EXPECT_EQ(scaleLimitText(InstrumentType::Em31Mk2, -25, true), "-25ppt");
}

// The information block is wide when the profile is wider than 300 pixels:
// it then shows the total time and the long battery labels.
TEST(Readouts, NarrowAndWideInformationBlock) {
    EXPECT_FALSE(wideInformationBlock(300));
    EXPECT_TRUE(wideInformationBlock(301));
    // One layout is reused and only profileArea.width changes, so the wide or narrow choice
    // follows from that width alone.
    LoggingLayout layout = layoutLandscape(screen(1024, 724, false, true));
    for (const int profileWidth : {300, 301}) {
        layout.profileArea.width = profileWidth;
        const ReadoutLayout r = readoutsFor(layout);
        const bool wide = profileWidth == 301;
        EXPECT_EQ(r.wideBlock, wide);
        // The wide block shows the total time in place of the stations.
        EXPECT_EQ(r.used[INFO_TIME], wide);
        EXPECT_EQ(r.used[INFO_STATIONS], !wide);
        EXPECT_EQ(r.fields[INFO_BATTERY].label, wide ? "Battery: " : "B:");
        EXPECT_EQ(r.fields[INFO_CURRENT].label, wide ? "Current: " : "T:");
    }
    SurveyConfig config;
    EXPECT_EQ(instrumentStatusLabels(InstrumentType::Em61Lx2, config, false), (std::vector<std::string>{"B:", "T:"}));
    // With instrumentEnabled 0 and the last argument true, the second label reads "Disabled"
    // instead of "T:".
    config.instrumentEnabled = 0;
    EXPECT_EQ(instrumentStatusLabels(InstrumentType::Em61Lx2, config, true)[1], "Disabled");
}

TEST(Readouts, GpsDisabledShowsOnlyItsLabel) {
    // Without GPS the positions slot holds only the "GPS Disabled" label, and every GPS slot is
    // left unused.
    const ReadoutLayout r = readoutsFor(layoutLandscape(screen(1024, 724, false, false)), false);
    EXPECT_EQ(r.gpsDisabledLabel, "GPS Disabled");
    EXPECT_EQ(r.fields[INFO_POSITIONS].label, "GPS Disabled");
    for (const InfoSlot slot : {INFO_POSITIONS, INFO_QUALITY, INFO_SATELLITES, INFO_DILUTION, INFO_COORD1, INFO_COORD2})
        EXPECT_FALSE(r.used[slot]) << slot;
    const ReadoutLayout withGps = readoutsFor(layoutLandscape(screen(1024, 724, false, true)));
    EXPECT_TRUE(withGps.gpsDisabledLabel.empty());
    EXPECT_EQ(withGps.fields[INFO_COORD1].label, "Lat:");
    EXPECT_EQ(withGps.fields[INFO_DILUTION].label, "HDOP:");
}

// Fields keep their order, stay on the screen and off the panes and buttons
// (the EM61-MK2's mode, battery and current included).
TEST(Readouts, InformationBlockStaysInItsPlace) {
    // Runs both EM61 instruments over every screen size, with and without the map, in each
    // coordinate display.
    for (const InstrumentType instrument : {InstrumentType::Em61Lx2, InstrumentType::Em61Mk2}) {
        for (const test::ScreenSize& s : test::kScreenSizes) {
            for (const bool map : {true, false}) {
                for (const CoordinateDisplay coordinates :
                     {CoordinateDisplay::Geodetic, CoordinateDisplay::Utm, CoordinateDisplay::LocalGrid}) {
                    LoggingLayoutInput layoutIn = screen(s, map);
                    layoutIn.instrument = instrument;
                    const LoggingLayout l = layoutLoggingScreen(layoutIn);
                    ReadoutInput in;
                    in.layout = l;
                    in.instrument = instrument;
                    in.coordinates = coordinates;
                    // The block may narrow its font here; the test requires that it then fits.
                    const ReadoutLayout r = fittedReadouts(in);
                    const std::string where =
                        instrumentName(instrument) + " " + s.describe() + (map ? " map" : " no map");
                    EXPECT_TRUE(r.informationFits) << where;
                    for (int slot = 0; slot < INFO_SLOT_COUNT; ++slot) {
                        const InfoField& f = r.fields[slot];
                        // A label height of 0 marks an unused slot, which is skipped both here and
                        // as the other member of a pair.
                        if (f.labelRect.height == 0) continue;
                        EXPECT_LE(f.valueRect.right(), s.clientWidth()) << where << " slot " << slot;
                        // Fields must end above the status band at the foot of the window.
                        EXPECT_LE(f.valueRect.bottom(), s.clientHeight() - kStatusBand) << where << " slot " << slot;
                        for (const Rect& t : takenPlaces(l)) {
                            EXPECT_FALSE(overlap(f.labelRect, t)) << where << " slot " << slot;
                            EXPECT_FALSE(overlap(f.valueRect, t)) << where << " slot " << slot;
                        }
                        // Starting at slot + 1 checks each pair of fields once.
                        for (int other = slot + 1; other < INFO_SLOT_COUNT; ++other) {
                            if (r.fields[other].labelRect.height == 0) continue;
                            EXPECT_FALSE(overlap(f.valueRect, r.fields[other].valueRect)) << where << " " << slot;
                            EXPECT_FALSE(overlap(f.labelRect, r.fields[other].valueRect)) << where << " " << slot;
                        }
                    }
                    // Reading order: line first, the coordinates after the lamps and the quality.
                    auto before = [&](InfoSlot a, InfoSlot b) {
                        const Rect& ra = r.fields[a].valueRect;
                        const Rect& rb = r.fields[b].valueRect;
                        // Reading order: a higher field comes first, and on the same row the one
                        // further left does.
                        return ra.y < rb.y || (ra.y == rb.y && ra.x < rb.x);
                    };
                    EXPECT_TRUE(before(INFO_LINE, INFO_POSITIONS)) << where;
                    EXPECT_TRUE(before(INFO_LAMPS, INFO_QUALITY)) << where;
                    EXPECT_TRUE(before(INFO_QUALITY, INFO_COORD1)) << where;
                    EXPECT_TRUE(before(INFO_COORD1, INFO_COORD2)) << where;
                    if (coordinates == CoordinateDisplay::Utm) {
                        EXPECT_TRUE(before(INFO_COORD2, INFO_ZONE)) << where;
                    }
                }
            }
        }
    }
}

// What the coordinate fields are for each display choice and input kind,
// and which of them a GPS connection break paints red.
TEST(Readouts, CoordinateFieldsByDisplay) {
    // The first argument is the display choice and the second the input format. Display 0 gives
    // geodetic, 1 to 3 give UTM with format 1, and formats 3, 4 and 7 give a local grid even with
    // display 1.
    EXPECT_EQ(coordinateDisplayOf(0, 1), CoordinateDisplay::Geodetic);
    for (const int display : {1, 2, 3}) EXPECT_EQ(coordinateDisplayOf(display, 1), CoordinateDisplay::Utm);
    EXPECT_EQ(coordinateDisplayOf(2, 8), CoordinateDisplay::Utm);  // pseudo-GLL carries latitude and longitude
    for (const int format : {3, 4, 7}) EXPECT_EQ(coordinateDisplayOf(1, format), CoordinateDisplay::LocalGrid);

    const LoggingLayout l = layoutLandscape(screen(1024, 724, false, true));
    struct Case {
        CoordinateDisplay coordinates;
        const char* first;
        const char* second;
        bool zone;
        uint32_t red1;
        uint32_t red2;
    };
    const Case cases[] = {
        {CoordinateDisplay::Geodetic, "Lat:", "Lon:", false, GPS_FIELD_COORDINATE_1, GPS_FIELD_COORDINATE_2},
        {CoordinateDisplay::Utm, "N:", "E:", true, GPS_FIELD_UTM_NORTHING, GPS_FIELD_UTM_EASTING},
        {CoordinateDisplay::LocalGrid, "N:", "E:", false, GPS_FIELD_COORDINATE_1 | GPS_FIELD_UTM_NORTHING,
         GPS_FIELD_COORDINATE_2 | GPS_FIELD_UTM_EASTING},
    };
    for (const Case& c : cases) {
        ReadoutInput in;
        in.layout = l;
        in.coordinates = c.coordinates;
        const ReadoutLayout r = layoutReadouts(in, fixedWidth);
        EXPECT_EQ(r.fields[INFO_COORD1].label, c.first);
        EXPECT_EQ(r.fields[INFO_COORD2].label, c.second);
        EXPECT_EQ(r.used[INFO_ZONE], c.zone);
        if (c.zone) {
            EXPECT_EQ(r.fields[INFO_ZONE].label, "Z:");
        }
        EXPECT_TRUE(r.used[INFO_LAMPS]);
        // "-88888888.88 USft" fits each projected value in its field.
        if (c.coordinates != CoordinateDisplay::Geodetic) {
            // Each projected value must have room for the widest value shown.
            EXPECT_GE(r.fields[INFO_COORD1].valueRect.width, fixedWidth("-88888888.88 USft", ReadoutFont::Information));
        }
        EXPECT_EQ(gpsFieldsOf(INFO_COORD1, c.coordinates), c.red1);
        EXPECT_EQ(gpsFieldsOf(INFO_COORD2, c.coordinates), c.red2);
    }
    EXPECT_EQ(gpsFieldsOf(INFO_LAMPS, CoordinateDisplay::Utm), GPS_FIELD_LAMP_A | GPS_FIELD_LAMP_B);
    EXPECT_EQ(gpsFieldsOf(INFO_ZONE, CoordinateDisplay::Utm), GPS_FIELD_ZONE);
    EXPECT_EQ(gpsFieldsOf(INFO_QUALITY, CoordinateDisplay::Utm), 0u);  // a break leaves the quality alone
    EXPECT_EQ(gpsFieldsOf(INFO_STATION, CoordinateDisplay::Utm), 0u);
    // Without GPS the lamps slot is not used.
    EXPECT_FALSE(readoutsFor(l, false).used[INFO_LAMPS]);

    // Lamp A left of lamp B, both round and inside their field.
    const Rect field{100, 50, 24, 18};
    // Two lamps in a field 24 by 18 pixels: each at least 8 pixels across, the first ending left
    // of where the second starts.
    const auto lamps = lampCircles(field);
    EXPECT_LT(lamps[0].right(), lamps[1].x);
    for (const Rect& lamp : lamps) {
        EXPECT_EQ(lamp.width, lamp.height);
        EXPECT_GE(lamp.width, 8);
        EXPECT_TRUE(lamp.x >= field.x && lamp.right() <= field.right() && lamp.y >= field.y &&
                    lamp.bottom() <= field.bottom());
    }
}

// The EM61-LX2 alarm indicator stands on the top line: centred over the map,
// or without the map at the right end of the line over the profiles; clear
// of the status, the file line and the map-size caption, inside the window.
TEST(Readouts, AlarmIndicatorWithAndWithoutTheMap) {
    for (const test::ScreenSize& s : test::kScreenSizes) {
        for (const bool map : {true, false}) {
            for (const int sensors : {1, 2}) {
                const LoggingLayout l = layoutLoggingScreen(screen(s, map));
                ReadoutInput in;
                in.layout = l;
                in.sensorCount = sensors;
                const ReadoutLayout r = layoutReadouts(in, fixedWidth);
                const std::string where = s.describe() + (map ? " map" : " no map") + " sensors " +
                                          std::to_string(sensors);
                const Rect& region = r.alarm.region;
                // Two sensors give three alarm boxes and one sensor gives one.
                ASSERT_EQ(r.alarm.boxes.size(), sensors == 2 ? 3u : 1u) << where;
                EXPECT_GE(region.y, 0) << where;
                // The indicator stands entirely above the profile area.
                EXPECT_LE(region.bottom(), l.profileArea.y) << where;
                const Rect& under = map ? l.map : l.profileArea;
                EXPECT_GE(region.x, under.x) << where;
                EXPECT_LE(region.right(), under.right()) << where;
                if (map) {
                    const Rect& box = r.alarm.boxes[sensors == 2 ? 1 : 0];
                    // With the map the middle box, index 1 of three or the only one, is centred on
                    // the map to within one pixel.
                    EXPECT_LE(std::abs(box.x + box.width / 2 - (l.map.x + l.map.width / 2)), 1) << where;
                }
                for (const Rect& text : {r.status, r.fileLine, r.mapSize})
                    EXPECT_FALSE(overlap(region, text)) << where << " text at " << text.x;
            }
        }
    }
    ReadoutInput mk2;
    mk2.layout = layoutLandscape(screen(1024, 724, false, true));
    mk2.instrument = InstrumentType::Em61Mk2;
    // The EM61-MK2 gets no alarm boxes at all.
    EXPECT_TRUE(layoutReadouts(mk2, fixedWidth).alarm.boxes.empty());
}

// Landscape without the map: every line of the information block (battery
// and current included) and the speed caption inside the window above the
// status band, off every pane and button.
TEST(Readouts, LandscapeWithoutMapFitsEveryLine) {
    for (const test::ScreenSize& s : test::kScreenSizes) {
        // Portrait sizes are skipped; this test covers landscape only.
        if (s.portrait()) continue;
        for (const InstrumentType type : kAllInstruments) {
            for (const int sensors : {1, 2}) {
                for (const bool gps : {true, false}) {
                    LoggingLayoutInput layoutIn = screen(s, false);
                    layoutIn.instrument = type;
                    layoutIn.sensorCount = sensors;
                    layoutIn.gpsInput = gps;
                    const LoggingLayout l = layoutLandscape(layoutIn);
                    ReadoutInput in;
                    in.layout = l;
                    in.instrument = type;
                    in.gpsInput = gps;
                    const ReadoutLayout r = layoutReadouts(in, fixedWidth);
                    const std::string where = describe(s, type, sensors, gps);
                    EXPECT_TRUE(r.informationFits) << where;
                    // The battery line shows only for EM61 instruments and the mode only for the
                    // EM61-MK2.
                    EXPECT_EQ(r.used[INFO_BATTERY], isEm61(type)) << where;
                    EXPECT_EQ(r.used[INFO_MODE], type == InstrumentType::Em61Mk2) << where;
                    std::vector<Rect> texts;
                    for (const InfoField& f : r.fields) {
                        if (f.labelRect.height == 0) continue;
                        texts.push_back(f.labelRect);
                        texts.push_back(f.valueRect);
                    }
                    // The speed caption is checked only with GPS input.
                    if (gps) texts.push_back(r.speed);
                    for (const Rect& text : texts) {
                        EXPECT_GE(text.x, 0) << where;
                        EXPECT_LE(text.right(), s.clientWidth()) << where;
                        EXPECT_LE(text.bottom(), s.clientHeight() - kStatusBand) << where;
                        for (const Rect& t : takenPlaces(l)) EXPECT_FALSE(overlap(text, t)) << where;
                    }
                    if (gps) {
                        for (const InfoField& f : r.fields) EXPECT_FALSE(overlap(f.labelRect, r.speed)) << where;
                        for (const InfoField& f : r.fields) EXPECT_FALSE(overlap(f.valueRect, r.speed)) << where;
                    }
                }
            }
        }
    }
}

// The speed caption stays beside its bar (under it, or in the line above it
// where the bar stands at the foot of the screen), never under a button nor
// in the status band with the data-file warning, and the file line sharing
// its line stops short of it; in every layout.
TEST(Readouts, SpeedCaptionNeverUnderAButtonNorTheWarning) {
    auto check = [](const test::ScreenSize& s, bool map) {
        const LoggingLayout l = layoutLoggingScreen(screen(s, map));
        const ReadoutLayout r = readoutsFor(l);
        const Rect speed = r.speed;
        const std::string where = s.describe() + (map ? " map" : " no map");
        // The caption counts as under the bar if it starts at the bar's bottom or one pixel lower.
        // Otherwise it must end one pixel above the bar's top.
        const bool under = speed.y >= l.speedBar.bottom() && speed.y <= l.speedBar.bottom() + 1;
        EXPECT_TRUE(under || speed.bottom() + 1 == l.speedBar.y) << where;
        EXPECT_GE(speed.height, s.lineHeight - 2) << where;
        EXPECT_GE(speed.x, l.speedBar.x) << where;
        EXPECT_LE(speed.right(), l.speedBar.right()) << where;
        EXPECT_LE(speed.bottom(), s.clientHeight() - kStatusBand) << where;
        std::vector<Rect> buttons(l.stateButtons.begin(), l.stateButtons.end());
        buttons.push_back(l.pauseButton);
        if (l.mapButtonsShown) buttons.insert(buttons.end(), l.mapButtons.begin(), l.mapButtons.end());
        for (const Rect& b : buttons) EXPECT_FALSE(overlap(speed, b)) << where;
        for (const Rect& t : takenPlaces(l)) EXPECT_FALSE(overlap(r.writeHealth, t)) << where;
        for (const Rect& text : {speed, r.fileLine, r.status, r.scaleMin})
            EXPECT_FALSE(overlap(r.writeHealth, text)) << where;
        EXPECT_FALSE(overlap(speed, r.fileLine)) << where;
        // The write-health area sits at the bottom of the window, at least kStatusBand - 2 pixels
        // tall.
        EXPECT_EQ(r.writeHealth.bottom(), s.clientHeight()) << where;
        EXPECT_GE(r.writeHealth.height, kStatusBand - 2) << where;
    };
    for (const bool map : {true, false})
        for (const test::ScreenSize& s : test::kScreenSizes) check(s, map);
}

// In portrait the reading-scale limits stand over and under the profile area
// too, in the free lines there: clear of every pane, button and text.
TEST(Readouts, PortraitProfileScaleLimits) {
    for (const test::ScreenSize& s : test::kScreenSizes) {
        if (!s.portrait()) continue;
        for (const bool map : {true, false}) {
            const LoggingLayout l = layoutLoggingScreen(screen(s, map));
            const ReadoutLayout r = readoutsFor(l);
            const std::string where = s.describe() + (map ? " map" : " no map");
            ASSERT_GT(r.profileScaleMax.width, 0) << where;
            // The upper limit ends exactly where the profile area starts, and the lower limit
            // starts one pixel below the area's bottom.
            EXPECT_EQ(r.profileScaleMax.bottom(), l.profileArea.y) << where;
            EXPECT_GE(r.profileScaleMax.height, s.lineHeight - 2) << where;
            EXPECT_EQ(r.profileScaleMin.y, l.profileArea.bottom() + 1) << where;
            for (const Rect& limit : {r.profileScaleMax, r.profileScaleMin}) {
                for (const Rect& t : takenPlaces(l))
                    EXPECT_FALSE(overlap(limit, t)) << where << " place " << t.x << "," << t.y << " " << t.width;
                for (const Rect& text : {r.speed, r.scaleMax, r.scaleMin, r.status, r.mapSize})
                    EXPECT_FALSE(overlap(limit, text)) << where << " text " << text.x << "," << text.y;
                for (const InfoField& f : r.fields) {
                    EXPECT_FALSE(overlap(limit, f.labelRect)) << where;
                    EXPECT_FALSE(overlap(limit, f.valueRect)) << where;
                }
            }
        }
    }
    const LoggingLayout landscape = layoutLoggingScreen(screen(1024, 730, false, true));
    // In landscape the profile scale limits are not placed, so their width is 0.
    EXPECT_EQ(readoutsFor(landscape).profileScaleMax.width, 0);
}

// Without the map the button row starts under the middle of the speed bar:
// the caption stands on the part of the bar left of the buttons, clear of
// them and nearer that part's middle than the bar's. With the map it is
// centred under its bar, or ends the line above it where the map takes the
// height down to the bar.
TEST(Readouts, SpeedCaptionCentredLeftOfTheButtons) {
    for (const test::ScreenSize& s : test::kScreenSizes) {
        if (s.portrait()) continue;
        const LoggingLayout row = layoutLandscape(screen(s, false));
        // The caption is asked for at a width of 120 pixels.
        const Rect caption = speedCaptionRect(row, 120);
        const std::string where = s.describe();
        // The caption must be nearer the middle of the bar's free part, from the bar's left edge
        // to the button row, than the middle of the whole bar.
        const int freeMiddle = (row.speedBar.x + row.buttonArea.x) / 2;
        const int barMiddle = row.speedBar.x + row.speedBar.width / 2;
        const int centre = caption.x + caption.width / 2;
        EXPECT_LT(caption.right(), row.buttonArea.x) << where;
        EXPECT_GE(caption.x, row.speedBar.x) << where;
        EXPECT_LT(std::abs(centre - freeMiddle), std::abs(centre - barMiddle)) << where;

        const LoggingLayout withMap = layoutLandscape(screen(s, true));
        const Rect beside = speedCaptionRect(withMap, 120);
        // A caption in the line above the bar ends at the bar's right edge. One under the bar is
        // centred on it to within one pixel.
        if (beside.y < withMap.speedBar.y)
            EXPECT_EQ(beside.right(), withMap.speedBar.right()) << where;
        else
            EXPECT_LE(std::abs(beside.x + beside.width / 2 - (withMap.speedBar.x + withMap.speedBar.width / 2)), 1)
                << where;
    }
}

TEST(Readouts, TopLine) {
    const LoggingLayout l = layoutLandscape(screen(1024, 724, false, true));
    const ReadoutLayout r = readoutsFor(l);
    // These positions are fixed offsets: the status starts at 21, the active component 15 pixels
    // after the status and the marker 20 pixels after it.
    EXPECT_EQ(r.status.x, 21);
    EXPECT_EQ(r.activeComponent.x, r.status.right() + 15);
    EXPECT_EQ(r.marker.x, r.status.right() + 20);
    EXPECT_EQ(r.mapSize.right(), l.map.right());
    // The EM61-LX2 centres the channel caption over the map, where its alarm boxes are.
    EXPECT_EQ(r.channelCaption.x + r.channelCaption.width / 2, l.map.x + l.map.width / 2);
    // The map takes the height down to the speed bar: its caption ends the line above it, after the file name.
    EXPECT_EQ(r.speed.bottom() + 1, l.speedBar.y);
    EXPECT_EQ(r.speed.right(), l.speedBar.right());
    EXPECT_EQ(r.fileLine.y, r.speed.y);
    EXPECT_LT(r.fileLine.right(), r.speed.x);
    // The caption font is used for the pause hint from a value of 1000 up, and not at 999.
    EXPECT_FALSE(pauseHintUsesCaptionFont(999));
    EXPECT_TRUE(pauseHintUsesCaptionFont(1000));
}
