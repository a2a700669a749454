#pragma once
// The survey, system and geometry setup dialogs on screen, placed over the
// start window. The system and geometry dialogs show the instrument as the
// operator sets it up.

#include <memory>

#include "config/survey_config.h"
#include "config/survey_context.h"
#include "platform/dialog_form.h"
#include "platform/qt/form_dialog.h"

class QWidget;

namespace velox {

enum class SetupDialogKind { Survey, System, Geometry };

// A dialog with the logic it shows; the logic outlives the dialog.
struct SetupDialog {
    std::unique_ptr<FormLogic> logic;
    std::unique_ptr<FormDialog> dialog;
};

// The dialog of `kind` as the start screen opens it, placed over `owner` and
// not yet shown; no dialog for the EM61-LX2's geometry, which it has not.
SetupDialog makeSetupDialog(SetupDialogKind kind, QWidget* owner, const Variant& variant, SurveyConfig& config,
                            SurveyContext& context, OperatorMessages& messages);

// Modal: 1 when OK stored and saved the settings, 0 when it was cancelled.
int runSetupDialog(SetupDialogKind kind, QWidget* owner, const Variant& variant, SurveyConfig& config,
                   SurveyContext& context, OperatorMessages& messages);

}  // namespace velox
