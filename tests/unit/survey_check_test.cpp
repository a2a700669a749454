// The reliability campaigns' check of a data file against what the stand-in
// sent: a check that passed a damaged or incomplete file would make every
// campaign figure worthless, so each kind of damage must be caught, and a
// sound file, a pause or an excused window must not be.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tools/reliability/survey_check.h"

namespace velox::reliability {
namespace {

std::string record(std::string text, unsigned tick = 0, bool withTick = false) {
    text.resize(26, ' ');
    if (withTick) {
        char digits[11];
        std::snprintf(digits, sizeof digits, "%10u", tick);
        text.replace(16, 10, digits);
    }
    return text + "\n";
}

// A frame as the instrument sends it: letter, gain, four words, current
// 1536, battery, two end bytes.
std::string wireFrame(int n) {
    std::string f = {'T', 0x55, 0, static_cast<char>(n), 1, static_cast<char>(n), 2, static_cast<char>(n), 3,
                     static_cast<char>(n), 0x06, 0x00, 83, 0x7F, 0x7F};
    return f;
}

std::string readingRecord(int n, unsigned tick) {
    std::string r = wireFrame(n).substr(0, 10);
    r += std::string{0x06, 0x00, 0, 0, 0, 0};  // mean current 1536.00, zero bytes
    char digits[11];
    std::snprintf(digits, sizeof digits, "%10u", tick);
    return r + digits + "\n";
}

std::string gpsLine(int n) { return "$GPGGA,1200" + std::to_string(10 + n) + ".00,4500.0000,N,00900.0000,E,2,09,1.2,100.0,M,0.0,M,,*5A"; }

// The group of one sentence: pieces of 25 characters and the trailer (four
// records for the lines of gpsLine).
std::vector<std::string> gpsGroup(const std::string& sentence, int count, unsigned tick, char first = '@',
                                  char more = '#') {
    std::vector<std::string> group;
    for (std::size_t at = 0; at < sentence.size(); at += 25)
        group.push_back(record(std::string(1, at == 0 ? first : more) + sentence.substr(at, 25)));
    char trailer[32];
    std::snprintf(trailer, sizeof trailer, "!%06dp", count);
    group.push_back(record(trailer, tick, true));
    return group;
}

struct Survey {
    std::vector<std::string> records;
    std::string sentEm, sentGps;
    std::string file() const {
        std::string f;
        for (const auto& r : records) f += r;
        return f;
    }
};

// Two stretches of logging with a pause between them: readings of frames
// 0-9 and lines 0-4, a pause while frames 10-14 and lines 5-6 go by, then
// readings of frames 15-24 and lines 7-11. A reading is written for every
// `every`-th frame. Ticks run 1000 + 100 per frame.
Survey twoStretches(int every = 1) {
    Survey s;
    s.sentEm = "OK";
    for (int n = 0; n < 25; ++n) s.sentEm += wireFrame(n);
    for (int n = 0; n < 12; ++n) s.sentGps += gpsLine(n) + "\r\n";
    s.records.push_back(record("VLXLX2  W108GPS0000000 22"));
    s.records.push_back(record("H" + std::string("260101_1")));
    const auto stretch = [&](int from, int to, int firstLine) {
        s.records.push_back(record("X$STARTED", 1000 + 100 * from, true));
        for (int n = from; n < to; ++n) {
            if ((n - from) % every == 0) s.records.push_back(readingRecord(n, 1000 + 100 * n));
            if (n % 2 != 0) continue;
            const auto group = gpsGroup(gpsLine(firstLine + (n - from) / 2), n, 1000 + 100 * n + 5);
            s.records.insert(s.records.end(), group.begin(), group.end());
        }
        s.records.push_back(record("XPAUSED", 1000 + 100 * to, true));
    };
    stretch(0, 10, 0);
    stretch(15, 25, 7);
    return s;
}

// Index of the record of reading `n` in twoStretches().
std::size_t readingAt(const Survey& s, int n) {
    const std::string key = wireFrame(n).substr(0, 10);
    for (std::size_t i = 0; i < s.records.size(); ++i)
        if (s.records[i].compare(0, 10, key) == 0) return i;
    return 0;
}

TEST(SurveyCheck, SoundFileWithAPauseMatchesEverything) {
    const Survey s = twoStretches();
    const SurveyFigures f = checkSurvey(s.file(), s.sentEm, s.sentGps, {});
    EXPECT_TRUE(f.sound()) << f.summary() << (f.problems.empty() ? "" : f.problems[0]);
    EXPECT_EQ(f.readings, 20u);
    EXPECT_EQ(f.sentences, 10u);
    EXPECT_EQ(f.segments, 2u);
    EXPECT_EQ(f.records, s.records.size());
}

TEST(SurveyCheck, ReadingsOfEveryFourthFrameAreWhole) {
    Survey s = twoStretches(4);
    SurveyFigures f = checkSurvey(s.file(), s.sentEm, s.sentGps, {});
    EXPECT_TRUE(f.sound()) << f.summary() << (f.problems.empty() ? "" : f.problems[0]);
    EXPECT_EQ(f.readings, 6u);

    s.records.erase(s.records.begin() + readingAt(s, 19));
    f = checkSurvey(s.file(), s.sentEm, s.sentGps, {});
    EXPECT_EQ(f.lost, 1u) << f.summary();
}

// A quiet instrument sends the same bytes twice now and then: the reading
// of the later copy must not pass for the earlier one and make a loss of
// the step to the next reading, while a reading really missing next to a
// copy still counts.
TEST(SurveyCheck, AFrameSentTwiceIsMatchedWhereTheStepFits) {
    Survey s;
    // Frames 0-40, frame 9 a copy of frame 7; a reading of every fourth, from frame 1.
    for (int n = 0; n <= 40; ++n) s.sentEm += wireFrame(n == 9 ? 7 : n);
    s.records = {record("VLXLX2  W108GPS0000000 22"), record("X$STARTED", 1000, true)};
    for (int n = 1; n <= 37; n += 4) s.records.push_back(readingRecord(n == 9 ? 7 : n, 1000 + 100 * n));
    s.records.push_back(record("XPAUSED", 5000, true));
    SurveyFigures f = checkSurvey(s.file(), s.sentEm, s.sentGps, {});
    EXPECT_TRUE(f.sound()) << f.summary() << (f.problems.empty() ? "" : f.problems[0]);
    EXPECT_EQ(f.readings, 10u);

    s.records.erase(s.records.begin() + readingAt(s, 13));
    f = checkSurvey(s.file(), s.sentEm, s.sentGps, {});
    EXPECT_EQ(f.lost, 1u) << f.summary();
    EXPECT_EQ(f.corrupt, 0u) << f.summary();
}

// A damaged record is counted as corrupt, and the frame or line it should
// have been as missing.
TEST(SurveyCheck, EachKindOfDamageIsCaught) {
    constexpr int ANY = -1;
    struct Case {
        const char* name;
        std::function<void(Survey&)> damage;
        std::vector<TickWindow> excused;
        int lost, excusedCount, corrupt;
    };
    const auto eraseGroupAfter = [](Survey& s, int n) {
        const auto first = s.records.begin() + static_cast<long>(readingAt(s, n)) + 1;
        s.records.erase(first, first + 4);  // three pieces and the trailer
    };
    const std::vector<Case> cases{
        {"a reading missing inside a stretch", [](Survey& s) { s.records.erase(s.records.begin() + readingAt(s, 4)); },
         {}, 1, 0, 0},
        {"the same, in a window where losses are expected",
         [](Survey& s) { s.records.erase(s.records.begin() + readingAt(s, 4)); }, {{1350, 1380}}, 0, 1, 0},
        {"a window elsewhere excuses nothing", [](Survey& s) { s.records.erase(s.records.begin() + readingAt(s, 4)); },
         {{5000, 6000}}, 1, 0, 0},
        {"a GPS group missing inside a stretch", [&](Survey& s) { eraseGroupAfter(s, 2); }, {}, 1, 0, 0},
        {"a flipped bit in a reading's gate word", [](Survey& s) { s.records[readingAt(s, 6)][5] ^= 0x10; }, {}, 1, 0, 1},
        {"a mean current the instrument never sent", [](Survey& s) { s.records[readingAt(s, 6)][11] = 0x40; }, {}, 1, 0,
         1},
        {"readings out of their order",
         [](Survey& s) { std::swap(s.records[readingAt(s, 6)], s.records[readingAt(s, 7)]); }, {}, 1, 0, 1},
        {"a changed character in a sentence", [](Survey& s) { s.records[readingAt(s, 2) + 1][20] = '7'; }, {}, 1, 0, 1},
        {"a GPS group without its trailer",
         [](Survey& s) { s.records.erase(s.records.begin() + readingAt(s, 2) + 4); }, {}, 1, 0, 1},
        {"a reading written while paused",
         [](Survey& s) { s.records.insert(s.records.begin() + readingAt(s, 15) - 1, readingRecord(12, 2200)); }, {},
         0, 0, 1},
        {"a cut-off last record", [](Survey& s) { s.records.push_back(readingRecord(25, 3500).substr(0, 13)); }, {}, 0,
         0, 1},
        {"a record shifted by a byte", [](Survey& s) { s.records[3].insert(0, "T"); }, {}, ANY, 0, 2},
        {"an event the program never writes", [](Survey& s) { s.records.push_back(record("XRESTARTED", 4000, true)); },
         {}, 0, 0, 1},
    };
    for (const Case& c : cases) {
        Survey s = twoStretches();
        c.damage(s);
        const SurveyFigures f = checkSurvey(s.file(), s.sentEm, s.sentGps, c.excused);
        if (c.lost != ANY) {
            EXPECT_EQ(f.lost, uint64_t(c.lost)) << c.name << ": " << f.summary();
        }
        EXPECT_EQ(f.excused, uint64_t(c.excusedCount)) << c.name << ": " << f.summary();
        if (c.corrupt == 0) {
            EXPECT_EQ(f.corrupt, 0u) << c.name << ": " << f.summary();
        } else {
            EXPECT_GE(f.corrupt, uint64_t(c.corrupt)) << c.name << ": " << f.summary();
        }
        EXPECT_EQ(f.sound(), c.lost == 0 && c.corrupt == 0) << c.name;
    }
}

// When the stand-in sent each frame of twoStretches(): frame n on the line
// by tick 990 + 100 n, ten before the program reads it; the "OK" before the
// frames went without a time line.
std::string sendTimes() {
    std::string times;
    for (int n = 0; n < 25; ++n) times += std::to_string(990 + 100 * n) + " " + std::to_string(2 + 15 * (n + 1)) + "\n";
    return times;
}

// The end of a stretch: frames sent at least END_SLACK_MS before the pause's
// record (tick 2000 for the first stretch) were read before it, so the
// readings due among them belong in the stretch. Frames sent later, or during
// a stall of the whole program that ended too late, may have been read after
// the pause. Readings are erased from the first stretch (frames 0-9).
TEST(SurveyCheck, ReadingsMissingAtTheEndOfAStretchBeforeItsPauseAreLost) {
    static_assert(END_SLACK_MS == 250, "the cases place the frames around 250 ms before the pause");
    struct Case {
        const char* name;
        int every;
        std::vector<int> erased;  // readings (by frame) taken out of the file
        std::vector<TickWindow> excused, stalled;
        bool timesKnown;
        uint64_t lost, excusedCount;
    };
    const std::vector<Case> cases{
        {"nothing missing", 1, {}, {}, {}, true, 0, 0},
        // Frames 5-7 went by tick 1690, 8 and 9 within 250 ms of the pause.
        {"the last five readings", 1, {5, 6, 7, 8, 9}, {}, {}, true, 3, 0},
        {"only those sent within the slack", 1, {8, 9}, {}, {}, true, 0, 0},
        {"the last five, in a window", 1, {5, 6, 7, 8, 9}, {{1450, 1500}}, {}, true, 0, 3},
        {"the last five, the program stopped until 1800", 1, {5, 6, 7, 8, 9}, {}, {{1400, 1800}}, true, 0, 0},
        {"the last five, the program stopped until 1600", 1, {5, 6, 7, 8, 9}, {}, {{1400, 1600}}, true, 3, 0},
        {"the last five, no times known", 1, {5, 6, 7, 8, 9}, {}, {}, false, 0, 0},
        {"one inside, none at the end", 1, {4}, {}, {}, true, 1, 0},
        // Readings of frames 0, 4 and 8: with 4 and 8 gone, frames 1-7 were
        // read, and frame 4's reading was due but not yet frame 8's.
        {"every fourth frame, the last two readings", 4, {4, 8}, {}, {}, true, 1, 0},
        {"every fourth frame, the last reading", 4, {8}, {}, {}, true, 0, 0},
    };
    const std::string times = sendTimes();
    for (const Case& c : cases) {
        Survey s = twoStretches(c.every);
        for (const int n : c.erased) s.records.erase(s.records.begin() + static_cast<long>(readingAt(s, n)));
        const SurveyFigures f =
            checkSurvey(s.file(), s.sentEm, s.sentGps, c.excused, {c.timesKnown ? times : "", c.stalled});
        EXPECT_EQ(f.lost, c.lost) << c.name << ": " << f.summary() << (f.problems.empty() ? "" : "\n" + f.problems[0]);
        EXPECT_EQ(f.excused, c.excusedCount) << c.name << ": " << f.summary();
        EXPECT_EQ(f.corrupt, 0u) << c.name << ": " << f.summary();
    }
}

// A reader that opens its port in the middle of a line writes the end of
// that line as a raw group; the whole line never follows.
TEST(SurveyCheck, TheEndOfALineCaughtMidWayIsAFragmentNotDamage) {
    Survey s = twoStretches();
    const auto group = s.records.begin() + static_cast<long>(readingAt(s, 6)) + 1;  // the group of line 3
    const auto fragment = gpsGroup(gpsLine(3).substr(30), 6, 1605, '?', '"');
    s.records.insert(s.records.erase(group, group + 4), fragment.begin(), fragment.end());
    const SurveyFigures f = checkSurvey(s.file(), s.sentEm, s.sentGps, {});
    EXPECT_TRUE(f.sound()) << f.summary() << (f.problems.empty() ? "" : f.problems[0]);
    EXPECT_EQ(f.fragments, 1u);
}

}  // namespace
}  // namespace velox::reliability
