// The map's cost per fix and its memory, on a survey logged as the program
// logs it: readings coloured into the swath's buffer between fixes, each fix
// turning the buffer, placing the bar, painting the strip into the tiles and
// composing what changed of the 660 x 660 window, as the map pane's paint
// does. Between fixes the map draws the tiles near the view in idle time;
// that work is reported apart.
//
// Targets: one fix's map update under 1 ms at the 99th percentile, also on
// fixes that bring a new tile column into view and on diagonal strips at
// small map sizes; a 400 m x 400 m survey at map size 40 m (lines 2 m apart,
// 1 m per fix) holding at most 64 MB, and no more for a survey ten times as
// large.
//
// Times are the thread's processor time, so other work on the machine moves
// them little; run under valgrind --tool=callgrind for instruction counts.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

#include "live_map.h"

namespace {

using namespace velox;

constexpr int kPane = 662;  // 660 x 660 tiles

// The pens and fonts need an application object; the benchmarks draw off screen.
bool applicationReady() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "map_bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return true;
}

// A survey at `mapSize` on a 662 x 662 pane, 8 readings between fixes.
std::unique_ptr<test::LiveMap> survey(long mapSize) {
    applicationReady();
    auto live = std::make_unique<test::LiveMap>(mapSize, kPane);
    live->readingsPerFix = 8;
    return live;
}

// One fix, and the window brought up to date as the pane's paint does.
void fixAndCompose(test::LiveMap& live, double easting, double northing) {
    live.fix(easting, northing);
    benchmark::DoNotOptimize(live.map->window().constBits());
}

double threadCpuMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

void addPercentiles(benchmark::State& state, std::vector<double> samples, const std::string& name) {
    std::sort(samples.begin(), samples.end());
    double sum = 0.0;
    for (double us : samples) sum += us;
    state.counters[name + "_mean_us"] = sum / double(samples.size());
    state.counters[name + "_p99_us"] = samples[samples.size() * 99 / 100];
    state.counters[name + "_max_us"] = samples.back();
}

// Lines walked back and forth at 1 m per fix, 2 m apart, `degrees` from
// east, `length` metres long: each line brings new tile columns into view.
void BM_OneFixUpdate(benchmark::State& state) {
    const long mapSize = state.range(0);
    const double degrees = double(state.range(1));
    const double length = 120.0;
    const auto live = survey(mapSize);
    const double ux = std::cos(degrees * M_PI / 180), uy = std::sin(degrees * M_PI / 180);
    std::vector<double> update;
    std::vector<double> idle;
    long step = 0;
    for (auto _ : state) {
        ++step;
        const long line = step / long(length);
        const double along = double(step % long(length));
        const double s = line % 2 == 0 ? along : length - along;
        const double across = 2.0 * double(line);
        const double e = s * ux - across * uy;
        const double n = s * uy + across * ux;
        const double start = threadCpuMicroseconds();
        fixAndCompose(*live, e, n);
        const double updated = threadCpuMicroseconds();
        live->idle();
        update.push_back(updated - start);
        idle.push_back(threadCpuMicroseconds() - updated);
    }
    addPercentiles(state, update, "fix");
    addPercentiles(state, idle, "idle");
}
BENCHMARK(BM_OneFixUpdate)
    ->ArgNames({"mapSize", "degrees"})
    ->Args({40, 0})
    ->Args({40, 30})
    ->Args({10, 45})
    ->Args({5, 30})
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);

// Memory of a square survey `side` metres wide at map size 40: lines 2 m apart, 1 m per fix.
void BM_SurveyMemory(benchmark::State& state) {
    const double side = double(state.range(0));
    for (auto _ : state) {
        const auto live = survey(40);
        std::size_t peak = 0;
        bool east = true;
        for (double northing = 0.0; northing <= side; northing += 2.0, east = !east) {
            for (int step = 0; step <= int(side); ++step) {
                const double easting = east ? step : side - step;
                fixAndCompose(*live, easting, northing);
                live->idle();
            }
            peak = std::max(peak, live->map->tileBytes());
        }
        state.counters["tile_MB"] = double(live->map->tileBytes()) / (1024.0 * 1024.0);
        state.counters["peak_MB"] = double(peak) / (1024.0 * 1024.0);
        state.counters["bitmaps"] = double(live->map->tileBitmapCount());
        state.counters["map_full"] = live->map->mapFullState();
    }
}
BENCHMARK(BM_SurveyMemory)->ArgName("side")->Arg(400)->Arg(1265)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
