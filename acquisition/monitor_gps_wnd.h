#pragma once
// The GPS monitor: a child of the start window that covers it while the
// operator watches the raw lines of the GPS receiver and sends it a
// command, before logging. The list (760) shows the newest lines; the edit
// (770) holds the command; "&Go" (750) and "&Pause" (751) share a place,
// "&Send" (752) and "E&xit" (753) stand beside them. The window keeps the
// keyboard: Tab and the arrows move the default button, Enter presses it,
// G, P, S and X press their buttons.

#include <QWidget>
#include <array>

#include "acquisition/gps_monitor.h"
#include "config/survey_config.h"
#include "config/survey_context.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace velox {

class OperatorMessages;

class MonitorGPSWnd : public QWidget {
    Q_OBJECT
public:
    enum Button { GO = 0, PAUSE, SEND, EXIT };
    static constexpr int kFirstButtonId = 750;

    MonitorGPSWnd(QWidget* startWindow, int width, int height, const SurveyConfig& config, SurveyContext& context,
                  OperatorMessages& messages, const QFont& buttonFont);
    ~MonitorGPSWnd() override;

    // The start screen's "GPS M&onitoring": opens the GPS port (when GPS
    // input is enabled) and starts the reader, then covers the start
    // screen. False, with the operator told why, when the port cannot be opened.
    bool open();

    void press(Button button);
    int defaultButton() const { return defaultButton_; }
    bool running() const { return running_; }

    QListWidget* lineList() const { return list_; }
    QLineEdit* commandEdit() const { return command_; }
    QPushButton* button(Button b) const { return buttons_[b]; }
    const GpsMonitorReader& reader() const { return reader_; }

signals:
    // Exit: the start screen shows its buttons and summary again.
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void pause();
    void go();
    void send();
    void exitMonitor();
    void showRunning(bool running);
    void setDefaultButton(Button b);
    void moveDefault(int step);
    bool shown(int b) const;
    void showLines();
    void purgePort();

    const SurveyConfig& config_;
    SurveyContext& context_;
    OperatorMessages& messages_;
    QListWidget* list_ = nullptr;
    QLineEdit* command_ = nullptr;
    std::array<QPushButton*, 4> buttons_{};
    bool running_ = true;
    int defaultButton_ = PAUSE;
    GpsMonitorReader reader_;
};

}  // namespace velox
