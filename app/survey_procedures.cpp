#include "app/survey_procedures.h"

#include <QMetaObject>

#include "app/survey_display.h"
#include "app/survey_readers.h"
#include "display/screen_log_wnd.h"

namespace velox {

SurveyProcedures::SurveyProcedures(const Variant& variant, SurveyConfig& config, SurveyContext& context,
                                   ScreenLogWnd& screen, SurveyDisplay& display, SurveyReaders& readers,
                                   SoundPlayer& sounds)
    : screen_(screen),
      display_(display),
      readers_(readers),
      em61_(variant, config, context, ProcedureLinks{*this, readers, sounds}) {
    readers_.setProcedures(&em61_);
}

void SurveyProcedures::showNotice(std::span<const std::string> lines) { readers_.setInstrumentNotice(lines); }

void SurveyProcedures::setProcedureRunning(bool running) {
    if (screen_.control()) screen_.control()->setProcedureRunning(running);
}

void SurveyProcedures::resetProfiles() { display_.resetProfiles(); }

// Queued behind the hand-over that is being handled: by the time the
// message opens, the handler has returned and the reader has moved on.
void SurveyProcedures::ask(const ProcedureMessage& message, std::function<bool()> wanted,
                           std::function<void(int)> answered) {
    QMetaObject::invokeMethod(
        &screen_,
        [this, message, wanted = std::move(wanted), answered = std::move(answered)] {
            if (wanted()) answered(screen_.messages().show(message.title, message.text, message.buttons));
        },
        Qt::QueuedConnection);
}

}  // namespace velox
