/*
 * Turns a stored display setting into a drawing style, and draws fixed-length background records
 * from a stream onto a BackgroundCanvas while counting what it read, drew and rejected.
 * judgeNewBackground then reads those counts, together with the importer's, to decide whether a
 * new file is kept and what the operator is told.
 */
#include "background/background_draw.h"

#include "background/background_record.h"
#include "platform/text.h"

namespace velox {

BackgroundStyle backgroundStyle(int positionsDisplay, ProductLine line) {
    // On ProductLine::Orv, 0 draws dots and 1..3 a joined line of that width; any other value
    // falls back to a line of width 1.
    if (line == ProductLine::Orv) {
        if (positionsDisplay == 0) return {BackgroundStyle::Dots, 0, 1};
        if (positionsDisplay >= 1 && positionsDisplay <= 3) return {BackgroundStyle::Line, 0, positionsDisplay};
        return {BackgroundStyle::Line, 0, 1};
    }
    // On other lines, 9..11 give a joined line of width value minus 8 (10 gives width 2), 0..8
    // give marks of that type, and anything else gives marks of type 1.
    if (positionsDisplay >= 9 && positionsDisplay <= 11) return {BackgroundStyle::Line, 0, positionsDisplay - 8};
    if (positionsDisplay >= 0 && positionsDisplay <= 8) return {BackgroundStyle::Marks, positionsDisplay, 1};
    return {BackgroundStyle::Marks, 1, 1};
}

DrawCounts drawBackgroundRecords(std::istream& in, std::optional<int> expected, const BackgroundStyle& style,
                                 bool labels, BackgroundCanvas& canvas) {
    DrawCounts counts;
    std::optional<MapPoint> previous;  // the open line's last point
    char bytes[BACKGROUND_RECORD_LENGTH];
    while (!expected || counts.records < *expected) {
        in.read(bytes, sizeof bytes);
        // A short read ends the loop: it is the normal end of file when redrawing, but an error
        // when fewer than the expected records came.
        if (in.gcount() != static_cast<std::streamsize>(sizeof bytes)) {
            counts.readError = expected.has_value();
            break;
        }
        const auto record = parseBackgroundRecord(std::string_view(bytes, sizeof bytes), labels);
        // An unreadable record stops a new import; a redraw skips it and breaks the line, so no
        // segment spans it.
        if (!record) {
            counts.readError = expected.has_value();
            if (counts.readError) break;
            previous.reset();
            continue;
        }
        // Counted once parsed, breaks included, the same way the importer counts the records it
        // writes.
        ++counts.records;
        if (record->isBreak()) {
            previous.reset();
            continue;
        }
        const MapPoint p{record->easting, record->northing};
        if (!canvas.placeable(p)) {
            ++counts.invalid;
            previous.reset();
            continue;
        }
        ++counts.drawn;
        // Only a new import widens the survey box; redraws leave it as it is.
        if (expected) canvas.extendSurveyBox(p);
        switch (style.kind) {
            case BackgroundStyle::Marks: canvas.mark(p, style.markType, record->label); break;
            case BackgroundStyle::Dots: canvas.dot(p); break;
            case BackgroundStyle::Line:
                canvas.dot(p);
                if (previous) canvas.line(*previous, p, style.lineWidth);
                previous = p;
                break;
        }
    }
    return counts;
}

NewBackgroundVerdict judgeNewBackground(const DrawCounts& counts, int recordCount, int tooLong, bool dataFile,
                                        const std::string& displayName) {
    const std::string tooLongLine =
        tooLong > 0 ? formatText("Number of %s too long: %d\r\n", dataFile ? "sentences" : "lines", tooLong) : "";
    // The checks go in order: nothing written, a read error, nothing drawn, then a clean or a
    // partial success. For example, 50 records with 3 invalid and 2 long lines are added, with a
    // warning that lists 50, 3 and 2.
    if (recordCount == 0)
        return {false, BackgroundMessage{"FILE ERROR", "Check background file structure." +
                                                           (tooLong > 0 ? "\r\n" + tooLongLine : std::string())}};
    if (counts.readError)
        return {false, BackgroundMessage{"WARNING", formatText(" %s%d\r\n %s\r\n %s", "Unexpected error B$", 1,
                                                               "processing file:", displayName.c_str())}};
    if (counts.drawn == 0)
        return {false, BackgroundMessage{"STOP", "All points in background file are invalid\r\n" + tooLongLine}};
    if (counts.invalid == 0 && tooLong == 0) return {true, std::nullopt};
    return {true, BackgroundMessage{"WARNING", formatText("%s %d\r\n%s %d\r\n", "Number of points in background file:",
                                                          recordCount, "Number of invalid points:", counts.invalid) +
                                                   tooLongLine}};
}

}  // namespace velox
