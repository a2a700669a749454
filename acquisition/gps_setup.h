#pragma once
// The logic of the two GPS dialogs. "GPS Port Setup" (GPSINPUT, or
// GPSINPUTNARROW on a narrow screen) chooses the GPS input, the sentence
// format, the serial line, the warning mask and the total-station options;
// "GPS Warning Mask" (GPSMASK) edits the mask alone. The labels of the mask
// follow the chosen format. OK stores and saves the settings file; a
// dilution limit that is no positive number is refused.

#include <string>

#include "config/survey_config.h"
#include "platform/dialog_form.h"

namespace velox {

enum GpsSetupControl : int {
    GPS_INPUT = 1163,
    GPS_NMEA_DATA = 1164,
    GPS_SERIAL_PORT = 1165,
    GPS_BAUD_RATE = 1166,
    GPS_PARITY = 1167,
    GPS_DATA_BITS = 1168,
    GPS_STOP_BITS = 1169,
    GPS_RTS_UNITS = 1170,
    GPS_RTS_UNITS_LABEL = 1307,
    GPS_SLAM = 1306,
    // The mask in GPS Port Setup.
    GPS_MASK_WARNING = 1246,
    GPS_MASK_DILUTION = 1247,
    GPS_MASK_QUALITY = 1248,
    GPS_MASK_SATELLITES = 1249,
    GPS_MASK_AUDIO = 602,
    // The mask in GPS Warning Mask.
    MASK_WARNING = 1250,
    MASK_QUALITY = 1251,
    MASK_DILUTION = 1252,
    MASK_SATELLITES = 1253,
    MASK_AUDIO = 604,
    // Labels that follow the format, in both dialogs.
    GPS_DILUTION_LABEL = 1254,
    GPS_WARNING_LABEL = 1255,
    GPS_QUALITY_LABEL = 1240,
    GPS_SATELLITES_LABEL = 1241,
};

// The dilution limit: a positive number (0 would fail every fix).
inline constexpr NumberRange GPS_DILUTION_RANGE{0.0, 99.9, true};

// Where the dilution label is shown: the LLQ quality is spelled three ways.
enum class DilutionLabelPlace { PortSetupOpened, PortSetupChanged, WarningMask };
std::string dilutionLabel(int nmeaData, DilutionLabelPlace place);

std::string gpsInputTemplate(int clientWidth);

class GpsPortSetupForm final : public FormLogic {
public:
    GpsPortSetupForm(const Variant& variant, SurveyConfig& config, int clientWidth);

    DialogForm& form() override { return form_; }
    void changed(int controlId) override;
    FormOutcome accept(OperatorMessages& messages) override;

private:
    void build();
    void showFormat(int nmeaData, DilutionLabelPlace place);

    const Variant variant_;
    SurveyConfig& config_;
    DialogForm form_;
};

class GpsMaskForm final : public FormLogic {
public:
    GpsMaskForm(const Variant& variant, SurveyConfig& config);

    DialogForm& form() override { return form_; }
    FormOutcome accept(OperatorMessages& messages) override;

private:
    const Variant variant_;
    SurveyConfig& config_;
    DialogForm form_;
};

}  // namespace velox
