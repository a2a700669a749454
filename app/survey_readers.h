#pragma once
// The instrument and GPS readers of a logging run and the handlers of their
// messages, behind the interface the logging screen drives; what the handlers
// found goes to the read-outs and to the map and panes of the SurveyDisplay. Owned by the
// program; everything here runs on the user-interface thread except the
// reader threads themselves.

#include <memory>
#include <span>
#include <string>

#include "acquisition/em61_handler.h"
#include "acquisition/em61_reader.h"
#include "acquisition/gps_fix_handler.h"
#include "acquisition/gps_reader.h"
#include "config/survey_config.h"
#include "config/survey_context.h"
#include "logging/acquisition_control.h"

namespace velox {

class Em61Procedures;
class ScreenLogWnd;
class SoundPlayer;
class SurveyDisplay;

class SurveyReaders final : public AcquisitionControl {
public:
    SurveyReaders(const Variant& variant, SurveyConfig& config, SurveyContext& context, ScreenLogWnd& screen,
                  SurveyDisplay& display, SoundPlayer& sounds);
    ~SurveyReaders() override;

    void startInstrumentReader() override;
    void createGpsReader() override;
    void resumeGpsReader() override;
    void setRecordDecimation(uint32_t everyNth) override;
    void pollInstrument() override;
    bool startWheelTriggering() override;
    void stopWheelTriggering() override;
    void suspendInstrumentReader() override;
    void resumeInstrumentReader() override;
    void setAudioTicks(bool on) override;
    void handleReadBefore(Tick tick) override;
    void stopReaders() override;

    // The instrument's procedures take the frames of their phases from the
    // reading handler of each run.
    void setProcedures(Em61Procedures* procedures) { procedures_ = procedures; }
    // The notice area of the numeric pane; no lines clear it.
    void setInstrumentNotice(std::span<const std::string> lines);

private:
    void onInstrumentReading(int message);
    void onGpsSentence();
    void onGpsFix();
    void onGpsStatus();
    void stopAtFixLimit();
    void showReadouts();
    // Switches the instrument's output with the reader `from` held off the
    // port (it stays suspended); true when the instrument answered.
    bool switchInstrumentOutput(uint8_t command, uint32_t settleMs, Em61Reader& from);
    // Waits until `reader` is parked, then empties the port's queues;
    // false (nothing emptied) when it did not park in time.
    bool purgeInstrumentPort(Em61Reader& reader);
    // The EM61-MK2's wheel reader; the EM61-LX2 has one reader for both.
    Em61Reader& wheelReader() { return em61WheelReader_ ? *em61WheelReader_ : *em61Reader_; }

    const Variant variant_;
    SurveyConfig& config_;
    SurveyContext& context_;
    ScreenLogWnd& screen_;
    SurveyDisplay& display_;
    SoundPlayer& sounds_;

    std::unique_ptr<Em61Reader> em61Reader_;       // streaming or polled
    std::unique_ptr<Em61Reader> em61WheelReader_;  // EM61-MK2
    std::unique_ptr<Em61Handler> em61Handler_;
    std::unique_ptr<GpsReader> gpsReader_;
    std::unique_ptr<GpsFixHandler> gpsFixHandler_;
    Em61Procedures* procedures_ = nullptr;
    Em61Readout lastReadout_;
    bool stoppingAtFixLimit_ = false;
};

}  // namespace velox
