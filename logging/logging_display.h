#pragma once
// What the logging control asks of the screen's map, panes and display
// dialogs. The control decides whether a command is available; the display
// carries it out. Every call runs on the user-interface thread.

#include "acquisition/gps_state.h"

namespace velox {

enum class MapDirection { Left, Right, Up, Down };

class LoggingDisplay {
public:
    virtual ~LoggingDisplay() = default;
    // The logging screen of a new run is shown and laid out: the map starts a new survey.
    virtual void surveyStarted() = 0;
    virtual void panMap(MapDirection direction) = 0;
    // The channel shown by the colour map (`colourMapView` 1-4) changed: redraw the map.
    virtual void colourChannelChanged() = 0;
    virtual void readingScaleDialog() = 0;
    virtual void speedScaleDialog() = 0;
    virtual void mapSizeDialog() = 0;
    virtual void alarmSettingsDialog() = 0;
    virtual void audioOptionsDialog() = 0;
    virtual void gpsWarningMaskDialog() = 0;
    // "Map Display Options": after OK the map shows what changed.
    virtual void mapDisplayOptionsDialog() = 0;
    // The profile display dialog: after OK the profiles take the new pens.
    virtual void profileDisplayOptionsDialog() = 0;
    // The map and the profile panes were swapped ("Toggle View").
    virtual void viewToggled() = 0;
    // Logging started or resumed: the swath starts afresh at the next fix.
    virtual void loggingResumed() = 0;
    // Logging paused: colour collection stops.
    virtual void loggingSuspended() = 0;
    // Whether the survey has outgrown the map: MAP_HAS_ROOM, MAP_FULL (it
    // reached the edge of the tile space while logging) or MAP_FULL_WARNED
    // (the operator was told to enlarge it; logging waits for that).
    virtual int mapFullState() const = 0;
    // The operator was told at a pause that the map is full.
    virtual void mapFullWarned() = 0;

    // Review mode: the review view starts as a copy of the live one and
    // zoom, fit all and pan act on it; leaving it restores the live map size
    // and scale, redraws the map and refills the profiles from the file.
    virtual void enterReview() = 0;
    virtual void exitReview() = 0;
    virtual void zoomMap(bool zoomIn) = 0;
    virtual void fitAllMap() = 0;

    // Continuing a file: "Please Wait" and the progress dots while the file
    // is scanned, whether a survey box (map units) fits the map at its
    // present size around `origin`, and the survey redrawn from the file once it is continued.
    virtual void showPleaseWait() = 0;
    virtual void advanceProgress() = 0;
    virtual bool surveyBoxFitsMap(const SurveyBox& box, MapPoint origin) const = 0;
    // The survey origin was recomputed in the zone of the continued file.
    virtual void surveyOriginMoved(MapPoint origin) = 0;
    virtual void surveyContinued() = 0;
    // "Enter Background Files" (the map is shown) and "Remove Background Files".
    virtual void enterBackgroundFiles() = 0;
    virtual void removeBackgroundFiles() = 0;
    // Logging ended: the background files' temporary files are deleted.
    virtual void surveyEnded() = 0;
};

inline constexpr int MAP_HAS_ROOM = 0;
inline constexpr int MAP_FULL = 1;
inline constexpr int MAP_FULL_WARNED = 2;

}  // namespace velox
