#pragma once

#include "config/survey_config.h"
#include "config/survey_context.h"
#include "test_support.h"

namespace velox::test {

// A program's settings as the start window has them, in a fresh data root.
struct ProgramSettings {
    explicit ProgramSettings(InstrumentType type, ProductLine line = ProductLine::Velox) : variant{type, line, {}} {
        applyStartupDefaults(variant, config, context);
        loadSettings(variant, config, context);
    }
    // What the settings file holds now.
    SurveyConfig stored() const {
        SurveyConfig c;
        SurveyContext x;
        loadSettings(variant, c, x);
        return c;
    }
    TempDataRoot root;
    Variant variant;
    SurveyConfig config;
    SurveyContext context;
};

}  // namespace velox::test
