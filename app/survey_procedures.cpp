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

// Queued behind the hand-over that is being handled, and then behind the
// messages already told: by the time the question opens, the handler has
// returned, the reader has moved on, and no told message is left under it.
void SurveyProcedures::ask(const ProcedureMessage& message, std::function<bool()> wanted,
                           std::function<void(int)> answered) {
    QMetaObject::invokeMethod(
        &screen_,
        [this, message, wanted = std::move(wanted), answered = std::move(answered)]() mutable {
            screen_.messages().afterToldMessages(
                [this, message, wanted = std::move(wanted), answered = std::move(answered)] {
                    if (wanted()) answered(screen_.messages().show(message.title, message.text, message.buttons));
                });
        },
        Qt::QueuedConnection);
}

}  // namespace velox
