// The replays of a maximum survey: 7200 fixes, 14 readings between them,
// each fix's GPS sentence and swath edge, about 158 000 records. Both run on
// the user-interface thread while the readers wait for it.
//
// Targets: the map replay of the whole file and the refill of the profiles
// each under 1 s on a field tablet (aim: 100 ms).
//
// Times are the thread's processor time (the file is in the page cache after
// the first run, as it is while logging).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "acquisition/em61_decode.h"
#include "live_map.h"
#include "logging/data_file.h"
#include "logging/data_file_reader.h"
#include "review/map_replay.h"
#include "review/profile_refill.h"

namespace {

using namespace velox;

constexpr int kFixes = 7200;
constexpr int kReadingsPerFix = 14;
constexpr int kLineLength = 100;  // metres, 1 m per fix, lines 2 m apart

bool applicationReady() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "review_bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return true;
}

std::string readingBytes(int n) {
    Em61Record r{};
    r[0] = 'T';
    const int words[4] = {n % 3000, (n * 7) % 2000, (n * 3) % 2500, (n * 5) % 1800};
    for (int w = 0; w < 4; ++w) {
        r[2 + 2 * w] = static_cast<uint8_t>(words[w] >> 8);
        r[3 + 2 * w] = static_cast<uint8_t>(words[w] & 0xFF);
    }
    storeMeanCurrent(r, LX2_NOMINAL_CURRENT);
    return std::string(reinterpret_cast<const char*>(r.data()), r.size());
}

// A file removed when the benchmark program ends.
struct TemporaryFile {
    std::filesystem::path path;
    ~TemporaryFile() { std::filesystem::remove(path); }
};

// The survey logged as the program writes it: lines walked back and forth.
const std::filesystem::path& maximumSurvey() {
    static const TemporaryFile survey{[] {
        const auto file = std::filesystem::temp_directory_path() / ("velox_review_bench_" + std::to_string(getpid()));
        DataFile data({InstrumentType::Em61Lx2, ProductLine::Velox, {}});
        data.open(file);
        SurveyConfig config;
        data.writeHeader(false, config, HeaderValues{});
        data.writeLineStart(config, LineStartValues{});
        data.writeEvent(u"$STARTED");
        const double e0 = test::LiveMap::ORIGIN_EASTING;
        const double n0 = test::LiveMap::ORIGIN_NORTHING;
        data.writeSwathEdge(0, 0, 0, 0, 0);
        Tick tick = 1000;
        for (int fix = 0; fix < kFixes; ++fix) {
            for (int i = 0; i < kReadingsPerFix; ++i) data.writeReading(readingBytes(fix * kReadingsPerFix + i), tick++);
            data.writeGpsSentence("$GPGGA,101010.00,4512.3456789,N,01234.5678901,E,4,12,0.8,101.2,M,45.1,M,,*5C",
                                  tick, '@', '#', '!', 'p', fix);
            const int line = fix / kLineLength;
            const double along = line % 2 == 0 ? fix % kLineLength : kLineLength - fix % kLineLength;
            const double x = e0 + 2.0 * line;
            data.writeSwathEdge(fix == 0 ? 1 : 2, x - 1, n0 + along, x + 1, n0 + along);
        }
        data.close();
        return file;
    }()};
    return survey.path;
}

void BM_ReplayFileToMap(benchmark::State& state) {
    applicationReady();
    const DataFileReader reader(maximumSurvey(), RECORD_LENGTH);
    test::LiveMap live(static_cast<long>(state.range(0)), 662);
    std::size_t edges = 0;
    for (auto _ : state) {
        state.PauseTiming();
        live.map->mapStartSurvey();
        live.map->setOrigin(test::LiveMap::ORIGIN_EASTING, test::LiveMap::ORIGIN_NORTHING);
        state.ResumeTiming();
        const MapReplayResult result = replayFileToMap(reader, live.config, live.swath->scale(), *live.map);
        edges = result.edges;
    }
    state.counters["records"] = static_cast<double>(reader.recordCount());
    state.counters["strips"] = static_cast<double>(edges);
}
BENCHMARK(BM_ReplayFileToMap)->ArgName("mapSize")->Arg(40)->Arg(200)->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

void BM_RefillProfiles(benchmark::State& state) {
    const DataFileReader reader(maximumSurvey(), RECORD_LENGTH);
    SurveyConfig config;
    for (auto _ : state) {
        const ProfileRefill refill =
            refillProfiles(reader, config, profilePointCount(static_cast<int>(state.range(0))));
        benchmark::DoNotOptimize(refill.points.data());
    }
}
BENCHMARK(BM_RefillProfiles)->ArgName("paneWidth")->Arg(610)->Unit(benchmark::kMillisecond);

// The refill of a survey with no line start in reach: the whole file is read back.
void BM_ScanWholeFileBackwards(benchmark::State& state) {
    const DataFileReader reader(maximumSurvey(), RECORD_LENGTH);
    SurveyConfig config;
    for (auto _ : state) {
        const ProfileRefill refill = refillProfiles(reader, config, 1'000'000);
        benchmark::DoNotOptimize(refill.points.data());
    }
}
BENCHMARK(BM_ScanWholeFileBackwards)->Unit(benchmark::kMillisecond);

}  // namespace
