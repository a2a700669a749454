/*
 * Inverts the UTM projection numerically and uses the inverse to move grid positions between
 * zones. utmToGeodetic runs Newton's method on projectPlain with a forward-difference Jacobian.
 * carryIntoZone turns map units into metres, finds latitude and longitude, and projects them in
 * the target zone. carryRecordsIntoZone streams temporary records through carryIntoZone and
 * rewrites only their coordinate bytes.
 */
#include "background/background_zone.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "background/background_record.h"
#include "geo/map_units.h"

namespace velox {

namespace {

// Northing without the southern false northing: continuous across the equator.
struct PlaneCoordinates {
    double easting;
    double northing;
};

// Projects in the given zone, then removes the southern false northing so the northing has no jump
// at the equator. A Newton step that crosses the equator then still sees a smooth function.
PlaneCoordinates projectPlain(double latitude, double longitude, int zone) {
    const UtmCoordinates utm = geodeticToUtm(latitude, longitude, zone, true);
    const double falseNorthing = latitude >= 0.0 ? 0.0 : initProjection().southernFalseNorthing;
    return {utm.easting, utm.northing - falseNorthing};
}

constexpr int NEWTON_STEPS_MAX = 30;
constexpr double RESIDUAL_METRES = 1e-5;
constexpr double DERIVATIVE_STEP_DEGREES = 1e-6;
// Only seeds the iteration, so the rough figure costs a few steps at most.
constexpr double METRES_PER_DEGREE = 111000.0;  // for the first guess only
constexpr double LATITUDE_GUESS_MAX = 85.0;

}  // namespace

std::optional<GeodeticPosition> utmToGeodetic(UtmCoordinates utm, int zone, bool southern) {
    const ProjectionConstants& k = initProjection();
    const double targetE = utm.easting;
    // The target is put into the same false-northing-free frame that projectPlain returns.
    const double targetN = utm.northing - (southern ? k.southernFalseNorthing : 0.0);
    if (!std::isfinite(targetE) || !std::isfinite(targetN)) return std::nullopt;

    // First guess: northing over 111000 metres per degree, clamped to 85 degrees so the cosine
    // below stays well away from zero. For example, 5550000 m gives 50 degrees.
    double latitude = std::clamp(targetN / METRES_PER_DEGREE, -LATITUDE_GUESS_MAX, LATITUDE_GUESS_MAX);
    const double metresPerDegreeEast = METRES_PER_DEGREE * k.scaleFactor * std::cos(latitude * k.degreesToRadians);
    // Longitude guess: the easting's distance from the false easting, divided by the metres per
    // degree east at the guessed latitude.
    double longitude = centralMeridianOf(zone) + (targetE - k.falseEasting) / metresPerDegreeEast;
    for (int step = 0; step < NEWTON_STEPS_MAX; ++step) {
        const PlaneCoordinates at = projectPlain(latitude, longitude, zone);
        const double residualE = targetE - at.easting;
        const double residualN = targetN - at.northing;
        // Converged once the projected point lies within 10 micrometres of the target.
        if (std::hypot(residualE, residualN) < RESIDUAL_METRES) return GeodeticPosition{latitude, longitude};
        // The Jacobian by forward differences: how easting and northing change with latitude and longitude.
        const double h = DERIVATIVE_STEP_DEGREES;
        const PlaneCoordinates north = projectPlain(latitude + h, longitude, zone);
        const PlaneCoordinates east = projectPlain(latitude, longitude + h, zone);
        const double eByLat = (north.easting - at.easting) / h, eByLon = (east.easting - at.easting) / h;
        const double nByLat = (north.northing - at.northing) / h, nByLon = (east.northing - at.northing) / h;
        // Solves the 2 by 2 linear system for the latitude and longitude corrections by Cramer's
        // rule. A zero or non-finite determinant gives up.
        const double det = eByLat * nByLon - eByLon * nByLat;
        if (!std::isfinite(det) || det == 0.0) return std::nullopt;
        latitude += (residualE * nByLon - eByLon * residualN) / det;
        longitude += (eByLat * residualN - nByLat * residualE) / det;
        // Stops when a step leaves the finite numbers or reaches a pole.
        if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) >= 90.0) return std::nullopt;
    }
    // No convergence within thirty steps.
    return std::nullopt;
}

std::optional<MapPoint> carryIntoZone(MapPoint p, int fromZone, int toZone, bool southern, int mapUnits) {
    // Positions are kept in map units, but the projection works in metres.
    const double metres = metresPerMapUnit(mapUnits);
    UtmCoordinates utm;
    utm.easting = p.easting * metres;
    utm.northing = p.northing * metres;
    const auto geodetic = utmToGeodetic(utm, fromZone, southern);
    if (!geodetic) return std::nullopt;
    // The longitude as seen from the new zone's central meridian, also across the date line.
    const double meridian = centralMeridianOf(toZone);
    // remainder brings the difference into -180 to 180. For example, longitude 179 carried into
    // zone 1 (meridian -177) differs by 356, remainder gives -4, and the result is -181. Zone 1
    // therefore sees the point 4 degrees west of its meridian.
    const double longitude = meridian + std::remainder(geodetic->longitude - meridian, 360.0);
    const UtmCoordinates moved = geodeticToUtm(geodetic->latitude, longitude, toZone, true);
    return MapPoint{toMapUnits(moved.easting, mapUnits), toMapUnits(moved.northing, mapUnits)};
}

void carryRecordsIntoZone(std::istream& in, std::ostream& out, int fromZone, int toZone, bool southern, int mapUnits) {
    // The coordinates and their commas; the label's length and the label follow unchanged.
    constexpr std::size_t COORDINATES_LENGTH = 30;
    // One buffer serves every record.
    std::string bytes(BACKGROUND_RECORD_LENGTH, '\0');
    while (true) {
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        // A short read at the end copies the leftover bytes as they are and ends the copy.
        if (got < BACKGROUND_RECORD_LENGTH) {
            out.write(bytes.data(), static_cast<std::streamsize>(got));
            return;
        }
        const auto record = parseBackgroundRecord(bytes, false);
        // Unparseable bytes and breaks go through unchanged.
        if (!record || record->isBreak()) {
            out << bytes;
            continue;
        }
        const auto carried = carryIntoZone({record->easting, record->northing}, fromZone, toZone, southern, mapUnits);
        // A carried point that overflows the 14-character fields is treated like one that could
        // not be carried.
        const auto formatted = carried ? formatBackgroundRecord(carried->easting, carried->northing) : std::nullopt;
        if (!formatted) {
            out << backgroundBreakRecord();
            continue;
        }
        // Only the first 30 bytes (both coordinates and their commas) are replaced. The label
        // length and label are copied from the original bytes.
        out << formatted->substr(0, COORDINATES_LENGTH) << std::string_view(bytes).substr(COORDINATES_LENGTH);
    }
}

}  // namespace velox
