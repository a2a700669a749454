#pragma once
// The instrument's procedures as the logging screen starts them: nulling
// and filter calibration. The program supplies the implementation; every
// call runs on the user-interface thread.

namespace velox {

class InstrumentProcedures {
public:
    virtual ~InstrumentProcedures() = default;
    // "N&ull" and "N&ulling": nothing happens while another procedure runs.
    virtual void startNulling() = 0;
    // "Ca&librate Filter".
    virtual void startFilterCalibration() = 0;
    // The logging screen is left: a procedure under way is given up and the
    // offsets and filter factors in force before it are restored.
    virtual void abandon() = 0;
};

}  // namespace velox
