#include "acquisition/reading_records.h"

#include "acquisition/gps_reader.h"
#include "config/survey_config.h"

namespace velox {

bool writeLoggedReading(SurveyContext& context, SurveyRecordSink& file, std::string_view readingBytes, Tick tick) {
    if (!file.isAtOrAfterLoggingStart(tick)) return false;
    const bool manual = context.derived.workingSurveyMode == SURVEY_MANUAL;
    if (manual) writeHeldGpsGroups(context.gpsReader, file);
    file.writeReading(readingBytes, tick);
    // Only now may the reader write the first position after the reading.
    if (manual) context.gpsReader.manualReadingTaken = true;
    return true;
}

}  // namespace velox
