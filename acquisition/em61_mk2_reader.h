#pragma once
// What the EM61-MK2's polled and wheel readers share with the rest of the
// program (the readers themselves are Em61Reader with their output).

#include "config/survey_context.h"

namespace velox {

inline constexpr uint8_t EM61_POLL_COMMAND = 'A';

// Frames between two ticks of the polled and wheel readers: 1 below 4
// readings a second, 2 below 8, 3 below 13, else 6; Wheel mode ticks every
// frame and Manual mode every sixth.
int audioTickInterval(double readingPeriodSeconds, int surveyMode);

// The logging timer's poll of the polled EM61-MK2: when the reader waits for
// one, sends "A", counts the poll as the instrument's latest data for the
// watchdog and wakes the reader. False when no poll was due.
bool pollEm61Mk2(SurveyContext& context);

}  // namespace velox
