#pragma once
// Background files drawn into the base layer of the map, in map units. A
// point whose tile lies beyond the tile limits cannot be placed.

#include "background/background_draw.h"
#include "display/map_view.h"

namespace velox {

class MapBackgroundCanvas final : public BackgroundCanvas {
public:
    explicit MapBackgroundCanvas(MapView& map) : map_(map) {}
    bool placeable(MapPoint p) const override;
    void mark(MapPoint p, int markType, const std::string& label) override;
    void dot(MapPoint p) override;
    void line(MapPoint from, MapPoint to, int width) override;
    void extendSurveyBox(MapPoint p) override { map_.extendSurveyBox(p); }

private:
    MapView& map_;
};

}  // namespace velox
