/*
 * Builds the Geometry Setup form for the variant's instrument and turns its fields back into
 * settings. The constructor fills the form from the stored settings, showing each offset divided
 * by the factor of the units the settings were opened in. accept reads the fields in the units
 * selected at OK, multiplies them back to metres, stores them with the units and the coil choices,
 * then recomputes the derived values and saves the settings. pictureConfig reads the same fields
 * without messages, so the picture can follow unfinished typing. The Y offset is shown from,
 * compared with and refreshed into the context's working value rather than the stored one.
 */
#include "app/geometry_setup.h"

#include <cmath>

#include "platform/number_entry.h"
#include "platform/text.h"

namespace velox {

namespace {

// Indexed in the order of the units radio buttons, so index 2 (feet) gives 0.3048 metres per unit;
// geometryUnitFactor falls back to 1.0 outside 0-3.
constexpr double kUnitFactors[] = {1.0, 0.01, 0.3048, 0.0254};
constexpr const char* kUnitNames[] = {"meters", "centimeters", "feet", "inches"};
// A GPS antenna further than this from the sensors is a typing error.
constexpr double kOffsetLimitMetres = 100.0;
// The Grad601 separation range, used both by accept and by the contains check in pictureConfig.
constexpr NumberRange kSeparation{0.0, 10.0, true};

// A stored 1.234 m opened in centimetres shows as 1.234 / 0.01 = 123.40.
std::u16string twoDecimals(double value) { return fromUtf8(formatText("%.2f", value)); }

}  // namespace

// Client widths under 600 pixels get the narrow EM61-MK2 template; build marks the form narrow by
// comparing against that same name, so the two strings must stay equal.
std::string geometrySetupTemplate(InstrumentType type, int clientWidth) {
    switch (type) {
        case InstrumentType::Em61Lx2: return "";
        case InstrumentType::Em61Mk2: return clientWidth < 600 ? "ARRAYGEOMETRYNARROW" : "ARRAYGEOMETRY";
        case InstrumentType::Em31Mk2: return "ARRAYGEOMETRY31";
        case InstrumentType::Em38:
        case InstrumentType::Em38Mk2: return "ARRAYGEOMETRY38";
        case InstrumentType::Em34_3: return "ARRAYGEOMETRY34";
        case InstrumentType::Grad601: return "ARRAYGEOMETRY601";
    }
    // Reached only for a type outside the cases, which then gets an empty name like the EM61-LX2.
    return "";
}

double geometryUnitFactor(int geometryUnits) {
    return geometryUnits >= 0 && geometryUnits < 4 ? kUnitFactors[geometryUnits] : 1.0;
}

GeometrySetupForm::GeometrySetupForm(const Variant& variant, SurveyConfig& config, SurveyContext& context,
                                     int clientWidth)
    : variant_(variant), config_(config), context_(context) {
    build(clientWidth);
}

void GeometrySetupForm::build(int clientWidth) {
    const InstrumentType type = variant_.instrumentType;
    const SurveyConfig& c = config_;
    const bool grad = isGrad601(type);
    form_.templateName = geometrySetupTemplate(type, clientWidth);
    form_.title = "Geometry Setup";
    form_.narrow = form_.templateName == "ARRAYGEOMETRYNARROW";

    // The Grad601 takes metres only.
    openedUnits_ = grad || c.geometryUnits < 0 || c.geometryUnits > 3 ? 0 : c.geometryUnits;
    if (!grad) {
        const int units = form_.addGroup("Geometry Units", 0);
        // Radio ids run consecutively from GEOMETRY_METERS, so the loop index is the units index
        // that selectedUnits reads back.
        for (int i = 0; i < 4; ++i) form_.addRadio(GEOMETRY_METERS + i, kUnitNames[i], i == openedUnits_, units);
    }
    const int geometry = form_.addGroup("", grad ? 0 : 1);
    const double factor = geometryUnitFactor(openedUnits_);
    form_.addEdit(GEOMETRY_OFFSET_X, "GPS X Offset", u"", geometry);
    // showNumber keeps both the text and its value; offsetMetres later compares the field's text
    // with this shown text to tell whether the operator changed it. An X offset of 0.5 m opened in
    // feet shows 0.5 / 0.3048 = 1.64.
    form_.showNumber(GEOMETRY_OFFSET_X, twoDecimals(c.gpsOffsetX / factor), c.gpsOffsetX / factor);
    // The working Y offset, not config.gpsOffsetY, is shown; accept checks against the same
    // working value.
    const double y = context_.derived.workingGpsOffsetY;
    form_.addEdit(GEOMETRY_OFFSET_Y, "GPS Y Offset", u"", geometry);
    form_.showNumber(GEOMETRY_OFFSET_Y, twoDecimals(y / factor), y / factor);
    if (type == InstrumentType::Em61Mk2)
        form_.addList(GEOMETRY_SIZE_OR_REFERENCE, "Sensor Size",
                      {"1 x 0.5 m", "0.5 x 1.0 m", "1 x 1 m", "0.5 x 0.5 m", "Hand Held"}, c.sensorSize, geometry);
    if (type == InstrumentType::Em34_3)
        form_.addList(GEOMETRY_SIZE_OR_REFERENCE, "Reference", {"Leading Coil", "Trailing Coil", "EM34-3 Center"},
                      c.em34Reference, geometry);
    if (grad) {
        form_.addEdit(GEOMETRY_SEPARATION, "Separation:", u"", geometry);
        form_.showNumber(GEOMETRY_SEPARATION, twoDecimals(c.sensorSeparation), c.sensorSeparation);
        form_.addNote(-1, "Valid for 2 Sensors Model", geometry);
        form_.addNote(-2, "All parameters in this dialog must be entered in metres", geometry);
    }
}

// Falls back to metres when no radio button is selected, as for the Grad601, which has none.
int GeometrySetupForm::selectedUnits() const {
    for (int i = 0; i < 4; ++i)
        if (form_.selection(GEOMETRY_METERS + i)) return i;
    return 0;
}

std::optional<double> GeometrySetupForm::offsetMetres(int id, double stored, OperatorMessages& messages) {
    const int units = selectedUnits();
    FormControl* field = form_.find(id);
    // An untouched field in the opened units keeps the stored value at full precision instead of
    // its two-decimal text, as long as that value is within the limit.
    if (units == openedUnits_ && field->text == field->shownText && std::fabs(stored) <= kOffsetLimitMetres)
        return stored;
    // In other units the shown text stands for another length.
    field->shownNumber.reset();
    const double factor = geometryUnitFactor(units);
    // The 100 m limit in the selected units, rounded to hundredths: in feet 100 / 0.3048 =
    // 328.0839, so the field accepts -328.08 to 328.08.
    const double limit = std::round(kOffsetLimitMetres / factor * 100.0) / 100.0;
    const std::optional<double> typed = form_.readNumber(id, {-limit, limit}, messages);
    if (!typed) return std::nullopt;
    // Back to metres: 10 typed in feet gives 3.048.
    return *typed * factor;
}

FormOutcome GeometrySetupForm::accept(OperatorMessages& messages) {
    const InstrumentType type = variant_.instrumentType;
    SurveyConfig& c = config_;
    // The fields are checked in form order and the first refusal returns before anything is
    // stored, so a bad Y or separation leaves X unchanged in the settings too.
    const std::optional<double> x = offsetMetres(GEOMETRY_OFFSET_X, c.gpsOffsetX, messages);
    if (!x) return FormOutcome::refused(GEOMETRY_OFFSET_X);
    const std::optional<double> y = offsetMetres(GEOMETRY_OFFSET_Y, context_.derived.workingGpsOffsetY, messages);
    if (!y) return FormOutcome::refused(GEOMETRY_OFFSET_Y);
    std::optional<double> separation;
    if (form_.has(GEOMETRY_SEPARATION)) {
        separation = form_.readNumber(GEOMETRY_SEPARATION, kSeparation, messages);
        if (!separation) return FormOutcome::refused(GEOMETRY_SEPARATION);
    }

    // Stored only after every check has passed; the units are kept so that the next opening shows
    // the offsets in them.
    c.geometryUnits = selectedUnits();
    if (separation) c.sensorSeparation = *separation;
    if (type == InstrumentType::Em61Mk2) c.sensorSize = form_.selection(GEOMETRY_SIZE_OR_REFERENCE);
    if (type == InstrumentType::Em34_3) c.em34Reference = form_.selection(GEOMETRY_SIZE_OR_REFERENCE);
    c.gpsOffsetX = *x;
    c.gpsOffsetY = *y;
    deriveSettingsValues(variant_, c, context_);
    saveSettings(variant_, c);
    return FormOutcome::done();
}

// Works on a copy, so nothing in the settings changes while the operator types.
SurveyConfig GeometrySetupForm::pictureConfig() const {
    SurveyConfig shown = config_;
    shown.gpsOffsetY = context_.derived.workingGpsOffsetY;
    const double factor = geometryUnitFactor(selectedUnits());
    // An entry that does not parse, or is out of range once converted, leaves the stored value in
    // the picture.
    auto entry = [this](int id) { return parseEnteredNumber(form_.text(id)); };
    if (const auto x = entry(GEOMETRY_OFFSET_X); x && std::fabs(*x * factor) <= kOffsetLimitMetres)
        shown.gpsOffsetX = *x * factor;
    if (const auto y = entry(GEOMETRY_OFFSET_Y); y && std::fabs(*y * factor) <= kOffsetLimitMetres)
        shown.gpsOffsetY = *y * factor;
    if (const auto s = entry(GEOMETRY_SEPARATION); s && kSeparation.contains(*s)) shown.sensorSeparation = *s;
    // The selection is read even when the form has no such list; it is used only for the two
    // instruments that have one.
    const int sizeOrReference = form_.selection(GEOMETRY_SIZE_OR_REFERENCE);
    if (variant_.instrumentType == InstrumentType::Em61Mk2) shown.sensorSize = sizeOrReference;
    if (variant_.instrumentType == InstrumentType::Em34_3) shown.em34Reference = sizeOrReference;
    return shown;
}

}  // namespace velox
