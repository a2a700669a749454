// Background files on the real map: their marks and lines appear in the
// background grey where their positions lie, stay through every rebuild of
// the tiles at another scale, go when a removal draws the base layer anew,
// and fit all takes them in.

#include <QtTest>
#include <sstream>

#include "background/background_map.h"
#include "background/background_record.h"
#include "display/fonts.h"
#include "display/map_view.h"
#include "image_support.h"
#include "test_support.h"

using namespace velox;

namespace {

struct Host : MapHost {
    bool review = false;
    std::function<void(MapView&)> background;
    bool mapShown() const override { return true; }
    bool reviewActive() const override { return review; }
    void drawBackground(MapView& map) override {
        if (background) background(map);
    }
    void replaySurvey(MapView&) override {}
    void mapSizeChanged() override {}
};

// A map of 40 m across a 202 x 202 pane, its first fix at (1000, 2000).
struct Fixture {
    SurveyConfig config;
    SurveyContext context;
    Palette palette;
    Fonts fonts = createFonts(false);
    Host host;
    std::unique_ptr<MapView> map;

    Fixture() {
        config.mapSize = 40;
        config.gridInterval = 1000.0;  // no grid line near the points
        palette = createPalette(config);
        context.run.gpsEnabled = 1;
        map = std::make_unique<MapView>(config, context, palette, fonts.fontBold28, fonts.fontText);
        map->setHost(&host);
        map->setPaneSize(202, 202);
        map->mapStartSurvey();
        map->setOrigin(1000.0, 2000.0);
        map->mapOnFix(false, 2000.0, 1000.0, 0.0);
    }
    // Draws records as a new file would be drawn.
    DrawCounts draw(const std::string& records, int positionsDisplay) {
        MapBackgroundCanvas canvas(*map);
        std::istringstream in(records);
        return drawBackgroundRecords(in, static_cast<int>(records.size() / BACKGROUND_RECORD_LENGTH),
                                     backgroundStyle(positionsDisplay, ProductLine::Velox), true, canvas);
    }
    // The window pixel of a position in the live view.
    QColor shownAt(double easting, double northing) {
        const QImage& window = map->window();
        const MapState& s = map->state();
        const PixelPoint p = s.toPixel(easting, northing);
        const TileLocation at = mapPixelToTile(p, s.tiles);
        const MapViewport& view = s.liveView;
        const int x = at.ix - view.offsetX + (at.tileX - view.tileX) * s.tiles.width;
        const int y = at.iy - view.offsetY + (view.tileY - at.tileY) * s.tiles.height;
        return window.pixelColor(x, y);
    }
};

std::string points(const std::vector<std::pair<double, double>>& list) {
    std::string bytes;
    for (const auto& [e, n] : list) bytes += *formatBackgroundRecord(e, n, "P");
    return bytes;
}

bool backgroundGrey(const QColor& c) { return c.red() < 60 && c.green() < 60 && c.blue() < 60; }

}  // namespace

class BackgroundMapTest : public QObject {
    Q_OBJECT

private slots:
    void marksAndLinesShowAndSurviveRebuilds() {
        test::TempDataRoot root;
        Fixture f;
        const std::string marks = points({{1005.0, 2005.0}, {995.0, 1990.0}});
        QCOMPARE(f.draw(marks, 4).drawn, 2);
        const std::string line = points({{990.0, 2010.0}, {1010.0, 2010.0}});
        QCOMPARE(f.draw(line, 11).drawn, 2);
        const auto check = [&](const char* when) {
            QVERIFY2(backgroundGrey(f.shownAt(1005.0, 2005.0)), when);
            QVERIFY2(backgroundGrey(f.shownAt(995.0, 1990.0)), when);
            QVERIFY2(backgroundGrey(f.shownAt(1002.3, 2010.0)), when);  // on the line between its points
            QVERIFY2(f.shownAt(1002.3, 1995.0) == QColor(Qt::white), when);
        };
        check("drawn");
        test::saveScreenshot(f.map->window(), QStringLiteral("background-map.png"));
        // A change of scale draws every tile again from what the layers hold.
        f.config.mapSize = 60;
        f.map->state().scale = 200.0 / 60;
        f.map->rebuild({});
        f.map->showLiveView();
        check("after a rebuild at another scale");
        // A removal draws the base layer anew from the files left: none here.
        f.map->rebuild({.background = true});
        f.map->showLiveView();
        QVERIFY(f.shownAt(1005.0, 2005.0) == QColor(Qt::white));
        QVERIFY(f.shownAt(1002.3, 2010.0) == QColor(Qt::white));
    }

    void pointsBeyondTheTileLimitsAreInvalid() {
        test::TempDataRoot root;
        Fixture f;
        // 5 px per metre, 200 px tiles: tile 1996 ends 996 * 40 m east of the origin, tile 3 starts
        // 997 tiles and 199 px (39919.8 m) west of it.
        MapBackgroundCanvas canvas(*f.map);
        QVERIFY(canvas.placeable({1000.0 + 996 * 40.0 - 0.5, 2000.0}));
        QVERIFY(!canvas.placeable({1000.0 + 996 * 40.0 + 0.5, 2000.0}));
        QVERIFY(canvas.placeable({1000.0 - 39919.8 + 0.5, 2000.0}));
        QVERIFY(!canvas.placeable({1000.0 - 39919.8 - 0.5, 2000.0}));
        const DrawCounts counts = f.draw(points({{1001.0, 2001.0}, {1e7, 2000.0}}), 0);
        QCOMPARE(counts.invalid, 1);
        QCOMPARE(counts.drawn, 1);
    }

    void fitAllTakesTheBackgroundIn() {
        test::TempDataRoot root;
        Fixture f;
        f.draw(points({{1300.0, 2100.0}}), 1);
        f.host.review = true;
        f.map->mapEnterReview();
        f.map->mapFitAll();
        // 300 m of span, widened by the cursor band: (300.5 * 1.1 + 10).
        QCOMPARE(f.config.mapSize, 340L);
    }
};

QTEST_MAIN(BackgroundMapTest)
#include "background_map_test.moc"
