// The map's tiles as the operator sees them: shapes drawn across tile seams
// look exactly as on a map where one tile holds them whole, the grid runs on
// across tiles, shapes beyond the tile index space are refused or clipped,
// the palette survives the 16-bit tiles, rebuilds, zoom and fit, and the Map
// Size dialog.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <set>

#include "display/fonts.h"
#include "display/map_size_dialog.h"
#include "display/map_view.h"
#include "image_support.h"
#include "modal_dialogs.h"
#include "recording_fakes.h"
#include "test_support.h"

using namespace velox;
using test::differingPixels;
using test::saveScreenshot;

namespace {

// What the map asks of its screen, recorded.
struct TestHost : MapHost {
    bool shown = true;
    bool review = false;
    int backgrounds = 0;
    int replays = 0;
    int captions = 0;
    bool mapShown() const override { return shown; }
    bool reviewActive() const override { return review; }
    void drawBackground(MapView&) override { ++backgrounds; }
    void replaySurvey(MapView&) override { ++replays; }
    void mapSizeChanged() override { ++captions; }
};

// A map on a 102 x 102 pane (100 x 100 tiles), its first fix at the origin.
struct MapFixture {
    SurveyConfig config;
    SurveyContext context;
    Palette palette;
    Fonts fonts = createFonts(false);
    TestHost host;
    std::unique_ptr<MapView> map;

    explicit MapFixture(int pane = 102, double gridInterval = 7.0) {
        config.gridInterval = gridInterval;  // 7: 17.5 px apart at map size 40
        config.mapSize = 40 * (pane - 2) / 100;
        palette = createPalette(config);
        context.run.gpsEnabled = 1;
        map = std::make_unique<MapView>(config, context, palette, fonts.fontBold28, fonts.fontText);
        map->setHost(&host);
        map->setPaneSize(pane, pane);
        map->mapStartSurvey();
        map->setOrigin(1000.0, 2000.0);
        map->mapOnFix(false, 2000.0, 1000.0, 0.0);
    }
    TileSize tiles() const { return map->state().tiles; }
    // The map units whose map pixel is `pixel` (truncation toward zero after adding 0.5).
    MapPoint at(PixelPoint pixel) const {
        const auto units = [&](int p) { return (p - 0.25 - (p < 0 ? 0.5 : 0.0)) / map->state().scale; };
        return {1000.0 + units(pixel.x), 2000.0 + units(pixel.y)};
    }
    MapBar bar(PixelPoint left, PixelPoint right) const { return {at(left), at(right)}; }
    // Window position of a map pixel in the live view.
    QPoint shown(PixelPoint pixel) const {
        const MapViewport& view = map->state().liveView;
        const TileLocation at = mapPixelToTile(pixel, tiles());
        return {at.ix - view.offsetX + (at.tileX - view.tileX) * tiles().width,
                at.iy - view.offsetY + (view.tileY - at.tileY) * tiles().height};
    }
    // Live view placed so that the window shows the corner of four tiles at (cx, cy).
    void viewCornerAt(int cx, int cy) {
        map->state().liveView = {ORIGIN_TILE, ORIGIN_TILE, tiles().width - cx, tiles().height - cy};
    }
    QImage composed() {
        map->composeView(map->state().liveView);
        return map->window().copy();
    }
};

}  // namespace

class MapViewTest : public QObject {
    Q_OBJECT

private slots:
    // Each shape is drawn on a map whose seams cross it and on a map of the
    // same scale where one tile holds it whole, 200 pixels further north-east;
    // the two windows must show the same pixels.
    void shapesAcrossSeamsAreWhole_data() {
        QTest::addColumn<int>("kind");  // 0 dot, 1 strip, 2 position line, 3 mark, 4 long line
        QTest::addColumn<int>("x1");
        QTest::addColumn<int>("y1");
        QTest::addColumn<int>("x2");
        QTest::addColumn<int>("y2");
        QTest::newRow("dot two pixels west of a seam") << 0 << -2 << 20 << 0 << 0;
        QTest::newRow("dot two pixels south of a seam") << 0 << -30 << -3 << 0 << 0;
        QTest::newRow("dot on a tile corner") << 0 << 1 << 0 << 0 << 0;
        QTest::newRow("strip across a tile corner") << 1 << -9 << -7 << 8 << 11;
        QTest::newRow("steep strip across a seam") << 1 << 3 << -20 << -2 << 25;
        QTest::newRow("bar line across a corner") << 2 << -12 << 6 << 12 << -6;
        QTest::newRow("labelled mark across a seam") << 3 << -6 << 3 << 0 << 0;
        QTest::newRow("long line over three tiles") << 4 << -45 << -40 << 45 << 30;
    }
    void shapesAcrossSeamsAreWhole() {
        QFETCH(int, kind);
        QFETCH(int, x1);
        QFETCH(int, y1);
        QFETCH(int, x2);
        QFETCH(int, y2);
        test::TempDataRoot root;
        const auto draw = [&](MapFixture& f, int shift) {
            const PixelPoint a{x1 + shift, y1 + shift};
            const PixelPoint b{x2 + shift, y2 + shift};
            const std::vector<int> entries{3, 17, 37, 45};
            switch (kind) {
                case 0: f.map->drawPositionDot(f.at(a), 3); break;
                case 1: f.map->drawStrip(f.bar(a, {a.x + 6, a.y - 9}), f.bar(b, {b.x + 6, b.y - 9}), entries, 1); break;
                case 2: f.map->drawPositionLine(f.at(a), f.at(b), 2); break;
                case 3: f.map->drawMark(f.at(a), 7, QStringLiteral("P12")); break;
                default: f.map->drawLongLine(f.at(a), f.at(b), 3); break;
            }
        };
        MapFixture seams(102, 0.0);  // no grid: only the shape shows
        seams.viewCornerAt(50, 50);
        const QImage before = seams.composed();
        draw(seams, 0);
        const QImage withSeams = seams.composed();
        QVERIFY(differingPixels(before, withSeams) > 0);

        MapFixture whole(402, 0.0);
        QCOMPARE(whole.map->state().scale, seams.map->state().scale);
        draw(whole, 200);
        // Window (0, 0) shows map pixel (151, 249): (-49, 49) of the seamed map, 200 pixels on.
        whole.map->state().liveView = {ORIGIN_TILE + 1, ORIGIN_TILE, 150, 150};
        QCOMPARE(seams.shown({-49, 49}), QPoint(0, 0));
        const QImage expected = whole.composed().copy(0, 0, 102, 102);
        if (differingPixels(expected, withSeams) != 0) {
            saveScreenshot(expected, QStringLiteral("map_seam_expected.png"));
            saveScreenshot(withSeams, QStringLiteral("map_seam_actual.png"));
        }
        QCOMPARE(differingPixels(expected, withSeams), 0);
    }

    // Strips at every angle leave no gap between their lines.
    void stripsAreSolidAtEveryAngle() {
        test::TempDataRoot root;
        MapFixture f(402, 0.0);
        f.viewCornerAt(200, 200);
        for (int degrees = 0; degrees < 360; degrees += 15) {
            const double a = degrees * M_PI / 180.0;
            const double ux = std::cos(a), uy = std::sin(a);  // travel
            const auto p = [](double x, double y) { return PixelPoint{int(std::lround(x)), int(std::lround(y))}; };
            // Bars 40 px long square to travel, 60 px of travel, well inside the window.
            const PixelPoint l0 = p(-20 * -uy, -20 * ux), r0 = p(20 * -uy, 20 * ux);
            const PixelPoint l1 = p(l0.x + 60 * ux, l0.y + 60 * uy), r1 = p(r0.x + 60 * ux, r0.y + 60 * uy);
            f.map->mapStartSurvey();
            f.map->setOrigin(1000.0, 2000.0);
            f.map->mapOnFix(false, 2000.0, 1000.0, 0.0);
            f.viewCornerAt(200, 200);
            f.map->drawStrip(f.bar(l0, r0), f.bar(l1, r1), std::vector<int>{20}, 1);
            const QImage window = f.composed();
            // Every pixel well inside the quadrilateral is coloured.
            int holes = 0;
            for (double s = 0.1; s <= 0.9; s += 0.02)
                for (double t = 0.1; t <= 0.9; t += 0.02) {
                    const double x = l0.x + s * (r0.x - l0.x) + t * (l1.x - l0.x);
                    const double y = l0.y + s * (r0.y - l0.y) + t * (l1.y - l0.y);
                    const QPoint w = f.shown(p(x, y));
                    holes += window.pixel(w) == qRgb(255, 255, 255);
                }
            if (holes) saveScreenshot(window, QStringLiteral("map_strip_holes.png"));
            QVERIFY2(holes == 0, qPrintable(QStringLiteral("%1 degrees: %2 holes").arg(degrees).arg(holes)));
        }
    }

    void gridRunsOnAcrossTiles() {
        test::TempDataRoot root;
        MapFixture f;
        f.viewCornerAt(40, 60);
        f.map->composeView(f.map->state().liveView);
        const QImage& window = f.map->window();
        const double spacing = f.map->state().grid.gridSpacingPixels;
        QCOMPARE(spacing, 17.5);
        // Every multiple of the spacing is a grid column at rows of both tile rows, and a grid row in both columns.
        int lines = 0;
        for (int k = -10; k <= 10; ++k) {
            // Columns round halves east, rows round them south (both measured from the tile's west and top edges).
            const QPoint column = f.shown({static_cast<int>(std::floor(k * spacing + 0.5)), 0});
            const QPoint row = f.shown({0, static_cast<int>(std::ceil(k * spacing - 0.5))});
            if (column.x() >= 0 && column.x() < 100) {
                for (int y : {5, 55, 95})
                    QVERIFY2(window.pixel(column.x(), y) != qRgb(255, 255, 255), qPrintable(QString::number(k)));
                ++lines;
            }
            if (row.y() >= 0 && row.y() < 100) {
                for (int x : {5, 45, 95})
                    QVERIFY2(window.pixel(x, row.y()) != qRgb(255, 255, 255), qPrintable(QString::number(k)));
                ++lines;
            }
        }
        QVERIFY(lines >= 10);
        saveScreenshot(window, QStringLiteral("map_grid_corner.png"));
    }

    // Shapes far beyond the index space neither make tiles nor fill the map:
    // survey shapes are refused, a background line is clipped to the index space.
    void shapesBeyondTheIndexSpaceAreRefusedOrClipped() {
        test::TempDataRoot root;
        MapFixture f;
        const QImage before = f.composed();
        const std::size_t bitmaps = f.map->tileBitmapCount();
        const MapPoint far{1000.0 + 1e9, 2000.0};
        const MapPoint near = f.at({5, 5});
        f.map->drawStrip({near, near}, {far, far}, std::vector<int>{3}, 1);
        f.map->drawPositionDot(far, 2);
        f.map->drawPositionLine({-1e12, 0}, near, 1);
        f.map->drawMark({std::nan(""), 0}, 4, QStringLiteral("X"));
        QCOMPARE(f.map->mapFullState(), MAP_HAS_ROOM);
        QCOMPARE(f.map->tileBitmapCount(), bitmaps);
        QCOMPARE(differingPixels(before, f.composed()), 0);
        QVERIFY(!f.map->state().tileRange.beyondLimits());

        // A background line from far away shows where it crosses the window.
        f.map->drawLongLine({1000.0 - 1e12, 2000.0}, f.at({10, 0}), 1);
        QVERIFY(differingPixels(before, f.composed()) > 0);
        QCOMPARE(f.map->mapFullState(), MAP_HAS_ROOM);
        QVERIFY(f.map->tileBitmapCount() <= bitmaps + 4);

        // A position beyond the index space is the survey leaving the map.
        const MapViewport view = f.map->state().liveView;
        f.map->mapOnFix(true, 2000.0, 1000.0 + 1e12, 1e12);
        f.map->mapOnFix(true, std::nan(""), 1000.0, 1.0);
        QCOMPARE(f.map->state().liveView, view);
        QCOMPARE(f.map->mapFullState(), MAP_FULL);
    }

    void paletteColoursStayDistinct() {
        test::TempDataRoot root;
        MapFixture f(202, 1000.0);
        f.viewCornerAt(100, 100);
        for (int i = 0; i < PALETTE_SIZE - 1; ++i) {
            const int x = -90 + 3 * i;
            f.map->drawStrip(f.bar({x, 40}, {x, 60}), f.bar({x + 1, 40}, {x + 1, 60}), std::vector<int>{i}, 1);
        }
        const QImage window = f.composed();
        std::set<QRgb> colours;
        for (int i = 0; i < PALETTE_SIZE - 1; ++i) colours.insert(window.pixel(f.shown({-90 + 3 * i, 50})));
        QCOMPARE(int(colours.size()), PALETTE_SIZE - 1);
        QVERIFY(!colours.count(qRgb(255, 255, 255)));
    }

    void strippedSurveyScreenshot() {
        test::TempDataRoot root;
        MapFixture f(302);
        // A walk east then back west, 1 px per step, its strip coloured along the way.
        for (int step = 1; step <= 240; ++step) {
            const int x = step <= 120 ? step : 240 - step;
            const int y = step <= 120 ? 0 : -40;
            const int dx = step <= 120 ? -1 : 1;
            f.map->mapOnFix(true, 2000.0 + y / f.map->state().scale, 1000.0 + x / f.map->state().scale, 1.0);
            f.map->drawStrip(f.bar({x + dx, y + 15}, {x + dx, y - 15}), f.bar({x, y + 15}, {x, y - 15}),
                             std::vector<int>{(step / 3) % 50}, 1);
        }
        f.map->drawMark(f.at({60, -80}), 4, QStringLiteral("P12"));
        f.map->mapOnFix(false, 2000.0 - 40 / f.map->state().scale, 1000.0, 1.0);
        saveScreenshot(f.map->window(), QStringLiteral("map_view_strip.png"));
        QVERIFY(f.map->tileBytes() < 32u * 1024 * 1024);
    }

    // A rebuild draws every tile again from the layers; what it is asked to
    // draw anew from outside is dropped first and asked of the host.
    void rebuildRedrawsWhatItIsAskedTo_data() {
        QTest::addColumn<bool>("background");
        QTest::addColumn<bool>("survey");
        QTest::newRow("tiles only") << false << false;
        QTest::newRow("background files") << true << false;
        QTest::newRow("survey from the file") << false << true;
        QTest::newRow("both") << true << true;
    }
    void rebuildRedrawsWhatItIsAskedTo() {
        QFETCH(bool, background);
        QFETCH(bool, survey);
        test::TempDataRoot root;
        MapFixture f;
        const PixelPoint dot{10, 10};
        const PixelPoint mark{-10, -10};
        f.map->drawPositionDot(f.at(dot), 2);
        f.map->drawMark(f.at(mark), 5);
        const auto shownColour = [&](PixelPoint p) { return f.composed().pixel(f.shown(p)); };
        const QRgb dotColour = shownColour(dot);
        const QRgb markColour = shownColour(mark);
        QVERIFY(dotColour != qRgb(255, 255, 255));
        QVERIFY(markColour != qRgb(255, 255, 255));
        f.map->rebuild({.background = background, .survey = survey});
        QCOMPARE(shownColour(dot) == dotColour, !survey);
        QCOMPARE(shownColour(mark) == markColour, !background);
        QCOMPARE(f.host.backgrounds, background ? 1 : 0);
        QCOMPARE(f.host.replays, survey ? 1 : 0);
    }

    void zoomAndFitAllWorkOnlyInReview() {
        test::TempDataRoot root;
        MapFixture f;
        for (int step = 1; step <= 30; ++step) f.map->mapOnFix(true, 2000.0 - step, 1000.0 + 3 * step, 3.0);
        const MapPoint dot{1045.0, 1985.0};
        f.map->drawPositionDot(dot, 1);
        f.map->mapZoom(true);
        f.map->mapFitAll();
        QCOMPARE(f.config.mapSize, 40L);
        QCOMPARE(f.host.captions, 0);
        const QImage live = f.map->window().copy();

        f.host.review = true;
        f.map->mapEnterReview();
        f.map->mapZoom(true);
        QCOMPARE(f.config.mapSize, 38L);
        QCOMPARE(f.map->state().scale, 100.0 / 38);
        f.map->mapFitAll();
        QCOMPARE(f.config.mapSize, long((90 + 0.5) * 1.1 + 10));
        QCOMPARE(f.host.captions, 2);
        QCOMPARE(f.host.replays, 0);  // the tiles are drawn again from the survey layer
        // The whole survey is in the window: both ends of the walk, and the dot drawn before.
        const MapViewport& view = f.map->state().reviewView;
        const auto windowOf = [&](PixelPoint p) {
            const TileLocation at = mapPixelToTile(p, f.tiles());
            return QPoint(at.ix - view.offsetX + (at.tileX - view.tileX) * f.tiles().width,
                          at.iy - view.offsetY + (view.tileY - at.tileY) * f.tiles().height);
        };
        for (const auto& [e, n] : {std::pair{1000.0, 2000.0}, std::pair{1090.0, 1970.0}}) {
            const QPoint w = windowOf(f.map->state().toPixel(e, n));
            QVERIFY(w.x() >= 0 && w.x() <= 100 && w.y() >= 0 && w.y() <= 100);
        }
        const QRgb shown = f.map->window().pixel(windowOf(f.map->state().toPixel(dot.easting, dot.northing)));
        QVERIFY(qRed(shown) == 0 && qGreen(shown) == 0 && qBlue(shown) > 128);  // blue, over a grid line or not

        f.host.review = false;
        f.map->mapLeaveReview();
        QCOMPARE(f.config.mapSize, 40L);
        QCOMPARE(f.map->state().scale, 100.0 / 40);
        QVERIFY(f.map->state().reanchorPending);
        QCOMPARE(f.host.replays, 0);
        QCOMPARE(differingPixels(f.map->window(), live), 0);  // the live map as it was, cross-hair and all
    }

    void messagesAreCentredInGrey() {
        test::TempDataRoot root;
        MapFixture f(402);
        f.map->showMapMessage(MAP_MESSAGE_WAITING_FOR_GPS);
        for (int i = 0; i < 3; ++i) f.map->advanceProgress();
        const QImage& window = f.map->window();
        int left = window.width();
        int right = -1;
        for (int y = 0; y < window.height(); ++y)
            for (int x = 0; x < window.width(); ++x)
                if (window.pixel(x, y) == qRgb(0xA0, 0xA0, 0xA0)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        QVERIFY(left > 0 && right < 399);  // the whole text, even on a small pane
        QVERIFY(std::abs((left + right) / 2 - 200) <= 4);
        saveScreenshot(window, QStringLiteral("map_waiting_message.png"));
    }

    void sizeDialogCancelChangesNothing() {
        test::TempDataRoot root;
        MapFixture f;
        test::RecordingMessages messages;
        test::RecordingSounds sounds;
        const double scale = f.map->state().scale;
        const int band = f.context.derived.cursorBandPixels;
        test::whenModalOpens<MapSizeDialog>([](MapSizeDialog* d) {
            d->findChild<QLineEdit*>(QStringLiteral("1210"))->setText(QStringLiteral("90"));
            d->findChild<QLineEdit*>(QStringLiteral("1211"))->setText(QStringLiteral("0.1"));
            d->findChild<QComboBox*>(QStringLiteral("1212"))->setCurrentIndex(5);
            d->findChild<QPushButton*>(QStringLiteral("2"))->click();
        });
        QCOMPARE(mapApplySizeDialog(nullptr, *f.map, f.config, messages, sounds), 0);
        QCOMPARE(f.config.mapSize, 40L);
        QCOMPARE(f.config.gridInterval, 7.0);
        QCOMPARE(f.config.cursorBandIndex, 1);
        QCOMPARE(f.map->state().scale, scale);
        QCOMPARE(f.context.derived.cursorBandPixels, band);
        QVERIFY(messages.shown().empty());
        QCOMPARE(f.host.replays, 0);
    }

    void sizeDialogRefusesTooSmallAndAcceptsLarger() {
        test::TempDataRoot root;
        MapFixture f;
        test::RecordingMessages messages;
        test::RecordingSounds sounds;
        f.map->mapOnFix(true, 2000.0, 1000.0 + 3000.0, 1.0);  // 3 km east: 75 tiles at size 40
        test::whenModalOpens<MapSizeDialog>([](MapSizeDialog* d) {
            d->findChild<QLineEdit*>(QStringLiteral("1210"))->setText(QStringLiteral("1"));
            d->findChild<QPushButton*>(QStringLiteral("1"))->click();
        });
        QCOMPARE(mapApplySizeDialog(nullptr, *f.map, f.config, messages, sounds), 1);
        QCOMPARE(f.config.mapSize, 40L);
        QCOMPARE(sounds.taken(), std::vector<std::string>{"SOUND_RING"});
        QCOMPARE(messages.shown().size(), size_t(1));
        QCOMPARE(messages.shown()[0].title, std::string("WARNING"));
        QCOMPARE(messages.shown()[0].text,
                 std::string("Map Size too small\r\nPlease select Map Size option\r\nand increase the map size"));
        QCOMPARE(f.host.replays, 0);

        f.map->state().mapFullState = MAP_FULL_WARNED;
        const int screenX = f.map->state().cursorScreenX;
        const int screenY = f.map->state().cursorScreenY;
        test::whenModalOpens<MapSizeDialog>([](MapSizeDialog* d) {
            d->findChild<QLineEdit*>(QStringLiteral("1210"))->setText(QStringLiteral("200"));
            d->findChild<QLineEdit*>(QStringLiteral("1211"))->setText(QStringLiteral("0.2"));
            d->findChild<QPushButton*>(QStringLiteral("1"))->click();
        });
        QCOMPARE(mapApplySizeDialog(nullptr, *f.map, f.config, messages, sounds), 1);
        QCOMPARE(f.config.mapSize, 200L);
        QCOMPARE(f.config.gridInterval, 0.5);
        QCOMPARE(messages.shown().back().text,
                 std::string("Grid Interval must be >= 0.5 of map unit. Program assumed minimum value."));
        QCOMPARE(f.map->mapFullState(), 0);
        QCOMPARE(f.host.replays, 0);  // the survey is drawn again from the survey layer
        QVERIFY(f.map->state().reanchorPending);
        SurveyConfig stored;
        loadSettings(f.context.variant, stored, f.context);
        QCOMPARE(stored.mapSize, 200L);
        // The next fix keeps the cross-hair where it was, and the map is no longer full.
        f.map->mapOnFix(true, 2000.0, 1000.0 + 3001.0, 1.0);
        QCOMPARE(f.map->state().cursorScreenX, screenX);
        QCOMPARE(f.map->state().cursorScreenY, screenY);
        QCOMPARE(f.map->mapFullState(), 0);
    }

    void sizeDialogOnlyWhenTheMapIsShown() {
        test::TempDataRoot root;
        MapFixture f;
        test::RecordingMessages messages;
        test::RecordingSounds sounds;
        f.host.shown = false;
        QCOMPARE(mapApplySizeDialog(nullptr, *f.map, f.config, messages, sounds), -1);
        QCOMPARE(messages.shown().size(), size_t(1));
        QCOMPARE(messages.shown()[0].title, std::string("INFORMATION"));
        QCOMPARE(messages.shown()[0].text, std::string("Option avaiable only when map is visible"));
    }

    void sizeEditReplacesZeroByOne() {
        MapSizeDialog dialog(nullptr, {40, 2.0, 1}, 1, UNITS_FEET);
        auto* size = dialog.findChild<QLineEdit*>(QStringLiteral("1210"));
        size->selectAll();
        QTest::keyClicks(size, QStringLiteral("0"));
        QCOMPARE(size->text(), QStringLiteral("1"));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("1213"))->text(), QStringLiteral("Guide Lines Interval:"));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("1214"))->text(), QStringLiteral("feet"));
    }
};

QTEST_MAIN(MapViewTest)
#include "map_view_test.moc"
