// The logging screen on the offscreen platform, reached as an operator does:
// the real start window's "&Logging" against an instrument and a GPS port on
// pseudo-terminals (the instrument answers the handshake), with readers that
// only record what they were asked. A survey operated by keys, and the ways
// the start of logging is refused.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "platform/qt/message_dialog.h"
#include "app/start_logging.h"
#include "app/start_wnd.h"
#include "app/survey_display.h"
#include "app/survey_procedures.h"
#include "app/survey_readers.h"
#include "acquisition/gps_reader.h"
#include "acquisition/nmea_format.h"
#include "display/alarm_dialogs.h"
#include "display/alarm_indicator.h"
#include "display/color_bar_wnd.h"
#include "platform/qt/form_dialog.h"
#include "display/logging_dialogs.h"
#include "display/map_wnd.h"
#include "display/numbers_wnd.h"
#include "display/profile_panes.h"
#include "display/screen_log_wnd.h"
#include "acquisition/worker_messages.h"
#include "file_size_limit.h"
#include "logging/data_file_reader.h"
#include "em61_test_support.h"
#include "logging_test_support.h"
#include "modal_dialogs.h"
#include "platform/clock.h"
#include "platform/handover.h"
#include "serial/ports.h"
#include "screen_sizes.h"
#include "serial_pty.h"

using namespace velox;
using test::answerNextMessage;
using test::Message;
using test::whenModalOpens;

namespace {

// Same instrument variant as in the fixtures; layoutOf uses its type and product line to decode
// the records of every data file read back here.
const Variant kLx2{InstrumentType::Em61Lx2, ProductLine::Velox, {}};
// Zero-based like the GPS index: 3 is the port the busy-port message calls COM4, and index 2 in
// the shared-port row is named COM3.
constexpr int kInstrumentPort = 3;  // COM4
constexpr int kGpsPort = 5;         // COM6

// Builds the real start window with its log window's collaborators replaced: FakeAcquisition
// records the calls it gets, the start sequence runs on that fake, sounds are recorded and the
// file picker accepts. starter is declared after config, context and acquisition, so it is
// initialised after them.
struct LoggingScreen {
    // The environment and both pseudo-terminals are set up before the window is built. The fakes
    // are set on its log window before it is shown, so the first L already uses them.
    explicit LoggingScreen(QSize screenSize = QSize(1024, 768)) : screenSize(screenSize) {
        qputenv("PROGRAMDATA", dataRoot.path().toUtf8());
        qputenv("HOME", dataRoot.path().toUtf8());
        instrument.registerAs(kInstrumentPort);
        gps.registerAs(kGpsPort);
        window = std::make_unique<StartWnd>(kLx2, config, context, screenSize);
        log()->setAcquisition(acquisition);
        log()->setLoggingStarter(starter);
        log()->setSoundPlayer(sounds);
        log()->setFilePicker(picker);
        window->show();
    }
    // The window goes first, while config and context still exist. Then the instrument and GPS
    // ports recorded in the context are closed, so a test that ends in the middle of logging does
    // not leave them to the next fixture.
    ~LoggingScreen() {
        window.reset();
        closeInstrumentPort(context);
        closeGpsPort(context);
    }
    ScreenLogWnd* log() const { return window->logWindow(); }
    LoggingControl& control() const { return *log()->control(); }
    LoggingState state() const { return context.logging.loggingState.load(); }
    // Keys go to the focused widget when there is one, as a real key press would, and to the log
    // window otherwise.
    void key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : log(), k); }
    QString status() const { return log()->statusLabel()->text(); }
    // The label named "file" shows "File: " followed by the data file's name once a file is open.
    QString fileLabel() const { return log()->findChild<QLabel*>(QStringLiteral("file"))->text(); }
    bool startButtonsShown() const { return window->startButton(0)->isVisible(); }

    QSize screenSize;
    QTemporaryDir dataRoot;
    test::PtyPair instrument;
    test::PtyPair gps;
    SurveyConfig config;
    SurveyContext context;
    test::FakeAcquisition acquisition;
    LoggingStartSequence starter{kLx2, config, context, acquisition};
    test::RecordingSounds sounds;
    test::AcceptingPicker picker;
    std::unique_ptr<StartWnd> window;
};

// Wraps an NMEA body with "$" in front and "*" plus the checksum as two upper-case hex digits
// behind; suffix holds those two digits and the terminating NUL.
std::string withChecksum(const std::string& body) {
    char suffix[4];
    std::snprintf(suffix, sizeof suffix, "%02X", nmeaChecksum(body));
    return "$" + body + "*" + suffix;
}

// A GGA fix at latitude 45, longitude 9 (UTM zone 32: easting 500000.00 m,
// northing 4982950.40 m) with `satellites` in use.
std::string gga45N9E(int satellites) {
    // Standard GGA order: time, latitude, N, longitude, E, quality 2, the satellite count,
    // dilution 0.9, then altitude and geoid separation. Only the count varies, so in
    // gpsLampsAndConnectionBreak the count alone decides whether the mask is met.
    return withChecksum("GPGGA,120000,4500.000,N,00900.000,E,2," + std::to_string(satellites) +
                        ",0.9,545.4,M,46.9,M,,");
}

// The GPS fix handler with no map behind it: the screen shows what it found.
class NoMap final : public MapSink {
public:
    // Every map call is a no-op and inReview is always false, so the fix handler runs without any
    // drawing behind it.
    void startSurvey(MapPoint) override {}
    void closeColourPiece() override {}
    void onFix(const MapFix&) override {}
    bool inReview() const override { return false; }
};
// Stands in for the GPS reader: fix stores a sentence where the handler reads it, calls
// onGpsFix(true), then puts the handler's readouts on the log window. map is declared before
// handler, so it exists when the handler is constructed with it.
struct FixFeed {
    FixFeed(const SurveyConfig& config, SurveyContext& context, SoundPlayer& sounds, ScreenLogWnd* log)
        : context(context), log(log), handler(config, context, configureGpsFormat(config.nmeaData, 0), sounds, map) {}
    void fix(const std::string& sentence) {
        context.gpsReader.currentSentence.store(sentence, 1000);
        handler.onGpsFix(true);
        log->showGpsReadouts(handler.readouts());
    }
    SurveyContext& context;
    ScreenLogWnd* log;
    NoMap map;
    GpsFixHandler handler;
};

// The logging screen with the program's own display, readers and procedures,
// a two-sensor instrument on a pseudo-terminal that answers the start
// handshake, and no GPS unless asked for (a receiver on a pseudo-terminal).
struct InstrumentOnlySurvey {
    // config.gpsInput is set after the window is built. sensorCountIndex 1 means two sensors,
    // since the index is the sensor count minus one, as landscapeWithoutMapTextsFit sets it.
    // Without withGps the GPS pseudo-terminal is never registered.
    explicit InstrumentOnlySurvey(bool withGps = false) {
        qputenv("PROGRAMDATA", dataRoot.path().toUtf8());
        qputenv("HOME", dataRoot.path().toUtf8());
        instrument.registerAs(kInstrumentPort);
        if (withGps) gps.registerAs(kGpsPort);
        window = std::make_unique<StartWnd>(kLx2, config, context, QSize(1024, 768));
        config.gpsInput = withGps ? 1 : 0;
        config.sensorCountIndex = 1;
        ScreenLogWnd& log = *window->logWindow();
        // The program's own objects are each built on earlier ones: the display on the log window,
        // the readers on the display, the procedures on both, the start sequence on the readers.
        // unique_ptr members are destroyed in reverse order, so each goes before what it was built
        // on.
        display = std::make_unique<SurveyDisplay>(kLx2, config, context, log, sounds);
        readers = std::make_unique<SurveyReaders>(kLx2, config, context, log, *display, sounds);
        procedures = std::make_unique<SurveyProcedures>(kLx2, config, context, log, *display, *readers, sounds);
        loggingStart = std::make_unique<LoggingStartSequence>(kLx2, config, context, *readers);
        // The real readers take the place that LoggingScreen gives to FakeAcquisition.
        log.setAcquisition(*readers);
        log.setLoggingStarter(*loggingStart);
        log.setSoundPlayer(sounds);
        log.setFilePicker(picker);
        window->show();
    }
    LoggingControl& control() const { return *window->logWindow()->control(); }

    // Sends frames one by one until `count` wait for the window, which
    // handles nothing meanwhile (it is stalled); false if they never do.
    bool queueFrames(std::size_t count) const {
        // While this loop runs, the test holds the GUI thread, so the window handles none of the
        // frames and they pile up in the frame buffer. Frames go out 3 ms apart; after 10 s short
        // of count the function gives up, and if count frames already wait it sends nothing.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (context.em61.frameBuffer.size() < count) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            instrument.send(test::wireFrame({}));
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        return true;
    }

    QTemporaryDir dataRoot;
    test::PtyPair instrument;
    test::PtyPair gps;
    SurveyConfig config;
    SurveyContext context;
    test::RecordingSounds sounds;
    test::AcceptingPicker picker;
    std::unique_ptr<StartWnd> window;
    std::unique_ptr<SurveyDisplay> display;
    std::unique_ptr<SurveyReaders> readers;
    std::unique_ptr<SurveyProcedures> procedures;
    std::unique_ptr<LoggingStartSequence> loggingStart;
    // The instrument answers "H","X" with "OK".
    test::PtyPeer peer{instrument, [](const std::string& got) { return got.back() == 'X' ? "OK" : ""; }};
};

// The readings of a data file before its first "PAUSED" and after it.
struct ReadingsAroundPause {
    // before and after count Reading records; paused becomes true at the first "PAUSED" event and
    // stays true.
    int before = 0;
    int after = 0;
    bool paused = false;
};
// Opens and decodes the data file afresh on every call, so it can be polled while logging goes on
// writing. Readings count towards before until the first "PAUSED" event and towards after from
// then on; a later PAUSED moves nothing back.
ReadingsAroundPause readingsAroundPause(const std::filesystem::path& path) {
    DataFileReader reader(path, RECORD_LENGTH);
    const RecordLayout layout = layoutOf(kLx2.instrumentType, kLx2.productLine);
    ReadingsAroundPause found;
    for (std::size_t i = 0; i < reader.recordCount(); ++i) {
        const DataRecord record = decodeRecord(layout, reader.record(i).bytes);
        if (record.kind == RecordKind::Event && record.text == "PAUSED") found.paused = true;
        if (record.kind == RecordKind::Reading) ++(found.paused ? found.after : found.before);
    }
    return found;
}

// Logging with the program's readers (the receiver, if any, has sent its
// first fix) until a few readings are in the file and nothing waits for the
// window; `handled` is the readings written by then.
void loggingWithNothingWaiting(InstrumentOnlySurvey& s, int& handled) {
    // Steps: start logging and wait for Monitoring; with GPS, send one eight-satellite GGA; feed
    // frames until File is enabled; open the file and go; feed frames until three readings are in
    // the file; then let the window catch up.
    QTest::keyClick(s.window.get(), Qt::Key_L);
    QTRY_COMPARE(s.context.logging.loggingState.load(), LoggingState::Monitoring);
    if (s.config.gpsInput != 0) s.gps.send(gga45N9E(8) + "\r\n");
    LoggingControl& control = s.control();
    // The comma expression runs on every poll. Each retry adds a frame if none is waiting, then
    // reads the File button, so frames keep coming until the first one reaches the window.
    QTRY_VERIFY_WITH_TIMEOUT((s.queueFrames(1), control.stateButtonEnabled(0)), 10000);
    control.file();
    control.go();
    const std::filesystem::path file = control.dataFile().path();
    // Same pattern: frames are fed until the file holds at least three readings, all before any
    // pause.
    QTRY_VERIFY_WITH_TIMEOUT((s.queueFrames(1), readingsAroundPause(file).before >= 3), 10000);
    // An empty frame buffer and no posted worker message mean every frame read so far has been
    // handled, so handled counts them all and callers measure new arrivals against it.
    QTRY_VERIFY(s.context.em61.frameBuffer.size() == 0 && s.window->logWindow()->workerChannel().pendingCount() == 0);
    handled = readingsAroundPause(file).before;
}

// Takes the pixel at the rectangle's centre, halving with integer division: x 10 and width 7 give
// column 13.
QColor pixelAt(const QImage& image, const Rect& r) { return image.pixelColor(r.x + r.width / 2, r.y + r.height / 2); }

// The display dialogs of the menu, as the program opens them; the rest does nothing.
class AudioDialogDisplay final : public LoggingDisplay {
public:
    AudioDialogDisplay(QWidget* owner, SurveyConfig& config) : owner_(owner), config_(config) {}
    void surveyStarted() override {}
    void panMap(MapDirection) override {}
    void colourChannelChanged() override {}
    void readingScaleDialog() override {}
    void speedScaleDialog() override {}
    void mapSizeDialog() override {}
    void alarmSettingsDialog() override {}
    // Only the audio options entry does real work, opening the program's dialog on the given owner
    // and config. The map always reports room and every survey box fits, so nothing else
    // interrupts a menu command.
    void audioOptionsDialog() override { runAudioOptionsDialog(owner_, kLx2, config_); }
    void gpsWarningMaskDialog() override {}
    void mapDisplayOptionsDialog() override {}
    void profileDisplayOptionsDialog() override {}
    void viewToggled() override {}
    void loggingResumed() override {}
    void loggingSuspended() override {}
    int mapFullState() const override { return MAP_HAS_ROOM; }
    void mapFullWarned() override {}
    void enterReview() override {}
    void exitReview() override {}
    void zoomMap(bool) override {}
    void fitAllMap() override {}
    void showPleaseWait() override {}
    void advanceProgress() override {}
    bool surveyBoxFitsMap(const SurveyBox&, MapPoint) const override { return true; }
    void surveyOriginMoved(MapPoint) override {}
    void surveyContinued() override {}
    void enterBackgroundFiles() override {}
    void removeBackgroundFiles() override {}
    void surveyEnded() override {}

private:
    QWidget* owner_;
    SurveyConfig& config_;
};

// The panes that are shown, by control id and slot ("600B" is profile B).
QStringList shownPanes(const ScreenLogWnd* log) {
    QStringList shown;
    // Panes are walked in a fixed order, which the expected lists follow. The three curve panes
    // share object name "600" and are told apart here by a slot letter, A to C.
    const std::pair<QWidget*, const char*> panes[] = {
        {log->mapWnd(), "652"},     {log->curveWnd(0), "600A"}, {log->curveWnd(1), "600B"},
        {log->curveWnd(2), "600C"}, {log->decayWnd(), "610"},   {log->barQWnd(), "620"},
        {log->barIWnd(), "630"},    {log->numbersWnd(), "650"}, {log->speedWnd(), "651"},
        {log->colorBarWnd(), "653"}};
    for (const auto& [pane, name] : panes)
        if (pane->isVisible()) shown << QString::fromLatin1(name);
    return shown;
}

// Texts keep their & mnemonics; buttons are listed in index order, and hidden ones are left out.
QStringList visibleStateButtons(const ScreenLogWnd* log) {
    QStringList labels;
    for (int i = 0; i < kStateButtonCount; ++i)
        if (log->stateButton(i)->isVisible()) labels << log->stateButton(i)->text();
    return labels;
}

}  // namespace

// Each slot builds its own fixture, so windows, ports and settings do not carry over between
// slots.
class LoggingScreenTest : public QObject {
    Q_OBJECT
private slots:
    // One pass through a survey by keys: from Monitoring through File, Go, a marker, a pause, a
    // quick line, a comment and the menu to Exit. The events found in the file are then checked,
    // followed by a second start.
    void aSurveyOperatedByKeys() {
        LoggingScreen s;
        // Answers the start handshake with "OK", so this start of logging is not refused as a
        // silent instrument.
        test::HandshakePeer peer(s.instrument, "OK");
        QTest::keyClick(s.window.get(), Qt::Key_L);

        QVERIFY(s.log()->isVisible());
        QVERIFY(!s.startButtonsShown());
        // Screen state 1 is the logging screen, just as 2 is the GPS monitor and 0 the start
        // screen.
        QCOMPARE(s.context.logging.screenState.load(), 1);
        QCOMPARE(s.status(), QStringLiteral("Monitoring (Auto)"));
        QCOMPARE(visibleStateButtons(s.log()),
                 (QStringList{"&File", "N&ull", "E&xit", "&Menu"}));
        QVERIFY(!s.log()->stateButton(0)->isEnabled());  // until the first data
        QVERIFY(s.log()->stateButton(2)->isEnabled());
        // Before the first fix the map says so in its own pane; no label covers it.
        auto* waiting = s.log()->findChild<QLabel*>(QStringLiteral("waitingForFix"));
        QVERIFY(!waiting->isVisible());
        // No visible label may overlap the map pane.
        for (const QLabel* label : s.log()->findChildren<QLabel*>())
            QVERIFY(!label->isVisible() || !label->geometry().intersects(s.log()->mapWnd()->geometry()));
        // Before any data arrives, the start of logging has made these calls on the acquisition,
        // in this order and no others.
        QCOMPARE(s.acquisition.calls,
                 (std::vector<std::string>{"decimation 1", "startInstrument", "createGps", "resumeGps"}));
        // The profile view has no map to say it: the label stands over the profiles.
        s.control().menuCommand(MENU_TOGGLE_VIEW);
        // In the profile view the waiting label shows, lying wholly inside the profile area;
        // toggling back hides it again.
        QVERIFY(waiting->isVisible());
        const Rect& profiles = s.log()->layout().profileArea;
        QVERIFY(QRect(profiles.x, profiles.y, profiles.width, profiles.height).contains(waiting->geometry()));
        s.control().menuCommand(MENU_TOGGLE_VIEW);
        QVERIFY(!waiting->isVisible());

        s.control().enableStateButtons();  // what the reading handler does with the first frame
        QVERIFY(s.log()->stateButton(0)->isEnabled());
        // Once enabled by the first data, File also becomes the default button.
        QVERIFY(s.log()->stateButton(0)->isDefault());

        // F opens a data file through the picker, shown exactly once, and moves to StandBy with Go
        // and QLine offered.
        s.key(Qt::Key_F);
        QCOMPARE(s.state(), LoggingState::StandBy);
        QCOMPARE(s.picker.shown, 1);
        QCOMPARE(visibleStateButtons(s.log()), (QStringList{"&Go", "&QLine", "E&xit", "&Menu"}));
        QCOMPARE(s.status(), QStringLiteral("Stand By (Auto)"));
        const std::filesystem::path file = s.control().dataFile().path();
        // The label shows only the file's name, not its folder.
        QCOMPARE(s.fileLabel(), "File: " + QString::fromStdString(file.filename().string()));

        // G starts logging: all the state buttons hide, and the pause button and its hint show.
        s.key(Qt::Key_G);
        QCOMPARE(s.state(), LoggingState::Logging);
        QVERIFY(s.log()->pauseButton()->isVisible());
        QVERIFY(visibleStateButtons(s.log()).isEmpty());
        QVERIFY(s.log()->findChild<QLabel*>(QStringLiteral("pauseHint"))->isVisible());

        // A held arrow marks the readings and does not pause.
        QTest::keyPress(s.log(), Qt::Key_Left);
        // softMarkerActive follows the key itself, set on press and cleared on release, and
        // logging is never left.
        QVERIFY(s.context.run.softMarkerActive);
        QTest::keyRelease(s.log(), Qt::Key_Left);
        QVERIFY(!s.context.run.softMarkerActive);
        QCOMPARE(s.state(), LoggingState::Logging);

        s.key(Qt::Key_Space);  // any key pauses
        // Space pauses back to StandBy, and the pause button hides.
        QCOMPARE(s.state(), LoggingState::StandBy);
        QVERIFY(!s.log()->pauseButton()->isVisible());

        Message quickLine;
        // Quick Line asks first. Yes moves the line from 1 to 2.00, which is stored in the
        // settings as text.
        answerNextMessage(quickLine, QStringLiteral("Yes"));
        s.key(Qt::Key_Q);
        QCOMPARE(quickLine.title, QStringLiteral("Quick Line"));
        QCOMPARE(quickLine.text, QStringLiteral("New Line: 2.00"));
        QCOMPARE(s.config.surveyLine, u"2.00");

        // The comment field takes 11 characters: typing "wire fence at 40 m" keeps "wire fence ",
        // and the file records it trimmed.
        whenModalOpens<CommentDialog>([](CommentDialog* dialog) {
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("comment"));
            QTest::keyClicks(edit, QStringLiteral("wire fence at 40 m"));
            QCOMPARE(edit->text(), QStringLiteral("wire fence "));
            dialog->accept();
        });
        s.key(Qt::Key_C);

        // The menu of a file open; Hide Menu closes it.
        QString menuName;
        // The menu runs modally inside the M key click, so a timer owned by the application looks
        // every 10 ms for a visible top-level QMenu. It stops and deletes itself before clicking,
        // so it acts only once. It then clicks the action named "508" at its centre, which closes
        // the menu and lets the key click return.
        auto* menuPoll = new QTimer(qApp);
        menuPoll->setInterval(10);
        QObject::connect(menuPoll, &QTimer::timeout, menuPoll, [menuPoll, &menuName] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* menu = qobject_cast<QMenu*>(top);
                if (!menu || !menu->isVisible()) continue;
                menuPoll->stop();
                menuPoll->deleteLater();
                menuName = menu->objectName();
                QAction* hide = menu->findChild<QAction*>(QStringLiteral("508"));
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(hide).center());
                return;
            }
        });
        menuPoll->start();
        s.key(Qt::Key_M);
        // The menu shown while a file is open is named "492".
        QCOMPARE(menuName, QStringLiteral("492"));

        Message confirm;
        // No keeps StandBy and the file open. The second X, answered Yes, closes logging, stops
        // the readers and leaves both port states at 0.
        answerNextMessage(confirm, QStringLiteral("No"));
        s.key(Qt::Key_X);
        QCOMPARE(confirm.title, QStringLiteral("Confirm Exit"));
        QCOMPARE(confirm.text, QStringLiteral("Exit Logging?"));
        QCOMPARE(s.state(), LoggingState::StandBy);
        QVERIFY(s.control().fileOpen());

        answerNextMessage(confirm, QStringLiteral("Yes"));
        s.key(Qt::Key_X);
        QCOMPARE(s.state(), LoggingState::Closed);
        QVERIFY(!s.log()->isVisible());
        QVERIFY(s.startButtonsShown());
        QCOMPARE(s.context.logging.screenState.load(), 0);
        QVERIFY(s.acquisition.called("stopReaders"));
        QCOMPARE(s.context.ports.instrumentPortState.load(), 0);
        QCOMPARE(s.context.ports.gpsPortState.load(), 0);

        // The file is read back after logging has closed. Each line, event or comment record
        // contributes its type letter and text, trimmed.
        DataFileReader reader(file, RECORD_LENGTH);
        const RecordLayout layout = layoutOf(kLx2.instrumentType, kLx2.productLine);
        QStringList events;
        for (std::size_t i = 0; i < reader.recordCount(); ++i) {
            const DataRecord r = decodeRecord(layout, reader.record(i).bytes);
            if (r.kind == RecordKind::Event || r.kind == RecordKind::Comment || r.kind == RecordKind::Line)
                events << QString::fromStdString(r.type + *r.text).trimmed();
        }
        QCOMPARE(events, (QStringList{"L1", "X$STARTED", "XPAUSED", "L2.00", "Cwire fence"}));

        // Ready for another start of logging.
        QTest::keyClick(s.window.get(), Qt::Key_L);
        // L starts Monitoring again at once; the file label is reset, with spaces where the name
        // stood.
        QCOMPARE(s.state(), LoggingState::Monitoring);
        QVERIFY(s.log()->isVisible());
        QCOMPARE(s.fileLabel(), QStringLiteral("File:        "));
    }

    // The data folder fills up while logging. The failed write of a reading
    // handler brings the "Data File" message up only after the handler has
    // returned, and once; readings are handled on while it is on screen; the
    // lost records show in the status band, clear of the speed caption;
    // Enter answers the message; with room again writing resumes by itself.
    void aFullDiskWhileLogging() {
        // Steps: File and Go with the buttons enabled by hand, then bursts of readings written
        // while the file may not grow.
        LoggingScreen s;
        test::HandshakePeer peer(s.instrument, "OK");
        QTest::keyClick(s.window.get(), Qt::Key_L);
        // enableStateButtons stands in for the first frame, so F and G work at once.
        s.control().enableStateButtons();
        s.key(Qt::Key_F);
        s.key(Qt::Key_G);
        QCOMPARE(s.state(), LoggingState::Logging);
        DataFile& file = s.control().dataFile();
        const std::filesystem::path path = file.path();
        int handled = 0;
        bool dialogInsideAHandler = false;
        // The reading handler is replaced by one that counts its calls, writes a 16-byte reading
        // and notes whether any modal dialog was up while a handler ran. The message must only
        // ever appear between handlers.
        s.log()->setWorkerHandler(WM_LX2_READING_1, [&] {
            ++handled;
            file.writeReading(std::string(16, 'T'), tickNow());
            dialogInsideAHandler = dialogInsideAHandler || QApplication::activeModalWidget();
        });
        // Posts n reading messages from another thread and joins it, so all n are queued before
        // the lambda returns, as a reader thread would post them.
        const auto readings = [&s](int n) {
            std::thread([&s, n] {
                for (int i = 0; i < n; ++i) s.log()->workerChannel().post(WM_LX2_READING_1, tickNow());
            }).join();
        };
        // Collects every visible MessageDialog among the top-level widgets; counting them catches
        // a second message as well as the first.
        const auto shownMessages = [] {
            QList<MessageDialog*> shown;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<MessageDialog*>(top); dialog && dialog->isVisible()) shown << dialog;
            return shown;
        };
        auto* warning = s.log()->findChild<QLabel*>(QStringLiteral("writeHealth"));
        const std::uintmax_t before = std::filesystem::file_size(path);
        {
            // While this scope lasts, the file may grow by only 10 bytes past its present size, so
            // the writes of both bursts fail. Leaving the scope gives the room back.
            test::FileSizeLimit full(before + 10);
            QVERIFY(full.set());
            readings(5);
            // All five handlers ran, exactly one message came up, and it did not come up inside
            // any of them.
            QTRY_COMPARE(handled, 5);
            QTRY_COMPARE(shownMessages().size(), 1);
            QVERIFY(!dialogInsideAHandler);
            MessageDialog* message = shownMessages().first();
            QCOMPARE(message->windowTitle(), QStringLiteral("Data File"));
            // Five more readings are handled while the message is still open, without a second
            // message. The status refresh is then given up to 15 s to show both bursts' 10 lost
            // records, with the warning's text quoted on failure.
            readings(5);
            QTRY_COMPARE(handled, 10);
            QCOMPARE(shownMessages().size(), 1);
            // The status refresh, not the handler, updates the warning: wait for the count of both bursts.
            QTRY_VERIFY2_WITH_TIMEOUT(warning->isVisible() && warning->text().contains(QStringLiteral("10 records lost")),
                                      qPrintable(QStringLiteral("the warning reads \"%1\"%2")
                                                     .arg(warning->text(), warning->isVisible() ? "" : ", hidden")),
                                      15000);
            const Rect& speed = s.log()->readoutLayout().speed;
            // The warning's rectangle must not overlap the speed caption's.
            QVERIFY(!warning->geometry().intersects(QRect(speed.x, speed.y, speed.width, speed.height)));
            // Enter answers the message, which then closes.
            QTest::keyClick(message, Qt::Key_Return);
            QTRY_COMPARE(shownMessages().size(), 0);
        }
        // The failed writes left nothing in the file. With room again, one reading adds exactly
        // one record, and the warning goes away by itself.
        QCOMPARE(std::filesystem::file_size(path), before);
        readings(1);
        QTRY_COMPARE(handled, 11);
        QCOMPARE(std::filesystem::file_size(path), before + RECORD_LENGTH);
        QTRY_VERIFY(!warning->isVisible());
    }

    // Each row sets whether the instrument is enabled, the GPS input, both port indices and
    // whether another context holds the instrument port first, then gives the one message
    // expected.
    void refusedStarts_data() {
        QTest::addColumn<int>("instrumentEnabled");
        QTest::addColumn<int>("gpsInput");
        QTest::addColumn<int>("instrumentPort");
        QTest::addColumn<int>("gpsPort");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // With both disabled there is nothing to log.
        QTest::newRow("both disabled") << 0 << 0 << kInstrumentPort << kGpsPort << false
                                       << "EM AND GPS DISABLED" << "Instrument Disabled and GPS Disabled";
        // Both devices on index 2, which the message calls COM3.
        QTest::newRow("shared port") << 1 << 1 << 2 << 2 << false << "Serial Port Issue"
                                     << "Serial Port COM3 Assigned to Instrument and GPS, please change port selection.";
        // Another context already has COM4 open, so this start cannot open it; the expected text
        // ends in a space as the program writes it.
        QTest::newRow("busy port") << 1 << 1 << kInstrumentPort << kGpsPort << true << "Serial Port"
                                   << "Cannot open COM4 ";
        // This test has no HandshakePeer, so the instrument never answers and the handshake fails.
        QTest::newRow("silent instrument") << 1 << 1 << kInstrumentPort << kGpsPort << false << "Connection Issue"
                                           << "Instrument OFF or Disconnected, or wrong COM port selected";
    }
    void refusedStarts() {
        QFETCH(int, instrumentEnabled);
        QFETCH(int, gpsInput);
        QFETCH(int, instrumentPort);
        QFETCH(int, gpsPort);
        QFETCH(bool, busy);
        QFETCH(QString, title);
        QFETCH(QString, text);
        LoggingScreen s;
        s.config.instrumentEnabled = instrumentEnabled;
        s.config.gpsInput = gpsInput;
        s.config.instrumentPort = instrumentPort;
        s.config.gpsPort = gpsPort;
        // A second context stands for another program holding the port; it is given the same
        // variant.
        SurveyContext otherProgram;
        otherProgram.variant = kLx2;
        test::RecordingMessages ignored;
        // The port is opened before L only in the busy row; the messages of that opening are
        // recorded and ignored.
        if (busy) QVERIFY(openInstrumentPort(s.config, otherProgram, ignored, false));

        Message seen;
        // The expected message is answered OK, and only its title and text are checked.
        answerNextMessage(seen, QStringLiteral("OK"));
        QTest::keyClick(s.window.get(), Qt::Key_L);
        QCOMPARE(seen.title, title);
        QCOMPARE(seen.text, text);
        // After a refusal the log window never shows, the start screen stays, and neither port
        // state is set.
        QVERIFY(!s.log()->isVisible());
        QVERIFY(s.startButtonsShown());
        QCOMPARE(s.context.logging.screenState.load(), 0);
        QCOMPARE(s.context.ports.instrumentPortState.load(), 0);
        QCOMPARE(s.context.ports.gpsPortState.load(), 0);
        QVERIFY(!QApplication::activeModalWidget());  // one message only
        // The other context's port is closed at the end, so no later test finds it busy.
        closeInstrumentPort(otherProgram);
    }

    void gpsOnlySurveyRefusesInstrumentCommands() {
        LoggingScreen s;
        // With instrumentEnabled 0 before L, Monitoring opens with File enabled at once and the
        // instrument port state at 0.
        s.config.instrumentEnabled = 0;
        QTest::keyClick(s.window.get(), Qt::Key_L);
        QCOMPARE(s.state(), LoggingState::Monitoring);
        QVERIFY(s.log()->stateButton(0)->isEnabled());
        QCOMPARE(s.context.ports.instrumentPortState.load(), 0);

        Message seen;
        answerNextMessage(seen, QStringLiteral("OK"));
        QTest::mouseClick(s.log()->stateButton(1), Qt::LeftButton);  // "N&ull"
        // Null needs the instrument, so here it only shows an information message; the text is
        // compared exactly as the program writes it.
        QCOMPARE(seen.title, QStringLiteral("INFORMATION"));
        QCOMPARE(seen.text, QStringLiteral("Option avaiable only when Instrument is enabled"));

        QTest::mouseClick(s.log()->stateButton(2), Qt::LeftButton);  // Exit from Monitoring asks nothing
        QCOMPARE(s.state(), LoggingState::Closed);
        QVERIFY(s.startButtonsShown());
    }

    // The panes with their ids, the map view buttons and the channel selectors
    // of a two-sensor EM61-LX2; "Toggle View" lays the screen out again without the map.
    void panesAndToggleView() {
        LoggingScreen s;
        // colourMapView 2 corresponds to the second selector of each sensor, which the check below
        // finds at indices 1 and 4 (i % 3 == 1).
        s.config.colourMapView = 2;
        test::HandshakePeer peer(s.instrument, "OK");
        int layouts = 0;
        // Counts layouts, so that the toggle below can be shown to lay the screen out exactly once
        // more.
        s.log()->setLayoutListener([&layouts] { ++layouts; });
        QTest::keyClick(s.window.get(), Qt::Key_L);
        QCOMPARE(s.state(), LoggingState::Monitoring);
        QVERIFY(layouts >= 1);

        QCOMPARE(s.log()->mapWnd()->objectName(), QStringLiteral("652"));
        QCOMPARE(s.log()->numbersWnd()->objectName(), QStringLiteral("650"));
        QCOMPARE(s.log()->speedWnd()->objectName(), QStringLiteral("651"));
        QCOMPARE(s.log()->colorBarWnd()->objectName(), QStringLiteral("653"));
        // The three curve panes share one object name; shownPanes tells them apart by slot.
        for (int i = 0; i < 3; ++i) QCOMPARE(s.log()->curveWnd(i)->objectName(), QStringLiteral("600"));
        // With the map, the shown panes are the map, curves B and C, both bar panes, numbers and
        // speed; curve A, decay and the colour bar stay hidden.
        QCOMPARE(shownPanes(s.log()), (QStringList{"652", "600B", "600C", "620", "630", "650", "651"}));
        // Six number labels, three per sensor, left sensor first.
        QCOMPARE(s.log()->numbersWnd()->labels(),
                 (std::vector<std::string>{"LE:", "LL:", "LF:", "RE:", "RL:", "RF:"}));
        QCOMPARE(s.log()->mapWnd()->width(), s.log()->layout().map.width);
        // The map pane's width is also published in the context's derived values.
        QCOMPARE(s.context.derived.mapPaneWidth, s.log()->layout().map.width);

        const QStringList mapLabels{"&Lf", "&Rt", "U&p", "&Dn", "Zm&+", "Zm&-", "&Fit All", "Enter Rev&iew",
                                    "&Exit Review"};
        // Buttons 470 to 478, found by object name: only the four panning buttons and the one at
        // MAP_ENTER_REVIEW are visible, and all of them are disabled until a data file is open.
        for (int i = 0; i < kMapViewButtonCount; ++i) {
            auto* button = s.log()->findChild<QPushButton*>(QString::number(470 + i));
            QVERIFY(button);
            QCOMPARE(button->text(), mapLabels[i]);
            const bool shownOutsideReview = i < 4 || i == MAP_ENTER_REVIEW;
            QCOMPARE(button->isVisible(), shownOutsideReview);
            QVERIFY(!button->isEnabled());  // no data file yet
        }
        // Six selectors, both sensors' L checked; a click goes to the control.
        QCOMPARE(s.log()->channelSelectorCount(), 6);
        for (int i = 0; i < 6; ++i) {
            QRadioButton* selector = s.log()->channelSelector(i);
            QVERIFY(selector->isVisible());
            QCOMPARE(selector->size(), QSize(14, 14));
            QCOMPARE(selector->isChecked(), i % 3 == 1);
        }

        // With a file open the panning buttons are enabled, while zooming stays hidden.
        s.control().enableStateButtons();
        s.key(Qt::Key_F);
        QCOMPARE(s.state(), LoggingState::StandBy);
        QVERIFY(s.log()->mapButton(MAP_LEFT)->isEnabled());
        QVERIFY(!s.log()->mapButton(MAP_ZOOM_IN)->isVisible());

        // Toggling hides the map, the panning buttons and the selectors, lays the screen out once
        // more and gives curve B more width; toggling back restores exactly the old width.
        const int widthWithMap = s.log()->curveWnd(1)->width();
        const int before = layouts;
        s.control().menuCommand(MENU_TOGGLE_VIEW);
        QVERIFY(!s.control().mapViewActive());
        QCOMPARE(layouts, before + 1);
        QCOMPARE(shownPanes(s.log()), (QStringList{"600B", "600C", "620", "630", "650", "651"}));
        QVERIFY(s.log()->curveWnd(1)->width() > widthWithMap);
        QVERIFY(!s.log()->mapButton(MAP_LEFT)->isVisible());
        QVERIFY(!s.log()->channelSelector(0)->isVisible());

        s.control().menuCommand(MENU_TOGGLE_VIEW);
        QVERIFY(s.log()->mapWnd()->isVisible());
        QCOMPARE(s.log()->curveWnd(1)->width(), widthWithMap);
    }

    // Without GPS input there is no map, no map buttons and no choice of views.
    void noGpsNoMap() {
        LoggingScreen s;
        // With gpsInput 0 before L there is no map from the start, so toggling leaves the same
        // panes.
        s.config.gpsInput = 0;
        test::HandshakePeer peer(s.instrument, "OK");
        QTest::keyClick(s.window.get(), Qt::Key_L);
        QCOMPARE(s.state(), LoggingState::Monitoring);
        QCOMPARE(shownPanes(s.log()), (QStringList{"600B", "600C", "620", "630", "650"}));
        s.control().menuCommand(MENU_TOGGLE_VIEW);
        QCOMPARE(shownPanes(s.log()), (QStringList{"600B", "600C", "620", "630", "650"}));
        QVERIFY(!s.log()->mapButton(MAP_LEFT)->isVisible());
        // The readout layout carries the text "GPS Disabled" for the GPS fields.
        QCOMPARE(s.log()->readoutLayout().gpsDisabledLabel, std::string("GPS Disabled"));
    }

    // What a reading and a fix put on the screen.
    void readouts() {
        LoggingScreen s;
        // alarmType 1 switches the alarm on for the showAlarmState checks below.
        s.config.alarmType = 1;
        test::HandshakePeer peer(s.instrument, "OK");
        QTest::keyClick(s.window.get(), Qt::Key_L);
        ScreenLogWnd* log = s.log();

        Em61Readout readout;
        // A readout with a notice puts its lines into the numbers pane.
        readout.notice = NoticeChange::Show;
        readout.noticeLines = {"Normalization:", " 12 E"};
        log->showInstrumentReadout(readout);
        QCOMPARE(log->numbersWnd()->notice(), (std::vector<std::string>{"Normalization:", " 12 E"}));

        // Resetting readout also clears its notice fields. The second readout then leaves the
        // notice empty and fills six values, battery, station and time exactly as given.
        readout = {};
        readout.reading = Lx2Reading{};
        readout.sensorCount = 2;
        readout.channelCount = 6;
        readout.channelTexts = {"     10.0", "     20.0", "     30.0", "     40.0", "     50.0", "     60.0"};
        readout.batteryText = " 10.1 V";
        // The warning background shows up as the battery warning.
        readout.batteryBackground = BATTERY_WARNING_BACKGROUND;
        readout.currentText = " 2.0 A";
        readout.counted = true;
        readout.stationText = "12.00      ";
        readout.loggingTimeText = "00:01:05";
        log->showInstrumentReadout(readout);
        QVERIFY(log->numbersWnd()->notice().empty());
        QCOMPARE(log->numbersWnd()->values().size(), std::size_t{6});
        QCOMPARE(log->numbersWnd()->values()[5], std::string("     60.0"));
        QVERIFY(log->batteryWarningShown());
        QCOMPARE(log->informationValue(INFO_STATION), std::string("12.00      "));
        QCOMPARE(log->informationValue(INFO_TIME), std::string("00:01:05"));

        GpsReadouts gps;
        // GPS texts are shown unchanged, and a red dilution background shows up as the dilution
        // warning.
        gps.quality = u"RTK4";
        gps.dilution = u" 00";
        gps.dilutionRedBackground = true;
        gps.fixCount = u"17    ";
        log->showGpsReadouts(gps);
        QCOMPARE(log->informationValue(INFO_QUALITY), std::string("RTK4"));
        QCOMPARE(log->informationValue(INFO_POSITIONS), std::string("17    "));
        QVERIFY(log->dilutionWarningShown());

        Em61AlarmState alarm;
        // With both flags up the result is RESULT_LEFT_RIGHT, and the outer two of the three boxes
        // are red with the middle one white; with both down, all three are white.
        alarm.alarmFlag = {true, true};
        alarm.alarmValue = {300, 100};
        QCOMPARE(log->showAlarmState(alarm), int(RESULT_LEFT_RIGHT));
        QCOMPARE(log->alarmFills(), (std::array<BoxFill, 3>{BoxFill::Red, BoxFill::White, BoxFill::Red}));
        alarm.alarmFlag = {false, false};
        QCOMPARE(log->showAlarmState(alarm), int(NO_ALARM_RESULT));
        QCOMPARE(log->alarmFills(), (std::array<BoxFill, 3>{BoxFill::White, BoxFill::White, BoxFill::White}));

        // Logging turns the numbers pane green; a lost connection covers it.
        s.control().enableStateButtons();
        // With the buttons enabled above, F and G put the screen into logging, which turns the
        // numbers pane green. The status tick picks up lostShown, hence the QTRY.
        s.key(Qt::Key_F);
        s.key(Qt::Key_G);
        QVERIFY(log->numbersWnd()->logging());
        s.context.logging.lostShown = true;
        QTRY_VERIFY(log->numbersWnd()->connectionLostShown());  // the status tick redraws
    }

    // The GPS lamps as a receiver's fixes blink them: the coloured lamp
    // changes side at every fix, green while the warning mask is met, red
    // when not. A connection break paints the lamps and the GPS fields solid
    // red, with latitude and longitude or with UTM; the next fix draws
    // them again.
    void gpsLampsAndConnectionBreak_data() {
        // 0 shows latitude and longitude, and 1 shows UTM; only UTM has a zone field that can turn
        // red.
        QTest::addColumn<int>("coordinatesDisplay");
        QTest::newRow("geodetic") << 0;
        QTest::newRow("UTM") << 1;
    }
    void gpsLampsAndConnectionBreak() {
        QFETCH(int, coordinatesDisplay);
        LoggingScreen s;
        s.config.nmeaData = 1;
        s.config.coordinatesDisplay = coordinatesDisplay;
        // The warning mask: DGPS quality, 5 satellites, dilution 4.0, with a sound when it is not
        // met.
        s.config.gpsMaskWarning = 1;
        s.config.gpsMaskQuality = 1;  // DGPS
        s.config.gpsMaskSatellites = 5;
        s.config.gpsMaskDilution = 4.0;
        s.config.audioGpsMaskWarning = 1;
        test::HandshakePeer peer(s.instrument, "OK");
        QTest::keyClick(s.window.get(), Qt::Key_L);
        QCOMPARE(s.state(), LoggingState::Monitoring);
        ScreenLogWnd* log = s.log();
        FixFeed feed(s.config, s.context, s.sounds, log);
        const ReadoutLayout& r = log->readoutLayout();
        // The two lamp circles inside the value rectangle of the lamps field.
        const auto lamps = lampCircles(r.fields[INFO_LAMPS].valueRect);
        const QColor green(0, 255, 0), red(255, 0, 0), white(255, 255, 255);

        feed.fix(gga45N9E(8));  // the mask is met
        QImage image = log->grab().toImage();
        // Which side lights first is not fixed; firstOnA records it, so the checks follow the
        // alternation from there.
        const bool firstOnA = pixelAt(image, lamps[0]) == green;
        QCOMPARE(pixelAt(image, lamps[firstOnA ? 0 : 1]), green);
        QCOMPARE(pixelAt(image, lamps[firstOnA ? 1 : 0]), white);
        // Four satellites miss the mask: the other lamp lights red, the first goes white, and one
        // warning sound is played.
        feed.fix(gga45N9E(4));  // too few satellites
        image = log->grab().toImage();
        QCOMPARE(pixelAt(image, lamps[firstOnA ? 1 : 0]), red);
        QCOMPARE(pixelAt(image, lamps[firstOnA ? 0 : 1]), white);
        QCOMPARE(s.sounds.taken(), std::vector<std::string>{"SOUND_GPSWARNING"});

        // Writing the link-break red fields into the context is enough for the next grab. It
        // paints both lamps and the satellites, dilution and coordinate fields red, plus the zone
        // with UTM, but not quality or positions.
        s.context.gpsReader.redFields = linkBreakRedFields(coordinatesDisplay);
        image = log->grab().toImage();
        for (const Rect& lamp : lamps) QCOMPARE(pixelAt(image, lamp), red);
        std::vector<InfoSlot> broken{INFO_SATELLITES, INFO_DILUTION, INFO_COORD1, INFO_COORD2};
        if (coordinatesDisplay != 0) broken.push_back(INFO_ZONE);
        for (const InfoSlot slot : broken) QCOMPARE(pixelAt(image, r.fields[slot].valueRect), red);
        QVERIFY(pixelAt(image, r.fields[INFO_QUALITY].valueRect) != red);
        QVERIFY(pixelAt(image, r.fields[INFO_POSITIONS].valueRect) != red);

        // The next sentence draws the fields again: at least one lamp is no longer red, and
        // dilution clears too.
        feed.fix(gga45N9E(8));
        image = log->grab().toImage();
        for (const InfoSlot slot : {INFO_SATELLITES, INFO_COORD1, INFO_COORD2})
            QVERIFY(pixelAt(image, r.fields[slot].valueRect) != red);
        QVERIFY(pixelAt(image, lamps[0]) != red || pixelAt(image, lamps[1]) != red);
        QVERIFY(pixelAt(image, r.fields[INFO_DILUTION].valueRect) != red);  // GGA carries the dilution
    }

    // With a UTM display the coordinate fields show the easting and the
    // northing in the chosen unit, "%12.2f" and the unit, and the zone field
    // "Z:"; choosing other units in the dialog relabels the fields at once.
    void utmReadoutsInEachUnit_data() {
        QTest::addColumn<int>("coordinatesDisplay");
        QTest::addColumn<double>("metresPerUnit");
        QTest::addColumn<QString>("unit");
        // Units per row: metres, international feet (0.3048 m) and US survey feet.
        QTest::newRow("metres") << 1 << 1.0 << " m";
        QTest::newRow("feet") << 2 << 0.3048 << " ft";
        QTest::newRow("US survey feet") << 3 << 0.304800609601219 << " USft";
    }
    void utmReadoutsInEachUnit() {
        QFETCH(int, coordinatesDisplay);
        QFETCH(double, metresPerUnit);
        QFETCH(QString, unit);
        LoggingScreen s;
        s.config.nmeaData = 1;
        s.config.coordinatesDisplay = coordinatesDisplay;
        test::HandshakePeer peer(s.instrument, "OK");
        QTest::keyClick(s.window.get(), Qt::Key_L);
        ScreenLogWnd* log = s.log();
        const ReadoutLayout& r = log->readoutLayout();
        // The labels read N:, E: and Z: from the start; the easting value is empty before the
        // first sentence.
        QCOMPARE(r.fields[INFO_COORD1].label, std::string("N:"));
        QCOMPARE(r.fields[INFO_COORD2].label, std::string("E:"));
        QCOMPARE(r.fields[INFO_ZONE].label, std::string("Z:"));
        QCOMPARE(log->informationValue(INFO_COORD2), std::string());  // "N/A" until a fix

        FixFeed feed(s.config, s.context, s.sounds, log);
        feed.fix(gga45N9E(8));
        // Expected metres for the GGA position. Traced for feet: 500000.00 / 0.3048 is 1640419.95,
        // printed as "  1640419.95" followed by " ft".
        const std::pair<InfoSlot, double> expected[] = {{INFO_COORD1, 4982950.40}, {INFO_COORD2, 500000.00}};
        for (const auto& [slot, metres] : expected) {
            const QString text = QString::fromStdString(log->informationValue(slot));
            // Twelve characters of number come first, then the unit; the number must lie within
            // 0.02 of the metres divided by metres per unit.
            QCOMPARE(text.size(), 12 + unit.size());
            QCOMPARE(text.mid(12), unit);
            QVERIFY(qAbs(text.left(12).toDouble() - metres / metresPerUnit) < 0.02);
        }
        // Longitude 9 east falls in zone 32.
        QCOMPARE(log->informationValue(INFO_ZONE), std::string("32"));

        // Back to latitude and longitude from the menu's dialog.
        whenModalOpens<CoordinatesUnitsDialog>([](CoordinatesUnitsDialog* dialog) {
            // Index 0 of the unit box, named "1004", is latitude and longitude. Accepting it sets
            // coordinatesDisplay to 0, relabels the first field Lat: and drops the zone field,
            // without waiting for another sentence.
            dialog->findChild<QComboBox*>(QStringLiteral("1004"))->setCurrentIndex(0);
            dialog->accept();
        });
        s.control().menuCommand(MENU_COORDINATES_UNITS);
        QCOMPARE(s.config.coordinatesDisplay, 0);
        QCOMPARE(r.fields[INFO_COORD1].label, std::string("Lat:"));
        QVERIFY(!r.used[INFO_ZONE]);
    }

    // The channel selectors are shown from the start of logging but work
    // only once the first data (and, with GPS, the first valid fix) came.
    void channelSelectorsWaitForTheFirstData() {
        LoggingScreen s;
        // colourMapView 1 starts on the first selector.
        s.config.colourMapView = 1;
        test::HandshakePeer peer(s.instrument, "OK");
        QTest::keyClick(s.window.get(), Qt::Key_L);
        QRadioButton* late = s.log()->channelSelector(1);
        QVERIFY(late->isVisible());
        for (int i = 0; i < 3; ++i) QVERIFY(!s.log()->channelSelector(i)->isEnabled());
        // A click on the disabled second selector changes nothing.
        QTest::mouseClick(late, Qt::LeftButton);
        QCOMPARE(s.config.colourMapView, 1);

        s.control().enableStateButtons();  // the fix handler or the reading handler, with the first data
        for (int i = 0; i < 3; ++i) QVERIFY(s.log()->channelSelector(i)->isEnabled());
        // Once enabled, the same click sets colourMapView to 2 and checks the selector.
        QTest::mouseClick(late, Qt::LeftButton);
        QCOMPARE(s.config.colourMapView, 2);
        QVERIFY(late->isChecked());
    }

    // The alarm indicator stands with or without the map: without it at the
    // right end of the line over the profiles, outlined black, white inside,
    // red while the alarm stands; nothing with the alarm off.
    void alarmIndicatorWithoutTheMap() {
        LoggingScreen s;
        s.config.alarmType = 1;
        // sensorCountIndex 0 is one sensor, hence a single box.
        s.config.sensorCountIndex = 0;
        test::HandshakePeer peer(s.instrument, "OK");
        QTest::keyClick(s.window.get(), Qt::Key_L);
        s.control().menuCommand(MENU_TOGGLE_VIEW);
        QVERIFY(!s.log()->mapWnd()->isVisible());
        const AlarmIndicatorGeometry& g = s.log()->readoutLayout().alarm;
        QCOMPARE(g.boxes.size(), std::size_t{1});
        const Rect& box = g.boxes[0];
        const Rect& profiles = s.log()->layout().profileArea;
        // The box starts inside the profile area's left edge, and the indicator's region ends
        // within the area's right edge and above its top.
        QVERIFY(box.x >= profiles.x && g.region.right() <= profiles.right() && g.region.bottom() <= profiles.y);

        QImage image = s.log()->grab().toImage();
        // Five pixels down, both side edges are black outline, and the inside is white.
        QCOMPARE(image.pixelColor(box.x, box.y + 5), QColor(Qt::black));
        QCOMPARE(image.pixelColor(box.right(), box.y + 5), QColor(Qt::black));
        QCOMPARE(pixelAt(image, alarmBoxInside(box)), QColor(Qt::white));

        Em61AlarmState alarm;
        alarm.alarmFlag = {true, false};
        // With the left flag up, the inside is painted red.
        s.log()->showAlarmState(alarm);
        image = s.log()->grab().toImage();
        QCOMPARE(pixelAt(image, alarmBoxInside(box)), QColor(255, 0, 0));

        // With alarmType 0, the next grab draws nothing: both the box's inside and its outline
        // show the window's button face.
        s.config.alarmType = 0;
        image = s.log()->grab().toImage();
        const QColor face = s.log()->QWidget::palette().color(QPalette::Button);
        QCOMPARE(pixelAt(image, alarmBoxInside(box)), face);
        QCOMPARE(image.pixelColor(box.x, box.y + 5), face);
    }

    // "Audio Tiks During Data Collection" switched in the audio dialog
    // reaches the running reader as the dialog closes.
    void audioTicksSwitchTakesEffectAtOnce() {
        LoggingScreen s;
        s.config.audioTicks = 1;
        test::HandshakePeer peer(s.instrument, "OK");
        // Installed before L, so the menu command opens the real audio dialog on this config.
        AudioDialogDisplay display(s.log(), s.config);
        s.log()->setDisplay(display);
        QTest::keyClick(s.window.get(), Qt::Key_L);
        whenModalOpens<AudioOptionsDialog>([](AudioOptionsDialog* dialog) {
            // The check box named "1005" is cleared and the dialog accepted; the setting then
            // reads 0 at once, and the acquisition has been told "ticksOff".
            dialog->findChild<QCheckBox*>(QStringLiteral("1005"))->setChecked(false);
            dialog->accept();
        });
        s.control().menuCommand(MENU_AUDIO_OPTIONS);
        QCOMPARE(s.config.audioTicks, 0);
        QVERIFY(s.acquisition.called("ticksOff"));
    }

    // A GPS-only data file has no instrument to offset from: both offsets
    // in force become zero (the swath's two halves equal), while the stored
    // settings keep theirs.
    void fileWithoutInstrumentZeroesBothOffsets() {
        LoggingScreen s;
        s.config.instrumentEnabled = 0;
        s.config.gpsOffsetX = 0.5;
        s.config.gpsOffsetY = 1.0;
        // deriveSettingsValues fills the derived values from the offsets before L; in Monitoring
        // the offset still shifts the swath, making the left side wider.
        deriveSettingsValues(kLx2, s.config, s.context);
        QTest::keyClick(s.window.get(), Qt::Key_L);
        QCOMPARE(s.state(), LoggingState::Monitoring);
        const auto& d = s.context.derived;
        QVERIFY(d.swathToLeftEdge > d.swathToRightEdge);
        // Opening the data file with no instrument sets the working Y offset to 0 and makes both
        // swath halves equal on screen and on the map, while the stored offsets stay 0.5 and 1.0.
        s.key(Qt::Key_F);
        QCOMPARE(s.state(), LoggingState::StandBy);
        QCOMPARE(d.workingGpsOffsetY, 0.0);
        QCOMPARE(d.swathToLeftEdge, d.swathToRightEdge);
        QCOMPARE(d.swathToLeftEdgeMap, d.swathToRightEdgeMap);
        QCOMPARE(s.config.gpsOffsetX, 0.5);
        QCOMPARE(s.config.gpsOffsetY, 1.0);
    }

    // The painted indicator: outlines black, insides as filled, letters at
    // both sides; with the alarm off the region is button face.
    void alarmIndicatorPainting() {
        const AlarmIndicatorGeometry g = alarmIndicatorGeometry(20, 662, 2, 8);
        const QColor face(240, 240, 240);
        // Paints into a dark blue 700x24 image, so any pixel the indicator leaves alone stays dark
        // blue. The fills for the three boxes are White, Red and Leave.
        auto paint = [&](int alarmType) {
            QImage image(700, 24, QImage::Format_RGB32);
            image.fill(Qt::darkBlue);
            QPainter painter(&image);
            drawAlarmIndicator(painter, g, alarmType, 1, {BoxFill::White, BoxFill::Red, BoxFill::Leave}, QFont(), face);
            return image;
        };
        const QImage on = paint(1);
        const Rect& middle = g.boxes[1];
        // The middle box is black on its left, right and bottom edges and red inside.
        QCOMPARE(on.pixelColor(middle.x, middle.y + 5), QColor(Qt::black));
        QCOMPARE(on.pixelColor(middle.right(), middle.y + 5), QColor(Qt::black));
        QCOMPARE(on.pixelColor(middle.x + 5, middle.bottom()), QColor(Qt::black));
        QCOMPARE(on.pixelColor(middle.x + 5, middle.y + 5), QColor(255, 0, 0));
        QCOMPARE(on.pixelColor(g.boxes[2].x + 5, 9), QColor(Qt::white));  // Leave paints white at paint time
        // Some pixel in the left letter's rectangle differs from the face colour, so the letter
        // was drawn.
        bool letterInk = false;
        for (int x = g.letterLeft.x; x < g.letterLeft.right(); ++x)
            for (int y = g.letterLeft.y; y < g.letterLeft.bottom(); ++y) letterInk |= on.pixelColor(x, y) != face;
        QVERIFY(letterInk);

        const QImage off = paint(0);
        // With the alarm off, each box's inside is the face colour, and the pixel just left of the
        // region keeps its dark blue.
        for (const Rect& box : g.boxes) QCOMPARE(off.pixelColor(box.x + 5, box.y + 5), face);
        QCOMPARE(off.pixelColor(g.region.x - 1, 9), QColor(Qt::darkBlue));  // nothing outside the region
    }

    // Landscape without the map, in the fonts the screen really uses: every
    // line of the information block and the speed caption inside the window
    // above the status band, off the panes and buttons.
    void landscapeWithoutMapTextsFit_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("sensors");
        // One row for each distinct landscape screen size, with one and with two sensors.
        for (const test::ScreenSize& screen : test::distinctScreens(false)) {
            for (const int sensors : {1, 2}) {
                const QString name = QStringLiteral("%1 %2 sensor").arg(QString::fromLatin1(screen.name)).arg(sensors);
                QTest::newRow(qPrintable(name)) << QSize(screen.screenWidth, screen.screenHeight) << sensors;
            }
        }
    }
    void landscapeWithoutMapTextsFit() {
        QFETCH(QSize, screen);
        QFETCH(int, sensors);
        LoggingScreen s(screen);
        // The settings take the sensor count minus one as the index.
        s.config.sensorCountIndex = sensors - 1;
        test::HandshakePeer peer(s.instrument, "OK");
        QTest::keyClick(s.window.get(), Qt::Key_L);
        QCOMPARE(s.state(), LoggingState::Monitoring);
        s.control().menuCommand(MENU_TOGGLE_VIEW);
        QVERIFY(!s.log()->mapWnd()->isVisible());

        // The information block must fit, with the battery and current fields in use, before the
        // rectangles are checked.
        const ReadoutLayout& r = s.log()->readoutLayout();
        QVERIFY(r.informationFits);
        QVERIFY(r.used[INFO_BATTERY] && r.used[INFO_CURRENT]);
        // The texts are the speed caption plus the label and value of every field that was laid
        // out; a zero-height label means the field was not placed.
        std::vector<QRect> texts{QRect(r.speed.x, r.speed.y, r.speed.width, r.speed.height)};
        for (const InfoField& f : r.fields) {
            if (f.labelRect.height == 0) continue;
            for (const Rect& t : {f.labelRect, f.valueRect}) texts.emplace_back(t.x, t.y, t.width, t.height);
        }
        // The client area leaves out the status band at the bottom.
        const QRect client(0, 0, s.log()->width(), s.log()->height() - kStatusBand);
        std::vector<QWidget*> occupied;
        // The obstacles are the visible direct children that are not labels, plus the pause
        // button, which is hidden now but shares the row while logging.
        for (QWidget* child : s.log()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible() && !qobject_cast<QLabel*>(child)) occupied.push_back(child);
        occupied.push_back(s.log()->pauseButton());  // shown in the same row while logging
        // Each text rectangle must lie inside the client area and cross no obstacle; a failure
        // names the text's position or the obstacle's object name.
        for (const QRect& text : texts) {
            QVERIFY2(client.contains(text),
                     qPrintable(QStringLiteral("text at %1,%2 outside").arg(text.x()).arg(text.bottom())));
            for (const QWidget* w : occupied)
                QVERIFY2(!text.intersects(w->geometry()), qPrintable(w->objectName()));
        }
    }

    void screenshots_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("map");
        QTest::addColumn<int>("coordinatesDisplay");
        QTest::addColumn<QString>("name");
        QTest::newRow("landscape map") << QSize(1024, 768) << true << 0 << "logging_screen_1024x768";
        QTest::newRow("landscape map UTM") << QSize(1024, 768) << true << 1 << "logging_screen_1024x768_utm";
        QTest::newRow("landscape profiles") << QSize(1024, 768) << false << 0 << "logging_screen_1024x768_nomap";
        QTest::newRow("small landscape map") << QSize(800, 600) << true << 0 << "logging_screen_800x600";
        QTest::newRow("small landscape profiles")
            << QSize(800, 600) << false << 0 << "logging_screen_800x600_nomap";
        QTest::newRow("small portrait map UTM") << QSize(768, 1024) << true << 1 << "logging_screen_768x1024_utm";
        QTest::newRow("wide landscape map UTM") << QSize(1920, 1080) << true << 3 << "logging_screen_1920x1080_utm";
        QTest::newRow("portrait map") << QSize(800, 1280) << true << 0 << "logging_screen_800x1280";
        QTest::newRow("portrait map UTM") << QSize(800, 1280) << true << 2 << "logging_screen_800x1280_utm";
        QTest::newRow("portrait profiles") << QSize(800, 1280) << false << 0 << "logging_screen_800x1280_nomap";
    }
    void screenshots() {
        QFETCH(QSize, screen);
        QFETCH(bool, map);
        QFETCH(int, coordinatesDisplay);
        QFETCH(QString, name);
        const QByteArray folder = qgetenv("VELOX_SCREENSHOT_DIR");
        // This test runs only with VELOX_SCREENSHOT_DIR set; the folder is created if needed.
        if (folder.isEmpty()) QSKIP("no screenshot folder");
        QDir().mkpath(QString::fromUtf8(folder));
        LoggingScreen s(screen);
        // Settings for a full picture: colour map, alarm, NMEA data and the row's coordinate
        // display.
        s.config.colourMapView = 1;
        s.config.alarmType = 1;
        s.config.nmeaData = 1;
        s.config.coordinatesDisplay = coordinatesDisplay;
        test::HandshakePeer peer(s.instrument, "OK");
        QTest::keyClick(s.window.get(), Qt::Key_L);
        s.control().enableStateButtons();
        // File, then the profile-only view if the row asks for it, then Go, so every picture shows
        // logging.
        s.key(Qt::Key_F);
        if (!map) s.control().menuCommand(MENU_TOGGLE_VIEW);
        s.key(Qt::Key_G);
        Em61Readout readout;
        readout.reading = Lx2Reading{};
        readout.sensorCount = 2;
        readout.channelCount = 6;
        readout.channelTexts = {"    123.4", "     56.7", "     12.3", "    101.0", "     48.2", "      9.9"};
        readout.batteryText = " 12.6 V";
        readout.currentText = " 2.1 A";
        readout.counted = true;
        readout.stationText = "14.00      ";
        readout.readingCountText = "57     ";
        readout.loggingTimeText = "00:02:41";
        s.log()->showInstrumentReadout(readout);
        FixFeed feed(s.config, s.context, s.sounds, s.log());
        // Two sentences a little apart, the second at quality 4, so the screen shows more than one
        // position.
        feed.fix(gga45N9E(11));
        feed.fix(withChecksum("GPGGA,120001,4500.001,N,00900.000,E,4,11,0.9,545.4,M,46.9,M,,"));
        s.control().enableStateButtons();  // redraws the screen, as the first fix does
        Em61AlarmState alarm;
        alarm.alarmFlag = {true, false};
        alarm.alarmValue = {150, 50};
        s.log()->showAlarmState(alarm);
        // The whole start window is grabbed and saved under the row's name, and the save must
        // succeed.
        QVERIFY(s.window->grab().save(QString::fromUtf8(folder) + "/" + name + ".png"));
    }

    // A filter calibration through the program's own readers and handlers:
    // each message opens only after the reading handler has returned, with
    // the instrument reader parked off the port (what the instrument sends
    // meanwhile waits unread and is thrown away after the answer), and the
    // factors found go into force and into the settings.
    void filterCalibrationAsksWithTheReaderParked() {
        InstrumentOnlySurvey s;
        test::PtyPair& instrument = s.instrument;
        SurveyConfig& config = s.config;
        SurveyContext& context = s.context;
        test::RecordingSounds& sounds = s.sounds;

        // The instrument sends a frame every 10 ms:
        // its offsets in the air, soil of factor 309.6 (left) and 404 (right) on the ground.
        QTest::keyClick(s.window.get(), Qt::Key_L);
        QTRY_COMPARE(context.logging.loggingState.load(), LoggingState::Monitoring);
        // lifted chooses which frame the stream sends: air frames while true, ground frames once
        // the second message is answered. stop ends the thread.
        std::atomic<bool> lifted{true};
        std::atomic<bool> stop{false};
        std::thread stream([&] {
            test::FrameValues air, ground;
            air.words = {5, 2, -4, 3};
            // Each ground word is its air word plus 27, 10, 35 and 10 in turn.
            ground.words = {5 + 27, 2 + 10, -4 + 35, 3 + 10};
            while (!stop) {
                instrument.send(test::wireFrame(lifted ? air : ground));
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        LoggingControl& control = s.control();
        // Calibration starts only after frames have reached the window and enabled File.
        QTRY_VERIFY(control.stateButtonEnabled(0));

        Message start;
        // The first message is answered OK, and its title is checked.
        answerNextMessage(start, "OK");
        control.menuCommand(MENU_CALIBRATION);
        QTRY_COMPARE(start.title, QStringLiteral("Filter Calibration Part 1"));

        struct WhileShown {
            QString title;
            // insideAHandler starts true, so a hook that never ran fails the check below.
            bool insideAHandler = true;
            int unreadBefore = 0;
            int unreadAfter = 0;
            bool watchdogQuiet = false;
            bool buttonsOff = false;
        } ground;
        whenModalOpens<MessageDialog>([&](MessageDialog* dialog) {
            ground.title = dialog->windowTitle();
            // Recorded while the second message is up: whether a handler is running, whether the
            // context marks the calibration dialog open, File disabled with Exit enabled, and the
            // unread bytes before and after 200 ms, which must grow while the reader is parked.
            // The instrument then switches to ground frames before OK.
            ground.insideAHandler = HandOverChannel::handlerRunning();
            ground.watchdogQuiet = context.calibration.calibrationDialogOpen;
            ground.buttonsOff = !control.stateButtonEnabled(0) && control.stateButtonEnabled(2);
            ground.unreadBefore = instrument.pendingInput();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ground.unreadAfter = instrument.pendingInput();
            lifted = false;
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        });
        QTRY_COMPARE_WITH_TIMEOUT(ground.title, QStringLiteral("Filter Calibration Part 2"), 10000);
        QVERIFY(!ground.insideAHandler);  // the handler had finished with its frame
        QVERIFY2(ground.unreadAfter > ground.unreadBefore, "the reader reads nothing while the message is open");
        QVERIFY(ground.watchdogQuiet);
        QVERIFY(ground.buttonsOff);

        Message complete;
        answerNextMessage(complete, "OK");
        // The factors shown end up in the config, and the instrument link was not judged broken
        // during the wait.
        QTRY_COMPARE_WITH_TIMEOUT(complete.title, QStringLiteral("Filter Calibration Complete"), 10000);
        QCOMPARE(complete.text, QStringLiteral("Filter Factor for Left  Sensor = 309.6\n"
                                              " Filter Factor for Right Sensor = 404.0\n"
                                              "Press OK to accept the calibration\n"
                                              "or CANCEL to restore previous values\n"));
        QTRY_VERIFY(control.stateButtonEnabled(0));
        QVERIFY(!context.calibration.calibrationDialogOpen);
        QVERIFY(std::abs(config.filterFactorLeft - 309.6) < 0.01);
        QVERIFY(std::abs(config.filterFactorRight - 404.0) < 0.01);
        QVERIFY(!context.logging.instrumentLinkBroken);
        // Unread bytes fall back under 100 once the reader reads again, and the last sound played
        // is a beep.
        QTRY_VERIFY(instrument.pendingInput() < 100);  // the reader reads again
        QVERIFY(sounds.taken().size() >= 2 && sounds.taken().back() == "SOUND_BEEP");

        // Logging is left and the stream stopped; settings loaded into fresh objects must hold the
        // new right factor.
        control.exitLogging();
        stop = true;
        stream.join();
        SurveyConfig saved;
        SurveyContext scratch;
        loadSettings(kLx2, saved, scratch);
        QVERIFY(std::abs(saved.filterFactorRight - 404.0) < 0.01);
    }

    // OK in "Profile Display Options" draws the curves again from the data
    // file in their new pens: the profile of the survey so far is still there.
    // The window stalls while the instrument goes on: frames read before
    // Pause and still waiting for the window are readings of the survey, in
    // the file before "PAUSED"; none is dropped or counted lost.
    void framesWaitingAtPauseAreWrittenBeforeIt() {
        InstrumentOnlySurvey s;
        SurveyContext& context = s.context;
        int handled = 0;
        loggingWithNothingWaiting(s, handled);
        // A failed check inside the helper ends only the helper, so the test stops here itself.
        if (QTest::currentTestFailed()) return;
        LoggingControl& control = s.control();
        const std::filesystem::path file = control.dataFile().path();

        // At least six frames wait while the window is stalled; waiting is their exact number.
        QVERIFY(s.queueFrames(6));
        const int waiting = static_cast<int>(context.em61.frameBuffer.size());
        // pause() runs before any of these frames reach the window, yet the file already holds
        // every reading: handled plus waiting, all before PAUSED.
        control.pause();
        QCOMPARE(context.logging.loggingState.load(), LoggingState::StandBy);
        ReadingsAroundPause found = readingsAroundPause(file);
        QVERIFY(found.paused);
        QCOMPARE(found.before, handled + waiting);
        // The queued messages arrive now and must add nothing after PAUSED; no reading is counted
        // lost, and the write-health text is empty.
        QTest::qWait(100);  // the waiting messages reach the window now
        found = readingsAroundPause(file);
        QCOMPARE(found.after, 0);
        QCOMPARE(control.dataFile().writeHealth().readingsLost, uint64_t(0));
        QVERIFY(control.writeHealthText().empty());
    }

    // The last position of the survey's limit is handled while frames read
    // before and after it still wait: all of them reach the file before it is
    // closed; the operator is told, and answering leaves logging and ends the
    // program through its Exit.
    void framesWaitingAtTheFixLimitAreWrittenBeforeTheClose() {
        InstrumentOnlySurvey s(true);
        SurveyContext& context = s.context;
        int handled = 0;
        loggingWithNothingWaiting(s, handled);
        if (QTest::currentTestFailed()) return;
        LoggingControl& control = s.control();
        const std::filesystem::path file = control.dataFile().path();
        // One position short of the limit, so the next logged sentence reaches it.
        context.gpsReader.loggedFixCount = MAX_LOGGED_FIXES - 1;

        // Stalled: frames, the position that reaches the limit, more frames.
        QVERIFY(s.queueFrames(3));
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // positions are passed on a second apart
        s.gps.send(gga45N9E(8) + "\r\n");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Busy-waits without processing events, so the window stays stalled until the reader has
        // handed the sentence on; exactly one must have been handed.
        while (context.gpsReader.handedSentences.size() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        QCOMPARE(context.gpsReader.handedSentences.size(), std::size_t(1));
        // More frames queue behind the sentence; waiting counts every frame still waiting,
        // including the three sent before it.
        QVERIFY(s.queueFrames(6));
        const int waiting = static_cast<int>(context.em61.frameBuffer.size());

        Message told;
        answerNextMessage(told, "OK");
        // When the limit message comes, every waiting frame is already in the file and none is
        // counted lost.
        QTRY_COMPARE(told.title, QString::fromLatin1(FIX_LIMIT_TITLE.data(), FIX_LIMIT_TITLE.size()));
        QCOMPARE(readingsAroundPause(file).before, handled + waiting);
        QCOMPARE(control.dataFile().writeHealth().readingsLost, uint64_t(0));
        // Answered: logging is left as by its Exit, and the program ends.
        QTRY_COMPARE(context.logging.loggingState.load(), LoggingState::Closed);
        QCOMPARE(context.logging.screenState.load(), 0);
        QTRY_VERIFY(!s.window->isVisible());
    }

    void profilesRedrawnFromTheFileAfterTheirOptions() {
        InstrumentOnlySurvey s;
        test::PtyPair& instrument = s.instrument;
        SurveyConfig& config = s.config;
        SurveyContext& context = s.context;
        QTest::keyClick(s.window.get(), Qt::Key_L);
        QTRY_COMPARE(context.logging.loggingState.load(), LoggingState::Monitoring);
        std::atomic<bool> stop{false};
        std::thread stream([&] {
            test::FrameValues frame;
            for (int n = 0; !stop; ++n) {
                // The first word alternates every 20 frames: frames 0 to 19 send 200 and frames 20
                // to 39 send 350, so the curve has steps to draw.
                frame.words = {static_cast<int16_t>(200 + 150 * (n / 20 % 2)), 100, 300, 100};
                instrument.send(test::wireFrame(frame));
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        LoggingControl& control = s.control();
        QTRY_VERIFY(control.stateButtonEnabled(0));
        control.file();
        control.go();
        const std::filesystem::path file = control.dataFile().path();
        // Waits until the file is larger than 200 * 27 bytes, then pauses.
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::file_size(file) > 200 * 27, 10000);
        control.pause();
        QCOMPARE(context.logging.loggingState.load(), LoggingState::StandBy);

        QWidget* profile = s.window->logWindow()->curveWnd(1);
        // Counts the pixels of exactly one colour, alpha dropped, in curve B's pane.
        const auto curvePixels = [&](QRgb colour) {
            const QImage image = profile->grab().toImage().convertToFormat(QImage::Format_RGB32);
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) count += (image.pixel(x, y) & 0xFFFFFF) == colour;
            return count;
        };
        const QRgb before = config.profileColour[0] & 0xFFFFFF;
        // More than 50 pixels are in the first profile colour before the dialog.
        QVERIFY(curvePixels(before) > 50);

        // The options form is accepted as it stands. Afterwards the curve must again show more
        // than 50 pixels in the colour now in force, redrawn from the file.
        whenModalOpens<FormDialog>([](FormDialog* dialog) { dialog->accept(); });
        control.menuCommand(MENU_PROFILE_OPTIONS);
        QVERIFY2(curvePixels(config.profileColour[0] & 0xFFFFFF) > 50, "the profile was left empty");

        stop = true;
        stream.join();
        Message confirm;
        // Exit asks for confirmation, answered Yes.
        answerNextMessage(confirm, "Yes");
        control.exitLogging();
        QCOMPARE(confirm.title, QStringLiteral("Confirm Exit"));
    }

    void coordinatesUnitsDialog() {
        int display = 3;
        // Built from 1 and display 3, the unit box has four entries with "UTM US Feet" selected,
        // the same index 3 that utmReadoutsInEachUnit uses for US survey feet.
        const CoordinatesUnitsChoice choice = coordinatesUnitsChoice(1, display);
        CoordinatesUnitsDialog dialog(nullptr, choice);
        QCOMPARE(dialog.objectName(), QStringLiteral("COORDINATESUNITS"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Set Coordinates Display Units"));
        auto* units = dialog.findChild<QComboBox*>(QStringLiteral("1004"));
        QVERIFY(units);
        QCOMPARE(units->count(), 4);
        QCOMPARE(units->currentText(), QStringLiteral("UTM US Feet"));
        // Both buttons, named "1" and "2", must exist.
        QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("1")));
        QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("2")));
    }
};

// Generates the main function that runs each private slot of LoggingScreenTest in order.
QTEST_MAIN(LoggingScreenTest)
#include "logging_screen_test.moc"
