/*
 * Each function runs one GPS dialog modally. It builds the form logic on its own stack frame,
 * around the caller's config, and wraps it in a FormDialog centred over the owner. Accepted
 * returns 1; any other close returns 0.
 */
#include "acquisition/gps_setup_dialogs.h"

#include "acquisition/gps_setup.h"
#include "platform/qt/form_dialog.h"

namespace velox {

namespace {

int runCentred(QWidget* owner, FormLogic& logic, OperatorMessages& messages) {
    FormDialog dialog(owner, logic, messages);
    centreOnScreen(dialog, owner);
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

}  // namespace

int runGpsPortSetupDialog(QWidget* owner, const Variant& variant, SurveyConfig& config, OperatorMessages& messages,
                          int clientWidth) {
    GpsPortSetupForm form(variant, config, clientWidth);
    return runCentred(owner, form, messages);
}

int runGpsMaskDialog(QWidget* owner, const Variant& variant, SurveyConfig& config, OperatorMessages& messages) {
    GpsMaskForm form(variant, config);
    return runCentred(owner, form, messages);
}

}  // namespace velox
