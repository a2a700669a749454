#pragma once
// The reading record every instrument's handler writes while logging. In
// Manual mode the GPS reader holds its position and status sentences instead
// of writing them, and those held since the previous reading go in just
// before the reading, so that every Manual reading has its position in the
// file. Runs on the user-interface thread.

#include <string_view>

#include "acquisition/survey_record_sink.h"
#include "config/survey_context.h"
#include "platform/clock.h"

namespace velox {


// Writes the record when `tick` is not earlier than the start of logging;
// true when it was written.
bool writeLoggedReading(SurveyContext& context, SurveyRecordSink& file, std::string_view readingBytes, Tick tick);

}  // namespace velox
