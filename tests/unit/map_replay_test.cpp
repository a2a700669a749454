// Replaying an EM61-LX2 data file onto the map draws what the live map drew.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "acquisition/em61_decode.h"
#include "acquisition/em61_handler.h"
#include "config/survey_config.h"
#include "config/survey_context.h"
#include "data_file_test_support.h"
#include "display/swath.h"
#include "logging/data_file.h"
#include "review/map_replay.h"
#include "review/profile_refill.h"
#include "swath_test_support.h"

namespace velox {
namespace {

using test::RecordingSurface;

// A reading whose channel words rise with `level`.
Em61Record readingRecord(int level) {
    // The record starts zeroed, so bytes not set here stay 0; the four channel words go big-endian
    // into bytes 2 to 9, high byte first. For level 100 the words are 700, 300, 540 and 200, and
    // 700 is stored as 0x02 then 0xBC.
    Em61Record r{};
    r[0] = 'T';
    // Each word is a linear function of `level`, so a higher level decodes to larger channel
    // values. The third word starts at 40, so even level 0 gives it a non-zero value.
    const int words[4] = {level * 7, level * 3, 40 + level * 5, level * 2};
    for (int w = 0; w < 4; ++w) {
        r[2 + 2 * w] = static_cast<uint8_t>(words[w] >> 8);
        r[3 + 2 * w] = static_cast<uint8_t>(words[w] & 0xFF);
    }
    // Every test reading carries the same stored mean current, LX2_NOMINAL_CURRENT, so records
    // differ only in their channel words.
    storeMeanCurrent(r, LX2_NOMINAL_CURRENT);
    return r;
}

// A survey logged as the live program does it: readings feed the colour
// buffer and the file, each fix turns the buffer and steps the swath, whose
// records go to the same file.
class LiveSurvey {
public:
    // file_ is built from context_.variant, which works only because context_ is declared before
    // file_. swath_ is declared last and is built from config_ and context_. Reordering the
    // private fields would hand these constructors members that are not yet initialised.
    LiveSurvey(const std::filesystem::path& path, int colourMapView) : file_(context_.variant) {
        config_.colourMapView = colourMapView;
        config_.positionSize = 5;
        config_.sensorCountIndex = 1;
        config_.readingScaleMin = -5000;
        config_.readingScaleMax = 30000;
        config_.lastNullValues = {5, 2, -3, 1};
        config_.filterFactorLeft = 400;
        config_.filterFactorRight = 250;
        // Runs after the settings above are filled in, so the values it derives into context_ come
        // from them. The filter coefficients that readings() uses are read from context_.derived.
        deriveSettingsValues(context_.variant, config_, context_);
        // Assigned after deriveSettingsValues, so this offset replaces whatever the derivation
        // left there.
        context_.derived.workingGpsOffsetY = 0.7;  // trailing sensor
        swath_.updateScale();
        swath_.setSurface(&surface);
        // A failed open only records a test failure; construction carries on, and the survey then
        // writes to a file that is not open.
        EXPECT_TRUE(file_.open(path));
        // The swath hands each edge it steps to this writer. Its edge records therefore land in
        // the same file as the readings, interleaved in the order the live program made them, and
        // this interleaving is what the replay has to read back.
        swath_.setRecordWriter([this](int n, double lx, double ly, double rx, double ry) {
            file_.writeSwathEdge(n, lx, ly, rx, ry);
        });
        // The header, the line start and the "$STARTED" event come before any reading. The replay
        // tests startFound against this start record.
        file_.writeHeader(false, config_, HeaderValues{});
        file_.writeLineStart(config_, LineStartValues{});
        file_.writeEvent(u"$STARTED");
    }

    // Decodes each reading with the null offsets in force at that moment and filters it with the
    // current coefficients. The colour buffer gets the reading only while the swath is collecting,
    // but the file always gets the raw undecoded record. The replay therefore has to reapply the
    // offsets and factors from the records that change them.
    void readings(std::initializer_list<int> levels) {
        for (int level : levels) {
            Em61Record record = readingRecord(level);
            const auto decoded = decodeRecordedLx2Two(record, config_.lastNullValues);
            Lx2Reading reading;
            reading.channels = decoded->channels;
            reading.filtered = {
                filteredChannel(reading.early(0), reading.late(0), context_.derived.filterCoefficientLeft),
                filteredChannel(reading.early(1), reading.late(1), context_.derived.filterCoefficientRight)};
            // Between pauseAndResume() and the next fix the swath is not collecting, so those
            // readings reach the file but never the map. runSurvey relies on this for levels 120
            // and 130.
            if (swath_.collecting())
                if (const auto entry = colourEntryOf(reading, 2, config_.colourMapView, swath_))
                    swath_.colourBufferAppend(*entry);
            // Every reading is written with the same tick, 1000.
            file_.writeReading(std::string_view(reinterpret_cast<const char*>(record.data()), record.size()), 1000);
        }
    }

    void fix(double easting, double northing) {
        // Rotates the colour buffer, which holds the readings gathered since the previous fix,
        // before swathStep draws to the new position. Note that swathStep takes the northing
        // first, while fix() takes the easting first.
        swath_.colourBuffer().colourBufferRotate(true, true, config_.colourMapView > 0, true);
        swath_.swathStep(northing, easting);
    }

    // The file records the new offsets next to those they replace, then config_ takes the new
    // ones, so only the readings after this call decode with them.
    void nullOffsets(const std::array<double, 4>& offsets) {
        file_.writeNullOffsets(offsets, config_.lastNullValues);
        config_.lastNullValues = offsets;
    }

    // The old and new factors go to the file first, then the coefficients are recomputed, so the
    // readings after the call filter differently from those before.
    void filterFactors(double left, double right) {
        file_.writeFilterFactors(left, right, config_.filterFactorLeft, config_.filterFactorRight);
        config_.filterFactorLeft = left;
        config_.filterFactorRight = right;
        context_.derived.filterCoefficientLeft = filterCoefficientFromFactor(left);
        context_.derived.filterCoefficientRight = filterCoefficientFromFactor(right);
    }

    // Same order as a live pause: collection stops, PAUSED is logged, the swath is reset and a
    // fresh "$STARTED" is logged. The reset means the first fix afterwards starts a new strip
    // rather than joining the old one.
    void pauseAndResume() {
        swath_.suspendCollection();
        file_.writeEvent(u"PAUSED");
        swath_.swathReset();
        file_.writeEvent(u"$STARTED");
    }

    void event(std::u16string_view text, char type = REC_EVENT) { file_.writeEvent(text, type); }
    void close() { file_.close(); }
    const SurveyConfig& config() const { return config_; }
    const ColourScale& scale() const { return swath_.scale(); }

    // Public, so the test can compare the live drawing with the replayed one.
    RecordingSurface surface;

private:
    SurveyConfig config_;
    SurveyContext context_;
    DataFile file_;
    ColourSwath swath_{config_, context_};
};

// One survey that passes through an offset change, a filter change, a pause, a GPS break and a fix
// with no readings. Each of these must replay exactly as it was drawn live.
void runSurvey(LiveSurvey& live) {
    live.fix(0, 0);
    live.readings({1, 5, 9});
    live.fix(0, 1);
    live.readings({20, 30, 40, 50});
    live.fix(0.5, 2);
    live.readings({60});
    live.nullOffsets({40, 10, -20, 8});
    live.readings({70, 80});
    live.fix(1, 3);
    live.filterFactors(300, 500);
    live.readings({90, 100, 110});
    live.fix(1.2, 4.5);
    live.pauseAndResume();
    live.readings({120, 130});  // before the first fix after the resume: not drawn
    live.fix(5, 5);
    live.readings({140, 150});
    live.fix(5, 6);
    live.event(u"GPS CONN BRK");  // the live map keeps collecting through a GPS break
    live.readings({160, 170});
    live.fix(5, 8);
    // Two fixes in a row with nothing between them, so the strip from northing 8 to 9 has an empty
    // colour buffer.
    live.fix(5, 9);  // no reading: left white
    // This reading is never followed by a fix, so it is written to the file but never rotated into
    // a strip. The replay must not draw it either.
    live.readings({180});
    live.close();
}

TEST(MapReplay, ReplayingTheFileDrawsWhatTheLiveMapDrew) {
    // Views 3 and 1 draw coloured segments; view 0 draws lines only, so it is checked separately.
    for (int view : {3, 1, 0}) {
        // Each view gets its own temporary data root, so the files of different views never mix.
        test::TempDataRoot root;
        const auto path = root.path() / "survey.RX2";
        LiveSurvey live(path, view);
        runSurvey(live);

        RecordingSurface replayed;
        const DataFileReader reader(path, RECORD_LENGTH);
        // live.config() holds the offsets and factors in force at the end of the survey. The
        // earlier readings can only match the live map if the replay takes their values from the
        // records in the file.
        const MapReplayResult result = replayFileToMap(reader, live.config(), live.scale(), replayed);
        EXPECT_TRUE(result.startFound);
        if (view > 0) {
            // At least four distinct colours, so that matching segments prove something and are
            // not just one colour everywhere.
            ASSERT_FALSE(live.surface.segments.empty());
            std::set<int> colours;
            for (const auto& s : live.surface.segments) colours.insert(s.colour);
            EXPECT_GE(colours.size(), 4u) << "the survey shows several colours";
            EXPECT_EQ(replayed.segments, live.surface.segments) << "view " << view;
        } else {
            EXPECT_FALSE(live.surface.lines.empty());
            EXPECT_EQ(replayed.lines, live.surface.lines);
            EXPECT_TRUE(replayed.segments.empty());
        }
    }
}

// ---- files built record by record --------------------------------------

std::string padded(std::string text) {
    // Every record is exactly RECORD_LENGTH bytes: the text is padded with spaces, or cut, to
    // RECORD_LENGTH - 1 characters, and a newline follows.
    text.resize(RECORD_LENGTH - 1, ' ');
    return text + '\n';
}

std::string swathRecord(char sub, double value) {
    char text[32];
    // '{', the sub-type character, then the value right-aligned in 14 characters with 3 decimals.
    // For example swathRecord('a', 0) gives "{a" followed by "0.000" right-aligned in 14
    // characters.
    std::snprintf(text, sizeof text, "{%c%14.3f", sub, value);
    return padded(text);
}

// An edge across travel northwards at northing `y`, from x 0 to x 1.
std::string edge(char first, double y) {
    // Four consecutive sub-types carry x 0, northing y, x 1 and northing y. edge('a', 0) uses 'a'
    // to 'd', and edge('e', 1) uses 'e' to 'h'.
    return swathRecord(first, 0) + swathRecord(first + 1, y) + swathRecord(first + 2, 1) + swathRecord(first + 3, y);
}

std::string reading(int level) {
    const Em61Record r = readingRecord(level);
    // The raw record bytes, then a tick of 1000 right-aligned in 10 characters, as the live writer
    // wrote it in readings().
    return padded(std::string(reinterpret_cast<const char*>(r.data()), r.size()) + "      1000");
}

std::string nullOffsetRecord(double value) {
    char text[32];
    // One channel's null offset: 'O', then the value in 9 characters with 2 decimals.
    std::snprintf(text, sizeof text, "O%9.2f", value);
    return padded(text);
}

// An event or comment record: 11 characters of text, then the tick.
std::string eventRecord(const std::string& text, char type = REC_EVENT) {
    char record[32];
    // The text is left-aligned and cut to 11 characters, so "$STARTED" gets three trailing spaces
    // and "GPS CONN BRK", which has 12 characters, is stored as "GPS CONN BR". Four spaces and the
    // tick 5000, in 10 characters, follow.
    std::snprintf(record, sizeof record, "%c%-11.11s    %10u", type, text.c_str(), 5000u);
    return padded(record);
}

const std::string kTag = padded("VLXLX2  W108GPS");
const std::string kStart = eventRecord("$STARTED");

struct ReplayFixture {
    SurveyConfig config;
    ColourScale scale;
    RecordingSurface surface;

    // scale.update runs after the config fields are set, so the colour scale spans 0 to 30000 for
    // the EM61-LX2.
    ReplayFixture() {
        config.colourMapView = 1;
        config.sensorCountIndex = 1;
        config.readingScaleMin = 0;
        config.readingScaleMax = 30000;
        scale.update(InstrumentType::Em61Lx2, config);
    }
    // With no progress callback given, the default-constructed ReplayProgress is passed on.
    MapReplayResult replay(const std::string& bytes, const ReplayProgress& progress = {}) {
        return replayFileToMap(DataFileReader::fromBytes(bytes, RECORD_LENGTH), config, scale, surface, progress);
    }
    std::set<int> colours() const {
        std::set<int> c;
        for (const auto& s : surface.segments) c.insert(s.colour);
        return c;
    }
};

TEST(MapReplay, RecordsThatEndOrInterruptASegment) {
    // Opens a strip at northing 0; the cases then put readings between it and the closing edge at
    // northing 1.
    const std::string segmentStart = swathRecord('0', 0) + edge('a', 0);
    const struct {
        const char* what;
        std::string between;  // after one reading, before the next reading and the closing edge
        bool secondReadingCounts;
        bool laterStripColoured;
    } cases[] = {
        {"nothing", "", true, true},
        {"a GPS break", eventRecord("GPS CONN BRK"), true, true},
        {"another event", eventRecord("1CONN BRK 1"), true, true},
        {"a comment", eventRecord("note", REC_COMMENT), false, true},
        {"a line start", padded("L2"), false, true},
        {"a station", padded("S      12.00"), false, true},
        {"a pause", eventRecord("PAUSED"), false, false},
        {"a pause at the map limit", eventRecord("PAUSED BMP"), false, false},
        {"a continuation header", padded("vLXLX2  W108GPS"), false, false},
    };
    for (const auto& c : cases) {
        ReplayFixture f;
        // The strip from 0 to 1 holds reading 10, the record under test and reading 200. The strip
        // from 1 to 2 holds reading 100. secondReadingCounts asks whether reading 200's colour
        // shows; laterStripColoured asks whether the strip after the record is drawn at all.
        const std::string bytes = kTag + kStart + segmentStart + reading(10) + c.between + reading(200) +
                                  edge('e', 1) + reading(100) + edge('e', 2);
        f.replay(bytes);
        // The expected colours decode the same records with empty offsets, because these files
        // carry no null offset record.
        const int low = f.scale.colourIndexOf(decodeRecordedLx2Two(readingRecord(10), {})->channels[0], false);
        const int high = f.scale.colourIndexOf(decodeRecordedLx2Two(readingRecord(200), {})->channels[0], false);
        const int later = f.scale.colourIndexOf(decodeRecordedLx2Two(readingRecord(100), {})->channels[0], false);
        // If two of the three levels fell on one colour, the count checks below could not tell
        // which reading produced it.
        ASSERT_EQ((std::set<int>{low, high, later}).size(), 3u) << "three tellable colours";
        const std::set<int> colours = f.colours();
        EXPECT_TRUE(colours.count(low)) << c.what;
        EXPECT_EQ(colours.count(high) > 0, c.secondReadingCounts) << c.what;
        EXPECT_EQ(colours.count(later) > 0, c.laterStripColoured) << c.what;
    }
}

TEST(MapReplay, NullOffsetsInForceApplyToTheReadingsAfterThem) {
    const std::string segment = swathRecord('0', 0) + edge('a', 0);
    const struct {
        const char* what;
        std::string offsets;
        double expectedOffset;
    } cases[] = {
        {"a whole group", nullOffsetRecord(500) + nullOffsetRecord(0) + nullOffsetRecord(0) + nullOffsetRecord(0),
         500},
        {"a broken group", nullOffsetRecord(500) + nullOffsetRecord(0), 0},
    };
    for (const auto& c : cases) {
        ReplayFixture f;
        // The offsets sit after the strip's opening edge and before its only reading.
        f.replay(kTag + kStart + segment + c.offsets + reading(100) + edge('e', 1));
        const double early = decodeRecordedLx2Two(readingRecord(100), {})->channels[0];
        ASSERT_FALSE(f.surface.segments.empty()) << c.what << ": the reading after the group still counts";
        EXPECT_EQ(f.surface.segments.front().colour, f.scale.colourIndexOf(early - c.expectedOffset, false))
            << c.what;
    }
}

TEST(MapReplay, AnEdgeWithAnUnreadableValueIsNotDrawn) {
    ReplayFixture f;
    // The 'f' record, the northing of this edge, cannot be parsed as a number.
    const std::string damaged = swathRecord('e', 0) + padded("{f    not a number") + swathRecord('g', 1) +
                                swathRecord('h', 1);
    // Edges at northing 0, damaged, 2 and 3. Only the strip from 2 to 3 may be drawn, so
    // result.edges is 1 and every segment starts at 2 units or more.
    const MapReplayResult result = f.replay(kTag + kStart + swathRecord('0', 0) + edge('a', 0) + reading(10) +
                                            damaged + reading(20) + edge('e', 2) + reading(30) + edge('e', 3));
    EXPECT_EQ(result.edges, 1u) << "no strip to or from the damaged edge, the next one again";
    ASSERT_FALSE(f.surface.segments.empty());
    for (const auto& s : f.surface.segments) EXPECT_GE(s.from.y, static_cast<int>(2 * test::PIXELS_PER_UNIT));
}

TEST(MapReplay, WithoutAStartRecordReplayBeginsAfterTheFirst300Records) {
    ReplayFixture f;
    // No "$STARTED" record, so the replay has no start to look for.
    std::string bytes = kTag;
    // A whole strip inside the first 300 records is skipped.
    bytes += swathRecord('0', 0) + edge('a', 0) + reading(10) + edge('e', 1);
    while (bytes.size() < 300 * RECORD_LENGTH) bytes += eventRecord("filler", REC_COMMENT);
    bytes += swathRecord('0', 0) + edge('a', 10) + reading(150) + edge('e', 11);
    const MapReplayResult result = f.replay(bytes);
    EXPECT_FALSE(result.startFound);
    EXPECT_EQ(result.edges, 1u);
    ASSERT_FALSE(f.surface.segments.empty());
    // Only the strip at northing 10 to 11, which lies past the first 300 records, may be drawn.
    EXPECT_GE(f.surface.segments.front().from.y, static_cast<int>(10 * test::PIXELS_PER_UNIT));
}

TEST(MapReplay, ACutOffFileKeepsTheStripsDrawnBeforeTheCut) {
    ReplayFixture f;
    const std::string whole = kTag + kStart + swathRecord('0', 0) + edge('a', 0) + reading(10) + edge('e', 1) +
                              reading(20) + edge('e', 2);
    // Removing two records and 5 bytes drops the 'h' and 'g' records of the last edge and ends the
    // file inside its 'f' record. That edge is therefore incomplete, and only the strip from 0 to
    // 1 survives.
    const std::string cut = whole.substr(0, whole.size() - 2 * RECORD_LENGTH - 5);  // inside the last edge
    const MapReplayResult result = f.replay(cut);
    EXPECT_EQ(result.edges, 1u);
    for (const auto& s : f.surface.segments) EXPECT_LE(s.from.y, static_cast<int>(test::PIXELS_PER_UNIT));
}

TEST(MapReplay, ProgressIsReportedEvery750Milliseconds) {
    // Each read of the clock advances it by 100 ms, so the gap between progress calls comes out in
    // steps of 100 ms.
    test::ManualClock clock(0, 100);  // 100 ms each time it is read
    ReplayFixture f;
    std::string bytes = kTag + kStart;
    for (int i = 0; i < 200; ++i) bytes += reading(i);
    std::vector<Tick> calls;
    f.replay(bytes, [&] { calls.push_back(clock.tick); });
    ASSERT_GE(calls.size(), 2u);
    // Consecutive progress calls are never closer than REPLAY_PROGRESS_MS.
    for (size_t i = 1; i < calls.size(); ++i) EXPECT_GE(calls[i] - calls[i - 1], REPLAY_PROGRESS_MS);
    // The second call comes at most three clock reads after the interval has passed.
    EXPECT_LE(calls[1] - calls[0], REPLAY_PROGRESS_MS + 300) << "not much later either";
}


TEST(MapReplay, AnEm61Mk2FileIsDecodedAsAnEm61Mk2) {
    ReplayFixture f;
    Em61Record mk2{};
    mk2[0] = 'T';
    // Byte 3 is the low byte of the first channel word, so channel 1 reads 100 counts and every
    // other byte is 0.
    mk2[3] = 100;  // channel 1: 100 counts
    storeMeanCurrent(mk2, 2.0);
    const std::string record =
        padded(std::string(reinterpret_cast<const char*>(mk2.data()), mk2.size()) + "      1000");
    f.config.colourMapView = 1;
    // The different header tag makes the replay decode with the EM61-MK2 decoder. The expected
    // colour uses that decoder with default Mk2Settings and no offsets.
    f.replay(padded("VLXMK2  W227GPS") + kStart + swathRecord('0', 0) + edge('a', 0) + record + edge('e', 1));
    ASSERT_FALSE(f.surface.segments.empty());
    const auto expected = decodeRecordedMk2(mk2, Mk2Settings{}, {});
    EXPECT_EQ(f.surface.segments.front().colour, f.scale.colourIndexOf(expected->channels[0], false));
}

TEST(MapReplay, TheReplayReportsTheExtentOfTheEdgesItDrew) {
    ReplayFixture f;
    // Edges at northing -2 and 7, each running from x 0 to x 1, so the box spans northing -2 to 7
    // and easting 0 to 1.
    const MapReplayResult result = f.replay(kTag + kStart + swathRecord('0', 0) + edge('a', -2) + reading(10) +
                                            edge('e', 7));
    ASSERT_TRUE(result.box);
    EXPECT_DOUBLE_EQ(result.box->minNorthing, -2);
    EXPECT_DOUBLE_EQ(result.box->maxNorthing, 7);
    EXPECT_DOUBLE_EQ(result.box->minEasting, 0);
    EXPECT_DOUBLE_EQ(result.box->maxEasting, 1);
}

// ---- the backward refill of the profiles ----------------------------------

std::string offsetGroup(const std::array<double, 4>& now, const std::array<double, 4>& before) {
    // One record per channel, 'O' followed by the offset now in force and the one before it. The
    // refill uses the previous value for the readings that come before the group.
    std::string group;
    for (int k = 0; k < 4; ++k) {
        char text[40];
        std::snprintf(text, sizeof text, "O%9.2f %9.2f", now[k], before[k]);
        group += padded(text);
    }
    return group;
}

std::string factorPair(double left, double right, double previousLeft, double previousRight) {
    char a[40], b[40];
    // Two 'I' records, left then right, each giving the new factor and the one it replaced.
    std::snprintf(a, sizeof a, "I%9.2f %9.2f", left, previousLeft);
    std::snprintf(b, sizeof b, "I%9.2f %9.2f", right, previousRight);
    return padded(a) + padded(b);
}

// std::get throws std::bad_variant_access if the point holds a reading of another type, so these
// helpers fit only EM61-LX2 files.
double earlyOf(const RefillPoint& point) { return std::get<Lx2Reading>(point.reading).channels[0]; }
double filteredOf(const RefillPoint& point) { return std::get<Lx2Reading>(point.reading).filtered[0]; }

struct RefillFixture {
    SurveyConfig config;
    RefillFixture() {
        config.sensorCountIndex = 1;
        // The state at the end of the file: offset 500 on channel 0 and both factors 400. The
        // refill walks backwards from these values.
        config.lastNullValues = {500, 0, 0, 0};
        config.filterFactorLeft = 400;
        config.filterFactorRight = 400;
    }
    ProfileRefill refill(const std::string& bytes, std::size_t points = 100) const {
        // `points` caps how many readings the refill collects.
        return refillProfiles(DataFileReader::fromBytes(bytes, RECORD_LENGTH), config, points);
    }
};

const std::string kLineStart = padded("L1") + padded("Z15032024 10:00:00");

TEST(ProfileRefill, ReadingsBeforeANullingAreDecodedWithTheOffsetsOfTheirTime) {
    RefillFixture f;
    // The group says the offset went from 40 to 500. Reading 10 comes before it and reading 20
    // after, and the points come back in file order, oldest first.
    const std::string bytes = kTag + kLineStart + kStart + reading(10) + offsetGroup({500, 0, 0, 0}, {40, 0, 0, 0}) +
                              reading(20);
    const ProfileRefill refill = f.refill(bytes);
    ASSERT_EQ(refill.points.size(), 2u);
    const double raw10 = decodeRecordedLx2Two(readingRecord(10), {})->channels[0];
    const double raw20 = decodeRecordedLx2Two(readingRecord(20), {})->channels[0];
    EXPECT_DOUBLE_EQ(earlyOf(refill.points[0]), raw10 - 40) << "older reading: the previous offset";
    EXPECT_DOUBLE_EQ(earlyOf(refill.points[1]), raw20 - 500) << "newest reading: the offset in force";
}

TEST(ProfileRefill, AFilterCalibrationHandsTheOlderReadingsTheirCoefficient) {
    RefillFixture f;
    const std::string bytes =
        kTag + kLineStart + kStart + reading(10) + factorPair(400, 400, 250, 250) + reading(10);
    const ProfileRefill refill = f.refill(bytes);
    ASSERT_EQ(refill.points.size(), 2u);
    const Lx2Reading& newest = std::get<Lx2Reading>(refill.points[1].reading);
    EXPECT_DOUBLE_EQ(filteredOf(refill.points[1]),
                     filteredChannel(newest.early(0), newest.late(0), filterCoefficientFromFactor(400)));
    EXPECT_DOUBLE_EQ(filteredOf(refill.points[0]),
                     filteredChannel(newest.early(0), newest.late(0), filterCoefficientFromFactor(250)));
}

TEST(ProfileRefill, StationsAndInstrumentBreaksMarkThePointAfterThem) {
    RefillFixture f;
    // Reading 2 follows a station and reading 4 follows an instrument break, so both are marked.
    // Reading 5 follows a GPS break and is not marked.
    const std::string bytes = kTag + kLineStart + kStart + reading(1) + padded("S      12.00") + reading(2) +
                              reading(3) + eventRecord("1CONN BRK 1") + reading(4) + eventRecord("GPS CONN BRK") +
                              reading(5);
    const ProfileRefill refill = f.refill(bytes);
    ASSERT_EQ(refill.points.size(), 5u);
    const std::vector<bool> marks{refill.points[0].mark, refill.points[1].mark, refill.points[2].mark,
                                  refill.points[3].mark, refill.points[4].mark};
    EXPECT_EQ(marks, (std::vector<bool>{false, true, false, true, false}))
        << "a station and an instrument break mark; a GPS break does not";
}

TEST(ProfileRefill, StopsAtTheStartOfTheLineOrWhenFull) {
    RefillFixture f;
    const std::string bytes =
        kTag + kLineStart + kStart + reading(1) + reading(2) + kLineStart + kStart + reading(3) + reading(4);
    EXPECT_EQ(f.refill(bytes).points.size(), 2u) << "only the current line";
    const ProfileRefill full = f.refill(bytes, 1);
    ASSERT_EQ(full.points.size(), 1u);
    EXPECT_DOUBLE_EQ(earlyOf(full.points[0]), decodeRecordedLx2Two(readingRecord(4), {500, 0, 0, 0})->channels[0]);
    // Ten bytes end inside the first record, and the refill then returns no points.
    EXPECT_TRUE(f.refill(kTag.substr(0, 10)).points.empty()) << "a file cut inside its first record";
}

TEST(ProfileRefill, AnEm61Mk2FileRefillsWithItsOwnDecoding) {
    RefillFixture f;
    Em61Record mk2{};
    mk2[0] = 'T';
    mk2[3] = 100;
    storeMeanCurrent(mk2, 2.0);
    const std::string record =
        padded(std::string(reinterpret_cast<const char*>(mk2.data()), mk2.size()) + "      1000");
    // Channel 0 goes from 3 to 7 and the other channels stay at 0. config.lastNullValues below
    // matches the "now" values.
    const std::string mk2Offsets = [] {
        std::string group;
        for (double now : {7.0, 0.0, 0.0, 0.0}) {
            char text[40];
            std::snprintf(text, sizeof text, "O%9.2f %9.2f", now, now == 7.0 ? 3.0 : 0.0);
            group += padded(text);
        }
        return group;
    }();
    f.config.lastNullValues = {7, 0, 0, 0};
    const ProfileRefill refill =
        f.refill(padded("VLXMK2  W227GPS") + kLineStart + kStart + record + mk2Offsets + record);
    ASSERT_EQ(refill.points.size(), 2u);
    const auto raw = decodeRecordedMk2(mk2, Mk2Settings{}, {});
    // The record before the group is decoded with the previous offset 3, and the record after it
    // with 7.
    EXPECT_DOUBLE_EQ(std::get<Mk2Reading>(refill.points[0].reading).channels[0], raw->channels[0] - 3);
    EXPECT_DOUBLE_EQ(std::get<Mk2Reading>(refill.points[1].reading).channels[0], raw->channels[0] - 7);
}

TEST(ProfileRefill, PointsOfAProfilePane) {
    // Pane widths of 310 and 311 pixels both give 150 points, and a pane 8 pixels wide gives none.
    EXPECT_EQ(profilePointCount(310), 150u);
    EXPECT_EQ(profilePointCount(311), 150u);
    EXPECT_EQ(profilePointCount(8), 0u);
}

}  // namespace
}  // namespace velox
