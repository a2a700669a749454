#pragma once
// A two-sensor EM61-LX2 survey logged onto a real map as the program logs
// it: readings coloured into the swath's buffer between fixes, each fix
// turning the buffer and stepping the swath through the map, and the map's
// idle work done between fixes. Positions are metres from the origin.

#include <cmath>
#include <memory>
#include <vector>

#include "display/fonts.h"
#include "display/map_view.h"
#include "display/swath.h"

namespace velox::test {

struct LiveMap {
    static constexpr double ORIGIN_EASTING = 5000.0;
    static constexpr double ORIGIN_NORTHING = 8000.0;

    SurveyConfig config;
    SurveyContext context;
    Palette palette;
    Fonts fonts = createFonts(false);
    std::unique_ptr<MapView> map;
    std::unique_ptr<ColourSwath> swath;
    std::vector<int> segmentStarts;  // the fix count at each swath start the swath recorded
    int fixes = 0;
    int readingsPerFix = 6;
    int reading = 0;

    LiveMap(long mapSize, int pane) {
        config.mapSize = mapSize;
        config.colourMapView = 3;
        config.sensorCountIndex = 1;
        config.gridInterval = 5.0;
        context.variant = {InstrumentType::Em61Lx2, ProductLine::Velox, {}};
        context.run.gpsEnabled = 1;
        context.logging.loggingState = LoggingState::Logging;
        deriveSettingsValues(context.variant, config, context);
        palette = createPalette(config);
        map = std::make_unique<MapView>(config, context, palette, fonts.fontBold28, fonts.fontText);
        swath = std::make_unique<ColourSwath>(config, context);
        swath->setSurface(map.get());
        swath->setRecordWriter([this](int n, double, double, double, double) {
            if (n == 0) segmentStarts.push_back(fixes);
        });
        map->setSwath(swath.get());
        map->setPaneSize(pane, pane);
        map->mapStartSurvey();
        map->setOrigin(ORIGIN_EASTING, ORIGIN_NORTHING);
        swath->swathReset();
    }

    // The readings since the last fix, their colours rising and falling along the walk, then the fix.
    void fix(double easting, double northing) {
        for (int i = 0; i < readingsPerFix; ++i, ++reading) {
            const int left = int(25 + 24 * std::sin(reading * 0.07));
            const int right = int(25 + 24 * std::cos(reading * 0.05));
            swath->colourBufferAppend(left + SECOND_SENSOR_COLOUR_FACTOR * right);
        }
        swath->colourBuffer().colourBufferRotate(true, true, true, true);
        ++fixes;
        map->mapOnFix(true, ORIGIN_NORTHING + northing, ORIGIN_EASTING + easting, fixes == 1 ? 0.0 : 1.0);
    }
    // What the map does in idle time between fixes.
    void idle() {
        while (map->prefetchTile()) {
        }
    }
};

}  // namespace velox::test
