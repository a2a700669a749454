#pragma once
// Background positions that were projected from latitude and longitude into
// one UTM zone's grid, carried into a neighbouring zone's grid when the
// survey moves there: each position goes back to latitude and longitude
// and is projected again, so that it stays where it lies on the ground.

#include <istream>
#include <optional>
#include <ostream>

#include "acquisition/gps_state.h"
#include "geo/utm.h"

namespace velox {

struct GeodeticPosition {
    double latitude = 0.0;   // degrees
    double longitude = 0.0;  // degrees, within a few degrees of the zone's central meridian
};

// The position that `geodeticToUtm` projects to `utm` in `zone`, found by
// Newton's method on that projection itself, so that projecting the result
// again gives `utm` back. `southern`: the northing holds the southern false
// northing. Nothing when no such position is found.
std::optional<GeodeticPosition> utmToGeodetic(UtmCoordinates utm, int zone, bool southern);

// A position in map units of `fromZone`'s grid, in `toZone`'s grid.
// Neighbouring zones across the date line (1 and 60) are handled.
std::optional<MapPoint> carryIntoZone(MapPoint p, int fromZone, int toZone, bool southern, int mapUnits);

// Copies temporary records from `in` to `out` with their positions carried
// from one zone into the other. Breaks, labels and bytes that are not a
// record of ours are copied unchanged; a position that cannot be carried
// becomes a break rather than being drawn in the wrong place.
void carryRecordsIntoZone(std::istream& in, std::ostream& out, int fromZone, int toZone, bool southern, int mapUnits);

}  // namespace velox
