// The start window on the offscreen platform: layout for several screens,
// keys and access letters, the reset and exit commands, the summary and the
// sketch, the uptime stop and the message dialog.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <thread>

#include "acquisition/monitor_gps_wnd.h"
#include "platform/qt/message_dialog.h"
#include "app/start_wnd.h"
#include "display/screen_log_wnd.h"
#include "platform/clock.h"
#include "platform/handover.h"
#include "platform/paths.h"
#include "modal_dialogs.h"
#include "platform/qt/handover_pump.h"

using namespace velox;
using test::clickButton;
using test::messageOf;
using test::whenModalOpens;

namespace {

// The default variant for every StartScreen: an EM61-LX2 of the Velox line with an empty third
// field. Its window title is expected to be "Velox61LX2".
const Variant kLx2{InstrumentType::Em61Lx2, ProductLine::Velox, {}};

// A fresh data root and a start window on a screen of the given size.
struct StartScreen {
    // The environment is pointed at the temporary data root before open() builds the window, so
    // the settings file and the temporary folder that construction creates land inside it rather
    // than in the user's real folders.
    explicit StartScreen(QSize screenSize = {1024, 768}, const Variant& variant = kLx2) : variant(variant) {
        qputenv("PROGRAMDATA", dataRoot.path().toUtf8());
        qputenv("HOME", dataRoot.path().toUtf8());
        open(screenSize);
    }
    // Rebuilds the window so it reads the settings file again; tests call it after
    // replaceSettingsLine. The old window is destroyed first because it was built on the config
    // and context that the next two lines replace. Fresh objects are used so that no state from
    // the previous window carries over.
    void open(QSize screenSize = {1024, 768}) {
        window.reset();
        config = std::make_unique<SurveyConfig>();
        context = std::make_unique<SurveyContext>();
        window = std::make_unique<StartWnd>(variant, *config, *context, screenSize);
        window->show();
    }
    // The path the window stores its settings under, derived from the variant's stem inside the
    // data root set above.
    QString settingsFile() const { return QString::fromStdString(settingsFilePath(settingsStem(variant)).string()); }
    // Index of the highlighted start button, read from the shared context rather than from the
    // widgets.
    int selected() const { return context->screen.selectedButton; }

    QTemporaryDir dataRoot;
    Variant variant;
    std::unique_ptr<SurveyConfig> config;
    std::unique_ptr<SurveyContext> context;
    std::unique_ptr<StartWnd> window;
};

// Replaces one line of the settings file, counted from zero, and rewrites the whole file. The file
// is split on '\n' and each line is given back its '\r', so CRLF endings survive: for
// "A\r\nB\r\n", index 1 and value "0" give "A\r\n0\r\n". A failed QVERIFY here records the failure
// and returns from this helper only.
void replaceSettingsLine(const QString& path, int line, const QByteArray& value) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    QVERIFY(line < lines.size());
    // Only the chosen entry changes. An index equal to the last, empty piece after the final
    // newline would add an extra line.
    lines[line] = value + "\r";
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines.join('\n'));
}

// A clock for the uptime tests whose time stands still until something waits on it.
class FixedUptimeClock final : public Clock {
public:
    explicit FixedUptimeClock(Tick now) : now_(now) {}
    Tick now() override { return now_; }
    // Adds one more than asked, so even wait(0) moves time forward and a loop waiting on this
    // clock always ends.
    void wait(uint32_t ms) override { now_ += ms + 1; }

private:
    Tick now_;
};

}  // namespace

class StartScreenTest : public QObject {
    Q_OBJECT
private slots:
    // Several tests hide their start window. Without this, closing the last visible window could
    // make the application quit while later tests still run.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // Each row gives a screen size, the window size and portrait flag the start window should pick
    // for it, and the largest pixel size allowed for the button font.
    void layoutAndScreenshots_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("portrait");
        QTest::addColumn<int>("buttonFontPixels");
        QTest::newRow("1024x768") << QSize(1024, 768) << QSize(1024, 730) << 0 << 18;
        QTest::newRow("1366x768") << QSize(1366, 768) << QSize(1280, 762) << 0 << 28;
        QTest::newRow("800x1280") << QSize(800, 1280) << QSize(800, 1242) << 1 << 24;
    }
    // Builds the screen, saves a screenshot if asked to, then checks the window's size, the
    // context's record of it, every start button's place and font, and the hidden child windows.
    void layoutAndScreenshots() {
        QFETCH(QSize, screen);
        QFETCH(QSize, window);
        QFETCH(int, portrait);
        QFETCH(int, buttonFontPixels);
        StartScreen s(screen);
        StartWnd& w = *s.window;
        // When this variable is unset or empty, no screenshot is taken. Otherwise, for example,
        // the 1024x768 row writes start-screen-1024x768.png into that folder, creating it if
        // needed.
        const QByteArray folder = qgetenv("VELOX_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(QString::fromUtf8(folder));
            const QString name = QStringLiteral("%1/start-screen-%2x%3.png")
                                     .arg(QString::fromUtf8(folder))
                                     .arg(screen.width())
                                     .arg(screen.height());
            QVERIFY(w.grab().save(name));
        }
        QCOMPARE(w.objectName(), QStringLiteral("Velox"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Velox61LX2"));
        QCOMPARE(w.size(), window);
        QCOMPARE(s.context->portraitScreen, portrait);
        // The context must hold the window's own size, not the screen's: for the 1366x768 row,
        // that is 1280 by 762.
        QCOMPARE(s.context->screen.clientWidth, window.width());
        QCOMPARE(s.context->screen.clientHeight, window.height());

        // The expected rectangles are computed from the window's client size and portrait flag, so
        // this checks that the window places its buttons exactly as layoutStartButtons says.
        const ButtonLayout expected = layoutStartButtons(window.width(), window.height(), portrait);
        for (int i = 0; i < kStartButtonCount; ++i) {
            // Start buttons are found by object name, numbered from 420 upwards in button order.
            auto* button = w.findChild<QPushButton*>(QString::number(420 + i));
            QVERIFY(button);
            QCOMPARE(button, w.startButton(i));
            const Rect& r = expected.buttons[i];
            QCOMPARE(button->geometry(), QRect(r.x, r.y, r.width, r.height));
            // The font of the screen size, made smaller only where the label would not fit.
            QVERIFY(button->font().pixelSize() <= buttonFontPixels);
            QVERIFY(button->font().pixelSize() >= buttonFontPixels - 8);
            QCOMPARE(button->font().weight(), QFont::DemiBold);
            // All buttons share one font: if one label must shrink to fit, they all shrink with
            // it.
            QCOMPARE(button->font(), w.startButton(0)->font());
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);
            // Only the first button is the default when the screen opens; the default marker
            // follows the selection (see the key tests).
            QCOMPARE(button->isDefault(), i == 0);
            // The label fits its button.
            QVERIFY2(QFontMetrics(button->font()).horizontalAdvance(button->text().remove('&')) < r.width - 8,
                     qPrintable(button->text()));
        }
        // The fourth button's access letter is E, the key that opens the alarm setup.
        QCOMPARE(w.startButton(3)->text(), QStringLiteral("Alarms S&etup"));

        // The log and GPS monitor windows exist from the start, hidden, each covering the whole
        // client area.
        for (QWidget* child : {static_cast<QWidget*>(w.logWindow()), static_cast<QWidget*>(w.gpsMonitorWindow())}) {
            QVERIFY(!child->isVisible());
            QCOMPARE(child->geometry(), QRect(QPoint(0, 0), window));
        }
        QCOMPARE(w.logWindow()->objectName(), QStringLiteral("4"));
        QCOMPARE(w.gpsMonitorWindow()->objectName(), QStringLiteral("780"));
        // Opening the screen already writes the settings file and makes the temporary folder.
        QVERIFY(QFile::exists(s.settingsFile()));
        QVERIFY(QDir(QString::fromStdString(temporaryFolder().string())).exists());

    }

    // Left from the first button wraps round to the last one, index 9. Return then activates it,
    // and the window closes.
    void leftSelectsExitAndEnterCloses() {
        StartScreen s;
        QTest::keyClick(s.window.get(), Qt::Key_Left);
        QCOMPARE(s.selected(), 9);
        QVERIFY(s.window->startButton(9)->isDefault());
        QVERIFY(!s.window->startButton(0)->isDefault());
        QTest::keyClick(s.window.get(), Qt::Key_Return);
        QVERIFY(!s.window->isVisible());
    }

    // Each row lists keys pressed on a fresh screen and the index expected afterwards. With ten
    // buttons, selection wraps both ways: from 0, Left, Left, Right goes 9, 8, 9, and Down from 9
    // goes to 0. F1, a digit and Space leave the selection alone.
    void selectionKeysWrap_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("selected");
        QTest::newRow("tab") << QList<int>{Qt::Key_Tab} << 1;
        QTest::newRow("right, down") << QList<int>{Qt::Key_Right, Qt::Key_Down} << 2;
        QTest::newRow("ten tabs come round") << QList<int>(10, Qt::Key_Tab) << 0;
        QTest::newRow("up before the first") << QList<int>{Qt::Key_Up} << 9;
        QTest::newRow("left, left, right") << QList<int>{Qt::Key_Left, Qt::Key_Left, Qt::Key_Right} << 9;
        QTest::newRow("past the last") << QList<int>{Qt::Key_Left, Qt::Key_Down} << 0;
        QTest::newRow("other keys ignored") << QList<int>{Qt::Key_Down, Qt::Key_F1, Qt::Key_5, Qt::Key_Space} << 1;
    }
    void selectionKeysWrap() {
        QFETCH(QList<int>, keys);
        QFETCH(int, selected);
        StartScreen s;
        for (int key : keys) QTest::keyClick(s.window.get(), Qt::Key(key));
        QCOMPARE(s.selected(), selected);
        // Exactly one button, the selected one, is the default after any key sequence.
        for (int i = 0; i < kStartButtonCount; ++i) QCOMPARE(s.window->startButton(i)->isDefault(), i == selected);
        QVERIFY(s.window->isVisible());
        // None of these keys may open a dialog.
        QVERIFY(!QApplication::activeModalWidget());
    }

    // E opens the alarm setup of the EM61-LX2 (scale_dialog_tests); S, T, G
    // and O open the setup dialogs and the GPS monitor (setup_dialog_tests);
    // M and P the display option dialogs (display_option_dialog_tests).
    void accessLettersOfLaterScreensChangeNothing() {
        StartScreen s;
        // Only L is checked here; the other access letters are covered by the tests named above. L
        // must leave the screen up, open no dialog, keep the logging screen state at 0 and keep
        // the selection on the first button.
        for (Qt::Key key : {Qt::Key_L}) {
            QTest::keyClick(s.window.get(), key);
            QVERIFY(s.window->isVisible());
            QVERIFY(!QApplication::activeModalWidget());
        }
        QCOMPARE(s.context->logging.screenState.load(), 0);
        QCOMPARE(s.selected(), 0);
    }

    // X closes the screen at once, without asking.
    void letterXExits() {
        StartScreen s;
        QTest::keyClick(s.window.get(), Qt::Key_X);
        QVERIFY(!s.window->isVisible());
    }

    // R asks for confirmation. The answering handler is armed before the key press because the
    // dialog is answered while the key is still being handled.
    void resetAsksThenDeletesAndCloses() {
        StartScreen s;
        QVERIFY(QFile::exists(s.settingsFile()));
        bool asked = false;
        whenModalOpens<MessageDialog>([&](MessageDialog* dialog) {
            asked = true;
            QCOMPARE(dialog->objectName(), QStringLiteral("MESSAGEOKCANCEL"));
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Reset to Default Setting"));
            QCOMPARE(messageOf(dialog).text,
                     QStringLiteral("Program settings will be reset to default and the program will close"));
            clickButton(dialog, QStringLiteral("OK"));
        });
        QTest::keyClick(s.window.get(), Qt::Key_R);
        QVERIFY(asked);
        // Confirming deletes the settings file and closes the window.
        QVERIFY(!QFile::exists(s.settingsFile()));
        QVERIFY(!s.window->isVisible());
    }

    // Takes the same command through a mouse click on its button. Cancelling must leave the window
    // open and the settings file unchanged byte for byte, so nothing may even be rewritten.
    void resetCancelledChangesNothing() {
        StartScreen s;
        QFile file(s.settingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        whenModalOpens<MessageDialog>([](MessageDialog* dialog) { clickButton(dialog, QStringLiteral("Cancel")); });
        QTest::mouseClick(s.window->startButton(CMD_RESET_TO_DEFAULT), Qt::LeftButton);
        QVERIFY(s.window->isVisible());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }

    void summaryOfDisabledInstrument() {
        StartScreen s;
        // Line 4 after the version tag is the instrument's state.
        replaceSettingsLine(s.settingsFile(), 4, "0");
        // Reopening makes the new window read the edited file.
        s.open();
        const SettingsSummary rows = s.window->summaryRows();
        // With the instrument disabled, the survey mode shows "N/A" and the instrument type row
        // shows "Disabled".
        QCOMPARE(rows[0].leftLabel, std::string("Survey Mode:"));
        QCOMPARE(rows[0].leftValue, std::string("N/A"));
        QCOMPARE(rows[1].rightLabel, std::string("EM61-LX2 Type:"));
        QCOMPARE(rows[1].rightValue, std::string("Disabled"));
        QVERIFY(!s.window->grab().isNull());  // paints with the instrument disabled
    }

    void sketchFollowsSensorCount() {
        StartScreen s;
        // The default setup draws two sensor bodies in the sketch; writing "0" to line index 3
        // leaves one.
        QCOMPARE(s.window->sketch().body.size(), size_t(2));
        replaceSettingsLine(s.settingsFile(), 3, "0");  // one sensor
        s.open();
        QCOMPARE(s.window->sketch().body.size(), size_t(1));
    }

    void unusableDataRootRunsOnTheDefaults() {
        // A data root that is a plain file: no folder can be made under it
        // (whatever the user's rights), so nothing can be stored.
        QTemporaryDir dir;
        const QString blocked = dir.filePath(QStringLiteral("not-a-folder"));
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Only the data root is redirected here. The window must still open and run on the
        // defaults, with no settings file written, an "AUTO" survey mode, two sensors in the
        // sketch, and X still closing it.
        qputenv("PROGRAMDATA", blocked.toUtf8());
        SurveyConfig config;
        SurveyContext context;
        StartWnd window(kLx2, config, context, {1024, 768});
        window.show();
        QVERIFY(!QFile::exists(QString::fromStdString(settingsFilePath("Velox61LX2").string())));
        QCOMPARE(window.summaryRows()[0].leftValue, std::string("AUTO"));
        QCOMPARE(window.sketch().body.size(), size_t(2));
        QTest::keyClick(&window, Qt::Key_X);
        QVERIFY(!window.isVisible());
    }

    // Each row gives an instrument of the Orv line and the expected text of its fourth button.
    void otherInstrumentsBuildTheirScreens_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("geometryButton");
        QTest::newRow("EM61-MK2") << int(InstrumentType::Em61Mk2) << "G&eometry Setup";
        QTest::newRow("EM31-MK2") << int(InstrumentType::Em31Mk2) << "G&eometry Setup";
        QTest::newRow("EM34-3") << int(InstrumentType::Em34_3) << "G&eometry Setup";
        QTest::newRow("Grad601") << int(InstrumentType::Grad601) << "G&eometry Setup";
    }
    void otherInstrumentsBuildTheirScreens() {
        QFETCH(int, type);
        QFETCH(QString, geometryButton);
        // A portrait screen is used to check that these instruments build their screens in
        // portrait too. The title must match variantTitle, the sketch must not be empty and the
        // window must paint.
        StartScreen s({800, 1280}, Variant{InstrumentType(type), ProductLine::Orv, {}});
        QCOMPARE(s.window->startButton(3)->text(), geometryButton);
        QCOMPARE(s.window->windowTitle(), QString::fromStdString(variantTitle(s.variant)));
        QVERIFY(!s.window->sketch().body.empty());
        QVERIFY(!s.window->grab().isNull());
    }

    void longUptimeStopsTheProgram() {
        // One tick above the limit. The clock is installed before the window is built because the
        // uptime is checked during construction. It is cleared right after, so later tests do not
        // see the frozen time.
        FixedUptimeClock clock(1'728'000'001);
        setClock(&clock);
        QString title, text;
        whenModalOpens<MessageDialog>([&](MessageDialog* dialog) {
            title = dialog->windowTitle();
            text = messageOf(dialog).text;
            QCOMPARE(dialog->objectName(), QStringLiteral("MESSAGEOK"));
            clickButton(dialog, QStringLiteral("OK"));
        });
        StartScreen s;
        setClock(nullptr);
        QCOMPARE(s.context->screen.uptimeWarning, 1);
        // The stop takes effect only after the message is answered, so the hidden state is polled
        // rather than checked at once.
        QTRY_VERIFY(!s.window->isVisible());
        QCOMPARE(title, QStringLiteral("Program Stop"));
        QCOMPARE(text, QStringLiteral("Windows has run for more than 20 days.\n"
                                      "Please restart the system to ensure efficient use of Windows timer.\n"
                                      "Use RESTART not SHUT DOWN."));
    }

    void uptimeJustBelowTheLimitRunsOn() {
        // Exactly at the limit, no warning is set.
        FixedUptimeClock clock(1'728'000'000);
        setClock(&clock);
        StartScreen s;
        setClock(nullptr);
        QCOMPARE(s.context->screen.uptimeWarning, 0);
        // The warning would be shown once the window has been painted.
        bool warned = false;
        // The handler is armed, the window painted and pending events run, to give any warning a
        // chance to appear. The poll is deleted afterwards so that it cannot answer a later test's
        // dialog.
        QPointer<QTimer> poll = whenModalOpens<MessageDialog>([&warned](MessageDialog* dialog) {
            warned = true;
            clickButton(dialog, "OK");
        });
        s.window->grab();
        QCoreApplication::processEvents();
        QVERIFY(!warned);
        QVERIFY(s.window->isVisible());
        delete poll.data();
    }

    // Each row gives a button kind, the dialog's expected object name, its button texts in order,
    // and the answer Escape gives.
    void messageDialogAnswers_data() {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("escapeAnswer");
        QTest::newRow("OK") << int(MessageButtons::Ok) << "MESSAGEOK" << QStringList{"OK"} << 1;
        QTest::newRow("OK/Cancel") << int(MessageButtons::OkCancel) << "MESSAGEOKCANCEL"
                                   << QStringList{"OK", "Cancel"} << 0;
        QTest::newRow("Yes/No") << int(MessageButtons::YesNo) << "MESSAGEYESNO" << QStringList{"Yes", "No"} << 0;
    }
    void messageDialogAnswers() {
        QFETCH(int, buttons);
        QFETCH(QString, templateName);
        QFETCH(QStringList, texts);
        QFETCH(int, escapeAnswer);
        const auto kind = MessageButtons(buttons);
        // Clicks each button in turn. ask returns 1 for the first button and 0 for any other, so
        // OK and Yes give 1, while Cancel and No give 0.
        for (int i = 0; i < texts.size(); ++i) {
            whenModalOpens<MessageDialog>([&](MessageDialog* dialog) {
                QCOMPARE(dialog->objectName(), templateName);
                QCOMPARE(dialog->windowTitle(), QStringLiteral("Title"));
                QCOMPARE(messageOf(dialog).text, QStringLiteral("line one\nline two"));
                QCOMPARE(dialog->findChildren<QPushButton*>().size(), texts.size());
                clickButton(dialog, texts[i]);
            });
            // The "\r\n" passed in must be shown as a single line break.
            QCOMPARE(MessageDialog::ask(nullptr, kind, "Title", "line one\r\nline two"), i == 0 ? 1 : 0);
        }
        whenModalOpens<MessageDialog>([](MessageDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
        QtOperatorMessages messages(nullptr);
        // Escape gives the first button's answer only when it is the only button: 1 for OK alone,
        // and 0 for OK/Cancel and Yes/No.
        QCOMPARE(messages.show("Title", "text", kind), escapeAnswer);
    }

    // A reader thread's message never makes the reader wait for the operator,
    // and a reader repeating it every few seconds does not stack dialogs.
    void messagesFromAReaderThread() {
        QWidget owner;
        QtOperatorMessages messages(&owner);
        int answers = 0;
        // Three identical show() calls from another thread each return 1 at once; the join would
        // hang if any of them waited for the operator.
        std::thread reader([&] {
            for (int i = 0; i < 3; ++i) answers += messages.show("Serial Port", "Cannot open COM6 for GPS", MessageButtons::Ok);
        });
        reader.join();  // returns although nobody answered
        QCOMPARE(answers, 3);
        int dialogs = 0;
        whenModalOpens<MessageDialog>([&](MessageDialog* dialog) {
            ++dialogs;
            QCOMPARE(messageOf(dialog).text, QStringLiteral("Cannot open COM6 for GPS"));
            clickButton(dialog, "OK");
        });
        // The three repeats produce one dialog, and the 100 ms wait checks that no second one
        // follows.
        QTRY_COMPARE(dialogs, 1);
        QTest::qWait(100);
        QCOMPARE(dialogs, 1);
        // Answered: the next one is shown again.
        std::thread([&] { messages.show("Serial Port", "Cannot open COM6 for GPS", MessageButtons::Ok); }).join();
        whenModalOpens<MessageDialog>([&](MessageDialog* dialog) {
            ++dialogs;
            clickButton(dialog, "OK");
        });
        QTRY_COMPARE(dialogs, 2);
    }

    // A handler of a reader's message that tells the operator something (or
    // shows a message with OK alone) returns at once, even when a dialog's
    // event loop runs inside it. The messages appear after it has returned,
    // one at a time and each only once; while one is on screen the readers
    // go on handing over; Enter and Escape answer them.
    void messagesFromAHandlerComeAfterItOneAtATime() {
        QWidget owner;
        owner.show();
        QtOperatorMessages messages(&owner);
        HandOverChannel channel;
        int handled = 0;
        int answered = 0;
        bool dialogInsideTheHandler = false;
        // For message 1 the handler shows a message with OK alone, tells "second" with a callback,
        // and tells "first" again. Running events inside the handler must not open a dialog there.
        HandOverPump pump(channel, [&](int message) {
            ++handled;
            if (message != 1) return;
            QCOMPARE(messages.show("Data File", "first", MessageButtons::Ok), 1);
            messages.tell("Data File", "second", [&answered] { ++answered; });
            messages.tell("Data File", "first");
            QCoreApplication::processEvents();  // as a dialog's own event loop would
            dialogInsideTheHandler = QApplication::activeModalWidget() != nullptr;
        });
        std::thread([&] { channel.post(1, tickNow()); }).join();
        QTRY_VERIFY(messages.shownMessage());
        QVERIFY(!dialogInsideTheHandler);
        QCOMPARE(messageOf(messages.shownMessage()).text, QStringLiteral("first"));
        // Only "second" waits behind the shown "first": the repeated "first" was dropped as a
        // duplicate of the one on screen.
        QCOMPARE(messages.waitingMessages(), std::size_t(1));

        std::thread([&] {
            for (int i = 0; i < 5; ++i) channel.post(2, tickNow());
        }).join();
        // Five more hand-overs are handled while "first" is still on screen, bringing the count to
        // 6, and the dialog stays as it was.
        QTRY_COMPARE(handled, 6);
        QCOMPARE(messageOf(messages.shownMessage()).text, QStringLiteral("first"));

        // Return answers "first", and "second" follows. Its callback runs only when the operator
        // answers it, here with Escape, and exactly once.
        QTest::keyClick(messages.shownMessage(), Qt::Key_Return);
        QTRY_VERIFY(messages.shownMessage() && messageOf(messages.shownMessage()).text == QStringLiteral("second"));
        QCOMPARE(answered, 0);
        QTest::keyClick(messages.shownMessage(), Qt::Key_Escape);
        QTRY_COMPARE(answered, 1);
        QTRY_VERIFY(!messages.shownMessage());
        QCOMPARE(messages.waitingMessages(), std::size_t(0));
    }

    // A question that waits for the told messages (a procedure's question)
    // opens only once the operator has answered every message told before
    // it, never over one of them. With nothing told it is asked at once.
    void aQuestionWaitsForTheMessagesTold() {
        QWidget owner;
        owner.show();
        QtOperatorMessages messages(&owner);
        // Records every dialog as it is answered. onScreen counts the visible message dialogs at
        // that moment, so any value above 1 would mean one dialog opened over another.
        struct Seen {
            QString kind;
            QString text;
            int onScreen;  // message dialogs visible when it opened
            bool operator==(const Seen&) const = default;
        };
        std::vector<Seen> seen;
        // The operator answers whatever comes up: OK to a message, No to a question.
        QPointer<MessageDialog> answered;
        QTimer operatorAnswers;
        operatorAnswers.setInterval(10);
        // Every 10 ms this answers whatever modal message dialog is on screen. It clicks No for a
        // question and OK otherwise. The pointer check keeps it from answering the same dialog
        // twice before it closes.
        connect(&operatorAnswers, &QTimer::timeout, &owner, [&] {
            auto* dialog = qobject_cast<MessageDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog == answered) return;
            answered = dialog;
            int onScreen = 0;
            for (const MessageDialog* d : owner.findChildren<MessageDialog*>()) onScreen += d->isVisible();
            seen.push_back({dialog->objectName(), messageOf(dialog).text, onScreen});
            clickButton(dialog, dialog->objectName() == QStringLiteral("MESSAGEYESNO") ? "No" : "OK");
        });
        std::vector<int> answers;
        const auto question = [&] { answers.push_back(messages.show("Nulling", "Null now?", MessageButtons::YesNo)); };

        // One message is told from another thread and one from this thread, and then the question
        // is queued behind them. They must come up in that order, each alone on screen, and the
        // question's answer is No, that is 0.
        std::thread([&] { messages.tell("Serial Port", "Cannot open COM6 for GPS"); }).join();
        messages.tell("Data File", "second");
        messages.afterToldMessages(question);
        operatorAnswers.start();
        QTRY_COMPARE(answers.size(), std::size_t(1));
        QCOMPARE(answers[0], 0);
        const std::vector<Seen> inTurn{{"MESSAGEOK", "Cannot open COM6 for GPS", 1},
                                       {"MESSAGEOK", "second", 1},
                                       {"MESSAGEYESNO", "Null now?", 1}};
        QVERIFY(seen == inTurn);

        // With nothing told, the question is asked at once and is the only dialog on screen.
        // Nothing may be left showing afterwards.
        messages.afterToldMessages(question);
        QTRY_COMPARE(answers.size(), std::size_t(2));
        QVERIFY(seen.size() == 4 && seen.back() == inTurn.back());
        QVERIFY(!messages.shownMessage());
    }
};

// Creates the QApplication and runs every private slot, each _data slot feeding its test. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(StartScreenTest)
#include "start_screen_test.moc"
