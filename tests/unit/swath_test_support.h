#pragma once
// A map surface that records what the colour swath draws on it, with a plain
// transform: PIXELS_PER_UNIT pixels per map unit, origin at (0, 0).

#include <cmath>
#include <vector>

#include "display/swath.h"

namespace velox::test {

inline constexpr double PIXELS_PER_UNIT = 20.0;

struct DrawnSegment {
    PixelPoint from;
    PixelPoint to;
    int colour = 0;
    friend bool operator==(const DrawnSegment&, const DrawnSegment&) = default;
};

struct DrawnDot {
    PixelPoint centre;
    int radius = 0;
    friend bool operator==(const DrawnDot&, const DrawnDot&) = default;
};

struct DrawnLine {
    PixelPoint from;
    PixelPoint to;
    int width = 0;
    friend bool operator==(const DrawnLine&, const DrawnLine&) = default;
};

// Strips are recorded as the lines the map would draw for them.
class RecordingSurface : public SwathSurface {
public:
    static PixelPoint toPixel(MapPoint p) {
        return {static_cast<int>(p.easting * PIXELS_PER_UNIT + 0.5), static_cast<int>(p.northing * PIXELS_PER_UNIT + 0.5)};
    }
    void drawStrip(const MapBar& from, const MapBar& to, std::span<const int> entries, int sensorCount) override {
        drawSwathStrip([this](PixelPoint a, PixelPoint b, int colour) { segments.push_back({a, b, colour}); },
                       {toPixel(from.left), toPixel(from.right)}, {toPixel(to.left), toPixel(to.right)}, entries,
                       sensorCount);
    }
    void drawPositionDot(MapPoint centre, int radius) override { dots.push_back({toPixel(centre), radius}); }
    void drawPositionLine(MapPoint from, MapPoint to, int width) override {
        lines.push_back({toPixel(from), toPixel(to), width});
    }

    std::vector<DrawnSegment> segments;
    std::vector<DrawnDot> dots;
    std::vector<DrawnLine> lines;
};

}  // namespace velox::test
