#pragma once
// The plan map: everything drawn during a survey is kept in two layers (base:
// grid and background files; survey: swath and position marks), and a window
// onto them is composed into an image that the map pane shows.
//
// A layer holds its shapes in map units (MapShapes); its tiles, the size of
// the map pane, are drawn from them on demand and kept only near the views
// (TileCache), so memory stays bounded however large the survey grows, and a
// change of scale draws the tiles again from the shapes. A tile without
// shapes has no image: the survey layer is white there, and the grid is
// combined into the window as it is composed. The tiles around the views
// are drawn in idle time, before a view reaches them. Images are 16-bit (RGB565): half the memory of
// 32-bit ones, and every palette colour stays distinct.
//
// The window is composed lazily: drawing and fixes mark what changed, and the
// pane's paint brings the window up to date, so repaints follow the display
// rather than every fix.

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>
#include <array>
#include <cstddef>
#include <functional>

#include "config/survey_config.h"
#include "config/survey_context.h"
#include "display/map_geometry.h"
#include "display/map_render.h"
#include "display/map_shapes.h"
#include "display/palette.h"
#include "display/swath_surface.h"
#include "display/tile_cache.h"

namespace velox {

class MapView;

enum class MapLayer { Base, Survey };

// What the map asks of the screen it is shown on.
class MapHost {
public:
    virtual ~MapHost() = default;
    // The map pane is shown (not the profile view).
    virtual bool mapShown() const = 0;
    virtual bool reviewActive() const = 0;
    // Draw the background files into the base layer, or replay the data file
    // into the survey layer, through the map's drawing primitives.
    virtual void drawBackground(MapView& map) = 0;
    virtual void replaySurvey(MapView& map) = 0;
    // The map size shown in the caption changed.
    virtual void mapSizeChanged() = 0;
};

// What a rebuild draws anew from the outside: the background files, the
// survey from the data file (after a change of the colours). The tiles are
// always drawn again from what the layers hold.
struct MapRedraw {
    bool background = false;
    bool survey = false;
};

inline const QString MAP_MESSAGE_PLEASE_WAIT = QStringLiteral("Please Wait");
inline const QString MAP_MESSAGE_WAITING_FOR_GPS = QStringLiteral("Waiting for the first valid GPS position");

// Tile images kept per layer; more only while the views need them.
inline constexpr std::size_t SURVEY_TILE_BUDGET_BYTES = 24u << 20;
inline constexpr std::size_t BASE_TILE_BUDGET_BYTES = 12u << 20;

class MapView : public SwathSurface {
public:
    MapView(SurveyConfig& config, SurveyContext& context, const Palette& palette, QFont messageFont, QFont labelFont);

    // None: the map counts as shown, not in review, with nothing outside to draw.
    void setHost(MapHost* host) { host_ = host; }
    // Told the window rectangle that changed, so that the pane repaints it.
    void setWindowListener(std::function<void(const QRect&)> listener) { windowListener_ = std::move(listener); }
    const SurveyConfig& config() const { return config_; }
    const SurveyContext& context() const { return context_; }
    void setSwath(SwathStepper* swath) { swath_ = swath; }
    // The map pane's client size, set by the layout: tiles are two pixels smaller.
    void setPaneSize(int width, int height);
    // The composed window, brought up to date.
    const QImage& window();
    MapState& state() { return state_; }
    const MapState& state() const { return state_; }
    int mapFullState() const { return state_.mapFullState; }
    // The operator was told to enlarge the map.
    void mapFullWarned();

    // Start of logging: all tiles and shapes dropped, the map waits for its first fix.
    void mapStartSurvey();
    // The first valid fix of a logging run becomes the origin.
    void setOrigin(double easting, double northing);
    void mapOnFix(bool loggingActive, double northing, double easting, double distanceMoved);
    void mapPan(PanDirection direction);
    void mapZoom(bool zoomIn);
    void mapFitAll();
    // What fit all shows whole: the survey's positions (and what else the map holds); nothing before the first.
    std::optional<SurveyBox> fitAllBox() const;
    // Whether a box of positions fits the tile limits at the present scale around `origin`.
    bool boxFitsTileLimits(const SurveyBox& box, MapPoint origin) const;
    void mapEnterReview();
    void mapLeaveReview();
    // An accepted map-size decision: size, grid interval and cursor band in
    // force, the map drawn again (re-anchored on the next fix when the size
    // changed). Settings and messages are the caller's.
    // `redraw`: what the same rebuild draws anew from the outside.
    void applyMapSize(const MapSizeDecision& decision, MapRedraw redraw = {});
    // Clears the window with "Please Wait", recomputes the grid, draws what
    // `redraw` asks anew and every tile again at the present scale, and
    // composes the view shown.
    void rebuild(MapRedraw redraw);
    // Composes the live view with its cross-hair once the map has a position and is shown.
    void showLiveView();
    // After a change of grid type, interval, angle or scale.
    void recomputeGrid();
    // Composes `view` into the window at once.
    void composeView(const MapViewport& view);
    // A position beside the survey's own (a background file's): fit all shows it too.
    void extendSurveyBox(MapPoint p);

    // Drawing primitives, in map units. Shapes beyond the tile index space are
    // refused (a background line is clipped to it); they neither make tiles
    // nor fill the map.
    // A background line 1 to 3 px wide, of any length.
    void drawLongLine(MapPoint from, MapPoint to, int width);
    // markType 0..8: small, medium, large circles; squares; triangles. Background pen and brush, base layer.
    void drawMark(MapPoint at, int markType, const QString& label = {});
    // A filled dot: position pen and brush on the survey layer, background ones on the base layer.
    void drawDot(MapLayer layer, MapPoint centre, int radius);
    void drawCrossHair(int x, int y);
    void showMapMessage(const QString& text);
    // The replay progress: one more of the five dots, cycling.
    void advanceProgress();
    void setProgressDotPositions(const std::array<QPoint, 5>& centres) { progressDots_ = centres; }

    // Idle work: draws one tile near a view that holds shapes but no image; true while more remain.
    bool prefetchTile();
    bool prefetchPending() const;

    // Memory of the map's layers: tile images and shapes.
    std::size_t tileBytes() const;
    std::size_t tileBitmapCount() const { return baseTiles_.count() + surveyTiles_.count(); }

    // SwathSurface
    void drawStrip(const MapBar& from, const MapBar& to, std::span<const int> entries, int sensorCount) override;
    void drawPositionDot(MapPoint centre, int radius) override { drawDot(MapLayer::Survey, centre, radius); }
    void drawPositionLine(MapPoint from, MapPoint to, int width) override;

    bool mapShown() const { return !host_ || host_->mapShown(); }
    bool reviewActive() const { return host_ && host_->reviewActive(); }

private:
    MapShapes& shapesOf(MapLayer layer) { return layer == MapLayer::Base ? baseShapes_ : surveyShapes_; }
    TileCache& tilesOf(MapLayer layer) { return layer == MapLayer::Base ? baseTiles_ : surveyTiles_; }
    // Files a shape just added under its tiles and draws it into those the cache holds.
    void placeShape(MapLayer layer, uint32_t number);
    // The tile's image in the layer, drawn from the grid and the shapes when the cache lacks it; null for a
    // tile without shapes.
    const QImage* tileImage(MapLayer layer, int tileX, int tileY);
    bool hasContent(MapLayer layer, int key) const;
    void paintGrid(QImage& tile, int tileX, int tileY) const;
    // The view the window shows: the review view in review, else the live one.
    const MapViewport& shownView() const;
    bool crossHairShown() const;
    QRect windowRectOf(const PixelExtent& extent, const MapViewport& view) const;
    QRect crossHairRect() const;
    // The window pixels a view's four tiles cover; the rest stays white.
    QRect coveredBy(const MapViewport& view) const;
    void invalidate(const QRegion& region);
    void invalidateView();
    // The live view moved on: the window's pixels move with it and only what
    // it uncovers is composed anew.
    void followView(const MapViewport& before, const QRect& crossHairBefore);
    void composeRect(const MapViewport& view, const QRect& rect);
    void blitTile(int tileX, int tileY, int windowX, int windowY, const QRect& clip);
    void clearWindow();
    void notifyWindow(const QRect& rect);
    // The tiles around the views stay in the caches.
    void pinViews();
    void syncCursorBand();
    void setScaleFromMapSize();
    // Every shape filed again at the present scale, the tile range made anew, the images dropped.
    void refileAtScale(const MapViewport& view);

    SurveyConfig& config_;
    SurveyContext& context_;
    const Palette& palette_;
    QFont messageFont_;
    MapHost* host_ = nullptr;
    std::function<void(const QRect&)> windowListener_;
    SwathStepper* swath_ = nullptr;
    MapState state_;
    int paneWidth_ = 3;
    int paneHeight_ = 3;
    QImage window_;
    bool windowShowsView_ = false;  // else a message
    QRegion pending_;               // what must be composed before the window is shown
    ShapePainter painter_;
    MapShapes baseShapes_;
    MapShapes surveyShapes_;
    TileCache baseTiles_{BASE_TILE_BUDGET_BYTES};
    TileCache surveyTiles_{SURVEY_TILE_BUDGET_BYTES};
    std::array<QPoint, 5> progressDots_{};
    int progressDot_ = -1;
    // The live map size and scale while review zooms.
    long liveMapSize_ = 40;
    double liveScale_ = 1.0;
    int liveColourMapView_ = 0;
};

}  // namespace velox
