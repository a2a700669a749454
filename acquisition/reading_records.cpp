#include "acquisition/reading_records.h"

#include "acquisition/gps_reader.h"
#include "config/survey_config.h"
#include "logging/data_file.h"

namespace velox {

bool writeLoggedReading(SurveyContext& context, DataFile& file, std::string_view readingBytes, Tick tick) {
    if (!file.isAtOrAfterLoggingStart(tick)) return false;
    if (context.derived.workingSurveyMode == SURVEY_MANUAL) writeHeldGpsSentences(context.gpsReader, file);
    file.writeReading(readingBytes, tick);
    return true;
}

}  // namespace velox
