/*
 * Shows the raw lines of the GPS receiver and lets the operator pause them or send the receiver a
 * command. A GpsMonitorReader reads the port and calls back whenever it has lines; each callback
 * queues showLines, which drains the reader's lines into the list. Pause, Go and Send purge the
 * port's queues around pausing and resuming the reader. open sets context_.logging.screenState to
 * 2 and exit sets it to 0. Keys and button presses act only while it is 2.
 */
#include "acquisition/monitor_gps_wnd.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScroller>

#include "platform/clock.h"
#include "platform/operator_messages.h"
#include "platform/qt/form_dialog.h"
#include "serial/ports.h"
#include "serial/serial_port.h"

namespace velox {

namespace {

constexpr int kButtonWidth = 180;
constexpr int kButtonHeight = 65;
constexpr int kCommandChars = 100;
// The received lines, the command and its caption: read outdoors.
constexpr int kTextPixels = 15;
// The short waits around a send, in milliseconds.
constexpr uint32_t kSendSettle = 2;

const char* const kButtonLabels[] = {"&Go", "&Pause", "&Send", "E&xit"};

}  // namespace

MonitorGPSWnd::MonitorGPSWnd(QWidget* startWindow, int width, int height, const SurveyConfig& config,
                             SurveyContext& context, OperatorMessages& messages, const QFont& buttonFont)
    : QWidget(startWindow),
      config_(config),
      context_(context),
      messages_(messages),
      reader_(context, [this] { QMetaObject::invokeMethod(this, &MonitorGPSWnd::showLines, Qt::QueuedConnection); }) {
    setObjectName(QStringLiteral("780"));
    setWindowTitle(QStringLiteral("Monitor GPS"));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(0, 0, width, height);
    QFont text = font();
    text.setPixelSize(kTextPixels);
    setFont(text);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("760"));
    list_->setGeometry(10, 10, width - 30, height - 140);
    QFont lines = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    lines.setPixelSize(kTextPixels);
    list_->setFont(lines);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setUniformItemSizes(true);
    QScroller::grabGesture(list_->viewport(), QScroller::TouchGesture);

    command_ = new QLineEdit(QString::fromStdU16String(std::u16string(MONITOR_FIRST_COMMAND)), this);
    command_->setObjectName(QStringLiteral("770"));
    command_->setGeometry(190, height - 122, width - 210, 28);
    command_->setMaxLength(kCommandChars);

    // Go and Pause share the first x, and showRunning makes only one of them visible. With width
    // 800 the x values are 126, 126, 310 and 494; each button is 180 wide, which leaves 4-pixel
    // gaps.
    const int xs[] = {width / 2 - 274, width / 2 - 274, width / 2 - 90, width / 2 + 94};
    for (int b = GO; b <= EXIT; ++b) {
        auto* button = new QPushButton(QString::fromLatin1(kButtonLabels[b]), this);
        button->setObjectName(QString::number(kFirstButtonId + b));
        button->setFont(buttonFont);
        button->setFocusPolicy(Qt::NoFocus);
        button->setGeometry(xs[b], height - 80, kButtonWidth, kButtonHeight);
        connect(button, &QPushButton::clicked, this, [this, b] { press(static_cast<Button>(b)); });
        buttons_[b] = button;
    }
    showRunning(true);
    setDefaultButton(PAUSE);
    // The window is built hidden; open shows it.
    hide();
}

MonitorGPSWnd::~MonitorGPSWnd() {
    // The reader must not hand lines to a window that is going away.
    reader_.stop();
}

bool MonitorGPSWnd::open() {
    // Only GPS input 1 opens the port and starts the reader; otherwise the monitor opens with no
    // lines to show.
    if (config_.gpsInput == 1) {
        if (!openGpsPort(config_, context_, messages_)) return false;
        reader_.start();
    }
    list_->clear();
    showRunning(true);
    setDefaultButton(PAUSE);
    context_.logging.screenState = 2;
    show();
    raise();
    setFocus();
    return true;
}

void MonitorGPSWnd::showLines() {
    for (const std::string& line : reader_.takeLines()) {
        // Lines are still taken, so the reader's store drains, but they are listed only for GPS
        // input 1.
        if (config_.gpsInput != 1) continue;
        // One character per byte: the reader has spelled out those that print nothing.
        list_->addItem(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())));
    }
    // The oldest items go first: a list 5 items over MONITOR_LINE_LIMIT loses its first 5, and an
    // excess of 0 or less removes nothing.
    const int excess = list_->count() - static_cast<int>(MONITOR_LINE_LIMIT);
    for (int i = 0; i < excess; ++i) delete list_->takeItem(0);
    list_->scrollToBottom();
}

void MonitorGPSWnd::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(Qt::black);
    const QFontMetrics metrics(font());
    // The caption sits at x 10, left of the command edit, which starts at x 190 on the same row.
    p.drawText(10, height() - 120 + metrics.ascent(), QStringLiteral("Enter Command Text"));
}

// --- buttons and keys

bool MonitorGPSWnd::shown(int b) const {
    if (b == GO) return !running_;
    if (b == PAUSE) return running_;
    return true;
}

void MonitorGPSWnd::setDefaultButton(Button b) {
    for (int i = GO; i <= EXIT; ++i) buttons_[i]->setDefault(i == b);
    defaultButton_ = b;
}

void MonitorGPSWnd::moveDefault(int step) {
    int b = defaultButton_;
    // Adding 4 keeps the sum non-negative before the modulo: from Go (0) with step -1, (0 - 1 + 4)
    // % 4 is 3, Exit. Hidden buttons are skipped. Send and Exit are always shown, so the loop
    // ends.
    do b = (b + step + 4) % 4;
    while (!shown(b));
    setDefaultButton(static_cast<Button>(b));
}

void MonitorGPSWnd::showRunning(bool running) {
    running_ = running;
    buttons_[GO]->setVisible(!running);
    buttons_[GO]->setEnabled(!running);
    buttons_[PAUSE]->setVisible(running);
    buttons_[PAUSE]->setEnabled(running);
}

// Returning false keeps Tab and Backtab from moving focus, so keyPressEvent receives them.
bool MonitorGPSWnd::focusNextPrevChild(bool) { return false; }

void MonitorGPSWnd::keyPressEvent(QKeyEvent* event) {
    if (context_.logging.screenState != 2) return;
    switch (event->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Right:
        case Qt::Key_Down: moveDefault(1); break;
        case Qt::Key_Backtab:
        case Qt::Key_Left:
        case Qt::Key_Up: moveDefault(-1); break;
        case Qt::Key_Return:
        // Keys that press a button return at once: press restores focus itself, and after Exit the
        // window is hidden.
        case Qt::Key_Enter: press(static_cast<Button>(defaultButton_)); return;
        case Qt::Key_G: press(GO); return;
        case Qt::Key_P: press(PAUSE); return;
        case Qt::Key_S: press(SEND); return;
        case Qt::Key_X: press(EXIT); return;
        default: QWidget::keyPressEvent(event); return;
    }
    setFocus();
}

void MonitorGPSWnd::press(Button button) {
    if (context_.logging.screenState != 2 || !shown(button)) return;
    switch (button) {
        case GO: go(); break;
        case PAUSE: pause(); break;
        case SEND: send(); break;
        // Exit skips setFocus because the window is hidden by then.
        case EXIT: exitMonitor(); return;
    }
    setFocus();
}

void MonitorGPSWnd::purgePort() {
    if (const auto port = context_.ports.gpsPort.load()) {
        port->purge(PurgeQueue::Receive);
        port->purge(PurgeQueue::Transmit);
    }
}

void MonitorGPSWnd::pause() {
    reader_.pause();
    purgePort();
    showRunning(false);
    // Pause is now hidden, so a default on Pause moves to Go.
    if (defaultButton_ == PAUSE) setDefaultButton(GO);
}

void MonitorGPSWnd::go() {
    // Purging before resuming drops the bytes that piled up while paused, so the list carries on
    // from fresh data.
    purgePort();
    reader_.resume();
    showRunning(true);
    if (defaultButton_ == GO) setDefaultButton(PAUSE);
}

void MonitorGPSWnd::send() {
    GpsMessageForm message(command_->text().toStdU16String());
    FormDialog dialog(this, message, messages_);
    centreOnScreen(dialog, this);
    // Cancel leaves the command text, the port and the reader as they were.
    if (dialog.exec() != QDialog::Accepted) return;
    command_->setText(QString::fromStdU16String(message.accepted()));
    // When the text gives no bytes nothing is written, but the monitor still resumes below.
    const std::optional<std::string> bytes = monitorCommandBytes(message.accepted());
    // The reader keeps off the port while the command goes out.
    if (!reader_.paused()) {
        reader_.pause();
        busyWait(kSendSettle);
    }
    if (const auto port = context_.ports.gpsPort.load(); port && bytes) {
        port->purge(PurgeQueue::Transmit);
        busyWait(kSendSettle);
        port->purge(PurgeQueue::Receive);
        busyWait(kSendSettle);
        port->write(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
    }
    // After a send the monitor always runs, even if it was paused before.
    showRunning(true);
    setDefaultButton(PAUSE);
    reader_.resume();
}

void MonitorGPSWnd::exitMonitor() {
    // State 0 is set first, so no key or button acts while the monitor shuts down.
    context_.logging.screenState = 0;
    reader_.resume();
    // The port is closed only for GPS input 1, the case in which open opened it.
    if (config_.gpsInput == 1) closeGpsPort(context_);
    reader_.stop();
    hide();
    emit closed();
}

}  // namespace velox
