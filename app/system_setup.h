#pragma once
// The System Setup dialog's logic, for every instrument's template: the
// instrument's state, model and port, the GPS port, the keys, units and
// audio and, on the EM61-LX2, the number of sensors, the coil filter
// factors and the soft marker key (the Grad601 chooses its sensors too).
// OK stores, recomputes the derived values and saves the settings file; an
// out-of-range filter factor is reported and the old one kept.

#include <string>

#include "config/survey_config.h"
#include "config/survey_context.h"
#include "platform/dialog_form.h"

namespace velox {

enum SystemSetupControl : int {
    SYSTEM_STATE = 1126,
    SYSTEM_STATE_LABEL = 1001,
    SYSTEM_TYPE = 1121,
    SYSTEM_TYPE_LABEL = 1003,
    SYSTEM_PORT = 1125,
    SYSTEM_PORT_LABEL = 1002,
    SYSTEM_SENSORS = 910,
    SYSTEM_FILTER_LEFT = 914,
    SYSTEM_FILTER_RIGHT = 915,
    SYSTEM_SOFT_MARKER = 911,
    SYSTEM_GPS_PORT = 1134,
    SYSTEM_PAUSE_KEY = 1135,
    SYSTEM_SPEED_UNITS = 1137,
    SYSTEM_COORDINATES = 1244,
    SYSTEM_AUDIO_TICKS = 603,
    SYSTEM_AUDIO_DISCONNECT = 601,
};

inline constexpr double MIN_FILTER_FACTOR = 125.0;
inline constexpr double MAX_FILTER_FACTOR = 1000.0;

// The template for the instrument and the start window's client width.
std::string systemSetupTemplate(InstrumentType type, int clientWidth);

class SystemSetupForm final : public FormLogic {
public:
    SystemSetupForm(const Variant& variant, SurveyConfig& config, SurveyContext& context, int clientWidth);

    DialogForm& form() override { return form_; }
    void changed(int controlId) override;
    FormOutcome accept(OperatorMessages& messages) override;

    // What the instrument picture shows: the stored settings with the
    // number of sensors chosen in the dialog.
    SurveyConfig pictureConfig() const;

private:
    void build(int clientWidth);
    void showFilterFactors();
    // Stores the factor typed for one coil, or keeps the old one after the message.
    void storeFilterFactor(int controlId, bool left, OperatorMessages& messages);

    const Variant variant_;
    SurveyConfig& config_;
    SurveyContext& context_;
    DialogForm form_;
};

}  // namespace velox
