#pragma once
// The load dialog of background files (templates "BACKGROUNDFILELOADVL" on
// the Velox line, "BACKGROUNDFILELOAD" on the Orv line, without the labels
// column): the file type, the positions display and, for ASCII files, the
// coordinates type, the columns and the delimiter.

#include "config/survey_config.h"
#include "platform/dialog_form.h"

namespace velox {

enum BackgroundLoadControl : int {
    IDC_BG_COUNT = 1270,
    IDC_BG_FILE_TYPE = 1271,
    IDC_BG_TYPE_HINT = 1272,
    IDC_BG_COORDINATES = 1273,
    IDC_BG_EASTING = 1274,
    IDC_BG_NORTHING = 1275,
    IDC_BG_DELIMITER = 1276,
    IDC_BG_LABELS = 1277,
    IDC_BG_DATUM_NOTE = 1282,
    IDC_BG_POSITIONS = 1304,
};

class BackgroundLoadForm final : public FormLogic {
public:
    BackgroundLoadForm(const Variant& variant, SurveyConfig& config, int loadedCount);
    DialogForm& form() override { return form_; }
    void changed(int controlId) override;
    FormOutcome accept(OperatorMessages& messages) override;

private:
    // Enables the ASCII controls for the working type and shows its hint.
    void showType(int fileType);

    Variant variant_;
    SurveyConfig& config_;
    DialogForm form_;
};

}  // namespace velox
