/*
 * Builds and runs the System Setup dialog. The template depends on the instrument and on the
 * window width. build adds the state, model, sensor, filter factor, port, key, unit and audio
 * controls that the instrument has. Changing the number of sensors shows the filter factors again.
 * accept writes every selection back by instrument type, and filter factors pass through
 * storeFilterFactor, which can reject a value with a message without refusing the dialog.
 * Afterwards accept recomputes the derived settings and saves them. pictureConfig previews the
 * sensor count without storing it.
 */
#include "app/system_setup.h"

#include "platform/number_entry.h"
#include "platform/operator_messages.h"
#include "platform/text.h"
#include "serial/serial_port.h"

namespace velox {

namespace {

// A client width of 639 chooses a narrow template, while 640 chooses the wide one.
constexpr int kNarrowBelow = 640;

// Entry 1 is "2 Sensors".
bool twoSensors(const DialogForm& form) { return form.selection(SYSTEM_SENSORS) == 1; }

// The model list of the instruments that have one; empty for the others.
std::vector<std::string> modelEntries(InstrumentType type) {
    switch (type) {
        case InstrumentType::Em61Lx2: return {"Standard", "Standard N.C.C."};
        case InstrumentType::Em61Mk2: return {"Standard", "High Power", "Standard   N.C.C.", "High Power N.C.C."};
        case InstrumentType::Em31Mk2: return {"Standard", "Short"};
        case InstrumentType::Em38Mk2: return {"EM38-MK2", "EM38-MK2-1"};
        default: return {};
    }
}

// EM31-MK2 and EM38-MK2 keep their models in their own fields, and accept writes back to the same
// fields.
int storedModel(InstrumentType type, const SurveyConfig& c) {
    switch (type) {
        case InstrumentType::Em31Mk2: return c.conductivityModel;
        case InstrumentType::Em38Mk2: return c.em38Mk2Model;
        default: return c.instrumentModel;
    }
}

// The lines end in CR LF. For example, the left coil with 80 entered and 250 kept reads "Entered
// Filter Factor for Left Coil ( 80.0 )", then the range line, then "Program restores previous
// value ( 250.0 )".
std::string factorMessage(bool left, double entered, double kept) {
    const char* coil = left ? "Left" : "Right";
    return formatText("Entered Filter Factor for %s Coil ( %.1f )\r\n", coil, entered) +
           " is out of valid range ( 125 to 1000 ).\r\n" +
           formatText("Program restores previous value ( %.1f )\r\n", kept);
}

}  // namespace

std::string systemSetupTemplate(InstrumentType type, int clientWidth) {
    const bool narrow = clientWidth < kNarrowBelow;
    if (type == InstrumentType::Em61Lx2) return narrow ? "SYSTEMLX2V" : "SYSTEMLX2";
    if (isGrad601(type)) return narrow ? "SYSTEMNARROW601" : "SYSTEM601";
    return narrow ? "SYSTEMNARROW" : "SYSTEM";
}

SystemSetupForm::SystemSetupForm(const Variant& variant, SurveyConfig& config, SurveyContext& context,
                                 int clientWidth)
    : variant_(variant), config_(config), context_(context) {
    build(clientWidth);
}

void SystemSetupForm::build(int clientWidth) {
    const InstrumentType type = variant_.instrumentType;
    const SurveyConfig& c = config_;
    const std::string name = instrumentName(type);
    const bool lx2 = type == InstrumentType::Em61Lx2;
    form_.templateName = systemSetupTemplate(type, clientWidth);
    form_.title = "System Setup";
    form_.narrow = clientWidth < kNarrowBelow;
    const int instrument = form_.addGroup("", 0);
    const int program = form_.addGroup("", 1);
    // On the EM61-LX2 the ports go into the program group.
    const int ports = lx2 ? program : instrument;

    form_.addList(SYSTEM_STATE, name + " State:", {"Disabled", "Enabled"}, c.instrumentEnabled, instrument).labelId =
        SYSTEM_STATE_LABEL;
    // Only types with a model list get SYSTEM_TYPE, and accept reads it only for those types.
    if (const std::vector<std::string> models = modelEntries(type); !models.empty())
        form_.addList(SYSTEM_TYPE, name + " Type:", models, storedModel(type, c), instrument).labelId =
            SYSTEM_TYPE_LABEL;
    // Only the EM61-LX2 and the Grad601 have the sensors list, which changed and pictureConfig
    // rely on.
    if (lx2 || isGrad601(type))
        form_.addList(SYSTEM_SENSORS, "Number of Sensors:", {"1 Sensor", "2 Sensors"}, c.sensorCountIndex,
                      instrument);
    if (lx2) {
        form_.addEdit(SYSTEM_FILTER_LEFT, "Filter Factor Left:", u"", instrument);
        form_.addEdit(SYSTEM_FILTER_RIGHT, "Filter Factor Right:", u"", instrument);
        // Both edits must exist first because showFilterFactors looks up the right one.
        showFilterFactors();
        form_.addList(SYSTEM_SOFT_MARKER, "Soft Marker Key:", {"Disabled", "any arrow or numeric key"},
                      c.softMarkerKey, instrument);
    }
    // Both port lists share one list of entries, and the stored ports are indices into it.
    const std::vector<std::string> portEntries = serialPortListEntries();
    form_.addList(SYSTEM_PORT, name + " Port:", portEntries, c.instrumentPort, ports).labelId = SYSTEM_PORT_LABEL;
    form_.addList(SYSTEM_GPS_PORT, "GPS Port:", portEntries, c.gpsPort, ports);
    form_.addList(SYSTEM_PAUSE_KEY, "Pause Key:",
                  {lx2 ? "any non arrow/numeric key" : "any key", "<Enter>", "<Space Bar>", "<P>"}, c.pauseKey,
                  program);
    form_.addList(SYSTEM_SPEED_UNITS, "Speed Bar Units:", {"meters/s", "feet/s", "km/h", "mph"}, c.speedUnits,
                  program);
    form_.addList(SYSTEM_COORDINATES, "Coordinates Display:", {"Geodetic", "UTM meters", "UTM feet", "UTM US Feet"},
                  c.coordinatesDisplay, program);
    form_.addCheck(SYSTEM_AUDIO_TICKS, "Audio Tiks During Data Collection", c.audioTicks, program);
    form_.addCheck(SYSTEM_AUDIO_DISCONNECT, "Audio Alarm for any Disconnection", c.audioDisconnectAlarm, program);
}

// The factors as the coefficients in force give them back; the right one only with two sensors.
void SystemSetupForm::showFilterFactors() {
    const auto& d = context_.derived;
    // Shows the factor from the coefficient in force rather than config's filterFactorLeft,
    // rounded to one decimal.
    const double left = filterFactorFromCoefficient(d.filterCoefficientLeft);
    form_.showNumber(SYSTEM_FILTER_LEFT, fromUtf8(formatText("%.1f", left)), left);
    FormControl* right = form_.find(SYSTEM_FILTER_RIGHT);
    // Follows the list's current selection, not the stored sensor count.
    right->enabled = twoSensors(form_);
    if (right->enabled) {
        const double factor = filterFactorFromCoefficient(d.filterCoefficientRight);
        form_.showNumber(SYSTEM_FILTER_RIGHT, fromUtf8(formatText("%.1f", factor)), factor);
    } else {
        // Text and shown text are set equal, so the field counts as unedited.
        right->text = u"N/A";
        right->shownText = u"N/A";
        right->shownNumber.reset();
    }
}

void SystemSetupForm::changed(int controlId) {
    // Only the EM61-LX2 has filter fields.
    if (controlId == SYSTEM_SENSORS && form_.has(SYSTEM_FILTER_LEFT)) showFilterFactors();
}

void SystemSetupForm::storeFilterFactor(int controlId, bool left, OperatorMessages& messages) {
    const FormControl* field = form_.find(controlId);
    // A factor left as shown keeps its exact value (the field shows one decimal).
    if (field->text == field->shownText) return;
    // Text that cannot be parsed becomes 0, which is below the minimum, so it is reported like any
    // other out-of-range value.
    const double entered = parseEnteredNumber(field->text).value_or(0.0);
    double& factor = left ? config_.filterFactorLeft : config_.filterFactorRight;
    // Both bounds are included: 125 and 1000 are accepted.
    if (entered < MIN_FILTER_FACTOR || entered > MAX_FILTER_FACTOR) {
        messages.show(left ? "Filter Factor Left Coil" : "Filter Factor Right Coil", factorMessage(left, entered, factor),
                      MessageButtons::Ok);
        // The old factor stays, and accept still completes with the rest of the settings.
        return;
    }
    (left ? context_.derived.previousFilterFactorLeft : context_.derived.previousFilterFactorRight) = factor;
    factor = entered;
}

FormOutcome SystemSetupForm::accept(OperatorMessages& messages) {
    const InstrumentType type = variant_.instrumentType;
    SurveyConfig& c = config_;
    c.instrumentEnabled = form_.selection(SYSTEM_STATE);
    switch (type) {
        case InstrumentType::Em31Mk2: c.conductivityModel = form_.selection(SYSTEM_TYPE); break;
        case InstrumentType::Em38Mk2: c.em38Mk2Model = form_.selection(SYSTEM_TYPE); break;
        case InstrumentType::Em61Mk2: c.instrumentModel = form_.selection(SYSTEM_TYPE); break;
        // The Grad601 copies the derived working Y offset into the stored config.
        case InstrumentType::Grad601:
            c.sensorCountIndex = form_.selection(SYSTEM_SENSORS);
            c.gpsOffsetY = context_.derived.workingGpsOffsetY;
            break;
        case InstrumentType::Em61Lx2:
            c.sensorCountIndex = form_.selection(SYSTEM_SENSORS);
            c.instrumentModel = form_.selection(SYSTEM_TYPE);
            storeFilterFactor(SYSTEM_FILTER_LEFT, true, messages);
            // The sensor count is stored just above, so the right factor is read only when two
            // sensors are chosen.
            if (c.sensorCountIndex == 1) storeFilterFactor(SYSTEM_FILTER_RIGHT, false, messages);
            c.softMarkerKey = form_.selection(SYSTEM_SOFT_MARKER);
            break;
        default: break;
    }
    c.pauseKey = form_.selection(SYSTEM_PAUSE_KEY);
    c.speedUnits = form_.selection(SYSTEM_SPEED_UNITS);
    c.coordinatesDisplay = form_.selection(SYSTEM_COORDINATES);
    c.instrumentPort = form_.selection(SYSTEM_PORT);
    c.gpsPort = form_.selection(SYSTEM_GPS_PORT);
    // Check boxes are read through selection as well.
    c.audioTicks = form_.selection(SYSTEM_AUDIO_TICKS);
    c.audioDisconnectAlarm = form_.selection(SYSTEM_AUDIO_DISCONNECT);
    deriveSettingsValues(variant_, c, context_);
    saveSettings(variant_, c);
    return FormOutcome::done();
}

// Works on a copy so the preview never changes the stored settings.
SurveyConfig SystemSetupForm::pictureConfig() const {
    SurveyConfig shown = config_;
    if (form_.has(SYSTEM_SENSORS)) shown.sensorCountIndex = form_.selection(SYSTEM_SENSORS);
    return shown;
}

}  // namespace velox
