// The reading-scale, speed-scale, alarm-setup and audio-options dialogs:
// templates, live preview, Cancel restoring, the limits OK enforces, what
// is saved, the alarm fields enabled by type, and the start screen's
// "Alarms S&etup" button.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "acquisition/em61_decode.h"
#include "app/start_wnd.h"
#include "config/survey_context.h"
#include "display/alarm_dialogs.h"
#include "display/color_bar_wnd.h"
#include "display/colour_scale.h"
#include "display/scale_dialogs.h"
#include "modal_dialogs.h"

using namespace velox;
using test::whenModalOpens;

namespace {

// Variants for the two instruments most tests use. Both are on the Velox line and leave the third
// member empty.
const Variant kLx2{InstrumentType::Em61Lx2, ProductLine::Velox, {}};
const Variant kEm31{InstrumentType::Em31Mk2, ProductLine::Velox, {}};

// Builds the same kind of variant for any instrument type, for the data-driven rows below.
Variant variantOf(InstrumentType type) { return {type, ProductLine::Velox, {}}; }

// What the settings file holds now; `saved` is false when there was none.
struct Stored {
    // The configuration as read back from disk. It means something only when saved is true.
    SurveyConfig config;
    bool saved = false;
};
// Loads with a throwaway SurveyContext, so only the file decides the result. init points the data
// folders at a fresh temporary directory, so saved stays false in any test whose dialog never
// wrote settings. The Cancel tests use this to show that nothing reached disk.
Stored storedSettings(const Variant& variant) {
    Stored stored;
    SurveyContext context;
    stored.saved = loadSettings(variant, stored.config, context) == SettingsOutcome::Loaded;
    return stored;
}

// Finds a control by object name. A missing name is logged first, so the test output shows which
// control the lookup wanted.
template <typename T>
T* child(QWidget* dialog, const QString& name) {
    T* found = dialog->findChild<T*>(name);
    if (!found) qWarning("no control %s", qPrintable(name));
    return found;
}

// Replaces an edit's text through real key events: focus, select all, Backspace, then the
// characters. The dialog therefore reacts as it would to an operator's typing, which the
// live-preview checks depend on. An empty text leaves the edit cleared.
void retype(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

}  // namespace

// Each slot runs after init, so it gets a fresh data folder and a freshly reset config, and no
// test sees another test's saved settings.
class ScaleDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // Keeps the application running when a test's last top-level dialog closes.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // Runs before every test function. The new temporary directory replaces, and so removes, the
    // previous one, and PROGRAMDATA and HOME are redirected to it before any settings are loaded
    // or saved.
    void init() {
        dataRoot = std::make_unique<QTemporaryDir>();
        qputenv("PROGRAMDATA", dataRoot->path().toUtf8());
        qputenv("HOME", dataRoot->path().toUtf8());
        config = SurveyConfig{};
        // Every test starts from the EM61-LX2 reading scale, which the checks below expect to be 0
        // to 2000.
        resetReadingScales(InstrumentType::Em61Lx2, config);
    }

    // One row per instrument: the template's object name, its title and how many line edits it
    // holds. EM31-MK2 and EM38-MK2 share the four-edit conductivity/in-phase template.
    void readingScaleTemplates_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("edits");
        QTest::newRow("EM61-LX2") << int(InstrumentType::Em61Lx2) << "READINGSCALE" << "Readings Scale" << 2;
        QTest::newRow("Grad601") << int(InstrumentType::Grad601) << "READINGSCALE" << "Readings Scale" << 2;
        QTest::newRow("EM31-MK2") << int(InstrumentType::Em31Mk2) << "READINGSCALE31"
                                  << "Conductivity/Inphase Readings Scales" << 4;
        QTest::newRow("EM38-MK2") << int(InstrumentType::Em38Mk2) << "READINGSCALE31"
                                  << "Conductivity/Inphase Readings Scales" << 4;
        QTest::newRow("EM34-3") << int(InstrumentType::Em34_3) << "READINGSCALE34" << "Readings Scale" << 2;
    }
    void readingScaleTemplates() {
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(int, edits);
        // The config is reset for the row's instrument first, so the maximum compared below is
        // that instrument's default, shown with one decimal.
        resetReadingScales(InstrumentType(type), config);
        ReadingScaleDialog dialog(nullptr, variantOf(InstrumentType(type)), config, nullptr);
        QCOMPARE(dialog.objectName(), name);
        QCOMPARE(dialog.windowTitle(), title);
        QCOMPARE(dialog.findChildren<QLineEdit*>().size(), edits);
        QCOMPARE(child<QLineEdit>(&dialog, "maximum")->text(),
                 QString::number(config.readingScaleMax, 'f', 1));
    }

    // Limits that keep min below max show at once in the preview, while the
    // panes and the swath keep drawing with the limits in force; Cancel leaves them.
    void readingScaleLivePreviewAndCancel() {
        QWidget screen;
        auto* preview = new ColorBarWnd(&screen);
        // Hidden first, so the check that follows proves that constructing the dialog shows the
        // preview.
        preview->hide();
        ReadingScaleDialog dialog(&screen, kLx2, config, preview);
        QVERIFY(!preview->isHidden());
        dialog.show();
        // Reads the range the preview currently draws. It is only used while the dialog is open,
        // because shownScale() is null after the dialog closes.
        const auto previewed = [preview] {
            const ColourRange& range = preview->shownScale()->readingRange();
            return std::pair{range.min, range.max};
        };
        QCOMPARE(previewed(), std::pair(0.0, 2000.0));
        // A minimum of 300 is below the current maximum of 2000, so the preview takes it at once
        // as 300 to 2000.
        retype(child<QLineEdit>(&dialog, "minimum"), "300");
        QCOMPARE(previewed(), std::pair(300.0, 2000.0));
        retype(child<QLineEdit>(&dialog, "maximum"), "250");  // not above the minimum: waits
        QCOMPARE(previewed(), std::pair(300.0, 2000.0));
        retype(child<QLineEdit>(&dialog, "maximum"), "abc");
        QCOMPARE(previewed(), std::pair(300.0, 2000.0));
        retype(child<QLineEdit>(&dialog, "maximum"), "900");
        QCOMPARE(previewed(), std::pair(300.0, 900.0));
        // The colour step is the range divided by 50: (900 - 300) / 50 = 12.
        QCOMPARE(preview->shownScale()->colourStep, 12.0);
        // Only the preview moved. The config keeps 0 to 2000 until OK.
        QCOMPARE(config.readingScaleMin, 0.0);
        QCOMPARE(config.readingScaleMax, 2000.0);

        // Button "2" is Cancel. It hides the preview, drops its scale and leaves both the config
        // and the disk untouched.
        QTest::mouseClick(child<QPushButton>(&dialog, "2"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(preview->isHidden());
        QVERIFY(!preview->shownScale());
        QCOMPARE(config.readingScaleMin, 0.0);
        QCOMPARE(config.readingScaleMax, 2000.0);
        QVERIFY(!dialog.outcome().accepted);
        QVERIFY(!storedSettings(kLx2).saved);
    }

    // storedMin and storedMax are what OK must store. A maximum not above the minimum becomes the
    // minimum plus 100, so 500 and 400 store 500 and 600. A field that does not parse keeps the
    // limit in force, while " 12.5 " with blanks still reads as 12.5.
    void readingScaleOk_data() {
        QTest::addColumn<QString>("min");
        QTest::addColumn<QString>("max");
        QTest::addColumn<double>("storedMin");
        QTest::addColumn<double>("storedMax");
        QTest::newRow("valid") << "-100" << "100" << -100.0 << 100.0;
        QTest::newRow("max below min") << "500" << "400" << 500.0 << 600.0;
        QTest::newRow("max equal to min") << "500" << "500.0" << 500.0 << 600.0;
        QTest::newRow("max no number keeps the limit in force") << " 12.5 " << "abc" << 12.5 << 2000.0;
        QTest::newRow("min no number keeps the limit in force") << "" << "1000" << 0.0 << 1000.0;
    }
    void readingScaleOk() {
        QFETCH(QString, min);
        QFETCH(QString, max);
        QFETCH(double, storedMin);
        QFETCH(double, storedMax);
        QWidget screen;
        auto* preview = new ColorBarWnd(&screen);
        ReadingScaleDialog dialog(&screen, kLx2, config, preview);
        dialog.show();
        retype(child<QLineEdit>(&dialog, "minimum"), min);
        retype(child<QLineEdit>(&dialog, "maximum"), max);
        // Button "1" is OK in every dialog of this file.
        QTest::mouseClick(child<QPushButton>(&dialog, "1"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(preview->isHidden());
        QCOMPARE(config.readingScaleMin, storedMin);
        QCOMPARE(config.readingScaleMax, storedMax);
        const ReadingScaleOutcome outcome = dialog.outcome();
        QVERIFY(outcome.accepted);
        QVERIFY(outcome.rebuildMap);  // the EM61 family always rebuilds
        // A scale built from the stored limits must step by a fiftieth of the range. For example,
        // the valid row gives (100 - -100) / 50 = 4, and the max-below-min row gives (600 - 500) /
        // 50 = 2.
        QCOMPARE(ColourScale(InstrumentType::Em61Lx2, readingScaleLimitsOf(config), 1).colourStep,
                 (storedMax - storedMin) / 50);
        const Stored stored = storedSettings(kLx2);
        QVERIFY(stored.saved);
        QCOMPARE(stored.config.readingScaleMin, storedMin);
        QCOMPARE(stored.config.readingScaleMax, storedMax);
    }

    // With the EM31-MK2, whether the map is rebuilt depends on the view shown. An in-phase change
    // rebuilds while the in-phase view (2) is shown, but not while conductivity (1) is.
    void inphaseLimitsDecideTheRebuild() {
        resetReadingScales(InstrumentType::Em31Mk2, config);
        config.colourMapView = 2;  // in-phase shown
        ReadingScaleDialog dialog(nullptr, kEm31, config, nullptr);
        dialog.show();
        retype(child<QLineEdit>(&dialog, "inphaseMinimum"), "10");
        // A maximum of 5 is below the minimum of 10, so OK stores 10 and 110 (the minimum plus
        // 100). The in-phase scale then steps by (110 - 10) / 50 = 2.
        retype(child<QLineEdit>(&dialog, "inphaseMaximum"), "5");
        QTest::mouseClick(child<QPushButton>(&dialog, "1"), Qt::LeftButton);
        QCOMPARE(config.inphaseScaleMin, 10.0);
        QCOMPARE(config.inphaseScaleMax, 110.0);
        QVERIFY(dialog.outcome().rebuildMap);
        QCOMPARE(ColourScale(InstrumentType::Em31Mk2, readingScaleLimitsOf(config), 2).colourStep, 2.0);

        config.colourMapView = 1;  // conductivity shown, only in-phase changes
        ReadingScaleDialog again(nullptr, kEm31, config, nullptr);
        again.show();
        // Only the in-phase maximum changes here, so with conductivity shown the dialog accepts
        // but asks for no rebuild.
        retype(child<QLineEdit>(&again, "inphaseMaximum"), "60");
        QTest::mouseClick(child<QPushButton>(&again, "1"), Qt::LeftButton);
        QVERIFY(again.outcome().accepted);
        QVERIFY(!again.outcome().rebuildMap);
    }

    void speedScale() {
        // With these settings the dialog must show "5.00" read-only as the current scale, and
        // speed units 1 as "ft/s".
        config.speedScaleMax = 5.0;
        config.speedUnits = 1;
        SpeedScaleDialog dialog(nullptr, kLx2, config);
        dialog.show();
        QCOMPARE(dialog.objectName(), QStringLiteral("SPEEDSCALE"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Set New Speed Bar Scale"));
        QCOMPARE(child<QLineEdit>(&dialog, "currentScale")->text(), QStringLiteral("5.00"));
        QVERIFY(child<QLineEdit>(&dialog, "currentScale")->isReadOnly());
        auto* units = child<QComboBox>(&dialog, "speedUnits");
        QCOMPARE(units->currentText(), QStringLiteral("ft/s"));

        // A scale the bar cannot divide by is not taken.
        for (const QString& refused : {QStringLiteral("0"), QStringLiteral("-3"), QStringLiteral("abc")}) {
            // After OK, each refused entry leaves the dialog open and the speed maximum at 5.0.
            retype(child<QLineEdit>(&dialog, "newScale"), refused);
            QTest::mouseClick(child<QPushButton>(&dialog, "1"), Qt::LeftButton);
            QVERIFY2(dialog.isVisible(), qPrintable(refused));
            QCOMPARE(config.speedScaleMax, 5.0);
        }
        // The dialog is made active again after the refusals, so the key events below reach it.
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        retype(child<QLineEdit>(&dialog, "newScale"), "1");
        QTest::keyClick(child<QLineEdit>(&dialog, "newScale"), Qt::Key_C);  // typed, not a cancel
        QVERIFY(dialog.isVisible());
        // In the new-scale edit, C is text. On the units box in the next test, C cancels the
        // dialog.
        QCOMPARE(child<QLineEdit>(&dialog, "newScale")->text(), QStringLiteral("1c"));
        retype(child<QLineEdit>(&dialog, "newScale"), "7.5");
        // Index 2 is saved as speedUnits 2, both in memory and on disk.
        units->setCurrentIndex(2);
        QTest::mouseClick(child<QPushButton>(&dialog, "1"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(config.speedScaleMax, 7.5);
        QCOMPARE(config.speedUnits, 2);
        const Stored stored = storedSettings(kLx2);
        QVERIFY(stored.saved);
        QCOMPARE(stored.config.speedScaleMax, 7.5);
        QCOMPARE(stored.config.speedUnits, 2);
    }

    // C pressed while the units box has focus cancels the dialog. The change to index 3 made just
    // before is dropped, so speedUnits stays at its default 0 and no file is written.
    void speedScaleCKeyCancels() {
        config.speedScaleMax = 5.0;
        SpeedScaleDialog dialog(nullptr, kLx2, config);
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto* units = child<QComboBox>(&dialog, "speedUnits");
        units->setFocus();
        units->setCurrentIndex(3);
        QTest::keyClick(units, Qt::Key_C);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(config.speedUnits, 0);
        QVERIFY(!storedSettings(kLx2).saved);
    }

    // For each alarm type, this states whether three sets of controls are enabled. The first set
    // is shared by Simple and Enhanced, the second is the Simple-only level, and the third is the
    // Enhanced-only controls.
    void alarmFieldsFollowTheType_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("common");
        QTest::addColumn<bool>("simple");
        QTest::addColumn<bool>("enhanced");
        QTest::newRow("Disabled") << 0 << false << false << false;
        QTest::newRow("Simple") << 1 << true << true << false;
        QTest::newRow("Enhanced") << 2 << true << false << true;
    }
    void alarmFieldsFollowTheType() {
        QFETCH(int, type);
        QFETCH(bool, common);
        QFETCH(bool, simple);
        QFETCH(bool, enhanced);
        // "906" and "908" follow any enabled type, "900" follows only Simple, and "902", "903",
        // "907" and "905" follow only Enhanced. The type box "901" is enabled in every case.
        auto check = [&](QWidget* dialog, const char* when) {
            for (const char* id : {"906", "908"}) QVERIFY2(child<QWidget>(dialog, id)->isEnabled() == common, when);
            QVERIFY2(child<QWidget>(dialog, "900")->isEnabled() == simple, when);
            for (const char* id : {"902", "903", "907", "905"})
                QVERIFY2(child<QWidget>(dialog, id)->isEnabled() == enhanced, when);
            QVERIFY2(child<QWidget>(dialog, "901")->isEnabled(), when);
        };
        config.alarmType = type;
        AlarmSetupDialog opened(nullptr, kLx2, config);
        check(&opened, "at opening");
        // The second dialog opens on a different type (row 2 opens on 0) and then switches the box
        // to the row's type. The enabling must therefore follow changes to the combo box, not only
        // the opening value.
        config.alarmType = (type + 1) % 3;
        AlarmSetupDialog changed(nullptr, kLx2, config);
        child<QComboBox>(&changed, "901")->setCurrentIndex(type);
        check(&changed, "after the type changed");
    }

    void alarmOkReadsNumbersAndSaves() {
        AlarmSetupDialog dialog(nullptr, kLx2, config);
        dialog.show();
        QCOMPARE(dialog.objectName(), QStringLiteral("ALARMLX2"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Alarm Setup"));
        // The default level shows as "100.0". The width list has ten entries, ending with "21
        // Samples".
        QCOMPARE(child<QLineEdit>(&dialog, "900")->text(), QStringLiteral("100.0"));
        auto* widths = child<QComboBox>(&dialog, "907");
        QCOMPARE(widths->count(), 10);
        QCOMPARE(widths->itemText(9), QStringLiteral("21 Samples"));
        child<QComboBox>(&dialog, "901")->setCurrentIndex(ALARM_SIMPLE);
        // "abc" is typed while Simple is chosen, then the type is switched to Enhanced. On OK the
        // now-disabled level is still read, and it stores 0.0.
        retype(child<QLineEdit>(&dialog, "900"), "abc");
        child<QComboBox>(&dialog, "901")->setCurrentIndex(ALARM_ENHANCED);  // every level is read, enabled or not
        child<QComboBox>(&dialog, "906")->setCurrentIndex(ALARM_AUDIO_RINGING);
        child<QComboBox>(&dialog, "908")->setCurrentIndex(2);
        // Leading blanks and trailing text are skipped, so "  75.5mV" gives 75.5, and exponents
        // are read, so "-1.5e3" gives -1500. No order between the minimum and maximum level is
        // required here.
        retype(child<QLineEdit>(&dialog, "902"), "  75.5mV");
        retype(child<QLineEdit>(&dialog, "903"), "-1.5e3");
        widths->setCurrentIndex(4);
        child<QComboBox>(&dialog, "905")->setCurrentIndex(1);
        QTest::mouseClick(child<QPushButton>(&dialog, "1"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        const Stored stored = storedSettings(kLx2);
        QVERIFY(stored.saved);
        // Both the config in memory and the one read back from disk must hold every value.
        for (const SurveyConfig* c : {static_cast<const SurveyConfig*>(&config), &stored.config}) {
            QCOMPARE(c->alarmType, int(ALARM_ENHANCED));
            QCOMPARE(c->alarmAudio, int(ALARM_AUDIO_RINGING));
            QCOMPARE(c->alarmChannel, 2);
            QCOMPARE(c->alarmLevel, 0.0);
            QCOMPARE(c->alarmMinLevel, 75.5);
            QCOMPARE(c->alarmMaxLevel, -1500.0);
            QCOMPARE(c->alarmAnomalyWidth, 4);
            QCOMPARE(c->alarmDescendingReadings, 1);
        }
    }

    // Expected results of leadingDecimalOrZero. Text without a leading number, an empty text, an
    // overflowing value and "nan" all give 0.0.
    void levelEntries_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << "120" << 120.0;
        QTest::newRow("leading blanks and a unit") << "  42.5 mV" << 42.5;
        QTest::newRow("no number") << "abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("too large") << "1e999" << 0.0;
        QTest::newRow("not a number") << "nan" << 0.0;
        // Thirty-eight zeros followed by "12" is 40 characters. Only the first 39 are read,
        // leaving 38 zeros and "1", so the value is 1.0.
        QTest::newRow("only the first 39 characters") << QString(38, '0') + "12" << 1.0;
    }
    void levelEntries() {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(leadingDecimalOrZero(text), value);
    }

    void alarmCancelChangesNothing() {
        AlarmSetupDialog dialog(nullptr, kLx2, config);
        dialog.show();
        // Cancel must discard both a type change and a new level: alarmType stays 0, alarmLevel
        // stays 100.0 and no file is written.
        child<QComboBox>(&dialog, "901")->setCurrentIndex(ALARM_SIMPLE);
        retype(child<QLineEdit>(&dialog, "900"), "5");
        QTest::mouseClick(child<QPushButton>(&dialog, "2"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(config.alarmType, 0);
        QCOMPARE(config.alarmLevel, 100.0);
        QVERIFY(!storedSettings(kLx2).saved);
    }

    void audioOptions() {
        config.audioTicks = 1;
        config.audioDisconnectAlarm = 0;
        config.audioGpsMaskWarning = 1;
        AudioOptionsDialog cancelled(nullptr, kLx2, config);
        cancelled.show();
        // Unchecking "1005" and then pressing Cancel keeps audioTicks at 1 and writes nothing.
        child<QCheckBox>(&cancelled, "1005")->setChecked(false);
        QTest::mouseClick(child<QPushButton>(&cancelled, "2"), Qt::LeftButton);
        QCOMPARE(config.audioTicks, 1);
        QVERIFY(!storedSettings(kLx2).saved);

        AudioOptionsDialog dialog(nullptr, kLx2, config);
        dialog.show();
        QCOMPARE(dialog.objectName(), QStringLiteral("AUDIOFUNCTIONS"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Audio Options"));
        QVERIFY(!child<QCheckBox>(&dialog, "1006")->isChecked());
        // Each click toggles its box. "1005" goes from checked to unchecked, giving audioTicks 0,
        // and "1006" goes from unchecked to checked, giving audioDisconnectAlarm 1. The GPS-mask
        // warning is untouched and stays 1.
        QTest::mouseClick(child<QCheckBox>(&dialog, "1005"), Qt::LeftButton);
        QTest::mouseClick(child<QCheckBox>(&dialog, "1006"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(&dialog, "1"), Qt::LeftButton);
        const Stored stored = storedSettings(kLx2);
        QVERIFY(stored.saved);
        for (const SurveyConfig* c : {static_cast<const SurveyConfig*>(&config), &stored.config}) {
            QCOMPARE(c->audioTicks, 0);
            QCOMPARE(c->audioDisconnectAlarm, 1);
            QCOMPARE(c->audioGpsMaskWarning, 1);
        }
    }

    // The EM61-LX2's fourth start button opens the alarm setup; every start
    // begins with the instrument's reading scale whatever was saved.
    void startScreenAlarmsSetupAndScaleDefaults_data() {
        // The E key opens ALARMLX2 on the EM61-LX2 and ARRAYGEOMETRY on the EM61-MK2.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("opens");
        QTest::newRow("EM61-LX2") << int(InstrumentType::Em61Lx2) << "ALARMLX2";
        QTest::newRow("EM61-MK2") << int(InstrumentType::Em61Mk2) << "ARRAYGEOMETRY";
    }
    void startScreenAlarmsSetupAndScaleDefaults() {
        QFETCH(int, type);
        QFETCH(QString, opens);
        const Variant variant = variantOf(InstrumentType(type));
        {
            // Saves a scale of 5 to 50 in its own scope, so the start window below finds a file
            // that differs from the default.
            SurveyConfig saved;
            SurveyContext context;
            applyStartupDefaults(variant, saved, context);
            saved.readingScaleMin = 5.0;
            saved.readingScaleMax = 50.0;
            QVERIFY(saveSettings(variant, saved));
        }
        SurveyConfig started;
        SurveyContext context;
        StartWnd window(variant, started, context, QSize(1024, 768));
        window.show();
        // The start window resets the reading scale to 0 to 2000 despite the saved 5 to 50.
        QCOMPARE(started.readingScaleMin, 0.0);
        QCOMPARE(started.readingScaleMax, 2000.0);

        QString opened;
        // This is scheduled before the key press because the dialog runs its own modal loop inside
        // the key handler. The callback records the dialog's name and rejects it, which ends that
        // loop.
        QPointer<QTimer> poll = whenModalOpens<QWidget>([&opened](QWidget* modal) {
            opened = modal->objectName();
            static_cast<QDialog*>(modal)->reject();
        });
        QTest::keyClick(&window, Qt::Key_E);  // "Alarms S&etup" / "G&eometry Setup"
        QCoreApplication::processEvents();  // a command posted by the key would open its dialog here
        QCOMPARE(opened, opens);
        // The poll deletes itself after acting, which is why it is held in a QPointer. Once that
        // deletion has run the pointer is null and this delete does nothing; otherwise it ends a
        // poll that is still waiting.
        delete poll.data();
    }

private:
    // Owned here, so each init replaces the previous test's folder and removes it.
    std::unique_ptr<QTemporaryDir> dataRoot;
    // The config that each dialog in this class edits in place.
    SurveyConfig config;
};

QTEST_MAIN(ScaleDialogsTest)
#include "scale_dialogs_test.moc"
