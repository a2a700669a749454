/*
 * Writes and reads the fixed 38-byte temporary record. formatBackgroundRecord lays it out with
 * snprintf and puts the line feed last. parseBackgroundRecord checks the length and the line feed,
 * reads both number fields, and reads the label only when asked.
 */
#include "background/background_record.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace velox {

namespace {

// Byte layout: easting 0 to 13, comma 14, northing 15 to 28, comma 29, label length 30, comma 31,
// label 32 to 36, line feed 37.
constexpr std::size_t FIELD_WIDTH = 14;
constexpr std::size_t NORTHING_AT = 15;
constexpr std::size_t LENGTH_AT = 30;
constexpr std::size_t LABEL_AT = 32;

std::optional<double> fieldValue(std::string_view field) {
    while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // An empty field, or any character left after the number, means the bytes are not a record.
    if (error != std::errc() || end != field.data() + field.size() || field.empty()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::string> formatBackgroundRecord(double easting, double northing, std::string_view label) {
    // Widths of 14 with three decimals hold values down to -999999999.999 and up to 9999999999.999.
    const auto fits = [](double v) { return std::isfinite(v) && v > -1e9 && v < 1e10; };
    if (!fits(easting) || !fits(northing)) return std::nullopt;
    // Cut to five characters so the length stays one digit.
    label = label.substr(0, BACKGROUND_LABEL_MAX);
    char buffer[64];
    // For example, the label "AB" gives length digit 2 and "AB   ". Without a label the length
    // digit is 0.
    std::snprintf(buffer, sizeof buffer, "%14.3f,%14.3f,%1d,%-5.*s", easting, northing, static_cast<int>(label.size()),
                  static_cast<int>(label.size()), label.data());
    // The formatted text is 37 characters long. The 38th byte copied is snprintf's terminating
    // zero, which is then replaced by the line feed.
    std::string record(buffer, BACKGROUND_RECORD_LENGTH);
    record.back() = '\n';
    return record;
}

std::string backgroundBreakRecord() { return *formatBackgroundRecord(BACKGROUND_BREAK_VALUE, BACKGROUND_BREAK_VALUE); }

std::optional<BackgroundRecord> parseBackgroundRecord(std::string_view bytes, bool withLabel) {
    if (bytes.size() != BACKGROUND_RECORD_LENGTH || bytes.back() != '\n') return std::nullopt;
    const auto easting = fieldValue(bytes.substr(0, FIELD_WIDTH));
    const auto northing = fieldValue(bytes.substr(NORTHING_AT, FIELD_WIDTH));
    if (!easting || !northing) return std::nullopt;
    BackgroundRecord record{*easting, *northing, {}};
    const char length = bytes[LENGTH_AT];
    // A length digit outside 1 to 5, such as the 0 of an unlabelled record, leaves the label
    // empty.
    if (withLabel && length >= '1' && length <= '5') {
        std::string_view label = bytes.substr(LABEL_AT, static_cast<std::size_t>(length - '0'));
        while (!label.empty() && label.back() == ' ') label.remove_suffix(1);
        record.label = std::string(label);
    }
    return record;
}

}  // namespace velox
