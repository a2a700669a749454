/*
 * Places the target-alarm boxes and their channel letters above the map, and decides how each
 * reading fills the boxes. alarmIndicatorGeometry centres the layout on the map.
 * alarmIndicatorEndingAt builds the same layout around x = 0 and slides every rectangle so the
 * region ends at a chosen x. alarmBoxUpdate turns the left and right alarm flags into fills, and
 * leaves quiet boxes as they are when alarmType is 0.
 */
#include "display/alarm_indicator.h"

namespace velox {

namespace {

// `from` and `to` are offsets from the centre `cx` and the width is their difference, so (-52,
// -12) gives a 40-pixel box ending 12 pixels left of centre.
Rect boxBetween(int cx, int from, int to) {
    return {cx + from, kAlarmBoxTop, to - from, kAlarmBoxBottom - kAlarmBoxTop};
}

}  // namespace

AlarmIndicatorGeometry alarmIndicatorGeometry(int mapLeft, int mapWidth, int sensorCount, int letterWidth) {
    const int cx = mapLeft + mapWidth / 2;
    AlarmIndicatorGeometry g;
    // Two sensors give boxes 40, 18 and 40 wide with 3-pixel gaps, spanning cx - 52 to cx + 52;
    // one sensor gets a single 64-pixel box.
    if (sensorCount >= 2) g.boxes = {boxBetween(cx, -52, -12), boxBetween(cx, -9, 9), boxBetween(cx, 12, 52)};
    else g.boxes = {boxBetween(cx, -32, 32)};
    const Rect& first = g.boxes.front();
    const Rect& last = g.boxes.back();
    const int height = kAlarmBoxBottom - kAlarmBoxTop;
    // The left letter cell is letterWidth + 2 wide and ends one pixel before the first box.
    g.letterLeft = {first.x - 1 - (letterWidth + 2), kAlarmBoxTop, letterWidth + 2, height};
    g.letterRight = {last.right() + 3, kAlarmBoxTop, letterWidth + 1, height};
    g.region = {g.letterLeft.x, kAlarmBoxTop - 1, g.letterRight.right() - g.letterLeft.x, height + 2};
    return g;
}

AlarmIndicatorGeometry alarmIndicatorEndingAt(int right, int sensorCount, int letterWidth) {
    AlarmIndicatorGeometry g = alarmIndicatorGeometry(0, 0, sensorCount, letterWidth);
    // With mapLeft and mapWidth at 0 the centre is x = 0, so one shift moves everything; a region
    // ending at 60 with `right` 300 gives dx 240.
    const int dx = right - g.region.right();
    for (Rect* r : {&g.letterLeft, &g.letterRight, &g.region}) r->x += dx;
    for (Rect& box : g.boxes) box.x += dx;
    return g;
}

Rect alarmBoxInside(const Rect& box) { return {box.x + 1, box.y + 1, box.width - 1, box.height - 1}; }

char alarmChannelLetter(int alarmChannel) {
    switch (alarmChannel) {
        case 1: return 'L';
        case 2: return 'F';
        default: return 'E';
    }
}

AlarmBoxUpdate alarmBoxUpdate(int sensorCount, int alarmType, const Em61AlarmState& alarm) {
    AlarmBoxUpdate u;
    const bool left = alarm.alarmFlag[SENSOR_LEFT];
    const bool right = alarm.alarmFlag[SENSOR_RIGHT];
    // With alarmType 0, quiet boxes keep what is painted; otherwise they turn white.
    const BoxFill quiet = alarmType > 0 ? BoxFill::White : BoxFill::Leave;
    if (sensorCount < 2) {
        u.fills[0] = left ? BoxFill::Red : quiet;
        return u;
    }
    if (!left && !right) {
        u.fills = {quiet, quiet, quiet};
        return u;
    }
    // The code is taken only when a flag is set. RESULT_BETWEEN lights the middle box alone; any
    // other code lights each side whose flag is set.
    u.result = alarmResultCode(alarm);
    if (u.result == RESULT_BETWEEN) {
        u.fills = {BoxFill::White, BoxFill::Red, BoxFill::White};
    } else {
        u.fills = {left ? BoxFill::Red : BoxFill::White, BoxFill::White, right ? BoxFill::Red : BoxFill::White};
    }
    return u;
}

}  // namespace velox
