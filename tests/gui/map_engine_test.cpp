// The map engine over a survey logged as the program logs it (readings into
// the swath's colour buffer, each fix turning it and stepping the swath
// through the map): a change of map size in the middle of a survey, a GPS
// jump of 5 km and back, and a long walk whose tiles leave memory and come
// back when the view does.

#include <QtTest>
#include <cmath>
#include <memory>
#include <vector>

#include "display/fonts.h"
#include "display/map_view.h"
#include "display/swath.h"
#include "test_support.h"

using namespace velox;

namespace {

// A two-sensor EM61-LX2 survey logged onto a map of `pane` pixels.
struct LiveMap {
    SurveyConfig config;
    SurveyContext context;
    Palette palette;
    Fonts fonts = createFonts(false);
    std::unique_ptr<MapView> map;
    std::unique_ptr<ColourSwath> swath;
    std::vector<int> segmentStarts;  // the fix count at each "{0" the swath recorded
    int fixes = 0;
    int reading = 0;

    LiveMap(long mapSize, int pane) {
        config.mapSize = mapSize;
        config.colourMapView = 3;
        config.sensorCountIndex = 1;
        config.gridInterval = 5.0;
        context.variant = {InstrumentType::Em61Lx2, ProductLine::Velox, {}};
        context.ports.gpsEnabled = 1;
        deriveSettingsValues(context.variant, config, context);
        palette = createPalette(config);
        map = std::make_unique<MapView>(config, context, palette, fonts.fontBold28, fonts.fontText);
        swath = std::make_unique<ColourSwath>(config, context);
        swath->setSurface(map.get());
        swath->setRecordWriter([this](int n, double, double, double, double) {
            if (n == 0) segmentStarts.push_back(fixes);
        });
        map->setSwath(swath.get());
        map->setPaneSize(pane, pane);
        map->mapStartSurvey();
        map->setOrigin(5000.0, 8000.0);
        swath->swathReset();
    }

    // Six readings between fixes, their colours rising and falling along the walk.
    void fix(double easting, double northing) {
        for (int i = 0; i < 6; ++i, ++reading) {
            const int left = int(25 + 24 * std::sin(reading * 0.07));
            const int right = int(25 + 24 * std::cos(reading * 0.05));
            swath->colourBufferAppend(left + SECOND_SENSOR_COLOUR_FACTOR * right);
        }
        swath->colourBuffer().colourBufferRotate(true, true, true, true);
        ++fixes;
        map->mapOnFix(true, 8000.0 + northing, 5000.0 + easting, fixes == 1 ? 0.0 : 1.0);
        while (map->prefetchTile()) {
        }
    }
    // Two lines 3 m apart, 1.5 m per fix, the second from `from` on.
    void walk(int from, int to) {
        for (int i = from; i < to; ++i) {
            if (i < 40)
                fix(1.5 * i, 0.3 * i);
            else
                fix(1.5 * (79 - i), 0.3 * (79 - i) + 3.0);
        }
    }
    QImage viewOf(const MapViewport& view) {
        map->composeView(view);
        return map->window().copy();
    }
};

int differingPixels(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

void saveScreenshot(const QImage& image, const QString& name) {
    const QString folder = qEnvironmentVariable("VELOX_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name);
}

// The viewport whose window's top-left corner shows map pixel `corner`.
MapViewport viewportAt(PixelPoint corner, TileSize size) {
    const TileLocation at = mapPixelToTile(corner, size);
    return {at.tileX, at.tileY, at.ix, at.iy};
}

}  // namespace

class MapEngineTest : public QObject {
    Q_OBJECT

private slots:
    // The strip after a change of map size joins the swath drawn before it:
    // the map looks exactly as if the survey had been drawn at the new size
    // from the start.
    void aMapSizeChangeInTheMiddleOfASurveyJoinsTheSwath() {
        test::TempDataRoot root;
        LiveMap changed(40, 302);
        changed.walk(0, 50);
        const MapSizeDecision decision =
            decideMapSize({40, changed.config.gridInterval, changed.config.cursorBandIndex},
                          {60, changed.config.gridInterval, changed.config.cursorBandIndex}, changed.map->state());
        QCOMPARE(decision.verdict, MapSizeVerdict::Accepted);
        changed.map->applyMapSize(decision);
        changed.walk(50, 80);

        LiveMap fresh(60, 302);
        fresh.walk(0, 80);

        QCOMPARE(changed.map->state().scale, fresh.map->state().scale);
        // The whole survey fits one window at size 60: about 60 x 10 m from the origin.
        const MapViewport view = viewportAt({-30, 180}, fresh.map->state().tiles);
        const QImage expected = fresh.viewOf(view);
        const QImage shown = changed.viewOf(view);
        saveScreenshot(shown, QStringLiteral("map_size_change_join.png"));
        if (differingPixels(expected, shown)) saveScreenshot(expected, QStringLiteral("map_size_change_expected.png"));
        QCOMPARE(differingPixels(expected, shown), 0);
    }

    // A GPS jump of 5 km and back paints no band across the gap, makes no
    // tiles beyond the two ends, and starts a new swath segment each time.
    void aGpsJumpOf5KmAndBackPaintsNoBand() {
        test::TempDataRoot root;
        LiveMap live(40, 202);
        for (int i = 0; i < 20; ++i) live.fix(i, 0);
        for (int i = 0; i < 10; ++i) live.fix(5000.0 + i, 0);
        for (int i = 20; i < 30; ++i) live.fix(i, 0);
        // The first fix fixes the origin; the swath starts at the second.
        QCOMPARE(live.segmentStarts, (std::vector<int>{2, 21, 31}));
        // Images only near the two ends: the rings around the views there.
        QVERIFY2(live.map->tileBitmapCount() <= 2 * 16, qPrintable(QString::number(live.map->tileBitmapCount())));
        // Halfway, the map shows the grid and nothing else.
        const TileSize size = live.map->state().tiles;
        const MapViewport halfway = viewportAt(live.map->state().toPixel(5000.0 + 2500.0, 8000.0 + 2.0), size);
        const QImage middle = live.viewOf(halfway);
        saveScreenshot(middle, QStringLiteral("map_jump_halfway.png"));
        const auto grey = [](QRgb pixel) {  // white or the grid's light grey, as 16 bits keep it
            return std::abs(qRed(pixel) - qGreen(pixel)) < 8 && std::abs(qGreen(pixel) - qBlue(pixel)) < 8;
        };
        for (int y = 0; y < middle.height(); ++y)
            for (int x = 0; x < middle.width(); ++x)
                QVERIFY2(grey(middle.pixel(x, y)), qPrintable(QStringLiteral("a coloured pixel at %1,%2").arg(x).arg(y)));
        // Both ends carry their swath.
        for (const double east : {10.0, 5005.0}) {
            const QImage end = live.viewOf(viewportAt(live.map->state().toPixel(5000.0 + east - 5, 8000.0 + 5), size));
            int coloured = 0;
            for (int y = 0; y < end.height(); ++y)
                for (int x = 0; x < end.width(); ++x) coloured += !grey(end.pixel(x, y));
            QVERIFY2(coloured > 100, qPrintable(QString::number(east)));
        }
    }

    // A long walk east: the tile images stay within the memory bound while
    // the shapes keep the survey, and every stretch looks the same when the
    // view comes back to it as when it was drawn.
    void aLongSurveyStaysWithinItsMemoryAndIsWholeWhenTheViewReturns() {
        test::TempDataRoot root;
        LiveMap live(40, 662);
        std::vector<std::pair<MapViewport, QImage>> stretches;
        std::size_t peak = 0;
        for (int i = 0; i < 6000; ++i) {
            live.fix(i, 2.0 * std::sin(i * 0.01));
            peak = std::max(peak, live.map->tileBytes());
            // A stretch the walk has left behind: nothing more is drawn there.
            if (i % 400 == 200) {
                const MapViewport behind =
                    viewportAt(live.map->state().toPixel(5000.0 + i - 60, 8000.0 + 10), live.map->state().tiles);
                stretches.emplace_back(behind, live.viewOf(behind));
            }
        }
        QVERIFY2(peak <= 64u << 20, qPrintable(QString::number(peak >> 20)));
        // 6 km is 150 columns of tiles; only those near the view have images.
        QVERIFY2(live.map->tileBitmapCount() <= 40, qPrintable(QString::number(live.map->tileBitmapCount())));
        for (const auto& [view, drawn] : stretches) {
            const QImage again = live.viewOf(view);
            if (differingPixels(drawn, again)) saveScreenshot(again, QStringLiteral("map_returned_stretch.png"));
            QCOMPARE(differingPixels(drawn, again), 0);
        }
    }
};

QTEST_MAIN(MapEngineTest)
#include "map_engine_test.moc"
