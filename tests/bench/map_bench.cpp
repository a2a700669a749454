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

#include "display/fonts.h"
#include "display/map_view.h"
#include "display/swath.h"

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

// A two-sensor EM61-LX2 survey, 1 m swath, at `mapSize`, 8 readings between fixes.
struct Survey {
    bool ready = applicationReady();
    SurveyConfig config;
    SurveyContext context;
    Palette palette;
    Fonts fonts = createFonts(false);
    std::unique_ptr<MapView> view;
    std::unique_ptr<ColourSwath> swath;
    int reading = 0;

    explicit Survey(long mapSize) {
        config.mapSize = mapSize;
        config.colourMapView = 3;
        config.sensorCountIndex = 1;
        context.variant = {InstrumentType::Em61Lx2, ProductLine::Velox, {}};
        context.logging.loggingState = LoggingState::Logging;
        deriveSettingsValues(context.variant, config, context);
        palette = createPalette(config);
        view = std::make_unique<MapView>(config, context, palette, fonts.fontBold28, fonts.fontText);
        swath = std::make_unique<ColourSwath>(config, context);
        swath->setSurface(view.get());
        view->setSwath(swath.get());
        view->setPaneSize(kPane, kPane);
        view->mapStartSurvey();
        view->setOrigin(0.0, 0.0);
        swath->swathReset();
        fix(0.0, 0.0, 0.0);
    }

    void fix(double easting, double northing, double moved) {
        for (int i = 0; i < 8; ++i, ++reading) {
            const int left = int(25 + 24 * std::sin(reading * 0.05)) % 50;
            const int right = int(25 + 24 * std::cos(reading * 0.03)) % 50;
            swath->colourBufferAppend(left + 64 * right);
        }
        swath->colourBuffer().colourBufferRotate(true, true, true, true);
        view->mapOnFix(true, northing, easting, moved);
        benchmark::DoNotOptimize(view->window().constBits());
    }
    void idle() {
        while (view->prefetchTile()) {
        }
    }
};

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
    Survey survey(mapSize);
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
        survey.fix(e, n, 1.0);
        const double updated = threadCpuMicroseconds();
        survey.idle();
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
        Survey survey(40);
        std::size_t peak = 0;
        bool east = true;
        for (double northing = 0.0; northing <= side; northing += 2.0, east = !east) {
            for (int step = 0; step <= int(side); ++step) {
                const double easting = east ? step : side - step;
                survey.fix(easting, northing, 1.0);
                survey.idle();
            }
            peak = std::max(peak, survey.view->tileBytes());
        }
        state.counters["tile_MB"] = double(survey.view->tileBytes()) / (1024.0 * 1024.0);
        state.counters["peak_MB"] = double(peak) / (1024.0 * 1024.0);
        state.counters["bitmaps"] = double(survey.view->tileBitmapCount());
        state.counters["map_full"] = survey.view->mapFullState();
    }
}
BENCHMARK(BM_SurveyMemory)->ArgName("side")->Arg(400)->Arg(1265)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
