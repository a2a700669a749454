#pragma once
// The logic of the two display option dialogs, for every instrument and
// product line: "Map Display Options" (map units, size and swath, grid or
// parallel guide lines, cross-hair and position marks with their colours,
// the colour-map channel, and a live preview) and "Setup Display Options"
// (colour and thickness of every profile curve slot, and the amplitude or
// grid-line choice of the profile panes).
//
// The dialogs keep what the operator changes in their forms until OK, so
// that Cancel leaves the settings, the pens and the map exactly as they
// were; the preview shows the form's values. OK stores, saves the settings
// file and says what changed, which the logging screen then applies.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "config/survey_config.h"
#include "config/survey_context.h"
#include "display/map_geometry.h"
#include "platform/colour_chooser.h"
#include "platform/dialog_form.h"

namespace velox {

class SoundPlayer;

enum MapDisplayControl : int {
    MAP_UNITS_LIST = 1260,
    MAP_SIZE_EDIT = 1014,
    MAP_SIZE_UNIT = 1015,
    MAP_SWATH_LIST = 1258,
    MAP_SWATH_UNIT = 1259,
    MAP_BASIC_GRID = 1008,
    MAP_PARALLEL_LINES = 1009,
    MAP_INTERVAL_EDIT = 1010,
    MAP_INTERVAL_LABEL = 1011,
    MAP_LINES_ANGLE = 1012,
    MAP_INTERVAL_UNIT = 1013,
    MAP_CURSOR_SIZE_FIRST = 1214,    // "1 " ... "6 ": 1214-1219
    MAP_POSITION_SIZE_FIRST = 1225,  // 1225-1230
    MAP_CURSOR_COLOUR = 1210,
    MAP_POSITION_COLOUR = 1211,
    MAP_PREVIEW = 1223,
    MAP_COLOUR_VIEW_LIST = 1016,
    MAP_COLOUR_VIEW_NOTE = 1017,
    MAP_SWATH_NOTE = 1019,
    MAP_POSITIONS_NOTE = -1,  // the template gives it no identifier
    MAP_COLOUR_VIEW_CAPTION = -2,
};
// The group of the grid and guide lines, which the preview stands beside on a portrait screen.
inline constexpr int MAP_GRID_GROUP = 1;
inline constexpr int MARK_SIZE_COUNT = 6;

// Bits of `mapOptionsChanged`: what the last OK changed against the values at opening.
enum MapOptionsChange : int {
    MAP_CHANGED_POSITION_SIZE = 2,
    MAP_CHANGED_POSITION_COLOUR = 4,
    MAP_CHANGED_COLOUR_VIEW = 8,
    MAP_CHANGED_GRID_TYPE = 32,
    MAP_CHANGED_GRID_INTERVAL = 64,
    MAP_CHANGED_LINES_ANGLE = 128,
    MAP_CHANGED_MAP_SIZE = 256,
    MAP_CHANGED_MAP_UNITS = 512,
};

inline constexpr double MAP_WIDE_TEMPLATE_MIN_WIDTH = 784;
std::string mapDisplayTemplate(ProductLine line, int clientWidth);

// The angle of the parallel guide lines as stored: a value above 90 and up
// to 180 less 180, then one from -180 to -90 plus 180; anything else outside
// -180..180 (and a non-number) becomes 0. Results lie in (-90, 90].
double normaliseLinesAngle(double angle);

// What the preview shows: the form's grid, angle, cross-hair and marks.
struct MapPreviewSettings {
    int gridType = 0;
    double linesAngle = 0.0;  // as typed; the preview normalises it
    int cursorSize = 0;
    Colour cursorColour = 0;
    int positionSize = 0;
    Colour positionColour = 0;
};

// A line of the preview in its pixels, (0, 0) its top-left corner.
struct PreviewLine {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    friend bool operator==(const PreviewLine&, const PreviewLine&) = default;
};
// The grid or guide lines of a preview `width` x `height`, clipped to it:
// the basic grid every 50 pixels; parallel lines across the width in the
// direction of the normalised angle (north-south at 0, east-west at 90).
std::vector<PreviewLine> mapPreviewLines(int gridType, double linesAngle, int width, int height);

// The points of the five short tracks of position marks in a preview
// `height` high: where each mark's bar is centred.
struct PreviewPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const PreviewPoint&, const PreviewPoint&) = default;
};
std::vector<PreviewPoint> mapPreviewTracks(int positionSize, int height);

// What the OK of "Map Display Options" decided, for the logging screen.
struct MapDisplayOutcome {
    int changed = 0;              // MapOptionsChange bits
    MapSizeDecision mapSize;      // Accepted when the map size changed
    bool crossHairChanged = false;  // cursor size or colour: no bit, redrawn at the next fix
};

// How the logging screen shows an OK's changes: at most one rebuild of the
// map. A new size is applied (re-anchored at the next fix) with that
// rebuild; the survey is replayed from the data file only when its strips
// or marks are drawn differently (another colour view, or another mark size
// while marks are shown); a new mark colour or grid draws the tiles again
// from what the map holds. Cross-hair changes alone recompose the view.
struct MapDisplayApply {
    bool applySize = false;
    bool rebuild = false;
    bool replaySurvey = false;
    bool recomposeOnly = false;
};
MapDisplayApply mapDisplayApply(const MapDisplayOutcome& outcome, int colourMapView);

// Where the dialog is opened from and what it checks a new map size against.
struct MapDisplayPlace {
    bool fromStartScreen = true;
    int clientWidth = 1024;
    // The survey drawn on the logging screen, and the sounds of a refused
    // map size; none from the start screen.
    const MapState* survey = nullptr;
    SoundPlayer* sounds = nullptr;
};

class MapDisplayForm final : public FormLogic {
public:
    MapDisplayForm(const Variant& variant, SurveyConfig& config, SurveyContext& context, MapDisplayPlace place,
                   ColourChooser& chooser, OperatorMessages& messages);

    DialogForm& form() override { return form_; }
    void changed(int controlId) override;
    FormOutcome accept(OperatorMessages& messages) override;

    MapPreviewSettings preview() const;
    const MapDisplayOutcome& outcome() const { return outcome_; }

private:
    void build();
    void showUnits(int mapUnits);
    void showGridType(int gridType);
    void chooseColourMapView(int index);

    const Variant variant_;
    SurveyConfig& config_;
    SurveyContext& context_;
    const MapDisplayPlace place_;
    ColourChooser& chooser_;
    OperatorMessages& messages_;
    DialogForm form_;
    Colour cursorColour_ = 0;
    Colour positionColour_ = 0;
    MapDisplayOutcome outcome_;
};

// --- "Setup Display Options"

enum ProfileDisplayControl : int {
    PROFILE_COLOUR_FIRST = 658,     // the colour button of slot k: 658 + k
    PROFILE_THICKNESS_FIRST = 666,  // the thickness list of slot k: 666 + k
    PROFILE_SCALE_LIST = 1202,
    PROFILE_HEADINGS_NOTE = -1,
    PROFILE_FIRST_NOTE = -2,  // the notes under the rows: -2, -3
};

// How many profile colour and thickness slots the instrument's dialog edits.
int profileSlotCount(InstrumentType type);
std::string profileDisplayTemplate(InstrumentType type);

class ProfileDisplayForm final : public FormLogic {
public:
    ProfileDisplayForm(const Variant& variant, SurveyConfig& config, SurveyContext& context, ColourChooser& chooser);

    DialogForm& form() override { return form_; }
    void changed(int controlId) override;
    FormOutcome accept(OperatorMessages& messages) override;

    int slotCount() const { return slotCount_; }
    // What the colour button of slot k shows.
    Colour slotColour(int slot) const { return colours_[static_cast<size_t>(slot)]; }
    int slotWidth(int slot) const;

private:
    void build();

    const Variant variant_;
    SurveyConfig& config_;
    SurveyContext& context_;
    ColourChooser& chooser_;
    DialogForm form_;
    int slotCount_ = 0;
    std::array<Colour, 8> colours_{};
};

}  // namespace velox
