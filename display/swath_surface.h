#pragma once
// Where the colour swath meets the map: the swath places its bars in map
// units and hands strips and position marks to this surface, which the map
// view implements on its survey layer; the map turns them into pixels at its
// current scale whenever it draws them. Map pixels: x grows east, y north.

#include <span>

#include "acquisition/gps_state.h"

namespace velox {

struct PixelPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

// A sensor bar: its left and right ends in map units (easting, northing).
struct MapBar {
    MapPoint left;
    MapPoint right;
};

class SwathSurface {
public:
    virtual ~SwathSurface() = default;
    // The strip from one bar to the next, one 2 px line per pixel of advance
    // in the colours of `entries` (in order of arrival; with two sensors an
    // entry is left + 64 × right).
    virtual void drawStrip(const MapBar& from, const MapBar& to, std::span<const int> entries, int sensorCount) = 0;
    // Position marks in `positionColour`: a filled dot, or a line 1 or 2 px wide.
    virtual void drawPositionDot(MapPoint centre, int radius) = 0;
    virtual void drawPositionLine(MapPoint from, MapPoint to, int width) = 0;
};

// The map calls the swath step at every fix while logging once the position has moved.
class SwathStepper {
public:
    virtual ~SwathStepper() = default;
    virtual void swathStep(double northing, double easting) = 0;
};

}  // namespace velox
