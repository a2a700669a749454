#pragma once
// The GPS dialogs on screen: "GPS Port Setup" from the start screen and
// "GPS Warning Mask" from the logging screen's menu, both centred on the
// screen. Each returns 1 when OK stored and saved the settings, 0 otherwise.

#include "config/survey_config.h"

class QWidget;

namespace velox {

class OperatorMessages;

int runGpsPortSetupDialog(QWidget* owner, const Variant& variant, SurveyConfig& config, OperatorMessages& messages,
                          int clientWidth);
int runGpsMaskDialog(QWidget* owner, const Variant& variant, SurveyConfig& config, OperatorMessages& messages);

}  // namespace velox
