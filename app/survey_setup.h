#pragma once
// The Survey Setup dialog's logic, for every instrument's template: the
// triggering mode (EM61-MK2, EM34-3), the reading rate or samples per
// reading, the component and dipole of the conductivity meters, the survey
// line and stations, the null values and, on the EM61-LX2, the GPS antenna
// offsets. OK checks every number, stores, recomputes the derived values
// and saves the settings file.

#include <array>
#include <string>

#include "config/survey_config.h"
#include "config/survey_context.h"
#include "platform/dialog_form.h"

namespace velox {

enum SurveySetupControl : int {
    SURVEY_MODE_LIST = 1110,
    SURVEY_READINGS = 1111,
    SURVEY_LINE = 1113,
    SURVEY_LINE_INCREMENT = 1114,
    SURVEY_LINE_SEQUENCE = 1115,
    SURVEY_DIRECTION = 1116,
    SURVEY_START_STATION = 1117,
    SURVEY_STATION_INCREMENT = 1118,
    SURVEY_STATION_INCREMENT_LABEL = 1119,
    SURVEY_COMPONENT = 1172,
    SURVEY_DIPOLE = 1173,
    SURVEY_NULL_APPLY = 1242,
    SURVEY_OFFSET_X = 912,
    SURVEY_OFFSET_Y = 913,
    SURVEY_READINGS_LABEL = 720,  // EM34-3
    SURVEY_DIPOLE_LABEL = 721,    // EM34-3
};

std::string surveySetupTemplate(InstrumentType type);

// The fastest reading rate the dialog accepts: the instrument's own record
// rate (the EM38 and EM34-3 measure their period when connected; the faster
// of their two periods counts), rounded to the two decimals it is shown with.
double maxReadingsPerSecond(InstrumentType type);
// The slowest: one reading in 100 s keeps the logging timer's period in range.
inline constexpr double MIN_READINGS_PER_SECOND = 0.01;

class SurveySetupForm final : public FormLogic {
public:
    SurveySetupForm(const Variant& variant, SurveyConfig& config, SurveyContext& context);

    DialogForm& form() override { return form_; }
    void changed(int controlId) override;
    FormOutcome accept(OperatorMessages& messages) override;

    // The survey mode of the mode list's entry `index`.
    int modeOfEntry(int index) const;

private:
    void build();
    // Readings field, labels and dipole list for `mode`; `opening` keeps the template's own texts.
    void showMode(int mode, bool opening);

    // The dialog's own copies of the three station increments, by survey mode.
    struct IncrementCopy {
        std::u16string text;
        std::u16string shownText;
        double value = 0.0;
    };

    const Variant variant_;
    SurveyConfig& config_;
    SurveyContext& context_;
    DialogForm form_;
    std::array<IncrementCopy, 3> increments_;
    int shownMode_ = SURVEY_AUTO;
};

}  // namespace velox
