#include "app/setup_dialogs.h"

#include "app/geometry_setup.h"
#include "app/instrument_picture.h"
#include "app/survey_setup.h"
#include "app/system_setup.h"
#include "platform/qt/form_dialog.h"

namespace velox {

namespace {

int runPlaced(FormDialog& dialog, QWidget* owner) {
    placeOverOwner(dialog, owner);
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

// A picture of the instrument drawn from `shown`, redrawn at every change in the dialog.
template <typename Form>
void addInstrumentPicture(FormDialog& dialog, const Form& form, InstrumentType type, int column) {
    auto* picture = new InstrumentPicture(&dialog, [&form, type](const RectF& box) {
        const SurveyConfig shown = form.pictureConfig();
        return sketchInstrument(type, shown, shown.gpsOffsetY, box);
    });
    dialog.addPicture(picture, column);
    dialog.setChangeListener([picture] { picture->update(); });
}

}  // namespace

int runSurveySetupDialog(QWidget* owner, const Variant& variant, SurveyConfig& config, SurveyContext& context,
                         OperatorMessages& messages) {
    SurveySetupForm form(variant, config, context);
    FormDialog dialog(owner, form, messages);
    return runPlaced(dialog, owner);
}

int runSystemSetupDialog(QWidget* owner, const Variant& variant, SurveyConfig& config, SurveyContext& context,
                         OperatorMessages& messages) {
    SystemSetupForm form(variant, config, context, context.screen.clientWidth);
    FormDialog dialog(owner, form, messages);
    addInstrumentPicture(dialog, form, variant.instrumentType, 0);
    return runPlaced(dialog, owner);
}

int runGeometrySetupDialog(QWidget* owner, const Variant& variant, SurveyConfig& config, SurveyContext& context,
                           OperatorMessages& messages) {
    if (variant.instrumentType == InstrumentType::Em61Lx2) return 0;
    GeometrySetupForm form(variant, config, context, context.screen.clientWidth);
    FormDialog dialog(owner, form, messages);
    addInstrumentPicture(dialog, form, variant.instrumentType, isGrad601(variant.instrumentType) ? 1 : 0);
    return runPlaced(dialog, owner);
}

}  // namespace velox
