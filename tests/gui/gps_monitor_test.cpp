// The GPS monitor over the start screen, against a receiver played on a
// pseudo-terminal: lines listed as they come, "NO DATA" after a silence,
// Go, Pause, Send and Exit by keys, the command sent exactly and never cut,
// the bounded list, and a port that cannot be opened.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <memory>

#include "acquisition/monitor_gps_wnd.h"
#include "app/start_wnd.h"
#include "dialog_pictures.h"
#include "modal_dialogs.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/qt/form_dialog.h"
#include "platform/qt/message_dialog.h"
#include "serial_pty.h"

using namespace velox;

namespace {

// The instrument variant every start window in this file is built with; all tests run against the
// same instrument type and product line.
const Variant kLx2{InstrumentType::Em61Lx2, ProductLine::Velox, {}};
// Port indices count from zero: index 5 is the port the refusal message below calls COM6, and the
// pseudo-terminal is registered under this index.
constexpr int kGpsPort = 5;  // COM6
// Waits on conditions end here only when the test would otherwise hang.
constexpr int kHang = 30'000;

// Each test builds its own Monitor over a private data folder and a pseudo-terminal receiver. The
// window is declared last, so it is destroyed first, while the config and context it was built
// with still exist.
struct Monitor {
    // The environment is redirected and the receiver registered before the StartWnd is
    // constructed, so whatever the window reads or opens afterwards sees the temporary folder and
    // the pseudo-terminal. The default size is the 1024x768 landscape screen.
    explicit Monitor(QSize screen = {1024, 768}) {
        qputenv("PROGRAMDATA", dataRoot.path().toUtf8());
        qputenv("HOME", dataRoot.path().toUtf8());
        gps.registerAs(kGpsPort);
        window = std::make_unique<StartWnd>(kLx2, config, context, screen);
        window->show();
    }
    // The monitor is reached through the start window on every call rather than held in a member.
    MonitorGPSWnd* monitor() const { return window->gpsMonitorWindow(); }
    // Keys go straight to the monitor widget, not to whatever has focus, so the tests drive the
    // monitor's own key handling.
    void key(Qt::Key k) { QTest::keyClick(monitor(), k); }
    // Copies the texts of the monitor's list in order, top row first; once the list has
    // overflowed, the first entry is the oldest line still kept.
    QStringList lines() const {
        QStringList shown;
        for (int i = 0; i < monitor()->lineList()->count(); ++i) shown << monitor()->lineList()->item(i)->text();
        return shown;
    }
    // The first start-screen button stands for all of them: visible means the start screen is
    // back, and hidden means a child screen covers it.
    bool startButtonsShown() const { return window->startButton(0)->isVisible(); }

    QTemporaryDir dataRoot;
    test::PtyPair gps;
    SurveyConfig config;
    SurveyContext context;
    std::unique_ptr<StartWnd> window;
};

// Opens GetGPSMessage with S and runs `act` on it; a dialog `act` leaves open is cancelled.
void onSendDialog(Monitor& m, const std::function<void(FormDialog*)>& act) {
    // Stays false unless the hook ran; the QVERIFY at the end turns an S key that opened no dialog
    // into a failure rather than a silent pass.
    bool opened = false;
    // The hook must be armed before S is pressed, because the dialog runs modally inside the key
    // click and only the polling timer gets control while it is open.
    QPointer<QTimer> poll = test::whenModalOpens<FormDialog>([&](FormDialog* dialog) {
        opened = true;
        act(dialog);
        // Rejecting a dialog that act left open ends its modal loop, so the key click, and with it
        // this function, can return.
        if (dialog->isVisible()) dialog->reject();
    });
    m.key(Qt::Key_S);
    // Stops the poll when no dialog came. The QPointer reads null once the timer is gone, and
    // deleting null does nothing.
    delete poll.data();
    QVERIFY(opened);
}

}  // namespace

// Every slot builds its own Monitor, so no window, port or setting carries over from one test to
// the next.
class GpsMonitorTest : public QObject {
    Q_OBJECT
private slots:
    // Hiding or closing windows, as Exit does, must not end the application between slots.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // One landscape and one portrait screen, so the monitor and its pictures are checked in both
    // orientations.
    void linesArriveAndExitReturns_data() {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("1024x768") << QSize(1024, 768);
        QTest::newRow("800x1280") << QSize(800, 1280);
    }
    void linesArriveAndExitReturns() {
        QFETCH(QSize, screen);
        Monitor m(screen);
        // O on the start window opens the monitor. The checks below describe the state it opens
        // in: screen state 2 (0 is the start screen), the start buttons hidden, the default
        // command filled in, and the reader running with Pause offered instead of Go.
        QTest::keyClick(m.window.get(), Qt::Key_O);
        QVERIFY(m.monitor()->isVisible());
        QCOMPARE(m.context.logging.screenState.load(), 2);
        QVERIFY(!m.startButtonsShown());
        QCOMPARE(m.monitor()->commandEdit()->text(), QStringLiteral("$PASHS,NME,SAT,A,ON"));
        QVERIFY(m.monitor()->button(MonitorGPSWnd::PAUSE)->isVisible());
        QVERIFY(!m.monitor()->button(MonitorGPSWnd::GO)->isVisible());

        // Noise before "$" is no line; a bare line feed takes the last character.
        m.gps.send("xx\x01$GPGGA,123519,4807.038,N*47\r\n$GPGSA,A,3\n$GPVTG,\x7f\xff,x\r\n");
        // Three lines are expected: the GGA one intact, the GSA one a character short, and the VTG
        // one with its two bytes outside printable ASCII written as hex in angle brackets.
        QTRY_COMPARE(m.lines().size(), 3);
        QCOMPARE(m.lines()[0], QStringLiteral("$GPGGA,123519,4807.038,N*47"));
        QCOMPARE(m.lines()[1], QStringLiteral("$GPGSA,A,"));
        QCOMPARE(m.lines()[2], QStringLiteral("$GPVTG,<7F><FF>,x"));
        // Twenty more lines fill the list for the screenshot; with the three above, that makes 23.
        for (int i = 0; i < 20; ++i) m.gps.send("$GPGGA,filler line for the picture*00\r\n");
        QTRY_COMPARE(m.lines().size(), 23);
        // The screen size, for example "1024x768", goes into both picture names, so the two data
        // rows do not overwrite each other's files.
        const QString size = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
        saveScreenshot(m.window->grab().toImage(), "gps-monitor-" + size);
        // The Send dialog is only pictured here. act leaves it open, so onSendDialog rejects it
        // and nothing is written to the receiver.
        onSendDialog(m, [&](FormDialog* dialog) {
            saveScreenshot(dialogOverWindow(*m.window, *dialog, true), "dialog-GetGPSMessage-" + size);
        });

        // X leaves the monitor: it is hidden, the screen state is back to 0, the start buttons
        // show, the context holds no GPS port and the reader has stopped.
        m.key(Qt::Key_X);
        QVERIFY(!m.monitor()->isVisible());
        QCOMPARE(m.context.logging.screenState.load(), 0);
        QVERIFY(m.startButtonsShown());
        QVERIFY(!m.context.ports.gpsPort.load());
        QVERIFY(!m.monitor()->reader().running());
        // The start screen has the keys again.
        QTest::keyClick(m.window.get(), Qt::Key_Tab);
        // From the first button, one Tab selects button 1, which shows that the start window
        // handles keys again once the monitor is gone.
        QCOMPARE(m.context.screen.selectedButton, 1);
    }

    // The silence is counted from the last line on the reader's clock: after
    // exactly seven seconds there is none (the next line then follows the
    // last with nothing between), after more there is "NO DATA", and again
    // after each further silence.
    void noDataAfterSevenSilentSeconds() {
        // The reader takes its time from this manual clock, which moves only on advance. The test
        // therefore never waits seven real seconds, and the long QTRY timeouts are there only
        // against a hang.
        test::ManualClock clock{1'000'000};
        Monitor m;
        QTest::keyClick(m.window.get(), Qt::Key_O);
        // A first line read: the reader runs and counts the silence from it.
        m.gps.send("$GPGGA,1*00\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(m.lines(), QStringList{"$GPGGA,1*00"}, kHang);
        // Exactly the silence limit has passed since the first line, which is not more than the
        // limit, so the next line follows with no "NO DATA" between.
        clock.advance(MONITOR_SILENCE_MS);
        m.gps.send("$GPGGA,2*00\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(m.lines().size(), 2, kHang);
        QCOMPARE(m.lines(), (QStringList{"$GPGGA,1*00", "$GPGGA,2*00"}));
        // One millisecond past the limit with nothing sent, the monitor adds "NO DATA" by itself
        // as the third entry.
        clock.advance(MONITOR_SILENCE_MS + 1);
        QTRY_COMPARE_WITH_TIMEOUT(m.lines().size(), 3, kHang);
        QCOMPARE(m.lines().last(), QStringLiteral("NO DATA"));
        // A line after "NO DATA" restarts the count, and a second silence past the limit adds a
        // second "NO DATA"; the whole list is compared at the end.
        m.gps.send("$GPGGA,3*00\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(m.lines().size(), 4, kHang);
        clock.advance(MONITOR_SILENCE_MS + 1);
        QTRY_COMPARE_WITH_TIMEOUT(m.lines().size(), 5, kHang);
        QCOMPARE(m.lines(), (QStringList{"$GPGGA,1*00", "$GPGGA,2*00", "NO DATA", "$GPGGA,3*00", "NO DATA"}));
        m.key(Qt::Key_X);
    }

    // Each row gives the keys pressed after opening, the button that must then be the default, and
    // whether the monitor runs (Pause shown, Go hidden, reader not paused) or is paused (the
    // reverse).
    void buttonsAndKeys_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<bool>("running");
        using B = MonitorGPSWnd;
        QTest::newRow("opened") << QList<int>{} << int(B::PAUSE) << true;
        // Tab never lands on the hidden Go button: after three Tabs, Pause is the default again.
        QTest::newRow("tab skips Go") << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab} << int(B::PAUSE) << true;
        // Left from Pause wraps round to Exit.
        QTest::newRow("left wraps") << QList<int>{Qt::Key_Left} << int(B::EXIT) << true;
        // P pauses: Go takes Pause's place and becomes the default, and the reader is paused.
        QTest::newRow("P: Go takes the default") << QList<int>{Qt::Key_P} << int(B::GO) << false;
        // While paused, Pause is the hidden button and Down passes over it, so three Downs come
        // back to Go.
        QTest::newRow("paused, down skips Pause") << QList<int>{Qt::Key_P, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}
                                                  << int(B::GO) << false;
        // Return presses the default. On Pause it pauses and makes Go the default; the second
        // Return, on Go, resumes with Pause as the default again.
        QTest::newRow("enter on Pause, enter on Go") << QList<int>{Qt::Key_Return, Qt::Key_Return} << int(B::PAUSE)
                                                     << true;
        // While paused, Up moves the default from Go round to Exit; G then resumes without taking
        // the default back.
        QTest::newRow("G keeps another default") << QList<int>{Qt::Key_P, Qt::Key_Up, Qt::Key_G} << int(B::EXIT)
                                                 << true;
        // Keys with no meaning here change nothing: the monitor still runs with Pause as the
        // default.
        QTest::newRow("other keys ignored") << QList<int>{Qt::Key_F1, Qt::Key_5, Qt::Key_Space} << int(B::PAUSE)
                                            << true;
    }
    void buttonsAndKeys() {
        QFETCH(QList<int>, keys);
        QFETCH(int, defaultButton);
        QFETCH(bool, running);
        Monitor m;
        QTest::keyClick(m.window.get(), Qt::Key_O);
        // Keys reach the monitor in the row's order.
        for (int key : keys) m.key(Qt::Key(key));
        QCOMPARE(m.monitor()->defaultButton(), defaultButton);
        // The index the monitor reports and the button Qt marks as default must agree.
        QVERIFY(m.monitor()->button(MonitorGPSWnd::Button(defaultButton))->isDefault());
        QCOMPARE(m.monitor()->running(), running);
        QCOMPARE(m.monitor()->button(MonitorGPSWnd::PAUSE)->isVisible(), running);
        QCOMPARE(m.monitor()->button(MonitorGPSWnd::GO)->isVisible(), !running);
        QCOMPARE(m.monitor()->reader().paused(), !running);
        QVERIFY(m.monitor()->isVisible());
        m.key(Qt::Key_X);
    }

    // Paused, the reader reads nothing: a line sent while it is parked waits
    // whole in the port. Go empties what came meanwhile, so the first line
    // shown is the one sent after Go.
    void pausedLinesNeverArrive() {
        Monitor m;
        QTest::keyClick(m.window.get(), Qt::Key_O);
        m.key(Qt::Key_P);
        // Waits until the reader is parked off the port, so the line below cannot be partly taken
        // by a read already under way.
        QTRY_VERIFY_WITH_TIMEOUT(m.monitor()->reader().parked(), kHang);
        const std::string held = "$GPGGA,while paused*00\r\n";
        m.gps.send(held);
        // All of the line's bytes still wait in the pseudo-terminal, so the paused reader consumed
        // none of them.
        QTRY_COMPARE_WITH_TIMEOUT(m.gps.pendingInput(), int(held.size()), kHang);
        // G resumes and empties the port first, so the held line is dropped and only the line sent
        // after G is listed.
        m.key(Qt::Key_G);
        m.gps.send("$GPGGA,after*00\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(!m.lines().isEmpty(), kHang);
        QCOMPARE(m.lines(), QStringList{"$GPGGA,after*00"});
        m.key(Qt::Key_X);
    }

    void sendWritesTheAcceptedCommandAndCr() {
        Monitor m;
        QTest::keyClick(m.window.get(), Qt::Key_O);
        // The monitor is paused before sending; the checks after the dialog show that an accepted
        // Send leaves it running with Pause as the default.
        m.key(Qt::Key_P);
        onSendDialog(m, [](FormDialog* dialog) {
            QCOMPARE(dialog->objectName(), QStringLiteral("GetGPSMessage"));
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Send Message to GPS Receiver"));
            // The dialog's field, named "1203", starts with the monitor's current command. It is
            // changed here, and the button named "1" accepts it.
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("1203"));
            QCOMPARE(edit->text(), QStringLiteral("$PASHS,NME,SAT,A,ON"));
            edit->setText(QStringLiteral("$PASHS,NME,GGA,A,ON"));
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        });
        // The receiver gets exactly the accepted text followed by CR LF, and the monitor's command
        // field now holds the new text.
        QCOMPARE(m.gps.receive(), std::string("$PASHS,NME,GGA,A,ON\r\n"));
        QCOMPARE(m.monitor()->commandEdit()->text(), QStringLiteral("$PASHS,NME,GGA,A,ON"));
        QVERIFY(m.monitor()->running());
        QCOMPARE(m.monitor()->defaultButton(), int(MonitorGPSWnd::PAUSE));
        // The receiver's answer is listed like any other line.
        m.gps.send("$PASHR,ACK*3D\r\n");
        QTRY_COMPARE(m.lines(), QStringList{"$PASHR,ACK*3D"});

        // Cancel sends nothing.
        onSendDialog(m, [](FormDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
        // After Escape the receiver has received nothing.
        QCOMPARE(m.gps.receive(), std::string());
        m.key(Qt::Key_X);
    }

    void aCommandThatDoesNotFitIsRefusedNotCut() {
        Monitor m;
        QTest::keyClick(m.window.get(), Qt::Key_O);
        // 27 characters is the longest command that can be sent; one more character is appended
        // below to go one past it.
        const QString fits = QStringLiteral("$PASHS,NME,GGA,A,ON,0.5,XYZ");
        QCOMPARE(fits.size(), 27);
        // 28 characters, one too many.
        m.monitor()->commandEdit()->setText(fits + "0");
        QString refusal;
        onSendDialog(m, [&](FormDialog* dialog) {
            // The refusal opens as a second modal over the Send dialog while OK is being clicked.
            // Its text is kept, and the message is closed with done(1).
            test::whenModalOpens<MessageDialog>([&refusal](MessageDialog* message) {
                refusal = message->findChild<QLabel*>(QStringLiteral("550"))->text();
                message->done(1);
            });
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
            // After the refusal the Send dialog stays open with all 28 characters untouched, not
            // cut to 27; once shortened to 27, OK is accepted.
            QVERIFY(dialog->isVisible());
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("1203"));
            QCOMPARE(edit->text(), fits + "0");
            edit->setText(fits);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        });
        // The refusal counts the characters typed (28) against the limit (27).
        QCOMPARE(refusal, QStringLiteral("The message has 28 characters; at most 27 can be sent.\nPlease shorten it."));
        // Only the accepted 27-character command and CR LF reach the receiver; nothing of the
        // refused one was written.
        QCOMPARE(m.gps.receive(), fits.toStdString() + "\r\n");
        m.key(Qt::Key_X);
    }

    void theListKeepsTheNewestLines() {
        Monitor m;
        QTest::keyClick(m.window.get(), Qt::Key_O);
        std::string burst;
        // Lines "$GPGGA,0" up to limit + 149 go out in one burst. The last one expected,
        // "$GPGGA,2149", is limit + 149, so the limit here is 2000.
        for (int i = 0; i < int(MONITOR_LINE_LIMIT) + 150; ++i) burst += "$GPGGA," + std::to_string(i) + "\r\n";
        m.gps.send(burst);
        // Waits for the last line before counting, since the burst is read in pieces.
        QTRY_VERIFY(!m.lines().isEmpty() && m.lines().last() == QStringLiteral("$GPGGA,2149"));
        QCOMPARE(m.lines().size(), int(MONITOR_LINE_LIMIT));
        QCOMPARE(m.lines().first(), QStringLiteral("$GPGGA,150"));
        m.key(Qt::Key_X);
    }

    void withGpsDisabledNothingIsOpened() {
        Monitor m;
        // gpsInput is set after the window is built but before O, so its value is read when the
        // monitor opens. With 0, the monitor still shows but opens no port and starts no reader.
        m.config.gpsInput = 0;
        QTest::keyClick(m.window.get(), Qt::Key_O);
        QVERIFY(m.monitor()->isVisible());
        QVERIFY(!m.context.ports.gpsPort.load());
        QVERIFY(!m.monitor()->reader().running());
        m.key(Qt::Key_X);
        QVERIFY(m.startButtonsShown());
    }

    void aPortThatCannotBeOpenedIsReported() {
        Monitor m;
        // The port-map entry for index 5 is replaced by a symbolic link to a device path that does
        // not exist, so opening COM6 fails.
        std::filesystem::remove(portMapEntry(kGpsPort));
        std::filesystem::create_symlink("/nonexistent/tty", portMapEntry(kGpsPort));
        QString title;
        QString text;
        // Armed before O, since the message shows modally during the key click; the hook closes it
        // with done(1).
        test::whenModalOpens<MessageDialog>([&](MessageDialog* message) {
            title = message->windowTitle();
            text = message->findChild<QLabel*>(QStringLiteral("550"))->text();
            message->done(1);
        });
        QTest::keyClick(m.window.get(), Qt::Key_O);
        QCOMPARE(title, QStringLiteral("Serial Port"));
        QCOMPARE(text, QStringLiteral("Cannot open COM6 for GPS"));
        // After the refusal the monitor is not shown, and the start screen is as before: state 0
        // with its buttons visible.
        QVERIFY(!m.monitor()->isVisible());
        QCOMPARE(m.context.logging.screenState.load(), 0);
        QVERIFY(m.startButtonsShown());
    }
};

// Generates the main function that runs each private slot of GpsMonitorTest in order.
QTEST_MAIN(GpsMonitorTest)
#include "gps_monitor_test.moc"
