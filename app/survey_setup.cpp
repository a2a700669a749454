/*
 * Builds and runs the Survey Setup dialog for the selected instrument. build fills a DialogForm
 * from the stored SurveyConfig and the context's derived values, adding only the controls the
 * instrument type has. changed and showMode swap the mode-dependent texts, labels and dipole
 * entries when the mode list changes. accept reads and range-checks every number first and refuses
 * the first bad field before anything is written, then stores all values, recomputes the derived
 * settings and saves. Until OK, station increments live in the dialog's own per-mode copies in
 * increments_, and shownMode_ records whose copy the field is showing.
 */
#include "app/survey_setup.h"

#include <cmath>

#include "platform/text.h"

namespace velox {

namespace {

// Line and station numbers stay printable in their fields and records.
constexpr NumberRange kSurveyNumbers{-999999.0, 999999.0};
// A GPS antenna further than this from the sensors is a typing error.
constexpr NumberRange kOffsets{-100.0, 100.0};
// Used only for the EM34-3 in Manual mode; accept truncates the entry to an int, so 2.7 is stored
// as 2.
constexpr NumberRange kSamplesPerReading{1.0, 999.0};

// The survey line text is cut to this length when shown and again when stored, and the edit's
// maxLength is set to it as well.
constexpr size_t kSurveyLineChars = kSurveyLineLimit;
// Fallback when the instrument reports no period of zero or more; it gives 1000 / 72 = 13.888…,
// shown and accepted as 13.89 readings per second.
constexpr double kEm38FastestPeriodMs = 72.0;

// formatText produces UTF-8, which is converted because the form's texts are UTF-16.
std::u16string formatted(const char* format, double value) { return fromUtf8(formatText(format, value)); }

// Rejects zero, negatives, NaN and infinity so the reciprocal shown in Auto mode is a finite,
// positive rate.
bool validPeriod(double seconds) { return std::isfinite(seconds) && seconds > 0.0; }

// Returns a reference so accept can write the entered value straight into the field for the mode.
// Any mode other than Wheel or Manual maps to the Auto field.
double& stationIncrementOf(SurveyConfig& c, int mode) {
    switch (mode) {
        case SURVEY_WHEEL: return c.stationIncrementWheel;
        case SURVEY_MANUAL: return c.stationIncrementManual;
        default: return c.stationIncrementAuto;
    }
}

// With no readings field, showMode returns right after filling the station increment.
bool hasReadingsField(InstrumentType type) { return !isGrad601(type); }
// Only these two types get SURVEY_MODE_LIST in build; accept treats every other type as Auto.
bool hasModeList(InstrumentType type) { return type == InstrumentType::Em61Mk2 || type == InstrumentType::Em34_3; }

// In Manual mode the dipole list holds reading counts instead. showMode keeps the selected index
// when it swaps the entries, so a stored dipoleMode of 3 means either the fourth dipole or "4
// readings", depending on the mode.
std::vector<std::string> em34DipoleEntries(int mode) {
    if (mode == SURVEY_MANUAL)
        return {"1 reading", "2 readings", "3 readings", "4 readings", "5 readings", "6 readings"};
    return {"Vertical-10m", "Vertical-20m", "Vertical-40m", "Horizontal-10m", "Horizontal-20m", "Horizontal-40m"};
}

}  // namespace

// The trailing return covers values outside the listed enumerators.
std::string surveySetupTemplate(InstrumentType type) {
    switch (type) {
        case InstrumentType::Em61Lx2: return "SURVEYSETUPLX2";
        case InstrumentType::Em61Mk2: return "SURVEYSETUP";
        case InstrumentType::Em31Mk2: return "SURVEYSETUP31";
        case InstrumentType::Em38: return "SURVEYSETUP38";
        case InstrumentType::Em34_3: return "SURVEYSETUP34";
        case InstrumentType::Em38Mk2: return "SURVEYSETUP38MK2";
        case InstrumentType::Grad601: return "SURVEYSETUP601";
    }
    return "SURVEYSETUP";
}

// The rate is rounded to the two decimals the readings field shows, so the shown maximum is itself
// accepted. For example, a 100 ms period gives 10.00.
double maxReadingsPerSecond(InstrumentType type) {
    double period = instrumentRecordPeriodMs(type);
    if (period <= 0.0) period = kEm38FastestPeriodMs;
    return std::round(1000.0 / period * 100.0) / 100.0;
}

// The form is complete as soon as the object exists, so form() can be used right away.
SurveySetupForm::SurveySetupForm(const Variant& variant, SurveyConfig& config, SurveyContext& context)
    : variant_(variant), config_(config), context_(context) {
    build();
}

// The EM34-3 list has two entries, and only index 1 means Manual. For the EM61-MK2 the entry index
// is used as the mode itself, so the list order must match the mode values. An index out of range,
// such as -1, gives Auto.
int SurveySetupForm::modeOfEntry(int index) const {
    if (variant_.instrumentType == InstrumentType::Em34_3) return index == 1 ? SURVEY_MANUAL : SURVEY_AUTO;
    if (variant_.instrumentType == InstrumentType::Em61Mk2 && index >= 0 && index <= SURVEY_MANUAL) return index;
    return SURVEY_AUTO;
}

void SurveySetupForm::build() {
    const InstrumentType type = variant_.instrumentType;
    const SurveyConfig& c = config_;
    form_.templateName = surveySetupTemplate(type);
    form_.title = "Survey Setup";

    const bool acquisitionControls = !isGrad601(type);
    const int acquisition = form_.addGroup("", 0);
    // The line group takes position 1 only when an acquisition group with controls comes before
    // it.
    const int lines = form_.addGroup("", acquisitionControls ? 1 : 0);

    if (type == InstrumentType::Em61Mk2) {
        form_.addList(SURVEY_MODE_LIST, "EM61-MK2 Mode:", {"Auto", "Wheel", "Manual"}, c.surveyMode, acquisition);
        // The mode is read back from the list so shownMode_ matches the entry that is actually
        // displayed.
        shownMode_ = modeOfEntry(form_.selection(SURVEY_MODE_LIST));
    } else if (type == InstrumentType::Em34_3) {
        // A stored Wheel or Auto mode both show entry 0 on the EM34-3.
        form_.addList(SURVEY_MODE_LIST, "EM34-3 Mode:", {"Auto", "Manual"}, c.surveyMode == SURVEY_MANUAL ? 1 : 0,
                      acquisition);
        shownMode_ = modeOfEntry(form_.selection(SURVEY_MODE_LIST));
    }
    if (hasReadingsField(type)) {
        FormControl& readings = form_.addEdit(SURVEY_READINGS, "Readings/second:", u"", acquisition);
        // Setting the label id lets showMode relabel this field for Manual mode.
        if (type == InstrumentType::Em34_3) readings.labelId = SURVEY_READINGS_LABEL;
    }
    if (type == InstrumentType::Em31Mk2)
        form_.addList(SURVEY_COMPONENT, "Component:", {"Both", "Inphase"}, c.component, acquisition);
    if (type == InstrumentType::Em38)
        form_.addList(SURVEY_COMPONENT, "Component:", {"Conductivity", "Inphase"}, c.component, acquisition);
    if (type == InstrumentType::Em34_3) {
        // The entries depend on shownMode_, so the mode list must be set up before this.
        form_.addList(SURVEY_DIPOLE, "Dipole/Separ.:", em34DipoleEntries(shownMode_), c.dipoleMode, acquisition)
            .labelId = SURVEY_DIPOLE_LABEL;
    } else if (isConductivityMeter(type)) {
        form_.addList(SURVEY_DIPOLE, "Dipole Mode:", {"Vertical", "Horizontal"}, c.dipoleMode, acquisition);
    }
    if (type == InstrumentType::Em61Lx2) {
        form_.addEdit(SURVEY_OFFSET_X, "GPS X Offset:", u"", acquisition);
        form_.showNumber(SURVEY_OFFSET_X, formatted("%.2f", c.gpsOffsetX), c.gpsOffsetX);
        // Y is taken from the derived working offset, not from the config; accept stores the
        // entered Y back into the config.
        const double y = context_.derived.workingGpsOffsetY;
        form_.addEdit(SURVEY_OFFSET_Y, "GPS Y Offset:", u"", acquisition);
        form_.showNumber(SURVEY_OFFSET_Y, formatted("%.2f", y), y);
    }
    if (isEm61(type))
        form_.addList(SURVEY_NULL_APPLY, "Null Values:   Apply", {"None", "Last Survey"}, c.nullApply, acquisition);

    form_.addEdit(SURVEY_LINE, "Survey Line:", c.surveyLine.substr(0, kSurveyLineChars), lines).maxLength =
        kSurveyLineChars;
    form_.addEdit(SURVEY_LINE_INCREMENT, "Line Increment:", u"", lines);
    form_.showNumber(SURVEY_LINE_INCREMENT, formatted("%.2f", c.lineIncrement), c.lineIncrement);
    form_.addList(SURVEY_LINE_SEQUENCE, "Line Sequence:", {"Alternate", "One Way"}, c.lineSequence, lines);
    form_.addList(SURVEY_DIRECTION, "Direction:", {"West", "South", "North", "East"}, c.lineDirection, lines);
    form_.addEdit(SURVEY_START_STATION, "Start Station:", u"", lines);
    form_.showNumber(SURVEY_START_STATION, formatted("%.3f", c.startStation), c.startStation);
    FormControl& increment = form_.addEdit(SURVEY_STATION_INCREMENT, "Station Increment:", u"", lines);
    increment.labelId = SURVEY_STATION_INCREMENT_LABEL;
    if (type == InstrumentType::Em34_3) increment.label = "Stn. Increment";

    // Takes a snapshot of all three increments. The text and the shown text start equal, and
    // changed later overwrites text with the operator's edits.
    for (int mode = SURVEY_AUTO; mode <= SURVEY_MANUAL; ++mode) {
        const double value = stationIncrementOf(config_, mode);
        increments_[mode] = {formatted("%.3f", value), formatted("%.3f", value), value};
    }
    // opening is true so the template's texts stay in place and read-only fields say "Not
    // Applicable".
    showMode(shownMode_, true);
}

void SurveySetupForm::showMode(int mode, bool opening) {
    const InstrumentType type = variant_.instrumentType;
    const IncrementCopy& copy = increments_[mode];
    form_.showNumber(SURVEY_STATION_INCREMENT, copy.shownText, copy.value);
    // showNumber sets the shown text; text is then set back to the mode's saved copy, so an edit
    // made before a mode switch reappears when the operator returns to that mode.
    form_.find(SURVEY_STATION_INCREMENT)->text = copy.text;

    FormControl* readings = form_.find(SURVEY_READINGS);
    if (!readings) return;
    // Clears any number left over from the previous mode before the field is filled again.
    readings->shownNumber.reset();
    readings->readOnly = false;
    if (type == InstrumentType::Em34_3) {
        FormControl* dipole = form_.find(SURVEY_DIPOLE);
        if (mode == SURVEY_MANUAL) {
            readings->label = "Samples/Rdg:";
            form_.showNumber(SURVEY_READINGS, fromUtf8(formatText("%3d", config_.samplesPerReading)),
                             config_.samplesPerReading);
            dipole->label = "Configurations:";
        } else {
            readings->label = "Readings/s:";
            dipole->label = "Dipole/Separ.:";
        }
        // Keeps the selected index across the change of entries.
        const int selected = dipole->selected;
        dipole->items = em34DipoleEntries(mode);
        form_.select(SURVEY_DIPOLE, selected);
        // Manual mode on the EM34-3 keeps the samples field editable and skips the rate handling
        // below.
        if (mode == SURVEY_MANUAL) return;
    }
    // In Auto the rate is the reciprocal of the stored period: 0.25 s shows as 4.00.
    if (mode == SURVEY_AUTO) {
        const double period = config_.readingPeriod;
        if (validPeriod(period))
            form_.showNumber(SURVEY_READINGS, formatted("%.2f", 1.0 / period), 1.0 / period);
        else
            readings->text.clear();
    } else {
        // Wheel and Manual take no rate; the wording depends on whether the dialog is just
        // opening.
        readings->text = opening ? u"Not Applicable" : u"Not Available";
        readings->readOnly = true;
    }
    // The template's label stands until the mode changes; Wheel mode names the wheel.
    if (type == InstrumentType::Em61Mk2 && (mode == SURVEY_WHEEL || !opening))
        form_.find(SURVEY_STATION_INCREMENT)->label = mode == SURVEY_WHEEL ? "Wheel Increment" : "Station Increment";
}

// Only the mode list affects other controls; choosing the mode already shown changes nothing.
void SurveySetupForm::changed(int controlId) {
    if (controlId != SURVEY_MODE_LIST) return;
    const int mode = modeOfEntry(form_.selection(SURVEY_MODE_LIST));
    if (mode == shownMode_) return;
    // The outgoing mode's text must be saved before shownMode_ changes, or the edit would be
    // stored under the new mode.
    increments_[shownMode_].text = form_.text(SURVEY_STATION_INCREMENT);
    shownMode_ = mode;
    showMode(mode, false);
}

// Every numeric field is read before anything is written, so a refusal leaves config_ untouched.
FormOutcome SurveySetupForm::accept(OperatorMessages& messages) {
    const InstrumentType type = variant_.instrumentType;
    const int mode = hasModeList(type) ? modeOfEntry(form_.selection(SURVEY_MODE_LIST)) : SURVEY_AUTO;

    std::optional<double> readings;
    std::optional<double> samples;
    // A rate is read only in Auto mode, so Wheel and Manual keep the stored reading period.
    if (form_.has(SURVEY_READINGS) && mode == SURVEY_AUTO) {
        readings = form_.readNumber(SURVEY_READINGS, {MIN_READINGS_PER_SECOND, maxReadingsPerSecond(type)}, messages);
        if (!readings) return FormOutcome::refused(SURVEY_READINGS);
    } else if (form_.has(SURVEY_READINGS) && type == InstrumentType::Em34_3 && mode == SURVEY_MANUAL) {
        samples = form_.readNumber(SURVEY_READINGS, kSamplesPerReading, messages);
        if (!samples) return FormOutcome::refused(SURVEY_READINGS);
    }
    std::optional<double> offsetX;
    std::optional<double> offsetY;
    if (form_.has(SURVEY_OFFSET_X)) {
        // The X field exists only on the EM61-LX2, and Y is added with it.
        if (!(offsetX = form_.readNumber(SURVEY_OFFSET_X, kOffsets, messages)))
            return FormOutcome::refused(SURVEY_OFFSET_X);
        if (!(offsetY = form_.readNumber(SURVEY_OFFSET_Y, kOffsets, messages)))
            return FormOutcome::refused(SURVEY_OFFSET_Y);
    }
    const std::optional<double> lineIncrement = form_.readNumber(SURVEY_LINE_INCREMENT, kSurveyNumbers, messages);
    if (!lineIncrement) return FormOutcome::refused(SURVEY_LINE_INCREMENT);
    const std::optional<double> startStation = form_.readNumber(SURVEY_START_STATION, kSurveyNumbers, messages);
    if (!startStation) return FormOutcome::refused(SURVEY_START_STATION);
    const std::optional<double> increment = form_.readNumber(SURVEY_STATION_INCREMENT, kSurveyNumbers, messages);
    if (!increment) return FormOutcome::refused(SURVEY_STATION_INCREMENT);

    SurveyConfig& c = config_;
    c.surveyMode = mode;
    // Stored as a period: 4 readings per second becomes 0.25 s.
    if (readings) c.readingPeriod = 1.0 / *readings;
    if (samples) c.samplesPerReading = static_cast<int>(*samples);
    if (form_.has(SURVEY_COMPONENT)) c.component = form_.selection(SURVEY_COMPONENT);
    if (form_.has(SURVEY_DIPOLE)) c.dipoleMode = form_.selection(SURVEY_DIPOLE);
    c.surveyLine = form_.text(SURVEY_LINE).substr(0, kSurveyLineChars);
    c.lineIncrement = *lineIncrement;
    c.lineSequence = form_.selection(SURVEY_LINE_SEQUENCE);
    c.lineDirection = form_.selection(SURVEY_DIRECTION);
    c.startStation = *startStation;
    // Only the active mode's increment is stored; edits made to other modes stay in increments_
    // and are not stored.
    stationIncrementOf(c, mode) = *increment;
    if (form_.has(SURVEY_NULL_APPLY)) c.nullApply = form_.selection(SURVEY_NULL_APPLY);
    if (offsetX) {
        c.gpsOffsetX = *offsetX;
        c.gpsOffsetY = *offsetY;
    }
    // Derived values are recomputed before saving so the context agrees with what is written.
    deriveSettingsValues(variant_, c, context_);
    saveSettings(variant_, c);
    return FormOutcome::done();
}

}  // namespace velox
