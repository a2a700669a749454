#pragma once
// The instrument's procedures on the logging screen: their notices go to the
// numeric pane, their messages are shown once the reading handler that asks
// has returned (the instrument reader is parked by then, never waiting for
// the operator), and the screen's commands wait while they run. Owned by
// the program; everything runs on the user-interface thread.

#include "calibration/em61_procedures.h"

namespace velox {

class ScreenLogWnd;
class SoundPlayer;
class SurveyDisplay;
class SurveyReaders;

class SurveyProcedures final : public ProcedureScreen {
public:
    SurveyProcedures(const Variant& variant, SurveyConfig& config, SurveyContext& context, ScreenLogWnd& screen,
                     SurveyDisplay& display, SurveyReaders& readers, SoundPlayer& sounds);

    // ProcedureScreen
    void showNotice(std::span<const std::string> lines) override;
    void setProcedureRunning(bool running) override;
    void resetProfiles() override;
    void ask(const ProcedureMessage& message, std::function<bool()> wanted,
             std::function<void(int)> answered) override;

private:
    ScreenLogWnd& screen_;
    SurveyDisplay& display_;
    SurveyReaders& readers_;
    Em61Procedures em61_;
};

}  // namespace velox
