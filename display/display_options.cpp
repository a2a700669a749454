/*
 * Describes the two display option dialogs as platform-free forms and computes the map preview's
 * geometry. MapDisplayForm builds its controls from the survey configuration and the instrument,
 * and answers changes to units, grid type, colour view and colour buttons. On accept it checks a
 * new map size against the drawn survey, writes and saves the configuration, and records which
 * settings changed as bits; mapDisplayApply turns those bits into the redraw the map needs.
 * ProfileDisplayForm takes one row per profile slot from a per-instrument template and writes back
 * colours, thicknesses and the scale mode. The preview helpers work in pixels of the preview
 * widget.
 */
#include "display/display_options.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/number_entry.h"
#include "platform/operator_messages.h"
#include "platform/sound_player.h"
#include "platform/text.h"

namespace velox {

namespace {

constexpr double kPi = std::numbers::pi;

// --- "Map Display Options"

const char* const kUnitsItems[] = {"meters", "feet", "US Survey Feet"};

// Out-of-range units pick the nearest end: -1 reads as metres, and 5 reads as US Survey Feet.
int unitsIndex(int mapUnits) { return std::clamp(mapUnits, 0, 2); }
std::string sizeUnitWord(int mapUnits) {
    const char* const words[] = {"metres", "feet", "US feet"};
    return words[unitsIndex(mapUnits)];
}
std::string intervalUnitWord(int mapUnits) {
    const char* const words[] = {"m", "feet", "USft"};
    return words[unitsIndex(mapUnits)];
}

// The swath choices by instrument: percentages for EM61 types, two-decimal values in metres for
// Grad601, and one-decimal values for everything else.
std::vector<std::string> swathItems(InstrumentType type) {
    if (isEm61(type))
        return {"50%", "60%", "70%", "80%", "90%", "100%", "110%", "120%", "130%", "140%", "150%", "200%"};
    if (isGrad601(type)) return {"0.25", "0.50", "0.75", "1.00", "1.25", "1.50", "1.75", "2.00"};
    return {"0.25", "0.5", "1.0", "2.0", "3.0", "4.0", "5.0", "10.0"};
}

// An instrument with no entries gets no colour view list, and build then leaves out the caption
// and the colour view note as well.
std::vector<std::string> colourViewItems(InstrumentType type) {
    switch (type) {
        case InstrumentType::Em61Lx2:
            return {"Sensor Positions, No Color Image", "Colour Map View of Early Channel E",
                    "Colour Map View of Late Channel L", "Colour Map View of Filtered Channel F"};
        case InstrumentType::Em61Mk2:
            return {"Sensor Positions, No Color Image", "Colour Map View of Channel 1", "Colour Map View of Channel 2",
                    "Colour Map View of Channel 3", "Colour Map View of Channel 4/T"};
        case InstrumentType::Em31Mk2:
            return {"Sensor Positions, No Color Image", "Conductivity Color Map", "Inphase Color Map"};
        case InstrumentType::Em38: return {"Sensor Positions, No Color Image", "Map of Selected Component/Dipole"};
        case InstrumentType::Em38Mk2:
            return {"Sensor Positions, No Color Image", "Conductivity 1.0m Color Map", "Inphase 1.0m Color Map",
                    "Conductivity 0.5 m Color Map", "Inphase 0.5m Color Map"};
        case InstrumentType::Grad601:
            return {"Sensors Positions, No Color Image", "Color Map View of Sensors Readings"};
        default: return {};
    }
}

std::string colourViewNote(InstrumentType type) {
    const std::string lead =
        "Colour Map View - Sensors positions and amplitude are represented by bars creating continuous colour image ";
    switch (type) {
        case InstrumentType::Em61Lx2: return lead + "for the selected EM61-LX2 channel.";
        case InstrumentType::Em61Mk2: return lead + "for the selected EM61-MK2 channel.";
        case InstrumentType::Em31Mk2: return lead + "for the selected EM31-MK2 component.";
        case InstrumentType::Em38: return lead + "for the selected EM38 component and dipole mode.";
        case InstrumentType::Em38Mk2: return lead + "for the selected EM38-MK2 Component and Separation.";
        case InstrumentType::Grad601: return lead + "for connected Grad601 sensors.";
        default: return {};
    }
}

constexpr const char* kPositionsNote =
    "Positions View - Sensors positions are displayed at GPS intervals by dots or swath bars as selected in the "
    "Position Size section above.";
constexpr const char* kOrvPositionsNote =
    "Sensors positions are displayed at GPS intervals by dots or swath bars as selected in the Position Size "
    "section above.";
constexpr const char* kSwathNote =
    "Map Swath - This parameter affects only width of virtual instrument footprint shown on the real time map.";
constexpr const char* kGrad601SwathNote =
    "Map Swath - selection valid for one sensor system only, it is fixed (double separation) for two sensors.";

constexpr const char* kGxyOnlyText = "Only sensor position avaiable for GXY format";
constexpr const char* kInphaseFixedText = "Inphase mode is fixed in the Survey Setup dialog";

// A number as the option dialogs read it: text that is no number reads as 0.
double enteredNumber(const std::u16string& text) {
    return parseEnteredNumber(std::u16string_view(text).substr(0, 511)).value_or(0.0);
}

// Returns the offset of the first selected radio in the range, or 0 when none is selected.
int selectedRadio(const DialogForm& form, int firstId, int count) {
    for (int i = 0; i < count; ++i)
        if (form.selection(firstId + i) != 0) return i;
    return 0;
}

// The segment clipped to [0, width - 1] x [0, height - 1], or nothing (Liang-Barsky).
std::optional<PreviewLine> clipToPreview(double x1, double y1, double x2, double y2, int width, int height) {
    double t0 = 0.0;
    double t1 = 1.0;
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {x1, width - 1 - x1, y1, height - 1 - y1};
    for (int i = 0; i < 4; ++i) {
        // A segment parallel to this edge lies wholly outside when q < 0, and the edge sets no
        // limit otherwise.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return std::nullopt;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return std::nullopt;
    }
    // Clipped ends are rounded to the nearest pixel.
    const auto at = [](double from, double delta, double t) { return static_cast<int>(std::lround(from + t * delta)); };
    return PreviewLine{at(x1, dx, t0), at(y1, dy, t0), at(x1, dx, t1), at(y1, dy, t1)};
}

}  // namespace

std::string mapDisplayTemplate(ProductLine line, int clientWidth) {
    // Narrow screens and the Orv product line each get their own template.
    const bool narrow = clientWidth < MAP_WIDE_TEMPLATE_MIN_WIDTH;
    if (line == ProductLine::Orv) return narrow ? "DISPLAYOPTIONS31RSMNARROW" : "DISPLAYOPTIONS31RSM";
    return narrow ? "DISPLAYOPTIONS31NARROW" : "DISPLAYOPTIONS31";
}

// A set of parallel lines looks the same at angle and at angle ± 180, so inputs in -180..180 fold
// into -90..90: 135 becomes -45, -120 becomes 60, and -90 becomes 90. Anything outside -180..180,
// and any non-number, gives 0.
double normaliseLinesAngle(double angle) {
    if (!std::isfinite(angle)) return 0.0;
    if (angle > 90.0 && angle <= 180.0) angle -= 180.0;
    if (angle >= -180.0 && angle <= -90.0) angle += 180.0;
    if (angle < -180.0 || angle > 180.0) angle = 0.0;
    return angle;
}

std::vector<PreviewLine> mapPreviewLines(int gridType, double linesAngle, int width, int height) {
    std::vector<PreviewLine> lines;
    // A preview narrower or lower than 2 pixels gets no lines.
    if (width < 2 || height < 2) return lines;
    const auto verticals = [&] {
        for (int x = 40; x < width; x += 50) lines.push_back({x, 0, x, height - 1});
    };
    // Basic grid: in a 210 by 200 preview the horizontals fall at y = 30, 80, 130, 180 and the
    // verticals at x = 40, 90, 140, 190.
    if (gridType == 0) {
        for (int y = 30; y < height; y += 50) lines.push_back({0, y, width - 1, y});
        verticals();
        return lines;
    }
    const double angle = normaliseLinesAngle(linesAngle);
    // Below a millionth of a degree the lines are north-south for every pixel of the preview.
    if (std::abs(angle) < 1e-6) {
        verticals();
        return lines;
    }
    // The right end of each line lies `rise` pixels below its left end: tan(90 deg + angle) across the width,
    // kept as a real number, so that a steep line is drawn steep rather than overflowing.
    const double radians = angle * kPi / 180.0;
    const double inner = width - 2;
    // rise = -inner * cot(angle). At 45 degrees with width 210, inner is 208 and rise is -208, so
    // the right end lies 208 pixels above the left end.
    const double rise = -inner * std::cos(radians) / std::sin(radians);
    const double magnitude = std::abs(angle);
    // Shallow lines are spread wider apart: 2 degrees gives 500 pixels, 10 degrees gives 120, and
    // anything above 15 degrees gives 40.
    const double spacing = magnitude <= 5.0 ? std::trunc(1000.0 / magnitude)
                           : magnitude <= 15.0 ? std::trunc(1200.0 / magnitude)
                                               : 40.0;
    // Left ends 30 + k * spacing whose lines cross the preview.
    const double low = -std::max(rise, 0.0);
    const double high = (height - 1) - std::min(rise, 0.0);
    const double firstK = std::ceil((low - 30.0) / spacing);
    const double lastK = std::floor((high - 30.0) / spacing);
    constexpr double kMaxLines = 1000.0;
    // k is a double so that a vast range cannot overflow an int; at most 1000 lines are drawn.
    for (double k = firstK; k <= lastK && k < firstK + kMaxLines; ++k) {
        const double left = 30.0 + k * spacing;
        // Each line runs from x = 0 to width - 1, and a line that misses the preview entirely is
        // dropped.
        if (const auto line = clipToPreview(0.0, left, inner + 1.0, left + rise, width, height))
            lines.push_back(*line);
    }
    return lines;
}

std::vector<PreviewPoint> mapPreviewTracks(int positionSize, int height) {
    std::vector<PreviewPoint> points;
    // Position sizes 0-2 use g = 2, which halves the step to 7 pixels down and 1 or 2 across under
    // integer division. Sizes 3-5 use g = 1, which steps 14 down and 3 across.
    const int g = positionSize < 3 ? 2 : 1;
    // The first track starts at (-1, 112) and runs down to the bottom; with g = 1 and height 200
    // it has 7 points, ending at (17, 196).
    for (int n = 0; 14 * n / g + 112 < height; ++n) points.push_back({3 * n / g - 1, 14 * n / g + 112});
    // Four more tracks start at y = 5 and x = 10, 50, 90, 130. The first three run to the bottom,
    // while the fourth stops after n = 5 * g, which is 6 points for g = 1 or 11 for g = 2.
    for (int j = 0; j < 4; ++j)
        for (int n = 0; 14 * n / g + 5 < height && (j < 3 || n <= 5 * g); ++n)
            points.push_back({3 * n / g + 40 * j + 10, 14 * n / g + 5});
    return points;
}

MapDisplayApply mapDisplayApply(const MapDisplayOutcome& outcome, int colourMapView) {
    MapDisplayApply apply;
    const int changed = outcome.changed;
    // Position marks appear only when the colour map view is 0, so a position size or colour
    // change matters only then.
    const bool marksShown = colourMapView == 0;
    apply.replaySurvey =
        (changed & MAP_CHANGED_COLOUR_VIEW) != 0 || (marksShown && (changed & MAP_CHANGED_POSITION_SIZE) != 0);
    const bool marksRecoloured = marksShown && (changed & MAP_CHANGED_POSITION_COLOUR) != 0;
    const bool gridChanged =
        (changed & (MAP_CHANGED_GRID_TYPE | MAP_CHANGED_GRID_INTERVAL | MAP_CHANGED_LINES_ANGLE)) != 0;
    apply.applySize = outcome.mapSize.verdict == MapSizeVerdict::Accepted;
    // Example: a new position colour under colour view 2 alone triggers neither a replay nor a
    // rebuild. If the cross-hair also changed, the result is recomposeOnly.
    apply.rebuild = apply.applySize || apply.replaySurvey || marksRecoloured || gridChanged;
    apply.recomposeOnly = !apply.rebuild && outcome.crossHairChanged;
    return apply;
}

// --- MapDisplayForm

MapDisplayForm::MapDisplayForm(const Variant& variant, SurveyConfig& config, SurveyContext& context,
                               MapDisplayPlace place, ColourChooser& chooser, OperatorMessages& messages)
    : variant_(variant), config_(config), context_(context), place_(place), chooser_(chooser), messages_(messages),
      cursorColour_(config.cursorColour), positionColour_(config.positionColour) {
    // An EM31-MK2 fixed to in-phase shows its in-phase map.
    if (variant_.instrumentType == InstrumentType::Em31Mk2 && config_.instrumentEnabled != 0 &&
        config_.component == 1 && config_.colourMapView == 1)
        config_.colourMapView = 2;
    // build reads the view after the EM31-MK2 adjustment, so the list opens on the in-phase map.
    build();
}

void MapDisplayForm::build() {
    const InstrumentType type = variant_.instrumentType;
    const bool orv = variant_.productLine == ProductLine::Orv;
    // Both the template and the narrow flag follow the client width of the window that opens the
    // dialog.
    form_.templateName = mapDisplayTemplate(variant_.productLine, place_.clientWidth);
    form_.title = "Map Display Options";
    form_.narrow = place_.clientWidth < MAP_WIDE_TEMPLATE_MIN_WIDTH;

    const int map = form_.addGroup("", 0);
    FormControl& units = form_.addList(MAP_UNITS_LIST, "Map Units:", {std::begin(kUnitsItems), std::end(kUnitsItems)},
                                       unitsIndex(config_.mapUnits), map);
    // Units can be changed only from the start screen; accept writes them only when this control
    // is enabled.
    units.enabled = place_.fromStartScreen;
    // The map size is shown as a whole number.
    FormControl& size = form_.addEdit(MAP_SIZE_EDIT, "Map Size:", fromStoredBytes(formatText("%ld", config_.mapSize)), map);
    size.unitId = MAP_SIZE_UNIT;

    // Outside the start screen, two Grad601 sensors (sensorCountIndex 1) get a single swath item
    // of twice the separation: a separation of 1.0 shows as "2.00".
    const bool twoGradSensors = isGrad601(type) && !place_.fromStartScreen && config_.sensorCountIndex == 1;
    std::vector<std::string> swath = swathItems(type);
    int swathIndex = config_.swathWidthIndex;
    if (twoGradSensors) {
        swath = {formatText("%.2f", 2.0 * config_.sensorSeparation)};
        swathIndex = 0;
    }
    FormControl& swathList = form_.addList(MAP_SWATH_LIST, "Map Swath:", swath, swathIndex, map);
    // The swath can be chosen only from the start screen, and never for the EM61-LX2.
    swathList.enabled = place_.fromStartScreen && type != InstrumentType::Em61Lx2;
    swathList.unitId = MAP_SWATH_UNIT;
    if (isEm61(type)) swathList.unit = type == InstrumentType::Em61Lx2 && config_.sensorCountIndex == 1 ? "Sensors" : "Sensor";
    else if (isGrad601(type)) swathList.unit = "metres";

    const int grid = form_.addGroup("Map Grid/Lines Setup", 0);
    // Basic Grid is selected for every grid type except 1.
    form_.addRadio(MAP_BASIC_GRID, "Basic Grid", config_.gridType != 1, grid);
    form_.addRadio(MAP_PARALLEL_LINES, "Parallel Lines", config_.gridType == 1, grid).sameRow = true;
    FormControl& interval = form_.addEdit(MAP_INTERVAL_EDIT, "", {}, grid);
    interval.labelId = MAP_INTERVAL_LABEL;
    interval.unitId = MAP_INTERVAL_UNIT;
    // showNumber keeps both the text and the exact value. An interval of 0.125 shows as "0.13",
    // yet survives as 0.125 when OK is pressed with the text untouched.
    form_.showNumber(MAP_INTERVAL_EDIT, fromStoredBytes(formatText("%.2f", config_.gridInterval)), config_.gridInterval);
    form_.addEdit(MAP_LINES_ANGLE, "Lines Angle:", {}, grid).unit = "deg";
    form_.showNumber(MAP_LINES_ANGLE, fromStoredBytes(formatText("%.2f", config_.linesAngle)), config_.linesAngle);

    // The radios are labelled "1 " onward. Every index divisible by 3 starts a new row, so sizes
    // 1-3 share a row and 4-6 the next. A colourId of 0 adds no colour button.
    const auto markSizes = [&](const char* title, int firstId, int selected, int colourId, const char* colourText) {
        const int group = form_.addGroup(title, 1);
        // Stacked for portrait screens, the two groups stand side by side.
        form_.groups[static_cast<size_t>(group)].besidePrevious = form_.narrow && firstId == MAP_POSITION_SIZE_FIRST;
        for (int i = 0; i < MARK_SIZE_COUNT; ++i) {
            FormControl& radio = form_.addRadio(firstId + i, formatText("%d ", i + 1), i == selected, group);
            radio.sameRow = i % 3 != 0;
        }
        if (colourId != 0) form_.addButton(colourId, "", fromStoredBytes(colourText), group);
    };
    // A stored size outside 0..5 preselects the nearest valid radio.
    markSizes("Cursor Size", MAP_CURSOR_SIZE_FIRST, std::clamp(config_.cursorSize, 0, 5), MAP_CURSOR_COLOUR,
              "C&ursor Color");
    // The EM34-3 in Manual mode marks its stations in fixed colours.
    const bool positionColour =
        !(type == InstrumentType::Em34_3 && context_.derived.workingSurveyMode == SURVEY_MANUAL);
    markSizes("Position Size", MAP_POSITION_SIZE_FIRST, std::clamp(config_.positionSize, 0, 5),
              positionColour ? MAP_POSITION_COLOUR : 0, "&Position Color");

    const int view = form_.addGroup("", 0);
    // The Orv product line gets no colour view list, and accept stores view 0 for it.
    if (orv) {
        form_.addNote(MAP_POSITIONS_NOTE, kOrvPositionsNote, view);
    } else {
        const std::vector<std::string> items = colourViewItems(type);
        if (!items.empty()) {
            // The long caption stands above its list.
            form_.addNote(MAP_COLOUR_VIEW_CAPTION, "Colour Map View (select display type and channel to be used):",
                          view);
            // The list preselects the stored colour map view.
            form_.addList(MAP_COLOUR_VIEW_LIST, "", items, config_.colourMapView, view);
        }
        form_.addNote(MAP_POSITIONS_NOTE, kPositionsNote, view);
        if (!items.empty()) form_.addNote(MAP_COLOUR_VIEW_NOTE, colourViewNote(type), view);
    }
    form_.addNote(MAP_SWATH_NOTE, isGrad601(type) ? kGrad601SwathNote : kSwathNote, view);

    // These calls bring the unit words, the interval label and the angle edit into line with the
    // stored settings before the form is shown.
    showUnits(config_.mapUnits);
    showGridType(config_.gridType);
}

void MapDisplayForm::showUnits(int mapUnits) {
    form_.find(MAP_SIZE_EDIT)->unit = sizeUnitWord(mapUnits);
    form_.find(MAP_INTERVAL_EDIT)->unit = intervalUnitWord(mapUnits);
    // For conductivity meters the swath unit follows the map units, replacing any unit word set in
    // build.
    if (isConductivityMeter(variant_.instrumentType)) form_.find(MAP_SWATH_LIST)->unit = sizeUnitWord(mapUnits);
}

void MapDisplayForm::showGridType(int gridType) {
    form_.find(MAP_INTERVAL_EDIT)->label = gridType == 1 ? "Lines Interval:" : "Grid Interval:";
    // The lines angle can be edited only for parallel lines.
    form_.find(MAP_LINES_ANGLE)->enabled = gridType == 1;
}

void MapDisplayForm::chooseColourMapView(int index) {
    int forced = index;
    const char* refusal = nullptr;
    // With the instrument off (GXY), only view 0 is allowed. An EM31-MK2 on component 1 cannot
    // show view 1 and is moved to view 2.
    if (config_.instrumentEnabled == 0 && index != 0) {
        forced = 0;
        refusal = kGxyOnlyText;
    } else if (variant_.instrumentType == InstrumentType::Em31Mk2 && config_.component == 1 && index == 1) {
        forced = 2;
        refusal = kInphaseFixedText;
    }
    // The selection is corrected before the warning appears, so the list already shows the allowed
    // view.
    form_.select(MAP_COLOUR_VIEW_LIST, forced);
    if (refusal) messages_.show("WARNING", refusal, MessageButtons::Ok);
}

void MapDisplayForm::changed(int controlId) {
    switch (controlId) {
        case MAP_BASIC_GRID:
        case MAP_PARALLEL_LINES: showGridType(form_.selection(MAP_PARALLEL_LINES) != 0 ? 1 : 0); return;
        case MAP_UNITS_LIST: showUnits(form_.selection(MAP_UNITS_LIST)); return;
        case MAP_COLOUR_VIEW_LIST: chooseColourMapView(form_.selection(MAP_COLOUR_VIEW_LIST)); return;
        // The chooser opens on the current colour without keeping custom colours. Cancel leaves
        // the colour unchanged, and the choice reaches the configuration only on accept.
        case MAP_CURSOR_COLOUR:
            if (const auto colour = chooser_.chooseColour(cursorColour_, false)) cursorColour_ = *colour;
            return;
        case MAP_POSITION_COLOUR:
            if (const auto colour = chooser_.chooseColour(positionColour_, false)) positionColour_ = *colour;
            return;
        default: return;
    }
}

// Reads the controls as they stand now, not the configuration. The angle stays raw here;
// mapPreviewLines normalises it.
MapPreviewSettings MapDisplayForm::preview() const {
    MapPreviewSettings shown;
    shown.gridType = form_.selection(MAP_PARALLEL_LINES) != 0 ? 1 : 0;
    shown.linesAngle = enteredNumber(form_.text(MAP_LINES_ANGLE));
    shown.cursorSize = selectedRadio(form_, MAP_CURSOR_SIZE_FIRST, MARK_SIZE_COUNT);
    shown.cursorColour = cursorColour_;
    shown.positionSize = selectedRadio(form_, MAP_POSITION_SIZE_FIRST, MARK_SIZE_COUNT);
    shown.positionColour = positionColour_;
    return shown;
}

FormOutcome MapDisplayForm::accept(OperatorMessages&) {
    // A snapshot taken before any write: the change bits and the map size check compare against
    // it.
    const SurveyConfig opened = config_;
    const bool orv = variant_.productLine == ProductLine::Orv;
    const double typedSize = enteredNumber(form_.text(MAP_SIZE_EDIT));
    // The typed size is truncated and kept within 1..MAP_SIZE_MAX: 250.7 becomes 250, while 0.4 or
    // text that is no number becomes 1.
    const long mapSize = typedSize >= double(MAP_SIZE_MAX) ? MAP_SIZE_MAX
                         : typedSize >= 1.0                ? static_cast<long>(typedSize)
                                                           : 1L;
    double gridInterval = enteredNumber(form_.text(MAP_INTERVAL_EDIT));
    // The exact value shown is used when the text is unchanged; otherwise the typed text is
    // parsed.
    if (const FormControl* edit = form_.find(MAP_INTERVAL_EDIT); edit->shownNumber && edit->text == edit->shownText)
        gridInterval = *edit->shownNumber;
    // Any interval below GRID_INTERVAL_MIN, including an unreadable one, becomes the minimum.
    gridInterval = std::max(gridInterval, GRID_INTERVAL_MIN);

    // A new size must leave the survey already drawn inside the map, as the Map Size dialog demands.
    MapSizeDecision sizeDecision;
    // The check runs only when a survey is drawn and the size differs from the stored one.
    if (place_.survey && mapSize != opened.mapSize) {
        const MapSizeSettings before{opened.mapSize, opened.gridInterval, opened.cursorBandIndex};
        MapSizeSettings entered = before;
        entered.mapSize = mapSize;
        sizeDecision = decideMapSize(before, entered, *place_.survey);
        if (sizeDecision.verdict == MapSizeVerdict::Refused) {
            if (place_.sounds) place_.sounds->playSound(SOUND_RING, false);
            messages_.show("WARNING", "Map Size too small\r\nPlease select Map Size option\r\nand increase the map size",
                           MessageButtons::Ok);
            // A refusal returns before any setting is written, and it names the size edit.
            return FormOutcome::refused(MAP_SIZE_EDIT);
        }
        // The interval entered in this dialog replaces the decision's, so any raise the decision
        // made is dropped.
        sizeDecision.settings.gridInterval = gridInterval;
        sizeDecision.intervalRaised = false;
    }

    const bool unitsChosen = form_.find(MAP_UNITS_LIST)->enabled;
    if (unitsChosen) config_.mapUnits = form_.selection(MAP_UNITS_LIST);
    // With the instrument off, or on the Orv line, the view is stored as 0.
    config_.colourMapView =
        config_.instrumentEnabled == 0 || orv ? 0 : form_.selection(MAP_COLOUR_VIEW_LIST);
    config_.mapSize = mapSize;
    const bool swathChosen = form_.find(MAP_SWATH_LIST)->enabled;
    if (swathChosen) config_.swathWidthIndex = form_.selection(MAP_SWATH_LIST);
    // The swath's edges are kept in map units too.
    if (swathChosen || unitsChosen) computeSwathExtents(variant_, config_, context_);
    config_.gridType = form_.selection(MAP_PARALLEL_LINES) != 0 ? 1 : 0;
    config_.gridInterval = gridInterval;
    const FormControl* angle = form_.find(MAP_LINES_ANGLE);
    // The stored angle is always normalised, so for example 135 is saved as -45.
    config_.linesAngle = normaliseLinesAngle(angle->shownNumber && angle->text == angle->shownText
                                                 ? *angle->shownNumber
                                                 : enteredNumber(angle->text));
    // preview() supplies the radio sizes, so the sizes saved match the ones the preview drew.
    const MapPreviewSettings shown = preview();
    config_.cursorSize = shown.cursorSize;
    config_.cursorColour = cursorColour_;
    config_.positionSize = shown.positionSize;
    config_.positionColour = positionColour_;
    // The configuration is saved before the change bits are worked out; the snapshot still holds
    // the values that were opened.
    saveSettings(variant_, config_);

    int changed = 0;
    const auto note = [&changed](bool differs, int bit) {
        if (differs) changed |= bit;
    };
    note(config_.positionSize != opened.positionSize, MAP_CHANGED_POSITION_SIZE);
    note(config_.positionColour != opened.positionColour, MAP_CHANGED_POSITION_COLOUR);
    note(config_.colourMapView != opened.colourMapView, MAP_CHANGED_COLOUR_VIEW);
    note(config_.gridType != opened.gridType, MAP_CHANGED_GRID_TYPE);
    note(config_.gridInterval != opened.gridInterval, MAP_CHANGED_GRID_INTERVAL);
    note(config_.linesAngle != opened.linesAngle, MAP_CHANGED_LINES_ANGLE);
    note(config_.mapSize != opened.mapSize, MAP_CHANGED_MAP_SIZE);
    note(config_.mapUnits != opened.mapUnits, MAP_CHANGED_MAP_UNITS);
    // The same bits go to the shared display context and to the outcome that mapDisplayApply
    // reads.
    context_.display.mapOptionsChanged = changed;
    outcome_.changed = changed;
    // When no size check ran, the decision keeps its default, and mapDisplayApply sets applySize
    // only for an Accepted verdict.
    outcome_.mapSize = sizeDecision;
    // Cross-hair changes are tracked apart from the change bits, so a cross-hair change alone can
    // lead to recomposeOnly.
    outcome_.crossHairChanged =
        config_.cursorSize != opened.cursorSize || config_.cursorColour != opened.cursorColour;
    return FormOutcome::done();
}

// --- "Setup Display Options"

namespace {

// One instrument's "Setup Display Options": its template name, the row heading, one row per
// profile slot, an optional list with its items, and footnotes.
struct ProfileTemplate {
    const char* name;
    const char* heading;
    std::vector<std::string> rows;
    const char* listLabel;  // none: no list 1202
    std::vector<std::string> listItems;
    std::vector<std::string> notes;
};

// EM31-MK2 and EM38 share a template, and any type not listed falls to the Grad601 one.
ProfileTemplate profileTemplate(InstrumentType type) {
    const std::vector<std::string> gridLines{"Conductivity", "Inphase"};
    const char* const gridNote = "(Grid Lines selection affects only display)";
    switch (type) {
        case InstrumentType::Em61Lx2:
            return {"DISPLAYSETUPLX2", "Channel", {"Ch E (Early)", "Ch L (Late)", "Ch F (Filtered)"}, nullptr, {},
                    {"Profiles colors are common for Left and Right sensors"}};
        case InstrumentType::Em61Mk2:
            return {"DISPLAYSETUP", "Channel", {"Channel 1", "Channel 2", "Channel 3", "Channel 4/T"},
                    "Display Amplitude", {"Linear", "Compressed"},
                    {"Compressed Amplitude affects only real time profile display, numeric values and readings saved "
                     "in data file are always in linear scale."}};
        case InstrumentType::Em31Mk2:
        case InstrumentType::Em38:
            return {"DISPLAYSETUP31",
                    "Component/Dipole",
                    {"Conductivity/Vertical", "Conductivity/Horizontal", "Inphase/Vertical", "Inphase/Horizontal"},
                    "Display Grid Lines for:",
                    gridLines,
                    {gridNote}};
        case InstrumentType::Em34_3:
            return {"DISPLAYSETUP34",
                    "Dipole-Separation",
                    {"Vertical   -   10 m", "Vertical   -   20 m", "Vertical   -   40 m", "Horizontal - 10 m",
                     "Horizontal - 20 m", "Horizontal - 40 m"},
                    nullptr,
                    {},
                    {}};
        case InstrumentType::Em38Mk2:
            return {"DISPLAYSETUP38MK2",
                    "Component/Dipole/Coils",
                    {"Conductivity / V / 1m", "Conductivity / H / 1m", "Inphase / V / 1m", "Inphase / H / 1m",
                     "Conductivity / V / 0.5m", "Conductivity / H / 0.5m", "Inphase / V / 0.5m", "Inphase / H / 0.5m"},
                    "Display Grid Lines for:",
                    gridLines,
                    {gridNote}};
        case InstrumentType::Grad601:
        default:
            return {"DISPLAYSETUP601", "Channel", {"Sensor #1", "Sensor #2"}, nullptr, {},
                    {"Colors are common for profiles and moving bars.",
                     "Sensor #1 settings are used for one sensor system."}};
    }
}

const std::vector<std::string> kThicknessItems{"1 pixel", "2 pixels", "3 pixels", "4 pixels"};

}  // namespace

// The slot count is the row count: 8 for the EM38-MK2, 6 for the EM34-3, and 2 for the Grad601.
int profileSlotCount(InstrumentType type) { return static_cast<int>(profileTemplate(type).rows.size()); }
std::string profileDisplayTemplate(InstrumentType type) { return profileTemplate(type).name; }

ProfileDisplayForm::ProfileDisplayForm(const Variant& variant, SurveyConfig& config, SurveyContext& context,
                                       ColourChooser& chooser)
    : variant_(variant), config_(config), context_(context), chooser_(chooser), colours_(config.profileColour) {
    build();
}

void ProfileDisplayForm::build() {
    const ProfileTemplate t = profileTemplate(variant_.instrumentType);
    form_.templateName = t.name;
    form_.title = "Setup Display Options";
    // This form always uses the narrow layout.
    form_.narrow = true;
    slotCount_ = static_cast<int>(t.rows.size());
    const int rows = form_.addGroup(std::string(t.heading) + "  -  Color (click to change)  -  Thickness", 0);
    for (int k = 0; k < slotCount_; ++k) {
        form_.addButton(PROFILE_COLOUR_FIRST + k, t.rows[static_cast<size_t>(k)], u"", rows);
        // A stored width outside 1..4 is clamped, and list index width - 1 is selected: width 3
        // selects "3 pixels".
        const int width = std::clamp(config_.profileLineWidth[static_cast<size_t>(k)], 1, 4);
        form_.addList(PROFILE_THICKNESS_FIRST + k, "Thickness", kThicknessItems, width - 1, rows).sameRow = true;
    }
    // A foot group is added only when there is a list or at least one note.
    if (t.listLabel || !t.notes.empty()) {
        const int foot = form_.addGroup("", 0);
        if (t.listLabel) form_.addList(PROFILE_SCALE_LIST, t.listLabel, t.listItems, config_.profileScaleMode, foot);
        int id = PROFILE_FIRST_NOTE;
        // Note ids count down from PROFILE_FIRST_NOTE, one per note.
        for (const std::string& note : t.notes) form_.addNote(id--, note, foot);
    }
}

// List index 2 gives a width of 3 pixels.
int ProfileDisplayForm::slotWidth(int slot) const { return form_.selection(PROFILE_THICKNESS_FIRST + slot) + 1; }

void ProfileDisplayForm::changed(int controlId) {
    const int slot = controlId - PROFILE_COLOUR_FIRST;
    // Only the colour buttons need handling here; thickness lists are read on accept.
    if (slot < 0 || slot >= slotCount_) return;
    // No preset is passed and custom colours are kept across calls; Cancel leaves the slot's
    // colour unchanged.
    if (const auto colour = chooser_.chooseColour(std::nullopt, true)) colours_[static_cast<size_t>(slot)] = *colour;
}

FormOutcome ProfileDisplayForm::accept(OperatorMessages&) {
    // Only this instrument's slots are written; any later entries in the arrays stay as they were.
    for (int k = 0; k < slotCount_; ++k) {
        config_.profileColour[static_cast<size_t>(k)] = colours_[static_cast<size_t>(k)];
        config_.profileLineWidth[static_cast<size_t>(k)] = slotWidth(k);
    }
    // The scale mode is written only when the template has the list, and conductivity meters also
    // copy it to the shared display context.
    if (form_.has(PROFILE_SCALE_LIST)) {
        config_.profileScaleMode = form_.selection(PROFILE_SCALE_LIST);
        if (isConductivityMeter(variant_.instrumentType)) context_.display.profileGridScale = config_.profileScaleMode;
    }
    saveSettings(variant_, config_);
    return FormOutcome::done();
}

}  // namespace velox
