/*
 * Turns the position sentences of a fixed-length-record data file into temporary background
 * records. detectDataFileFamily takes the record length from the first line feed and the family
 * from the first eight bytes. For families 2 and 3 it also reads the antenna offsets from the
 * third record. sentenceFormatOf takes the sentence kind from the first record starting with 'G'.
 * importDataFileBackground then joins sentences from '@', '#' and '!' records and extracts a
 * position with sentencePosition. It shifts that position through AntennaOffsets when offsets
 * apply and writes it. The zone is passed by reference down to geodeticToUtm and read back at the
 * end.
 */
#include "background/data_file_import.h"

#include <charconv>
#include <cmath>

#include "background/background_record.h"
#include "geo/map_units.h"
#include "geo/utm.h"

namespace velox {

namespace {

constexpr std::size_t FAMILY_TAG_BYTES = 8;
// Counted from 0, so the set-up record starts at twice the record length.
constexpr std::size_t OFFSET_RECORD = 2;  // the GPS set-up record: third of the file

std::string_view trimSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// A number at the start of `text` (after spaces); what follows may only be spaces or a checksum.
std::optional<double> leadingNumber(std::string_view text) {
    // Trailing spaces are trimmed too, so "12.5  " reads as 12.5.
    text = trimSpaces(text);
    // from_chars accepts no '+', so it is dropped here.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || !(text.front() == '-' || text.front() == '.' || (text.front() >= '0' && text.front() <= '9')))
        return std::nullopt;
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
    const std::string_view rest = text.substr(static_cast<std::size_t>(end - text.data()));
    // Only a checksum may follow. "12.5*3A" gives 12.5, while "12.5m" or "12.5 *" give nothing.
    if (!rest.empty() && rest.front() != '*') return std::nullopt;
    return value;
}

std::optional<int> digitAt(std::string_view record, std::size_t at) {
    if (at >= record.size()) return std::nullopt;
    const char c = record[at];
    // A space counts as digit 0. Any other non-digit, or a position past the end, gives nothing.
    if (c == ' ') return 0;
    if (c < '0' || c > '9') return std::nullopt;
    return c - '0';
}

// Splits at every comma and keeps empty fields. "a,,b" gives three fields, and an empty text gives
// one empty field.
std::vector<std::string_view> fieldsOf(std::string_view text) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        fields.push_back(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
        if (comma == std::string_view::npos) return fields;
        start = comma + 1;
    }
}

// Field k counted from 1 (the sentence's own tag is field 1); empty when missing.
std::string_view field(const std::vector<std::string_view>& fields, std::size_t k) {
    // Field 0 and fields past the end both give an empty view, which every reader of a field then
    // rejects.
    return k >= 1 && k <= fields.size() ? trimSpaces(fields[k - 1]) : std::string_view{};
}

// Degrees in the first `degreeDigits` characters, then up to eight characters of minutes.
std::optional<double> degreesAndMinutes(std::string_view text, std::size_t degreeDigits) {
    if (text.size() <= degreeDigits) return std::nullopt;
    int degrees = 0;
    for (const char c : text.substr(0, degreeDigits)) {
        if (c < '0' || c > '9') return std::nullopt;
        degrees = degrees * 10 + (c - '0');
    }
    const auto minutes = leadingNumber(text.substr(degreeDigits, 8));
    // The sign comes only from the hemisphere letter, so negative minutes are refused.
    if (!minutes || *minutes < 0) return std::nullopt;
    return degrees + *minutes / 60.0;
}

std::optional<double> hemisphereSign(std::string_view text, char positive, char negative) {
    // Exactly one letter is accepted. An empty field or extra characters give nothing.
    if (text.size() != 1) return std::nullopt;
    if (text.front() == positive) return 1.0;
    if (text.front() == negative) return -1.0;
    return std::nullopt;
}

struct GeodeticFields {
    std::size_t latitude, north, longitude, east;
};

// Field numbers (counted as in field) of latitude, N/S, longitude and E/W for each geodetic kind.
// Kinds 3, 4, 7 and 9 carry grid values and get nothing.
std::optional<GeodeticFields> geodeticFieldsOf(int kind) {
    switch (kind) {
        case 0:
        case 1: return GeodeticFields{3, 4, 5, 6};
        case 2: return GeodeticFields{6, 7, 8, 9};
        case 5:
        case 8: return GeodeticFields{2, 3, 4, 5};
        case 6: return GeodeticFields{5, 6, 7, 8};
        default: return std::nullopt;
    }
}

std::optional<MapPoint> geodeticPosition(const std::vector<std::string_view>& fields, const GeodeticFields& at,
                                         int mapUnits, int& zone) {
    const auto north = hemisphereSign(field(fields, at.north), 'N', 'S');
    const auto east = hemisphereSign(field(fields, at.east), 'E', 'W');
    const auto latitude = degreesAndMinutes(field(fields, at.latitude), 2);
    const auto longitude = degreesAndMinutes(field(fields, at.longitude), 3);
    // Magnitudes are checked before the hemisphere sign is applied.
    if (!north || !east || !latitude || !longitude || *latitude > 90.0 || *longitude > 180.0) return std::nullopt;
    // The zone is passed as fixed only once it holds a zone rather than UTM_ZONE_NOT_FIXED.
    const bool fixed = zone != UTM_ZONE_NOT_FIXED;
    const UtmCoordinates utm = geodeticToUtm(*latitude * *north, *longitude * *east, zone, fixed);
    return MapPoint{toMapUnits(utm.easting, mapUnits), toMapUnits(utm.northing, mapUnits)};
}

// Map units 0 and 2 keep their index, and every other value uses index 1.
int mapUnitsIndex(int mapUnits) { return mapUnits == 0 ? 0 : mapUnits == 2 ? 2 : 1; }

// Map units per unit of a pseudo-GGA value.
double pseudoGgaFactor(bool metres, int units, int mapUnits) {
    // The row is the source unit and the column comes from mapUnitsIndex. Each row gives 1.0 where
    // the two units are the same.
    static constexpr double FROM_METRES[] = {1.0, FEET_PER_METRE, US_SURVEY_FEET_PER_METRE};
    static constexpr double FROM_FEET[] = {METRES_PER_FOOT, 1.0, 1.0 / 1.0000020000039993};
    static constexpr double FROM_US_FEET[] = {METRES_PER_US_SURVEY_FOOT, 1.0000020000039993, 1.0};
    const int to = mapUnitsIndex(mapUnits);
    // An 'M' in field 11 means metres whatever `units` says. Otherwise units 0 and 1 pick the two
    // foot rows, and any other value leaves the number unscaled.
    if (metres) return FROM_METRES[to];
    if (units == 0) return FROM_FEET[to];
    if (units == 1) return FROM_US_FEET[to];
    return 1.0;
}

// The value after `key` up to the next comma.
std::optional<double> labelledValue(std::string_view text, std::string_view key) {
    // Only the first occurrence of `key` counts, and the value runs to the next comma.
    // "37=1234.5,38=..." gives 1234.5.
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view value = text.substr(at + key.size());
    value = value.substr(0, value.find(','));
    return leadingNumber(value);
}

bool kindOfFamily(int kind, int family) {
    // Kinds 0 to 7 are allowed in every family, kind 8 only in family 1, and kind 9 in families 1
    // and 2.
    if (kind >= 0 && kind <= 7) return true;
    if (kind == 8) return family == 1;
    if (kind == 9) return family == 1 || family == 2;
    return false;
}

}  // namespace

std::optional<DataFileFamily> detectDataFileFamily(std::string_view start) {
    // Only the first BACKGROUND_DATA_RECORD_MAX + 6 bytes are searched. The record length includes
    // the line feed.
    const std::size_t lineFeed = start.substr(0, BACKGROUND_DATA_RECORD_MAX + 6).find('\n');
    if (lineFeed == std::string_view::npos) return std::nullopt;
    DataFileFamily found;
    found.recordLength = lineFeed + 1;
    if (found.recordLength < BACKGROUND_DATA_RECORD_MIN || found.recordLength > BACKGROUND_DATA_RECORD_MAX)
        return std::nullopt;
    const std::string_view tag = start.substr(0, FAMILY_TAG_BYTES);
    if (tag.size() < FAMILY_TAG_BYTES) return std::nullopt;
    const auto has = [&](std::string_view text) { return tag.find(text) != std::string_view::npos; };
    // Tested in this order, so a tag holding several of the texts takes the first match.
    if (has("EM") || has("PRO")) found.family = 0;
    else if (has("ML")) found.family = 1;
    else if (has("ORV")) found.family = 2;
    else if (has("VL")) found.family = 3;
    else return std::nullopt;
    found.offsetsApply = found.family >= 2;
    if (found.offsetsApply) {
        const std::string_view setup = start.substr(std::min(start.size(), OFFSET_RECORD * found.recordLength),
                                                    found.recordLength);
        // Cross offset from bytes 1 to 7 and along offset from bytes 8 to 14 of the set-up record.
        // The min calls keep a short file from going past its end, and anything unreadable gives
        // 0.
        found.crossOffset = leadingNumber(setup.substr(std::min<std::size_t>(setup.size(), 1), 7)).value_or(0.0);
        found.alongOffset = leadingNumber(setup.substr(std::min<std::size_t>(setup.size(), 8), 7)).value_or(0.0);
    }
    return found;
}

std::string_view sentenceTag(int kind) {
    switch (kind) {
        case 0:
        case 1:
        case 7: return "GGA";
        case 2: return "POS";
        case 3: return "LLK";
        case 4: return "LLQ";
        case 5:
        case 8: return "GLL";
        case 6: return "GGK";
        case 9: return ">";
        default: return {};
    }
}

std::optional<SentenceFormat> sentenceFormatOf(const DataFileReader& reader, const DataFileFamily& family) {
    // Family 0 is always kind 1 with units 0, and no record is scanned.
    if (family.family == 0) return SentenceFormat{1, 0};
    // The kind and units digits swap places between family 1 and the later families.
    const std::size_t kindAt = family.family == 1 ? 17 : 19;
    const std::size_t unitsAt = family.family == 1 ? 19 : 17;
    for (std::size_t i = 0;; ++i) {
        const RecordRead read = reader.record(i);
        if (read.status != RecordStatus::Ok) return std::nullopt;
        // End of file or a read error before any 'G' record gives nothing. Records not starting
        // with 'G' are skipped.
        if (read.bytes.empty() || read.bytes.front() != 'G') continue;
        const auto kind = digitAt(read.bytes, kindAt);
        // Only the first 'G' record decides. A bad digit there fails the whole format without
        // looking further.
        if (!kind || !kindOfFamily(*kind, family.family)) return std::nullopt;
        SentenceFormat format{*kind, 0};
        if (*kind == 7 || *kind == 9) {
            const auto units = digitAt(read.bytes, unitsAt);
            if (!units) return std::nullopt;
            format.units = *units;
        }
        return format;
    }
}

std::optional<MapPoint> sentencePosition(std::string_view text, const SentenceFormat& format, int mapUnits,
                                         int& zone) {
    const std::string_view tag = sentenceTag(format.kind);
    // The tag may lie anywhere in the sentence text.
    if (tag.empty() || text.find(tag) == std::string_view::npos) return std::nullopt;
    const std::vector<std::string_view> fields = fieldsOf(text);
    if (const auto geodetic = geodeticFieldsOf(format.kind)) return geodeticPosition(fields, *geodetic, mapUnits, zone);
    if (format.kind == 3 || format.kind == 4) {
        // Kinds 3 and 4 carry easting in field 4 and northing in field 6, in metres, which
        // toMapUnits converts.
        const auto northing = leadingNumber(field(fields, 6));
        const auto easting = leadingNumber(field(fields, 4));
        if (!northing || !easting) return std::nullopt;
        return MapPoint{toMapUnits(*easting, mapUnits), toMapUnits(*northing, mapUnits)};
    }
    if (format.kind == 7) {
        const auto northing = leadingNumber(field(fields, 3));
        const auto easting = leadingNumber(field(fields, 5));
        if (!northing || !easting) return std::nullopt;
        // Field 11 holds the unit letter of these values.
        const double factor = pseudoGgaFactor(field(fields, 11) == "M", format.units, mapUnits);
        return MapPoint{*easting * factor, *northing * factor};
    }
    // Labelled values.
    if (format.units > 2) return std::nullopt;
    const auto northing = labelledValue(text, "37=");
    const auto easting = labelledValue(text, "38=");
    if (!northing || !easting) return std::nullopt;
    const double metres = format.units == 1 ? METRES_PER_FOOT : format.units == 2 ? METRES_PER_US_SURVEY_FOOT : 1.0;
    return MapPoint{toMapUnits(*easting * metres, mapUnits), toMapUnits(*northing * metres, mapUnits)};
}

// --- antenna offsets

MapPoint AntennaOffsets::output(MapPoint base, double dE, double dN) const {
    // Moves the base point cross_ along (-dN, dE), the left normal of the unit direction. Heading
    // north (0, 1) with cross_ 2 moves the point 2 units west.
    return {base.easting - cross_ * dN, base.northing + cross_ * dE};
}

// Drops the first `index` points and rebases the distances so the oldest kept point is at 0.
void AntennaOffsets::dropBefore(std::size_t index) {
    path_.erase(path_.begin(), path_.begin() + static_cast<std::ptrdiff_t>(index));
    distances_.erase(distances_.begin(), distances_.begin() + static_cast<std::ptrdiff_t>(index));
    const double first = distances_.front();
    for (double& d : distances_) d -= first;
}

std::optional<MapPoint> AntennaOffsets::next(MapPoint p) {
    // A zero or negative along offset puts the output ahead of the latest point, along the latest
    // step's direction. The very first point gives nothing.
    if (along_ <= 0) {
        if (!previous_) {
            previous_ = p;
            return std::nullopt;
        }
        const double dE = p.easting - previous_->easting;
        const double dN = p.northing - previous_->northing;
        const double d = std::hypot(dE, dN);
        // Zero-length steps give no direction and are skipped, together with their point.
        if (!(d > 0)) return std::nullopt;
        previous_ = p;
        const double ahead = -along_;
        return output({p.easting + ahead * dE / d, p.northing + ahead * dN / d}, dE / d, dN / d);
    }
    // A positive offset keeps the travelled path with cumulative distances. The output lies along_
    // behind the latest point, measured along that path.
    if (path_.empty()) {
        path_.push_back(p);
        distances_.push_back(0.0);
        return std::nullopt;
    }
    const double step = std::hypot(p.easting - path_.back().easting, p.northing - path_.back().northing);
    if (!(step > 0)) return std::nullopt;
    path_.push_back(p);
    distances_.push_back(distances_.back() + step);
    // Caps the history at HISTORY_MAX points by dropping the oldest HISTORY_DROP.
    if (path_.size() > HISTORY_MAX) dropBefore(HISTORY_DROP);
    const double held = distances_.back();
    // Too little path so far: extrapolate backwards from the first point along the first segment.
    // With along_ 5 and 3 travelled, the output lies 2 behind path_[0].
    if (along_ > held) {
        const double s = distances_[1];
        const double dE = (path_[1].easting - path_[0].easting) / s;
        const double dN = (path_[1].northing - path_[0].northing) / s;
        const double back = along_ - held;
        return output({path_[0].easting - back * dE, path_[0].northing - back * dN}, dE, dN);
    }
    std::size_t k = 1;
    while (held - distances_[k] > along_) ++k;
    // e is how far behind path_[k] the output lies. Distances 0, 4, 10 with along_ 7 give k = 1
    // and e = 7 - 6 = 1, so the base is 1 back from path_[1].
    const double e = along_ - (held - distances_[k]);
    const double s = distances_[k] - distances_[k - 1];
    const MapPoint from = path_[k - 1];
    const MapPoint to = path_[k];
    const double dE = (to.easting - from.easting) / s;
    const double dN = (to.northing - from.northing) / s;
    const MapPoint base{from.easting + (s - e) * dE, from.northing + (s - e) * dN};
    // Points before the found segment are no longer needed once the path has grown past
    // HISTORY_DROP.
    if (k > HISTORY_DROP) dropBefore(k - 1);
    return output(base, dE, dN);
}

// --- the scan

ImportCounts importDataFileBackground(const DataFileReader& reader, const DataFileFamily& family,
                                      const DataImportOptions& options, std::ostream& out) {
    ImportCounts counts;
    const std::optional<SentenceFormat> format = sentenceFormatOf(reader, family);
    // An unknown format gives all counts at zero and writes nothing.
    if (!format) return counts;
    const std::string_view tag = sentenceTag(format->kind);
    const double metresPerUnit = metresPerMapUnit(options.mapUnits);
    // Offsets from the set-up record are in metres and are converted to map units.
    AntennaOffsets offsets(family.offsetsApply ? family.crossOffset / metresPerUnit : 0.0,
                           family.offsetsApply ? family.alongOffset / metresPerUnit : 0.0);
    int zone = options.surveyZone;
    std::string text;
    bool inSentence = false;
    bool tooLong = false;
    // Each record's text lies between its type byte and its line feed. A record length of 80 gives
    // 78 characters.
    const std::size_t pieceLength = family.recordLength - 2;
    for (std::size_t i = 0;; ++i) {
        const RecordRead read = reader.record(i);
        if (read.status != RecordStatus::Ok) break;
        const std::string_view piece = std::string_view(read.bytes).substr(1, pieceLength);
        switch (read.bytes.front()) {
            case '@':
                // '@' starts a new sentence and clears any earlier error.
                text.assign(piece);
                inSentence = true;
                tooLong = false;
                break;
            case '#':
                if (!inSentence) break;
                // Once too long, the rest of the sentence is dropped and the sentence is only
                // counted at its end.
                if (text.size() + piece.size() > BACKGROUND_SENTENCE_MAX) tooLong = true;
                else text.append(piece);
                break;
            case '!': {
                // An end record whose text lacks the tag is ignored, and the sentence stays open.
                if (!inSentence || text.find(tag) == std::string::npos) break;
                inSentence = false;
                if (tooLong) {
                    ++counts.tooLong;
                    break;
                }
                const auto position = sentencePosition(text, *format, options.mapUnits, zone);
                if (!position) break;
                // AntennaOffsets may hold back the first points until it has a direction.
                const auto point = family.offsetsApply ? offsets.next(*position) : position;
                if (!point) break;
                // A position too large for the record fields is counted, not written.
                if (const auto record = formatBackgroundRecord(point->easting, point->northing)) {
                    out << *record;
                    ++counts.records;
                } else {
                    ++counts.unusable;
                }
                break;
            }
            case '?':
            // These records throw away any partly gathered sentence.
            case '"':
                text.clear();
                inSentence = false;
                tooLong = false;
                break;
            default: break;
        }
    }
    // Only geodetic kinds report the zone their positions were projected in.
    if (geodeticFieldsOf(format->kind)) counts.geodeticZone = zone;
    return counts;
}

}  // namespace velox
