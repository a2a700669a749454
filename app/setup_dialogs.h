#pragma once
// The survey, system and geometry setup dialogs on screen, placed over the
// start window. The system and geometry dialogs show the instrument as the
// operator sets it up. Each returns 1 when OK stored and saved the
// settings, 0 when it was cancelled.

#include "config/survey_config.h"
#include "config/survey_context.h"

class QWidget;

namespace velox {

class OperatorMessages;

int runSurveySetupDialog(QWidget* owner, const Variant& variant, SurveyConfig& config, SurveyContext& context,
                         OperatorMessages& messages);
int runSystemSetupDialog(QWidget* owner, const Variant& variant, SurveyConfig& config, SurveyContext& context,
                         OperatorMessages& messages);
// Not for the EM61-LX2, which has no geometry dialog (0 at once).
int runGeometrySetupDialog(QWidget* owner, const Variant& variant, SurveyConfig& config, SurveyContext& context,
                           OperatorMessages& messages);

}  // namespace velox
