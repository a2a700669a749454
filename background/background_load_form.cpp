/*
 * Builds the background-file load dialog from the survey settings, keeps its ASCII-only controls
 * in step with the chosen file type, and writes every choice back when the dialog is accepted. The
 * constructor gives each list its current setting as the selection and then calls showType once,
 * so the enabled state matches from the start. changed calls showType again whenever the file-type
 * list moves. accept copies the selections into the shared SurveyConfig and saves them; the labels
 * column is copied only when that list exists, which is only on the Velox line.
 */
#include "background/background_load_form.h"

#include <string>
#include <vector>

#include "background/background_list.h"

namespace velox {

namespace {

// Twenty-four choices, "Column 1" to "Column 24". The stored column is the selected index, so
// "Column 1" is kept as 0.
std::vector<std::string> columnNames() {
    std::vector<std::string> names;
    for (int i = 1; i <= 24; ++i) names.push_back("Column " + std::to_string(i));
    return names;
}

// The Orv line gets four choices: separate dots, then thin, medium and thick joined lines. The
// other line gets twelve. First come nine separate-mark choices, with shape outer and size inner
// (Small Dots, Medium Dots, Large Dots, Small Squares, and so on). Then come the three joined-line
// widths. The stored positionsDisplay is an index into whichever list was shown.
std::vector<std::string> positionsDisplayNames(ProductLine line) {
    if (line == ProductLine::Orv)
        return {"Display Positions as Separate Dots", "Display Positions Joined by Thin Line",
                "Display Positions Joined by Medium Line", "Display Positions Joined by Thick Line"};
    std::vector<std::string> names;
    for (const char* shape : {"Dots", "Squares", "Triangles"})
        for (const char* size : {"Small", "Medium", "Large"})
            names.push_back(std::string("Display Positions as Separate ") + size + " " + shape);
    for (const char* width : {"Thin", "Medium", "Thick"})
        names.push_back(std::string("Display Positions Joined by ") + width + " Line");
    return names;
}

}  // namespace

BackgroundLoadForm::BackgroundLoadForm(const Variant& variant, SurveyConfig& config, int loadedCount)
    : variant_(variant), config_(config) {
    const bool velox = variant.productLine == ProductLine::Velox;
    form_.templateName = velox ? "BACKGROUNDFILELOADVL" : "BACKGROUNDFILELOAD";
    form_.title = "Load BackGround File";
    const int count = form_.addGroup("", 0);
    form_.addNote(-1, "Number of loaded files:", count);
    form_.addNote(IDC_BG_COUNT, std::to_string(loadedCount), count);
    const int type = form_.addGroup("Type of Background File", 0);
    std::vector<std::string> types{"Halvik Velox/Routesmith/Multi Data File", "Column Delimited ASCII Text File"};
    // The labelled type is appended third, so on the Velox line its index 2 matches
    // BACKGROUND_ASCII_LABELS.
    if (velox) types.push_back("Column Delimited ASCII Text File with Labels");
    form_.addList(IDC_BG_FILE_TYPE, "", types, config.backgroundFileType, type);
    form_.addNote(IDC_BG_TYPE_HINT, "", type);
    const int positions = form_.addGroup("Type of Positions Display", 0);
    form_.addList(IDC_BG_POSITIONS, "", positionsDisplayNames(variant.productLine), config.backgroundPositionsDisplay,
                  positions);
    const int more = form_.addGroup("Additional Parameters", 1);
    form_.addList(IDC_BG_COORDINATES, "Coordinates Type:", {"Geodetic", "UTM meters", "UTM feet", "UTM US Feet"},
                  config.backgroundCoordinatesType, more);
    form_.addList(IDC_BG_EASTING, "Longitude/Easting:", columnNames(), config.backgroundEastingColumn, more);
    form_.addList(IDC_BG_NORTHING, "Latitude/Northing:", columnNames(), config.backgroundNorthingColumn, more);
    form_.addList(IDC_BG_DELIMITER, "Column Delimiter:", {"  Space", ", Comma", "  Tab", "; Semicolon"},
                  config.backgroundDelimiter, more);
    // Only the Velox line gets this list. showType and accept test whether the control exists
    // rather than testing the product line.
    if (velox) form_.addList(IDC_BG_LABELS, "Labels Column:", columnNames(), config.backgroundLabelsColumn, more);
    form_.addNote(IDC_BG_DATUM_NOTE, "", more);
    // The starting state follows what the type list actually selects, not the config value.
    showType(form_.selection(IDC_BG_FILE_TYPE));
}

void BackgroundLoadForm::showType(int fileType) {
    // Types 1 and 2 both count as ASCII. Only the data-file type disables the coordinates, column
    // and delimiter lists.
    const bool ascii = fileType != BACKGROUND_DATA_FILE;
    for (const int id : {IDC_BG_COORDINATES, IDC_BG_EASTING, IDC_BG_NORTHING, IDC_BG_DELIMITER})
        form_.find(id)->enabled = ascii;
    // find gives no control when the labels list was never added (Orv line), hence the guard. The
    // list is enabled only for type 2.
    if (FormControl* labels = form_.find(IDC_BG_LABELS)) labels->enabled = fileType == BACKGROUND_ASCII_LABELS;
    form_.find(IDC_BG_TYPE_HINT)->label =
        ascii ? "(files ASC, TXT, DAT, and XYZ)" : "(files H31, T31, H61, P61, GXY, etc., V2.0 & later)";
    // The datum note is shown for ASCII files only.
    form_.find(IDC_BG_DATUM_NOTE)->label = ascii ? "Coordinates in ASCII file must be in WGS1984 Datum" : "";
}

void BackgroundLoadForm::changed(int controlId) {
    // No other control affects the layout.
    if (controlId == IDC_BG_FILE_TYPE) showType(form_.selection(IDC_BG_FILE_TYPE));
}

FormOutcome BackgroundLoadForm::accept(OperatorMessages&) {
    // Disabled ASCII settings are still stored, so they are kept when a data file is loaded
    // instead.
    config_.backgroundFileType = form_.selection(IDC_BG_FILE_TYPE);
    config_.backgroundPositionsDisplay = form_.selection(IDC_BG_POSITIONS);
    config_.backgroundCoordinatesType = form_.selection(IDC_BG_COORDINATES);
    config_.backgroundEastingColumn = form_.selection(IDC_BG_EASTING);
    config_.backgroundNorthingColumn = form_.selection(IDC_BG_NORTHING);
    config_.backgroundDelimiter = form_.selection(IDC_BG_DELIMITER);
    if (form_.has(IDC_BG_LABELS)) config_.backgroundLabelsColumn = form_.selection(IDC_BG_LABELS);
    // Saved only after every field has been copied, so the saved settings are one consistent set.
    saveSettings(variant_, config_);
    return FormOutcome::done();
}

}  // namespace velox
