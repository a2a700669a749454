/*
 * Runs the background commands over a BackgroundFileList. enter() checks the fix, the list size,
 * the load dialog and column conflicts, then imports the picked file into a temporary file of
 * fixed-length records, draws them, and lets judgeNewBackground decide whether the entry joins the
 * list. remove(), drawAll() and followSurveyZone() later read the same temporary files back by
 * entry, so each entry's temporary name must stay tied to its file. The host supplies the dialogs,
 * the picker, the canvas and the redraws, while the config is changed and saved here.
 */
#include "background/background_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "background/ascii_import.h"
#include "background/background_record.h"
#include "background/background_zone.h"
#include "background/data_file_import.h"
#include "platform/operator_messages.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace velox {

namespace {

// Reads at most count bytes from the start of the file; a shorter or unopenable file gives a
// shorter or empty string, as gcount reports.
std::string readStart(const std::filesystem::path& path, std::size_t count) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

// Rewrites a temporary file with its positions carried into another zone. The
// records are written beside it and renamed over it, so that a failed write
// leaves the old ones.
bool carryFileIntoZone(const std::filesystem::path& path, int fromZone, int toZone, bool southern, int mapUnits) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::filesystem::path carried = path.string() + ".new";
    std::ofstream out(carried, std::ios::binary | std::ios::trunc);
    carryRecordsIntoZone(in, out, fromZone, toZone, southern, mapUnits);
    out.close();
    std::error_code error;
    // The rename runs only when every write succeeded; on any failure the partial copy is removed
    // and the original records stay.
    if (!out.fail()) std::filesystem::rename(carried, path, error);
    if (out.fail() || error) {
        std::filesystem::remove(carried, error);
        return false;
    }
    return true;
}

}  // namespace

BackgroundFiles::BackgroundFiles(const Variant& variant, SurveyConfig& config, const SurveyContext& context,
                                 OperatorMessages& messages, BackgroundFilesHost& host, std::filesystem::path folder)
    : variant_(variant), config_(config), context_(context), messages_(messages), host_(host),
      list_(std::move(folder)) {}

void BackgroundFiles::tell(std::string_view title, std::string_view text) {
    messages_.show(std::string(title), std::string(text), MessageButtons::Ok);
}

void BackgroundFiles::enter() {
    // The checks run in order, and each refusal ends the command with a message: no first fix
    // while GPS input is on, a full list, a cancelled load dialog, then conflicting columns.
    if (config_.gpsInput != 0 && !context_.gpsFix.firstFixSeen) return tell("WARNING", NO_FIX_FOR_BACKGROUND_TEXT);
    if (list_.full()) return tell("INFORMATION", BACKGROUND_LIST_FULL_TEXT);
    if (!host_.askLoad(list_.count())) return;
    if (const auto conflict = backgroundColumnConflict(config_.backgroundFileType, config_.backgroundCoordinatesType,
                                                       config_.backgroundEastingColumn, config_.backgroundNorthingColumn,
                                                       config_.backgroundLabelsColumn, variant_.productLine))
        return tell("COORDINATES ERROR", *conflict);
    const bool dataFile = config_.backgroundFileType == BACKGROUND_DATA_FILE;
    const auto picked = host_.pickFile(dataFile, std::filesystem::path(toUtf8(config_.backgroundFolder)));
    if (!picked) return;
    // The folder is remembered and saved as soon as a file is picked, even if the import below
    // fails.
    config_.backgroundFolder = fromUtf8(picked->parent_path().string());
    host_.saveSettings();

    // The temporary name is chosen before the entry is added, and it skips the names held by
    // entries already loaded.
    BackgroundFileEntry entry{backgroundDisplayName(*picked), list_.freeTempName(*picked), config_.backgroundFileType,
                              config_.backgroundPositionsDisplay};
    ensureFolder(list_.folder());
    const std::filesystem::path temp = list_.tempPath(entry);
    const std::optional<ImportCounts> counts = import(*picked, temp);
    // Only a data file of unknown family gives no counts; an ASCII file always returns counts,
    // which may all be zero.
    if (!counts) return tell("FILE ERROR", FORMAT_NOT_SUPPORTED_TEXT);

    std::ifstream records(temp, std::ios::binary);
    const BackgroundStyle style = backgroundStyle(entry.positionsDisplay, variant_.productLine);
    const bool labels = variant_.productLine == ProductLine::Velox && entry.fileType == BACKGROUND_ASCII_LABELS;
    // The count of records written is passed as the expected count, so a short temporary file
    // shows up as a read error.
    const DrawCounts drawn = drawBackgroundRecords(records, counts->records, style, labels, host_.canvas());
    records.close();
    const NewBackgroundVerdict verdict =
        judgeNewBackground(drawn, counts->records, counts->tooLong, dataFile, toUtf8(entry.displayName));
    if (verdict.added) {
        // The zone is stored only for a kept entry; followSurveyZone uses it to project the file
        // anew later.
        entry.geodeticZone = counts->geodeticZone;
        list_.add(std::move(entry));
    } else {
        std::error_code error;
        std::filesystem::remove(temp, error);
        // A refused file may already have drawn some points; redrawing from the list wipes them.
        if (drawn.drawn > 0) host_.redrawBackground();
    }
    if (verdict.message) tell(verdict.message->title, verdict.message->text);
}

std::optional<ImportCounts> BackgroundFiles::import(const std::filesystem::path& picked,
                                                    const std::filesystem::path& temp) {
    const int mapUnits = config_.mapUnits;
    // The survey's current zone, which the ASCII importer gives to geodetic points once it is
    // fixed.
    const int zone = context_.gpsFix.zone.utmZone;
    if (config_.backgroundFileType == BACKGROUND_DATA_FILE) {
        // The family is detected from the file's first FAMILY_DETECTION_BYTES bytes, and it sets
        // the record length the reader uses.
        const auto family = detectDataFileFamily(readStart(picked, FAMILY_DETECTION_BYTES));
        if (!family) return std::nullopt;
        const DataFileReader reader(picked, family->recordLength);
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        return importDataFileBackground(reader, *family, {mapUnits, zone}, out);
    }
    AsciiImportOptions options;
    // Labels are read only for the labelled type on ProductLine::Velox; enter() and drawAll()
    // apply the same test when they parse the records back.
    options.labels = config_.backgroundFileType == BACKGROUND_ASCII_LABELS && variant_.productLine == ProductLine::Velox;
    options.coordinatesType = config_.backgroundCoordinatesType;
    options.eastingColumn = config_.backgroundEastingColumn;
    options.northingColumn = config_.backgroundNorthingColumn;
    options.labelsColumn = config_.backgroundLabelsColumn;
    options.delimiter = config_.backgroundDelimiter;
    options.mapUnits = mapUnits;
    options.surveyZone = zone;
    // A file that cannot be opened yields no records.
    std::ifstream in(picked, std::ios::binary);
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    return importAsciiBackground(in, options, out);
}

void BackgroundFiles::remove() {
    if (list_.count() == 0) return tell("WARNING", NO_BACKGROUND_TO_REMOVE_TEXT);
    std::vector<std::u16string> names;
    // The names go in list order, so row i of the dialog marks entry i.
    for (const BackgroundFileEntry& entry : list_.entries()) names.push_back(entry.displayName);
    const auto marked = host_.askRemove(names);
    if (!marked) return;
    list_.remove(*marked);
    // The map is redrawn from the remaining list, after the removed files' temporary files have
    // been deleted.
    host_.redrawBackground();
}

void BackgroundFiles::drawAll(BackgroundCanvas& canvas) const {
    for (const BackgroundFileEntry& entry : list_.entries()) {
        std::ifstream in(list_.tempPath(entry), std::ios::binary);
        // An entry whose temporary file cannot be opened is skipped, and the redraw reports
        // nothing.
        if (!in) continue;
        const bool labels = variant_.productLine == ProductLine::Velox && entry.fileType == BACKGROUND_ASCII_LABELS;
        drawBackgroundRecords(in, std::nullopt, backgroundStyle(entry.positionsDisplay, variant_.productLine), labels,
                              canvas);
    }
}

void BackgroundFiles::followSurveyZone(BackgroundCanvas& canvas) {
    const SurveyZone& survey = context_.gpsFix.zone;
    // The survey's hemisphere: a position of the other one lies ten thousand kilometres off its map.
    const bool southern = survey.zoneReferenceLatitude < 0.0;
    for (int i = 0; i < list_.count(); ++i) {
        BackgroundFileEntry& entry = list_.entry(i);
        const std::filesystem::path path = list_.tempPath(entry);
        // A file is carried only when it was read as latitudes and longitudes with a known zone,
        // and the survey's zone is also known and differs.
        if (entry.geodeticZone != UTM_ZONE_NOT_FIXED && survey.utmZone != UTM_ZONE_NOT_FIXED &&
            entry.geodeticZone != survey.utmZone) {
            if (carryFileIntoZone(path, entry.geodeticZone, survey.utmZone, southern, config_.mapUnits))
                entry.geodeticZone = survey.utmZone;
        }
        std::ifstream in(path, std::ios::binary);
        std::string bytes(BACKGROUND_RECORD_LENGTH, '\0');
        // Every whole record is read; breaks and unreadable records are skipped, and only
        // placeable points widen the box.
        while (in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
            const auto record = parseBackgroundRecord(bytes, false);
            if (!record || record->isBreak()) continue;
            const MapPoint p{record->easting, record->northing};
            if (canvas.placeable(p)) canvas.extendSurveyBox(p);
        }
    }
}

}  // namespace velox
