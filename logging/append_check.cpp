/*
 * Decides whether an existing data file may be appended to under the current configuration by
 * reading its first four records and comparing them field by field with the selected settings and
 * the values of this run. The checks run in a fixed order and the first disagreement is returned
 * as a refusal carrying the text to show; an accepted verdict may name a neighbouring UTM zone to
 * adopt. scanAppendSurvey then walks the file's swath records to find the extent of what was
 * surveyed and how many positions it holds.
 */
#include "logging/append_check.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string_view>
#include <vector>

#include "logging/data_file_format.h"
#include "platform/clock.h"

namespace velox {

namespace {

// Closing line shared by most mismatch messages.
constexpr const char* ADJUST_LINE = "Please adjust the configuration. ";
constexpr double OFFSET_TOLERANCE_M = 0.01;
// Least time between two calls of the scan's progress callback.
constexpr uint32_t PROGRESS_MS = 750;

const char* const NMEA_NAMES[] = {"GGA/GSA", "GGA", "POS", "LLK", "LLQ", "GLL", "GGK", "Pseudo GGA", "Pseudo GLL"};
const char* const UNIT_TEXTS[] = {" Meters", " Feet", " US Survey Feet"};
const char* const SENSOR_SIZE_NAMES[] = {"1 x 0.5 m", "0.5 x 1.0 m", "1 x 1 m", "0.5 x 0.5 m", "Hand Held"};
const char* const LX2_MODEL_NAMES[] = {"Standard", "Standard N.C.C"};
const char* const MK2_MODEL_NAMES[] = {"Standard", "High Power", "Standard N.C.C", "HP N.C.C."};
const char* const COMPONENT_NAMES[] = {"Conductivity", "Inphase", "Both"};
const char* const DIPOLE_NAMES[] = {"Vertical", "Horizontal"};
const char* const EM31_TYPE_NAMES[] = {"Standard", "Short"};
const char* const EM38MK2_TYPE_NAMES[] = {"EM38-MK2", "EM38-MK2-1"};

template <std::size_t N>
std::string nameOf(const char* const (&names)[N], int index) {
    // Any index outside the table, including the −1 digitAt gives for a missing digit, names as
    // "?".
    return index >= 0 && static_cast<std::size_t>(index) < N ? names[index] : "?";
}

std::string format(const char* pattern, auto... args) {
    char text[512];
    // snprintf cuts longer text to 511 characters and ends it with a terminator.
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

// A digit at `at`, or -1 when the record is too short or has none there.
int digitAt(std::string_view record, std::size_t at) {
    // −1 never matches a digit, so a short record compares unequal to any selected value of 0..9
    // and counts as disabled where the test is "> 0".
    if (at >= record.size() || record[at] < '0' || record[at] > '9') return -1;
    return record[at] - '0';
}

// Parses the inclusive byte range from..to: numberAt(gps, 1, 7) reads the seven bytes 1 to 7. A
// record ending before `to` gives nothing; strtod stops at the first character it cannot use, so
// trailing text is ignored.
std::optional<double> numberAt(std::string_view record, std::size_t from, std::size_t to) {
    if (to >= record.size()) return std::nullopt;
    const std::string field(record.substr(from, to - from + 1));
    char* end = nullptr;
    const double value = std::strtod(field.c_str(), &end);
    // No digits parsed, or an infinite or NaN value, both count as no number.
    if (end == field.c_str() || !std::isfinite(value)) return std::nullopt;
    return value;
}

AppendVerdict refused(std::string text) { return {false, std::move(text), std::nullopt}; }

std::string invalidRecord(int number) {
    return format("Invalid File Format.\r\nFile Record # %d invalid.\r\nThe file will be closed.", number);
}

// What differs between the instrument families.
struct Family {
    // Files whose version digit at byte 9 is below 2 are refused.
    bool versionTest = false;
    const char* name = "";                    // in the state messages
    // The byte holding the sensor-count index, for the families that store one.
    std::optional<std::size_t> sensorCountAt;  // EM61-LX2 and Grad601
    bool em61 = false;                         // model at byte 18
};

std::optional<Family> familyOf(InstrumentType type) {
    switch (type) {
        case InstrumentType::Em61Lx2: return Family{false, "EM61-LX2", 22, true};
        case InstrumentType::Em61Mk2: return Family{true, "EM61-MK2", std::nullopt, true};
        case InstrumentType::Grad601: return Family{false, "Grad601", 19, false};
        case InstrumentType::Em31Mk2: return Family{true, "EM31-MK2", std::nullopt, false};
        case InstrumentType::Em38: return Family{true, "EM38", std::nullopt, false};
        case InstrumentType::Em38Mk2: return Family{true, "EM38-MK2", std::nullopt, false};
        // EM34-3 has no family, so checkAppendCompatibility accepts its files without any
        // comparison.
        case InstrumentType::Em34_3: return std::nullopt;
    }
    return std::nullopt;
}

std::string stateMessage(const Family& family, bool fileEnabled) {
    const char* inFile = fileEnabled ? "ENABLED" : "DISABLED";
    // Only called when file and selection differ, so the selected state is the opposite of the
    // file's.
    const char* selected = fileEnabled ? "DISABLED" : "ENABLED";
    return format(" %s State in the file: %s\r\n %s State  Selected: %s\r\n %s", family.name, inFile, family.name,
                  selected, ADJUST_LINE);
}

std::string selectedVersusFile(const std::string& selectedLabel, const std::string& selected,
                               const std::string& fileLabel, const std::string& inFile) {
    return format(" %s %s\r\n %s %s\r\n %s", selectedLabel.c_str(), selected.c_str(), fileLabel.c_str(),
                  inFile.c_str(), ADJUST_LINE);
}

// The comparisons of the instrument's own settings in record 1, made before
// records 2-4 are read (state, sensors or coil size); empty when they agree.
std::string instrumentMismatch(InstrumentType type, const Family& family, const SurveyConfig& c,
                               std::string_view tag) {
    // The state is compared first; with the instrument disabled in both, no other instrument
    // setting is compared.
    const bool enabledNow = c.instrumentEnabled != 0;
    const bool fileEnabled = digitAt(tag, 21) > 0;
    if (enabledNow != fileEnabled) return stateMessage(family, fileEnabled);
    if (!enabledNow) return {};
    if (family.sensorCountAt) {
        const int fileCount = digitAt(tag, *family.sensorCountAt);
        // The file stores a zero-based index: a '1' at the byte is shown as "2" sensors.
        if (fileCount != c.sensorCountIndex)
            return format(" %s%1d\r\n %s%1d\r\n %s", "Number of sensors in the file: ", fileCount + 1,
                          "Number of sensors Selected: ", c.sensorCountIndex + 1, ADJUST_LINE);
    }
    if (type == InstrumentType::Em61Mk2) {
        const int fileSize = digitAt(tag, 16);
        if (fileSize != c.sensorSize)
            return selectedVersusFile("Selected Sensor Size: ", nameOf(SENSOR_SIZE_NAMES, c.sensorSize),
                                      "Sensor Size in the file: ", nameOf(SENSOR_SIZE_NAMES, fileSize));
    }
    if (type == InstrumentType::Em31Mk2 || type == InstrumentType::Em38) {
        // For these two types the component is at byte 18 and the dipole mode at byte 16, while
        // the EM61 types keep their model at byte 18.
        const int fileComponent = digitAt(tag, 18);
        const int fileDipole = digitAt(tag, 16);
        if (fileComponent != c.component || fileDipole != c.dipoleMode)
            return selectedVersusFile(
                "Selected   Component: ", nameOf(COMPONENT_NAMES, c.component) + " " + nameOf(DIPOLE_NAMES, c.dipoleMode),
                "Component in the file: ", nameOf(COMPONENT_NAMES, fileComponent) + " " + nameOf(DIPOLE_NAMES, fileDipole));
        // The type byte is compared with conductivityModel for both the EM31-MK2 and the EM38,
        // under the EM31-MK2 labels.
        const int fileType = digitAt(tag, 19);
        if (fileType != c.conductivityModel)
            return selectedVersusFile("Selected  EM31-MK2  Type: ", nameOf(EM31_TYPE_NAMES, c.conductivityModel),
                                      "EM31-MK2 Type in the file: ", nameOf(EM31_TYPE_NAMES, fileType));
    }
    if (type == InstrumentType::Em38Mk2) {
        // The file stores model 0 as 2.
        int fileModel = digitAt(tag, 19);
        // So a file holding 2 or 0 matches a selected model 0.
        if (fileModel == 2) fileModel = 0;
        if (fileModel != c.em38Mk2Model)
            return selectedVersusFile("Selected  EM38-MK2  Type: ", nameOf(EM38MK2_TYPE_NAMES, c.em38Mk2Model),
                                      "EM38-MK2 Type in the file: ", nameOf(EM38MK2_TYPE_NAMES, fileModel));
    }
    return {};
}

std::string modelMismatch(InstrumentType type, const Family& family, const SurveyConfig& c, std::string_view tag) {
    // Only the EM61 families store a model at byte 18, and it is compared only while the
    // instrument is enabled.
    if (!family.em61 || c.instrumentEnabled == 0) return {};
    const int fileModel = digitAt(tag, 18);
    if (fileModel == c.instrumentModel) return {};
    const auto name = [type](int model) {
        return type == InstrumentType::Em61Mk2 ? nameOf(MK2_MODEL_NAMES, model) : nameOf(LX2_MODEL_NAMES, model);
    };
    return selectedVersusFile(std::string("Selected ") + family.name + " Type: ", name(c.instrumentModel),
                              std::string(family.name) + " Type in the file: ", name(fileModel));
}

// A record that could not be read whole counts as missing: its type test fails.
std::string wholeRecord(const DataFileReader& reader, std::size_t index) {
    RecordRead read = reader.record(index);
    // An empty string fails every prefix and product-tag test below, so an unreadable record is
    // reported as invalid.
    return read.status == RecordStatus::Ok ? std::move(read.bytes) : std::string();
}

// Indices 3, 4 and 7 of NMEA_NAMES (LLK, LLQ, Pseudo GGA); with these the UTM zone comparison is
// skipped.
bool localCoordinates(int nmeaData) { return nmeaData == 3 || nmeaData == 4 || nmeaData == 7; }

}  // namespace

bool utmZonesAdjacent(int a, int b) {
    // Neighbours across the wrap count too: 60 and 1 are adjacent, 59 and 60 are, 30 and 32 are
    // not.
    return std::abs(a - b) == 1 || (a == 1 && b == 60) || (a == 60 && b == 1);
}

AppendVerdict checkAppendCompatibility(const DataFileReader& reader, const Variant& variant,
                                       const SurveyConfig& config, const AppendRunValues& run) {
    const auto family = familyOf(variant.instrumentType);
    // A type without family checks is accepted with no zone to adopt.
    if (!family) return {true, {}, std::nullopt};

    const std::string tag = wholeRecord(reader, 0);
    if (!isProductTagOf(variant, tag)) return refused(invalidRecord(1));
    // The version test comes before any setting comparison, so an old file is refused whatever its
    // settings.
    if (family->versionTest && digitAt(tag, 9) < 2)
        return refused("Append file option is not avaiable\r\nfor files created with Version 1.xx\r\n"
                       "The file will be closed.");
    if (std::string text = instrumentMismatch(variant.instrumentType, *family, config, tag); !text.empty())
        return refused(std::move(text));

    const std::string name = wholeRecord(reader, 1);
    if (!name.starts_with(REC_NAME)) return refused(invalidRecord(2));
    const std::string gps = wholeRecord(reader, 2);
    if (!gps.starts_with(REC_GPS_SETUP)) return refused(invalidRecord(3));
    const std::string utm = wholeRecord(reader, 3);
    // Both the third and the fourth record must begin with the GPS setup prefix.
    if (!utm.starts_with(REC_GPS_SETUP)) return refused(invalidRecord(4));

    const double fileOffsetX = numberAt(gps, 1, 7).value_or(0.0);
    const double fileOffsetY = numberAt(gps, 8, 14).value_or(0.0);
    // An 'A' at byte 19 stands for index 8 (Pseudo GLL); any other byte is read as a digit, −1
    // when absent.
    const int fileNmea = gps.size() > 19 && gps[19] == 'A' ? 8 : digitAt(gps, 19);
    const bool fileGps = digitAt(gps, 20) > 0;
    // Bytes 16-17 of the fourth record; unparsable gives 0, which skips the zone check below.
    const int fileZone = static_cast<int>(numberAt(utm, 16, 17).value_or(0.0));

    if (std::string text = modelMismatch(variant.instrumentType, *family, config, tag); !text.empty())
        return refused(std::move(text));

    const bool gpsNow = config.gpsInput != 0;
    if (!gpsNow && fileGps)
        return refused(format(" %s\r\n %s\r\n %s", "Selected GPS state: DISABLED ", "GPS state in the file: ENABLED",
                              ADJUST_LINE));
    if (gpsNow && !fileGps)
        return refused(format(" %s\r\n %s\r\n %s", "Selected GPS state: ENABLED", "GPS state in the file: DISABLED",
                              ADJUST_LINE));
    // With GPS off in both, the file is accepted here without comparing units, offsets, NMEA data
    // or zone.
    if (!gpsNow) return {true, {}, std::nullopt};

    // The zone comparison needs the zone of a current fix, so appending waits for one.
    if (!run.validFixReceived)
        return refused("Valid GPS position must be \r\nreceived to append file.\r\nCheck settings and GPS performance.");
    const int fileUnits = digitAt(tag, 15);
    if (fileUnits != config.mapUnits)
        return refused(format(" %s %s\r\n  %s", "Map units in the file:", nameOf(UNIT_TEXTS, fileUnits).c_str(),
                              "Select the same units in the program"));
    // The offsets are stored to the millimetre: a difference of a centimetre
    // or more is one, whatever the binary rounding of the two values.
    const auto differs = [](double a, double b) { return std::fabs(a - b) >= OFFSET_TOLERANCE_M - 1e-9; };
    // Offsets count only with the instrument enabled; Y is compared with this run's working
    // offset, not the configured one. Example: 0.50 against 0.51 is refused even if the stored
    // difference rounds to 0.0099999, while 0.500 against 0.509 passes.
    if (config.instrumentEnabled != 0 &&
        (differs(fileOffsetX, config.gpsOffsetX) || differs(fileOffsetY, run.workingGpsOffsetY)))
        return refused(format(" %s\r\n  %s\r\n%s\r\n  %s\r\n%s", "GPS antenna offsets in the file: ",
                              format("X=%.2f Y=%.2f", fileOffsetX, fileOffsetY).c_str(),
                              "GPS antenna offsets specified: ",
                              format("X=%.2f Y=%.2f", config.gpsOffsetX, run.workingGpsOffsetY).c_str(),
                              "Please adjust offsets or create the new data file. "));
    // Each NMEA mismatch message names the file's choice as the one to select.
    if (fileNmea != config.nmeaData)
        return refused(format("%s%s\r\n%s%s\r\n%s%s\r\n%s", "GPS NMEA Data in the file: ",
                              nameOf(NMEA_NAMES, fileNmea).c_str(), "Selected in the program: ",
                              nameOf(NMEA_NAMES, config.nmeaData).c_str(), "Please select ",
                              nameOf(NMEA_NAMES, fileNmea).c_str(), "to append file."));

    AppendVerdict accepted{true, {}, std::nullopt};
    // A zone differing from this run's is accepted only when adjacent, and then the file's zone is
    // handed back to be adopted.
    if (!localCoordinates(config.nmeaData) && fileZone > 0 && fileZone != run.utmZone) {
        if (!utmZonesAdjacent(fileZone, run.utmZone))
            return refused("Distance between gps current position and position\r\n"
                           "in the file is greater than 6 degrees longitude.\r\n"
                           "Therefore the program cannot append this file.\r\nThe file will be closed.");
        accepted.adoptZone = fileZone;
    }
    return accepted;
}

AppendSurveyScan scanAppendSurvey(const DataFileReader& reader, MapPoint origin,
                                  const std::function<void()>& progress) {
    AppendSurveyScan scan;
    // The extent starts as the origin point, so the box always contains it even in a file without
    // swath records.
    scan.box.startAt(origin);
    RecordBlocks blocks(reader);
    Tick lastProgress = tickNow();
    for (std::size_t i = 0;; ++i) {
        // The callback runs at most once per 750 ms, checked before each record.
        if (progress && ticksSince(lastProgress) >= PROGRESS_MS) {
            progress();
            lastProgress = tickNow();
        }
        const std::string_view record = blocks.record(i);
        // An empty record ends the scan.
        if (record.empty()) break;
        // Only swath records with letters 'a' to 'h' are read; every other record is skipped.
        if (record[0] != REC_SWATH || record[1] < 'a' || record[1] > 'h') continue;
        const char letter = record[1];
        // Positions are counted from the letter alone, before the value is parsed, so a 'd' or 'h'
        // record without a number still counts.
        if (letter == 'd' || letter == 'h') ++scan.positions;
        const auto value = numberAt(record, 2, 15);
        if (!value) continue;
        // 'a', 'c', 'e' and 'g' carry eastings, the other four northings; each value widens the
        // matching side of the box.
        const bool easting = letter == 'a' || letter == 'c' || letter == 'e' || letter == 'g';
        double& low = easting ? scan.box.minEasting : scan.box.minNorthing;
        double& high = easting ? scan.box.maxEasting : scan.box.maxNorthing;
        low = std::min(low, *value);
        high = std::max(high, *value);
    }
    return scan;
}

std::string appendPositionsText(long positions) {
    // The count is printed as a long, followed by CR LF.
    return format("%s %ld\r\n", "Total Number of GPS Positions:      ", positions);
}

}  // namespace velox
