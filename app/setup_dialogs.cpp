/*
 * Builds the setup dialogs for the start screen, pairing each form's logic with its Qt dialog. The
 * system and geometry dialogs get an instrument picture whose sketch function reads the form's
 * pictureConfig at each paint, and the dialog's change listener repaints it. The logic is returned
 * alongside the dialog because both the dialog and the picture hold references to it.
 */
#include "app/setup_dialogs.h"

#include "app/geometry_setup.h"
#include "app/instrument_picture.h"
#include "app/survey_setup.h"
#include "app/system_setup.h"

namespace velox {

namespace {

// A picture of the instrument as the form would set it, redrawn at every change in the dialog.
template <typename Form>
void addInstrumentPicture(FormDialog& dialog, const Form& form, InstrumentType type, int column) {
    // The lambda holds the form by reference; it stays valid because the SetupDialog owns the form
    // together with the dialog.
    auto* picture = new InstrumentPicture(&dialog, [&form, type](const RectF& box) {
        const SurveyConfig shown = form.pictureConfig();
        return sketchInstrument(type, shown, shown.gpsOffsetY, box);
    });
    dialog.addPicture(picture, column);
    dialog.setChangeListener([picture] { picture->update(); });
}

template <typename Form>
SetupDialog withPicture(std::unique_ptr<Form> form, QWidget* owner, InstrumentType type, int column,
                        OperatorMessages& messages) {
    auto dialog = std::make_unique<FormDialog>(owner, *form, messages);
    addInstrumentPicture(*dialog, *form, type, column);
    // Moving the unique_ptr leaves the form at the same address, so the references taken above
    // stay good.
    return {std::move(form), std::move(dialog)};
}

}  // namespace

SetupDialog makeSetupDialog(SetupDialogKind kind, QWidget* owner, const Variant& variant, SurveyConfig& config,
                            SurveyContext& context, OperatorMessages& messages) {
    const InstrumentType type = variant.instrumentType;
    const int width = context.screen.clientWidth;
    SetupDialog made;
    switch (kind) {
        case SetupDialogKind::Survey: {
            made.logic = std::make_unique<SurveySetupForm>(variant, config, context);
            made.dialog = std::make_unique<FormDialog>(owner, *made.logic, messages);
            break;
        }
        case SetupDialogKind::System:
            made = withPicture(std::make_unique<SystemSetupForm>(variant, config, context, width), owner, type, 0,
                               messages);
            break;
        case SetupDialogKind::Geometry:
            // No dialog is made for the EM61-LX2, so made.dialog stays null and the caller must
            // check it, as runSetupDialog does.
            if (type == InstrumentType::Em61Lx2) return made;
            made = withPicture(std::make_unique<GeometrySetupForm>(variant, config, context, width), owner, type,
                               isGrad601(type) ? 1 : 0, messages);
            break;
    }
    placeOverOwner(*made.dialog, owner);
    return made;
}

int runSetupDialog(SetupDialogKind kind, QWidget* owner, const Variant& variant, SurveyConfig& config,
                   SurveyContext& context, OperatorMessages& messages) {
    const SetupDialog made = makeSetupDialog(kind, owner, variant, config, context, messages);
    if (!made.dialog) return 0;
    return made.dialog->exec() == QDialog::Accepted ? 1 : 0;
}

}  // namespace velox
