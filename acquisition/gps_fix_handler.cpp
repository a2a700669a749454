/*
 * Turns each GPS epoch into read-out texts, lamp colours and map positions for the logging screen.
 * onGpsFix decodes the current sentence and draws the decoded fields. It projects a valid fix to
 * map units and sets the blinking lamps from the warning mask. It then tracks origin, distance and
 * speed in `context_.gpsFix`, hands the fix to the map and counts logged fixes. Every read-out
 * goes through draw(), which also clears that field's bit in `gpsReader.redFields`. onGpsStatus
 * updates only the dilution from a status sentence; the stored dilution is what maskMet later
 * judges.
 */
#include "acquisition/gps_fix_handler.h"

#include <algorithm>
#include <cmath>

#include "config/survey_config.h"
#include "config/survey_context.h"
#include "geo/map_units.h"
#include "geo/utm.h"
#include "platform/sound_player.h"
#include "platform/text.h"

namespace velox {
namespace {

std::u16string dilutionText(double dilution) {
    return fromStoredBytes(formatText(dilution >= 10.0 ? "%3.0f" : "%3.1f", dilution));
}

// A local-grid value (metres) as `coordinatesDisplay` asks, or, with the
// geodetic display, in the map unit.
std::u16string localGridText(double metres, int coordinatesDisplay, int mapUnits) {
    // Display 0 (geodetic) falls through to the map-unit switch; 2 is international feet, 3 US
    // survey feet, and any other value metres. In the map-unit switch, any unit that is neither
    // metres nor US survey feet is shown in feet.
    switch (coordinatesDisplay) {
        case 0: break;
        case 2: return fromStoredBytes(formatText("%-12.2f ft", metres / METRES_PER_FOOT));
        case 3: return fromStoredBytes(formatText("%-12.2f USft", metres / METRES_PER_US_SURVEY_FOOT));
        default: return fromStoredBytes(formatText("%-12.2f m", metres));
    }
    switch (mapUnits) {
        case UNITS_METRES: return fromStoredBytes(formatText("%-12.2f m", metres));
        case UNITS_US_SURVEY_FEET:
            return fromStoredBytes(formatText("%-12.2f USft", metres * US_SURVEY_FEET_PER_METRE));
        default: return fromStoredBytes(formatText("%-12.2f ft", metres * FEET_PER_METRE));
    }
}

// Right-aligned, unlike the left-aligned local-grid text; only called with a non-zero display, and
// values other than 2 and 3 show metres.
std::u16string utmText(double metres, int coordinatesDisplay) {
    switch (coordinatesDisplay) {
        case 2: return fromStoredBytes(formatText("%12.2f ft", metres / METRES_PER_FOOT));
        case 3: return fromStoredBytes(formatText("%12.2f USft", metres / METRES_PER_US_SURVEY_FOOT));
        default: return fromStoredBytes(formatText("%12.2f m", metres));
    }
}

// Speed units of the speed bar: the factor from map units per second and
// the unit shown, by `speedUnits`, for a metres map and for a feet map.
struct SpeedUnit {
    double fromMetresMap;
    double fromFeetMap;
    const char* label;
};
// Indexed by `speedUnits`: 0 m/s, 1 ft/s, 2 km/h, 3 mph. For example, 2 map units a second on a
// metres map in km/h shows 2 × 3.6 = 7.20 km/h.
constexpr SpeedUnit kSpeedUnits[] = {
    {1.0, 0.3048, "m/s"},
    {3.28084, 1.0, "ft/s"},
    {3.6, 1.0973, "km/h"},
    {2.2369, 0.6818, "mph"},
};

// A negative or too large `speedUnits` falls back to entry 0, m/s.
const SpeedUnit& speedUnitOf(int speedUnits) {
    const bool known = speedUnits >= 0 && speedUnits < static_cast<int>(std::size(kSpeedUnits));
    return kSpeedUnits[known ? speedUnits : 0];
}

}  // namespace

GpsFixHandler::GpsFixHandler(const SurveyConfig& config, SurveyContext& context, const GpsSentenceFormat& format,
                             SoundPlayer& sounds, MapSink& map)
    : config_(config), context_(context), format_(format), sounds_(sounds), map_(map) {}

// True when any slot of the sentence format carries the role; a linear scan on each call.
bool GpsFixHandler::hasRole(FieldRole role) const {
    return std::any_of(format_.fieldSlots.begin(), format_.fieldSlots.end(),
                       [role](const FieldSlot& slot) { return slot.role == role; });
}

// `fieldBit` may combine several bits, as showLocalGrid does, to clear the red of fields drawn
// elsewhere.
void GpsFixHandler::draw(std::u16string& field, std::u16string text, uint32_t fieldBit) {
    field = std::move(text);
    context_.gpsReader.redFields &= ~fieldBit;
}

GpsFixOutcome GpsFixHandler::onGpsFix(bool logScreenActive) {
    const GpsSentence sentence = context_.gpsReader.currentSentence.load();
    // The sentence's own tick goes to the decoder, not the time of handling.
    const GpsFix fix = decodeGpsFix(sentence.text, format_, config_, sentence.tick);
    GpsFixOutcome outcome;
    outcome.valid = fix.valid;

    // Satellites, quality and dilution are drawn even for an invalid fix.
    showDecoded(fix);
    if (!fix.valid) {
        draw(readouts_.coordinate1, std::u16string(NOT_AVAILABLE_COORDINATE), GPS_FIELD_COORDINATE_1);
        draw(readouts_.coordinate2, std::u16string(NOT_AVAILABLE_COORDINATE), GPS_FIELD_COORDINATE_2);
        // The UTM display must not keep showing a position the receiver no longer has.
        if (config_.coordinatesDisplay != 0) {
            draw(readouts_.utmNorthing, std::u16string(NOT_AVAILABLE_COORDINATE), GPS_FIELD_UTM_NORTHING);
            draw(readouts_.utmEasting, std::u16string(NOT_AVAILABLE_COORDINATE), GPS_FIELD_UTM_EASTING);
        }
    }
    // mapPosition also draws the UTM read-outs, and it can yield nothing for a valid fix whose
    // projection is not finite; such a fix is neither tracked nor mapped.
    const std::optional<MapPoint> position = fix.valid ? mapPosition(fix) : std::nullopt;
    showLamps(fix);

    if (position) {
        const double distance = trackFix(fix, *position, outcome);
        if (logScreenActive) {
            if (config_.colourMapView > 0) map_.closeColourPiece();
            if (!map_.inReview()) {
                const bool logging = context_.logging.loggingState == LoggingState::Logging;
                const bool manual = context_.derived.workingSurveyMode == SURVEY_MANUAL;
                map_.onFix({*position, distance, logging, manual});
            }
        }
    }
    // Runs on every epoch while logging, valid or not, so the count is redrawn even when it does
    // not grow.
    if (context_.logging.loggingState == LoggingState::Logging) countLoggedFix(outcome);
    return outcome;
}

// The read-outs of the fields the format carries, as they were decoded.
void GpsFixHandler::showDecoded(const GpsFix& fix) {
    if (hasRole(FieldRole::SATELLITES))
        draw(readouts_.satellites, fromStoredBytes(formatText("%2d", fix.satellites)), GPS_FIELD_SATELLITES);
    if (hasRole(FieldRole::QUALITY)) draw(readouts_.quality, fix.qualityText, GPS_FIELD_QUALITY);
    // Latitude and longitude texts appear only with the geodetic display; the other displays get
    // UTM texts from mapPosition.
    if (fix.valid && fix.hasGeodetic && config_.coordinatesDisplay == 0) {
        draw(readouts_.coordinate1, fix.latitudeText, GPS_FIELD_COORDINATE_1);
        draw(readouts_.coordinate2, fix.longitudeText, GPS_FIELD_COORDINATE_2);
    }
    // Stored before showLamps runs, so the mask judges this epoch's DOP; without one, the last
    // stored value (possibly from onGpsStatus) is judged.
    if (fix.dilution) {
        context_.gpsFix.gpsDilution = *fix.dilution;
        draw(readouts_.dilution, dilutionText(*fix.dilution), GPS_FIELD_DILUTION);
    }
    if (fix.valid && !fix.hasGeodetic) showLocalGrid(fix);
    // The SLAM count shares the dilution field and is drawn after it, so the count wins when both
    // are present.
    if (hasRole(FieldRole::SLAM_COUNT)) {
        draw(readouts_.dilution, fromStoredBytes(formatText(" %02d", fix.slamCount)), GPS_FIELD_DILUTION);
        readouts_.dilutionRedBackground = fix.slamCount == 0;
        if (context_.variant.instrumentType != InstrumentType::Em61Lx2)
            for (size_t i = 0; i < fix.slamValues.size(); ++i)
                readouts_.slamValues[i] = fromStoredBytes(formatText("%8.3f", fix.slamValues[i]));
    }
}

// A local grid's values stand where the UTM values would: drawing them takes
// the red of a connection break off both.
void GpsFixHandler::showLocalGrid(const GpsFix& fix) {
    draw(readouts_.coordinate1, localGridText(fix.northing, config_.coordinatesDisplay, config_.mapUnits),
         GPS_FIELD_COORDINATE_1 | GPS_FIELD_UTM_NORTHING);
    draw(readouts_.coordinate2, localGridText(fix.easting, config_.coordinatesDisplay, config_.mapUnits),
         GPS_FIELD_COORDINATE_2 | GPS_FIELD_UTM_EASTING);
}

// The map position of a valid fix. A latitude/longitude fix is projected in
// the survey's zone (the first one fixes it) and its UTM values shown.
std::optional<MapPoint> GpsFixHandler::mapPosition(const GpsFix& fix) {
    // A local-grid fix already carries map-unit values; no projection and no UTM read-outs.
    if (!fix.hasGeodetic) return MapPoint{fix.eastingMap, fix.northingMap};
    const UtmCoordinates utm = projectInSurveyZone(context_.gpsFix.zone, fix.latitude, fix.longitude);
    if (!std::isfinite(utm.easting) || !std::isfinite(utm.northing)) return std::nullopt;
    const int display = config_.coordinatesDisplay;
    if (display != 0) {
        draw(readouts_.utmEasting, utmText(utm.easting, display), GPS_FIELD_UTM_EASTING);
        draw(readouts_.utmNorthing, utmText(utm.northing, display), GPS_FIELD_UTM_NORTHING);
        draw(readouts_.zone, fromStoredBytes(formatText("%-2d", context_.gpsFix.zone.utmZone)), GPS_FIELD_ZONE);
    }
    return MapPoint{toMapUnits(utm.easting, config_.mapUnits), toMapUnits(utm.northing, config_.mapUnits)};
}

bool GpsFixHandler::maskMet(const GpsFix& fix) const {
    // With the warning off, or a sentence type the mask does not apply to, the fix counts as met.
    // Quality must exceed the setting: a mask quality of 1 needs a fix quality of 2 or more.
    if (config_.gpsMaskWarning == 0 || !gpsMaskApplies(format_.nmeaData)) return true;
    return fix.satellites >= config_.gpsMaskSatellites &&
           context_.gpsFix.gpsDilution <= config_.gpsMaskDilution && fix.quality >= config_.gpsMaskQuality + 1;
}

// The coloured lamp changes side at every fix, so that it blinks.
void GpsFixHandler::showLamps(const GpsFix& fix) {
    const bool ok = maskMet(fix);
    const int colour = ok ? LAMP_GREEN : LAMP_RED;
    char& indicator = context_.gpsFix.gpsIndicator;
    // Whichever lamp got the colour last time turns white, and the other takes the colour. An
    // indicator that is not '/' takes the else branch and becomes '/'.
    if (indicator == '/') {
        indicator = '\\';
        readouts_.lampA = colour;
        readouts_.lampB = LAMP_WHITE;
    } else {
        indicator = '/';
        readouts_.lampA = LAMP_WHITE;
        readouts_.lampB = colour;
    }
    context_.gpsReader.redFields &= ~(GPS_FIELD_LAMP_A | GPS_FIELD_LAMP_B);
    // The warning sounds only while the GPS link is up, so a broken link does not also trigger it.
    if (!ok && !context_.gpsReader.gpsLinkBroken && config_.audioGpsMaskWarning)
        sounds_.playSound(SOUND_GPSWARNING, false);
}

double GpsFixHandler::trackFix(const GpsFix& fix, MapPoint position, GpsFixOutcome& outcome) {
    GpsFixState& state = context_.gpsFix;
    double distance = 0.0;
    // The first valid fix of the run sets origin, header reference and survey box, and starts the
    // map; the distance stays 0.
    if (!state.firstFixSeen) {
        state.origin = position;
        state.headerReference = position;
        state.surveyBox.startAt(position);
        outcome.enableStateButtons = context_.run.instrumentReady;
        state.firstFixSeen = true;
        map_.startSurvey(position);
    } else if (!state.trackRestart) {
        distance = std::hypot(position.easting - state.previousFix.easting,
                              position.northing - state.previousFix.northing);
        // May give no speed; showSpeed then draws "N/A".
        state.groundSpeed = groundSpeedBetween(distance, state.previousFixTime, fix.utcSeconds);
        showSpeed(state.groundSpeed);
    }
    state.trackRestart = false;
    state.previousFix = position;
    state.previousFixTime = fix.utcSeconds;
    return distance;
}

// Without a time between the two fixes (the same time, or a format that
// carries none) the speed is unknown, not infinite.
void GpsFixHandler::showSpeed(std::optional<double> mapUnitsPerSecond) {
    const SpeedUnit& unit = speedUnitOf(config_.speedUnits);
    if (!mapUnitsPerSecond) {
        draw(readouts_.speed, fromStoredBytes(formatText("%5s %s", "N/A", unit.label)), GPS_FIELD_SPEED);
        readouts_.speedBarValue.reset();
        return;
    }
    // Any map unit other than metres uses the feet-map factor.
    const double factor = config_.mapUnits == UNITS_METRES ? unit.fromMetresMap : unit.fromFeetMap;
    const double shown = *mapUnitsPerSecond * factor;
    draw(readouts_.speed, fromStoredBytes(formatText("%5.2f %s", shown, unit.label)), GPS_FIELD_SPEED);
    readouts_.speedBarValue = shown;
}

void GpsFixHandler::countLoggedFix(GpsFixOutcome& outcome) {
    GpsReaderState& reader = context_.gpsReader;
    // The count grows only with the instrument link up and outside Manual mode.
    if (context_.logging.instrumentLinkUp && context_.derived.workingSurveyMode != SURVEY_MANUAL)
        ++reader.loggedFixCount;
    const int count = reader.loggedFixCount;
    draw(readouts_.fixCount, fromStoredBytes(formatText("%5d", count)), GPS_FIELD_FIX_COUNT);
    // Once reached, the outcome reports the limit on every later logged epoch, since nothing here
    // lowers the count.
    if (count >= MAX_LOGGED_FIXES) outcome.fixLimitReached = true;
}

void GpsFixHandler::onGpsStatus() {
    const std::optional<double> pdop = decodeGpsStatus(context_.gpsReader.currentSentence.load().text);
    // Without a PDOP the field shows "N/A" and the stored dilution keeps its previous value.
    if (!pdop) {
        draw(readouts_.dilution, std::u16string(NOT_AVAILABLE), GPS_FIELD_DILUTION);
        return;
    }
    context_.gpsFix.gpsDilution = *pdop;
    draw(readouts_.dilution, fromStoredBytes(formatText("%-4.1f", *pdop)), GPS_FIELD_DILUTION);
}

}  // namespace velox
