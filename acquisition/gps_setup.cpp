/*
 * Builds and accepts the two dialogs that edit the GPS settings in config_: GPS Port Setup,
 * covering input, NMEA format, serial settings, total-station options and the warning mask, and
 * the GPS Warning Mask on its own. Both share the mask helpers through a MaskIds table, so the
 * same code works with either dialog's control identifiers. addMask fills the controls from the
 * settings, labelMask relabels them for the NMEA format, maskDilution reads the dilution limit and
 * storeMask writes the values back. Each accept reads the dilution first and stores nothing if
 * that fails; otherwise it stores the fields and calls saveSettings.
 */
#include "acquisition/gps_setup.h"

#include "acquisition/nmea_format.h"
#include "platform/text.h"
#include "serial/serial_port.h"

namespace velox {

namespace {

// A client width below 600 picks the narrow template and the labels without their colon.
constexpr int kNarrowBelow = 600;
// The satellites list starts at this count, so the list index is the count minus 3: a stored 5
// selects index 2, and storeMask adds the 3 back.
constexpr int kFewestSatellites = 3;
// Index 7 of the NMEA Data list, "RTS pseudo-GGA", is the only format that enables the SLAM and
// RTS Units controls.
constexpr int kRtsPseudoGga = 7;

// Index 0 is "Disabled" and 1 is "Enabled", so the stored value is the list index.
const std::vector<std::string> kOnOff{"Disabled", "Enabled"};
const std::vector<std::string> kQualities{"Raw (AGPS)", "DGPS", "RTK 3", "RTK 4", "RTK 5"};

// Ten entries, "3" to "12", in list order.
std::vector<std::string> satelliteEntries() {
    std::vector<std::string> entries;
    for (int n = kFewestSatellites; n <= 12; ++n) entries.push_back(std::to_string(n));
    return entries;
}

// One decimal place: a limit of 4 shows as "4.0".
std::u16string dilutionText(double value) { return fromUtf8(formatText("%.1f", value)); }

// The mask controls of either dialog, by identifier.
struct MaskIds {
    int warning, quality, dilution, satellites, audio;
};
constexpr MaskIds kPortSetupMask{GPS_MASK_WARNING, GPS_MASK_QUALITY, GPS_MASK_DILUTION, GPS_MASK_SATELLITES,
                                 GPS_MASK_AUDIO};
constexpr MaskIds kMaskDialog{MASK_WARNING, MASK_QUALITY, MASK_DILUTION, MASK_SATELLITES, MASK_AUDIO};

void addMask(DialogForm& form, const MaskIds& ids, const SurveyConfig& c, int group) {
    form.addList(ids.warning, "Warning", kOnOff, c.gpsMaskWarning, group).labelId = GPS_WARNING_LABEL;
    form.addList(ids.quality, "Quality", kQualities, c.gpsMaskQuality, group).labelId = GPS_QUALITY_LABEL;
    // The edit starts empty and showNumber then fills it from the stored limit.
    form.addEdit(ids.dilution, "", u"", group).labelId = GPS_DILUTION_LABEL;
    form.showNumber(ids.dilution, dilutionText(c.gpsMaskDilution), c.gpsMaskDilution);
    form.addList(ids.satellites, "Satellites", satelliteEntries(), c.gpsMaskSatellites - kFewestSatellites, group)
        .labelId = GPS_SATELLITES_LABEL;
    form.addCheck(ids.audio, "Enable Audio Warning", c.audioGpsMaskWarning, group);
}

// The labels of the mask for the format; the mask itself is enabled only
// where it applies (GPS Port Setup).
void labelMask(DialogForm& form, const MaskIds& ids, int nmeaData, DilutionLabelPlace place, bool disable) {
    // When the mask does not apply to the format, three labels read "N/A", while the dilution
    // label comes from dilutionLabel alone.
    const bool applies = gpsMaskApplies(nmeaData);
    form.find(ids.warning)->label = applies ? "Warning" : "N/A";
    form.find(ids.quality)->label = applies ? "Quality" : "N/A";
    form.find(ids.satellites)->label = applies ? "Satellites" : "N/A";
    form.find(ids.dilution)->label = dilutionLabel(nmeaData, place);
    if (!disable) return;
    // The audio check is never disabled here; only these four controls follow the format.
    for (int id : {ids.warning, ids.quality, ids.dilution, ids.satellites}) form.find(id)->enabled = applies;
}

void storeMask(SurveyConfig& c, const DialogForm& form, const MaskIds& ids, double dilution) {
    c.gpsMaskWarning = form.selection(ids.warning);
    c.gpsMaskQuality = form.selection(ids.quality);
    c.gpsMaskDilution = dilution;
    c.gpsMaskSatellites = form.selection(ids.satellites) + kFewestSatellites;
    c.audioGpsMaskWarning = form.selection(ids.audio);
}

// The dilution limit: checked while its field can be edited, kept as stored otherwise.
std::optional<double> maskDilution(const DialogForm& form, const MaskIds& ids, double stored,
                                   OperatorMessages& messages) {
    // A disabled field is neither read nor checked, and the stored limit is kept. The mask dialog
    // never disables it, so there it is always read.
    if (!form.find(ids.dilution)->enabled) return stored;
    // An empty result makes accept refuse the form at the dilution field before anything is
    // stored.
    return form.readNumber(ids.dilution, GPS_DILUTION_RANGE, messages);
}

}  // namespace

// Format 4 has three spellings of the same label, one for each place, with "Quality [m]" for any
// other place. Formats 5, 7 and 8, and any other value, get "N/A".
std::string dilutionLabel(int nmeaData, DilutionLabelPlace place) {
    switch (nmeaData) {
        case 0:
        case 2: return "PDOP";
        case 1: return "HDOP";
        case 3: return "GDOP";
        case 4:
            switch (place) {
                case DilutionLabelPlace::PortSetupOpened: return "Quality [m]";
                case DilutionLabelPlace::PortSetupChanged: return "Quality[m]";
                case DilutionLabelPlace::WarningMask: return "Quality (m)";
            }
            return "Quality [m]";
        case 6: return "DOP";
        default: return "N/A";
    }
}

std::string gpsInputTemplate(int clientWidth) { return clientWidth < kNarrowBelow ? "GPSINPUTNARROW" : "GPSINPUT"; }

// ---- GPS Port Setup

GpsPortSetupForm::GpsPortSetupForm(const Variant& variant, SurveyConfig& config, int clientWidth)
    : variant_(variant), config_(config) {
    form_.templateName = gpsInputTemplate(clientWidth);
    form_.narrow = clientWidth < kNarrowBelow;
    build();
}

void GpsPortSetupForm::build() {
    const SurveyConfig& c = config_;
    // The narrow template has the same controls with shorter labels.
    auto label = [this](const char* text) {
        std::string s = text;
        // Drops the trailing colon: "Serial Port:" becomes "Serial Port".
        if (form_.narrow) s.pop_back();
        return s;
    };
    form_.title = "GPS Port Setup";
    const int port = form_.addGroup("GPS Parameters Setup", 0);
    const int mask = form_.addGroup("GPS Warning Mask", 1);
    form_.addList(GPS_INPUT, label("GPS Input:"), kOnOff, c.gpsInput, port);
    form_.addList(GPS_NMEA_DATA, label("NMEA Data:"),
                  {"GGA/GSA", "GGA", "POS", "LLK", "LLQ", "GLL", "GGK", "RTS pseudo-GGA", "pseudo-GLL"}, c.nmeaData,
                  port);
    form_.addList(GPS_SERIAL_PORT, label("Serial Port:"), serialPortListEntries(), c.gpsPort, port);
    form_.addList(GPS_BAUD_RATE, label("Baud Rate:"), {"4800", "9600", "19200", "38400", "57600", "115200"},
                  c.gpsBaudIndex, port);
    form_.addList(GPS_PARITY, label("Parity:"), {"No", "Even", "Odd"}, c.gpsParityIndex, port);
    form_.addList(GPS_DATA_BITS, label("Data Bits:"), {"7", "8"}, c.gpsDataBitsIndex, port);
    form_.addList(GPS_STOP_BITS, label("Stop Bits:"), {"1", "2"}, c.gpsStopBitsIndex, port);
    form_.addCheck(GPS_SLAM, "pseudo-GGA by SLAM RTS", c.pseudoGgaSlam, port);
    form_.addList(GPS_RTS_UNITS, label("RTS Units:"), {"meters or feet", "US Survey Feet"}, c.rtsUnits, port).labelId =
        GPS_RTS_UNITS_LABEL;
    addMask(form_, kPortSetupMask, c, mask);
    form_.addNote(-1,
                  "If any of above not met then GPS circle indicator will blink in red and audio warning sound if "
                  "enabled",
                  mask);
    // Uses the list's own selection, which the build has just set from the stored format.
    showFormat(form_.selection(GPS_NMEA_DATA), DilutionLabelPlace::PortSetupOpened);
}

void GpsPortSetupForm::showFormat(int nmeaData, DilutionLabelPlace place) {
    labelMask(form_, kPortSetupMask, nmeaData, place, true);
    const bool rts = nmeaData == kRtsPseudoGga;
    form_.find(GPS_SLAM)->enabled = rts;
    form_.find(GPS_RTS_UNITS)->enabled = rts;
}

void GpsPortSetupForm::changed(int controlId) {
    if (controlId != GPS_NMEA_DATA) return;
    const int nmeaData = form_.selection(GPS_NMEA_DATA);
    // The total-station units come back as stored whenever pseudo-GGA is chosen again.
    if (nmeaData == kRtsPseudoGga) form_.select(GPS_RTS_UNITS, config_.rtsUnits);
    showFormat(nmeaData, DilutionLabelPlace::PortSetupChanged);
}

FormOutcome GpsPortSetupForm::accept(OperatorMessages& messages) {
    const std::optional<double> dilution = maskDilution(form_, kPortSetupMask, config_.gpsMaskDilution, messages);
    if (!dilution) return FormOutcome::refused(GPS_MASK_DILUTION);
    SurveyConfig& c = config_;
    c.gpsInput = form_.selection(GPS_INPUT);
    c.nmeaData = form_.selection(GPS_NMEA_DATA);
    c.gpsPort = form_.selection(GPS_SERIAL_PORT);
    c.gpsBaudIndex = form_.selection(GPS_BAUD_RATE);
    c.gpsParityIndex = form_.selection(GPS_PARITY);
    c.gpsDataBitsIndex = form_.selection(GPS_DATA_BITS);
    c.gpsStopBitsIndex = form_.selection(GPS_STOP_BITS);
    // Stored even while disabled, so these keep whatever the controls showed for a format other
    // than pseudo-GGA.
    c.pseudoGgaSlam = form_.selection(GPS_SLAM);
    c.rtsUnits = form_.selection(GPS_RTS_UNITS);
    storeMask(c, form_, kPortSetupMask, *dilution);
    saveSettings(variant_, c);
    return FormOutcome::done();
}

// ---- GPS Warning Mask

GpsMaskForm::GpsMaskForm(const Variant& variant, SurveyConfig& config) : variant_(variant), config_(config) {
    form_.templateName = "GPSMASK";
    form_.title = "GPS Warning Mask";
    const int mask = form_.addGroup("", 0);
    addMask(form_, kMaskDialog, config, mask);
    form_.addNote(-1,
                  "If any of above not met then GPS circle indicator will blink in red and audio warning will sound "
                  "if enabled",
                  mask);
    // Labels only: the format comes from the stored settings, and no mask control is disabled.
    labelMask(form_, kMaskDialog, config.nmeaData, DilutionLabelPlace::WarningMask, false);
    form_.narrow = true;
}

// Stores the mask alone, leaving the port settings as they were.
FormOutcome GpsMaskForm::accept(OperatorMessages& messages) {
    const std::optional<double> dilution = maskDilution(form_, kMaskDialog, config_.gpsMaskDilution, messages);
    if (!dilution) return FormOutcome::refused(MASK_DILUTION);
    storeMask(config_, form_, kMaskDialog, *dilution);
    saveSettings(variant_, config_);
    return FormOutcome::done();
}

}  // namespace velox
