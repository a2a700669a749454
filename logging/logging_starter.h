#pragma once
// What the logging screen asks of the program to begin a logging run. The
// program supplies it together with the readers (AcquisitionControl), so
// that the screen starts and stops logging without reaching up into the
// program's start sequence.

namespace velox {

class LoggingControl;
class OperatorMessages;

class LoggingStarter {
public:
    virtual ~LoggingStarter() = default;
    // Derives the run's values, opens the ports, starts the readers and
    // timer 1 through `control` and shows the logging screen in Monitoring.
    // False when the start was refused; the operator was told why with
    // `messages` and the ports this attempt opened are closed again.
    virtual bool startLogging(LoggingControl& control, OperatorMessages& messages) = 0;
};

}  // namespace velox
