// The map engine over a survey logged as the program logs it (readings into
// the swath's colour buffer, each fix turning it and stepping the swath
// through the map): a change of map size in the middle of a survey, a GPS
// jump of 5 km and back, and a long walk whose tiles leave memory and come
// back when the view does.

#include <QtTest>
#include <cmath>
#include <memory>
#include <vector>

#include "image_support.h"
#include "live_map.h"
#include "test_support.h"

using namespace velox;
using test::differingPixels;
using test::LiveMap;
using test::saveScreenshot;

namespace {

// One fix with the idle work after it.
void fix(LiveMap& live, double easting, double northing) {
    live.fix(easting, northing);
    live.idle();
}

// Two lines 3 m apart, 1.5 m per fix, the second from fix 40 on.
void walk(LiveMap& live, int from, int to) {
    for (int i = from; i < to; ++i) {
        if (i < 40)
            fix(live, 1.5 * i, 0.3 * i);
        else
            fix(live, 1.5 * (79 - i), 0.3 * (79 - i) + 3.0);
    }
}

QImage viewOf(LiveMap& live, const MapViewport& view) {
    live.map->composeView(view);
    return live.map->window().copy();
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
        walk(changed, 0, 50);
        const MapSizeDecision decision =
            decideMapSize({40, changed.config.gridInterval, changed.config.cursorBandIndex},
                          {60, changed.config.gridInterval, changed.config.cursorBandIndex}, changed.map->state());
        QCOMPARE(decision.verdict, MapSizeVerdict::Accepted);
        changed.map->applyMapSize(decision);
        walk(changed, 50, 80);

        LiveMap fresh(60, 302);
        walk(fresh, 0, 80);

        QCOMPARE(changed.map->state().scale, fresh.map->state().scale);
        // The whole survey fits one window at size 60: about 60 x 10 m from the origin.
        const MapViewport view = viewportAt({-30, 180}, fresh.map->state().tiles);
        const QImage expected = viewOf(fresh, view);
        const QImage shown = viewOf(changed, view);
        saveScreenshot(shown, QStringLiteral("map_size_change_join.png"));
        if (differingPixels(expected, shown)) saveScreenshot(expected, QStringLiteral("map_size_change_expected.png"));
        QCOMPARE(differingPixels(expected, shown), 0);
    }

    // A GPS jump of 5 km and back paints no band across the gap, makes no
    // tiles beyond the two ends, and starts a new swath segment each time.
    void aGpsJumpOf5KmAndBackPaintsNoBand() {
        test::TempDataRoot root;
        LiveMap live(40, 202);
        for (int i = 0; i < 20; ++i) fix(live, i, 0);
        for (int i = 0; i < 10; ++i) fix(live, 5000.0 + i, 0);
        for (int i = 20; i < 30; ++i) fix(live, i, 0);
        // The first fix fixes the origin; the swath starts at the second.
        QCOMPARE(live.segmentStarts, (std::vector<int>{2, 21, 31}));
        // Images only near the two ends: the rings around the views there.
        QVERIFY2(live.map->tileBitmapCount() <= 2 * 16, qPrintable(QString::number(live.map->tileBitmapCount())));
        // Halfway, the map shows the grid and nothing else.
        const TileSize size = live.map->state().tiles;
        const MapViewport halfway = viewportAt(live.map->state().toPixel(LiveMap::ORIGIN_EASTING + 2500.0, LiveMap::ORIGIN_NORTHING + 2.0), size);
        const QImage middle = viewOf(live, halfway);
        saveScreenshot(middle, QStringLiteral("map_jump_halfway.png"));
        const auto grey = [](QRgb pixel) {  // white or the grid's light grey, as 16 bits keep it
            return std::abs(qRed(pixel) - qGreen(pixel)) < 8 && std::abs(qGreen(pixel) - qBlue(pixel)) < 8;
        };
        for (int y = 0; y < middle.height(); ++y)
            for (int x = 0; x < middle.width(); ++x)
                QVERIFY2(grey(middle.pixel(x, y)), qPrintable(QStringLiteral("a coloured pixel at %1,%2").arg(x).arg(y)));
        // Both ends carry their swath.
        for (const double east : {10.0, 5005.0}) {
            const QImage end = viewOf(live, viewportAt(live.map->state().toPixel(LiveMap::ORIGIN_EASTING + east - 5, LiveMap::ORIGIN_NORTHING + 5), size));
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
            fix(live, i, 2.0 * std::sin(i * 0.01));
            peak = std::max(peak, live.map->tileBytes());
            // A stretch the walk has left behind: nothing more is drawn there.
            if (i % 400 == 200) {
                const MapViewport behind =
                    viewportAt(live.map->state().toPixel(LiveMap::ORIGIN_EASTING + i - 60, LiveMap::ORIGIN_NORTHING + 10), live.map->state().tiles);
                stretches.emplace_back(behind, viewOf(live, behind));
            }
        }
        QVERIFY2(peak <= 64u << 20, qPrintable(QString::number(peak >> 20)));
        // 6 km is 150 columns of tiles; only those near the view have images.
        QVERIFY2(live.map->tileBitmapCount() <= 40, qPrintable(QString::number(live.map->tileBitmapCount())));
        for (const auto& [view, drawn] : stretches) {
            const QImage again = viewOf(live, view);
            if (differingPixels(drawn, again)) saveScreenshot(again, QStringLiteral("map_returned_stretch.png"));
            QCOMPARE(differingPixels(drawn, again), 0);
        }
    }
};

QTEST_MAIN(MapEngineTest)
#include "map_engine_test.moc"
