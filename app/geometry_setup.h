#pragma once
// The Geometry Setup dialog's logic, for every instrument but the EM61-LX2
// (whose offsets are in Survey Setup): the units the offsets are typed in,
// the GPS antenna offsets, the EM61-MK2 coil size or the EM34-3 reference
// coil, and the Grad601 sensor separation. The numbers in the fields are
// read in the units selected at OK; OK checks them, stores metres,
// recomputes the swath and saves the settings file.

#include <string>

#include "config/survey_config.h"
#include "config/survey_context.h"
#include "platform/dialog_form.h"

namespace velox {

enum GeometrySetupControl : int {
    GEOMETRY_METERS = 1155,  // 1155-1158: meters, centimeters, feet, inches
    GEOMETRY_INCHES = 1158,
    GEOMETRY_OFFSET_X = 1151,
    GEOMETRY_OFFSET_Y = 1152,
    GEOMETRY_SIZE_OR_REFERENCE = 1162,
    GEOMETRY_SEPARATION = 1153,
};

// The template for the instrument and the start window's client width;
// empty for the EM61-LX2, which has no geometry dialog.
std::string geometrySetupTemplate(InstrumentType type, int clientWidth);
// Metres per unit of `geometryUnits` 0-3.
double geometryUnitFactor(int geometryUnits);

class GeometrySetupForm final : public FormLogic {
public:
    GeometrySetupForm(const Variant& variant, SurveyConfig& config, SurveyContext& context, int clientWidth);

    DialogForm& form() override { return form_; }
    FormOutcome accept(OperatorMessages& messages) override;

    // What the instrument picture shows: the entries that read as numbers
    // in the units selected, laid over the stored settings.
    SurveyConfig pictureConfig() const;

private:
    void build(int clientWidth);
    int selectedUnits() const;
    // An offset in metres: the stored one when its field and the units are
    // as opened, otherwise the field read in the selected units.
    std::optional<double> offsetMetres(int id, double stored, OperatorMessages& messages);

    const Variant variant_;
    SurveyConfig& config_;
    SurveyContext& context_;
    DialogForm form_;
    int openedUnits_ = 0;
};

}  // namespace velox
