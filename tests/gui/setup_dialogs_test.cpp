// The setup dialogs on the offscreen platform, opened from the start screen
// as an operator opens them: the template and controls of every instrument,
// the enabling rules, a change in each group saved and shown in the
// summary, Cancel, Escape and C leaving the settings untouched, the
// refusals, the keyboard alone, the fit on small and portrait screens, and
// pictures of the EM61-LX2's dialogs over its start screen.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

#include "acquisition/gps_monitor.h"
#include "acquisition/gps_setup.h"
#include "app/setup_dialogs.h"
#include "app/start_wnd.h"
#include "config/settings_file.h"
#include "dialog_pictures.h"
#include "modal_dialogs.h"
#include "start_screen_dialogs.h"
#include "platform/paths.h"
#include "platform/qt/form_dialog.h"
#include "platform/qt/message_dialog.h"

using namespace velox;
using namespace velox::test;

namespace {

// A dialog of a program, built over its start window as the program builds it.
SetupDialog dialogOf(const QString& name, Program& p) {
    // Read before any dialog is built. Only the GPS port form takes it, so a test picks the narrow
    // or normal GPS template through the client width.
    const int width = p.context.screen.clientWidth;
    // Matched by prefix, so every variant of a name, such as "SURVEYSETUP34" or
    // "ARRAYGEOMETRYNARROW", goes to the same kind, and makeSetupDialog picks the template.
    for (const auto& [prefix, kind] : {std::pair{"SURVEYSETUP", SetupDialogKind::Survey},
                                       std::pair{"SYSTEM", SetupDialogKind::System},
                                       std::pair{"ARRAYGEOMETRY", SetupDialogKind::Geometry}}) {
        if (name.startsWith(QLatin1String(prefix)))
            return makeSetupDialog(kind, p.window.get(), p.variant, p.config, p.context, p.window->messages());
    }
    // Any other name is treated as a GPS form: "GPSMASK", "GetGPSMessage", or otherwise the port
    // setup, as for "GPSINPUT" and "GPSINPUTNARROW".
    SetupDialog made;
    if (name == "GPSMASK")
        made.logic = std::make_unique<GpsMaskForm>(p.variant, p.config);
    else if (name == "GetGPSMessage")
        made.logic = std::make_unique<GpsMessageForm>(MONITOR_FIRST_COMMAND);
    else
        made.logic = std::make_unique<GpsPortSetupForm>(p.variant, p.config, width);
    // The dialog is given the form by reference, so both are kept together in the returned
    // SetupDialog.
    made.dialog = std::make_unique<FormDialog>(p.window.get(), *made.logic, p.window->messages());
    // Only the GPS dialogs are centred here. The three setup kinds are returned from the loop
    // above as makeSetupDialog built them.
    centreOnScreen(*made.dialog, p.window.get());
    return made;
}

}  // namespace

// Each test builds its own Program for one instrument and opens dialogs through the start window's
// keys, as an operator does.
class SetupDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // Each row gives the instrument and the start-window key that opens the dialog: S for survey,
    // T for system, E for geometry, G for GPS. It also gives the expected template name, the
    // title, and the control ids that must and must not exist.
    void templatesAndControls_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QList<int>>("present");
        QTest::addColumn<QList<int>>("absent");
        const int S = Qt::Key_S, T = Qt::Key_T, E = Qt::Key_E, G = Qt::Key_G;
        // Ids that every survey row expects.
        const QList<int> lines{1113, 1114, 1115, 1116, 1117, 1118, 1119};
        // Ids that every system row expects.
        const QList<int> common{1126, 1001, 1125, 1002, 1134, 1135, 1137, 1244, 603, 601};
        auto row = [](InstrumentType t, const char* suffix) -> QTestData& {
            return QTest::newRow(qPrintable(QString::fromStdString(instrumentName(t)) + " " + suffix)) << int(t);
        };
        // The EM61-LX2 has no geometry row, because E on its start screen opens the alarm setup
        // instead.
        row(InstrumentType::Em61Lx2, "survey") << S << "SURVEYSETUPLX2" << "Survey Setup"
                                                << lines + QList<int>{1111, 1242, 912, 913} << QList<int>{1110, 1172, 1173};
        row(InstrumentType::Em61Mk2, "survey") << S << "SURVEYSETUP" << "Survey Setup"
                                                << lines + QList<int>{1110, 1111, 1242} << QList<int>{912, 1172, 1173};
        row(InstrumentType::Em31Mk2, "survey") << S << "SURVEYSETUP31" << "Survey Setup"
                                                << lines + QList<int>{1111, 1172, 1173} << QList<int>{1110, 1242, 912};
        row(InstrumentType::Em38, "survey") << S << "SURVEYSETUP38" << "Survey Setup"
                                             << lines + QList<int>{1111, 1172, 1173} << QList<int>{1110, 1242};
        row(InstrumentType::Em34_3, "survey") << S << "SURVEYSETUP34" << "Survey Setup"
                                               << lines + QList<int>{1110, 1111, 720, 1173, 721} << QList<int>{1172, 1242};
        row(InstrumentType::Em38Mk2, "survey") << S << "SURVEYSETUP38MK2" << "Survey Setup"
                                                << lines + QList<int>{1111, 1173} << QList<int>{1110, 1172, 1242};
        row(InstrumentType::Grad601, "survey") << S << "SURVEYSETUP601" << "Survey Setup" << lines
                                                << QList<int>{1110, 1111, 1172, 1173, 912};
        row(InstrumentType::Em61Lx2, "system") << T << "SYSTEMLX2" << "System Setup"
                                                << common + QList<int>{1121, 1003, 910, 914, 915, 911} << QList<int>{};
        row(InstrumentType::Em61Mk2, "system") << T << "SYSTEM" << "System Setup" << common + QList<int>{1121, 1003}
                                                << QList<int>{910, 914, 915, 911};
        row(InstrumentType::Em31Mk2, "system") << T << "SYSTEM" << "System Setup" << common + QList<int>{1121}
                                                << QList<int>{910, 914};
        row(InstrumentType::Em38, "system") << T << "SYSTEM" << "System Setup" << common << QList<int>{1121, 1003, 910};
        row(InstrumentType::Em34_3, "system") << T << "SYSTEM" << "System Setup" << common << QList<int>{1121, 910};
        row(InstrumentType::Em38Mk2, "system") << T << "SYSTEM" << "System Setup" << common + QList<int>{1121}
                                                << QList<int>{910};
        row(InstrumentType::Grad601, "system") << T << "SYSTEM601" << "System Setup" << common + QList<int>{910}
                                                << QList<int>{1121, 914, 911};
        // Ids expected in every geometry row except Grad601's, which lists its own.
        const QList<int> units{1155, 1156, 1157, 1158, 1151, 1152};
        row(InstrumentType::Em61Mk2, "geometry") << E << "ARRAYGEOMETRY" << "Geometry Setup" << units + QList<int>{1162}
                                                  << QList<int>{1153};
        row(InstrumentType::Em31Mk2, "geometry") << E << "ARRAYGEOMETRY31" << "Geometry Setup" << units
                                                  << QList<int>{1162, 1153};
        row(InstrumentType::Em38, "geometry") << E << "ARRAYGEOMETRY38" << "Geometry Setup" << units
                                               << QList<int>{1162, 1153};
        row(InstrumentType::Em38Mk2, "geometry") << E << "ARRAYGEOMETRY38" << "Geometry Setup" << units
                                                  << QList<int>{1162};
        row(InstrumentType::Em34_3, "geometry") << E << "ARRAYGEOMETRY34" << "Geometry Setup" << units + QList<int>{1162}
                                                 << QList<int>{1153};
        row(InstrumentType::Grad601, "geometry") << E << "ARRAYGEOMETRY601" << "Geometry Setup"
                                                  << QList<int>{1151, 1152, 1153} << QList<int>{1155, 1162};
        // The GPS port dialog must hold the same ids for both instruments tested; the rows differ
        // only in what must be absent.
        const QList<int> gps{1163, 1164, 1165, 1166, 1167, 1168, 1169, 1170, 1306, 1307,
                             1246, 1247, 1248, 1249, 602,  1254, 1255, 1240, 1241};
        row(InstrumentType::Em61Lx2, "GPS") << G << "GPSINPUT" << "GPS Port Setup" << gps << QList<int>{1250, 604};
        row(InstrumentType::Grad601, "GPS") << G << "GPSINPUT" << "GPS Port Setup" << gps << QList<int>{1250};
    }
    void templatesAndControls() {
        QFETCH(int, type);
        QFETCH(int, key);
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QList<int>, present);
        QFETCH(QList<int>, absent);
        Program p{InstrumentType(type)};
        // withDialog returns the object name of the dialog the key opened, which is compared with
        // the row's template afterwards.
        const QString opened = withDialog(p, Qt::Key(key), [&](FormDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), title);
            for (int id : present) QVERIFY2(dialog->findChild<QWidget*>(QString::number(id)), qPrintable(QString::number(id)));
            for (int id : absent) QVERIFY2(!dialog->findChild<QWidget*>(QString::number(id)), qPrintable(QString::number(id)));
            // Only the system and geometry dialogs carry the instrument picture.
            const bool picture = key == Qt::Key_T || key == Qt::Key_E;
            QCOMPARE(dialog->findChild<QWidget*>(QStringLiteral("instrumentPicture")) != nullptr, picture);
            const QString instrument = QString::fromStdString(instrumentName(InstrumentType(type)));
            if (key == Qt::Key_T) {
                QCOMPARE(labelOf(dialog, 1001), instrument + " State:");
                QCOMPARE(labelOf(dialog, 1002), instrument + " Port:");
                // The port list has at least 60 entries, and index 59 reads "COM60:".
                QCOMPARE(control<QComboBox>(dialog, 1125)->itemText(59), QStringLiteral("COM60:"));
            }
        });
        QCOMPARE(opened, name);
        // After the dialog closes, the logging screen state must be back at 0.
        QCOMPARE(p.context.logging.screenState.load(), 0);
    }

    // Client widths below the usual screens pick the one-column templates: 600 for the system
    // dialogs, and 590 for geometry and the GPS port.
    void narrowTemplates_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        QTest::newRow("EM61-LX2 system") << int(InstrumentType::Em61Lx2) << "SYSTEMLX2V" << 600;
        QTest::newRow("EM38 system") << int(InstrumentType::Em38) << "SYSTEMNARROW" << 600;
        QTest::newRow("Grad601 system") << int(InstrumentType::Grad601) << "SYSTEMNARROW601" << 600;
        QTest::newRow("EM61-MK2 geometry") << int(InstrumentType::Em61Mk2) << "ARRAYGEOMETRYNARROW" << 590;
        QTest::newRow("GPS port") << int(InstrumentType::Em61Lx2) << "GPSINPUTNARROW" << 590;
    }
    // No screen of the family is this narrow today; the templates stand ready in one column.
    void narrowTemplates() {
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(int, width);
        Program p{InstrumentType(type)};
        p.context.screen.clientWidth = width;
        const SetupDialog made = dialogOf(name, p);
        FormDialog& dialog = *made.dialog;
        dialog.show();
        QCOMPARE(dialog.objectName(), name);
        const QList<QGroupBox*> groups = dialog.findChildren<QGroupBox*>();
        // Every group box shares the left edge of the first, which is what one column means here.
        for (const QGroupBox* group : groups) QCOMPARE(group->x(), groups.front()->x());
        if (name == "GPSINPUTNARROW") QCOMPARE(dialog.label(1163)->text(), QStringLiteral("GPS Input"));
    }

    void systemSensorsEnableTheRightFactor() {
        Program p{InstrumentType::Em61Lx2};
        // deriveSettingsValues is run again after the sensor count changes, so the derived values
        // match before the dialog reads them.
        p.config.sensorCountIndex = 0;
        deriveSettingsValues(p.variant, p.config, p.context);
        withDialog(p, Qt::Key_T, [](FormDialog* dialog) {
            auto* right = control<QLineEdit>(dialog, 915);
            QVERIFY(!right->isEnabled());
            QCOMPARE(right->text(), QStringLiteral("N/A"));
            auto* sensors = control<QComboBox>(dialog, 910);
            sensors->setFocus();
            // Down moves from one sensor to "2 Sensors". That enables the right-coil factor "915",
            // which then shows 310.0.
            QTest::keyClick(sensors, Qt::Key_Down);
            QCOMPARE(sensors->currentText(), QStringLiteral("2 Sensors"));
            QVERIFY(right->isEnabled());
            QCOMPARE(right->text(), QStringLiteral("310.0"));
        });
    }

    void surveyModeRelabelsTheIncrement() {
        Program p{InstrumentType::Em61Mk2};
        withDialog(p, Qt::Key_S, [](FormDialog* dialog) {
            QCOMPARE(labelOf(dialog, 1119), QStringLiteral("Station Increment:"));
            // Choosing Wheel relabels the increment, shows 0.200 in "1118", and makes "1111"
            // read-only with "Not Available".
            choose(dialog, 1110, 1);  // Wheel
            QCOMPARE(labelOf(dialog, 1119), QStringLiteral("Wheel Increment"));
            QCOMPARE(control<QLineEdit>(dialog, 1118)->text(), QStringLiteral("0.200"));
            QVERIFY(control<QLineEdit>(dialog, 1111)->isReadOnly());
            QCOMPARE(control<QLineEdit>(dialog, 1111)->text(), QStringLiteral("Not Available"));
        });
    }

    void gpsFormatDecidesLabelsAndControls() {
        Program p{InstrumentType::Em61Lx2};
        // nmeaData 7 opens with "1306", "1170" and "1307" enabled, "1254" labelled "N/A", and
        // "1247" disabled.
        p.config.nmeaData = 7;
        withDialog(p, Qt::Key_G, [](FormDialog* dialog) {
            for (int id : {1306, 1170, 1307}) QVERIFY(control<QWidget>(dialog, id)->isEnabled());
            QCOMPARE(labelOf(dialog, 1254), QStringLiteral("N/A"));
            QVERIFY(!control<QWidget>(dialog, 1247)->isEnabled());
            choose(dialog, 1164, 1);  // GGA
            // Under GGA the three controls enabled above turn off, "1254" reads HDOP, and the mask
            // fields "1246" to "1249" turn on.
            for (int id : {1306, 1170, 1307}) QVERIFY(!control<QWidget>(dialog, id)->isEnabled());
            QCOMPARE(labelOf(dialog, 1254), QStringLiteral("HDOP"));
            QCOMPARE(labelOf(dialog, 1240), QStringLiteral("Quality"));
            for (int id : {1246, 1247, 1248, 1249}) QVERIFY(control<QWidget>(dialog, id)->isEnabled());
            choose(dialog, 1164, 5);  // GLL
            // GLL sets all four quality labels to "N/A" and disables the mask fields, while "602"
            // stays enabled.
            for (int id : {1255, 1240, 1241, 1254}) QCOMPARE(labelOf(dialog, id), QStringLiteral("N/A"));
            for (int id : {1246, 1247, 1248, 1249}) QVERIFY(!control<QWidget>(dialog, id)->isEnabled());
            QVERIFY(control<QWidget>(dialog, 602)->isEnabled());
            choose(dialog, 1164, 4);  // LLQ
            // There are three exact spellings. Choosing LLQ in the port dialog gives "Quality[m]",
            // opening the port dialog with nmeaData 4 gives "Quality [m]", and the mask dialog
            // gives "Quality (m)".
            QCOMPARE(labelOf(dialog, 1254), QStringLiteral("Quality[m]"));
        });
        p.config.nmeaData = 4;
        withDialog(p, Qt::Key_G, [](FormDialog* dialog) { QCOMPARE(labelOf(dialog, 1254), QStringLiteral("Quality [m]")); });
        // The mask dialog is built directly, without a key, from the same variant and config.
        GpsMaskForm mask(p.variant, p.config);
        FormDialog dialog(p.window.get(), mask, p.window->messages());
        QCOMPARE(dialog.objectName(), QStringLiteral("GPSMASK"));
        QCOMPARE(labelOf(&dialog, 1254), QStringLiteral("Quality (m)"));
    }

    // One change in each group of controls, saved, read back and shown on the start screen.
    void surveyChangesSavedAndSummarised() {
        Program p{InstrumentType::Em61Lx2};
        // Captured so the drawn antenna position can be compared after the offset changes.
        const InstrumentSketch before = p.window->sketch();
        withDialog(p, Qt::Key_S, [](FormDialog* dialog) {
            // 10 readings per second stores a period of 1 / 10 = 0.1 and shows "10.00 Hz" in the
            // summary.
            retype(control<QLineEdit>(dialog, 1111), "10");
            retype(control<QLineEdit>(dialog, 912), "0.25");
            choose(dialog, 1242, 1);
            retype(control<QLineEdit>(dialog, 1113), "A7");
            choose(dialog, 1116, 3);
            retype(control<QLineEdit>(dialog, 1118), "0.5");
            pressOk(dialog);
        });
        const SurveyConfig stored = p.stored();
        QCOMPARE(stored.readingPeriod, 0.1);
        QCOMPARE(stored.gpsOffsetX, 0.25);
        QCOMPARE(stored.nullApply, 1);
        QVERIFY(stored.surveyLine == u"A7");
        QCOMPARE(stored.lineDirection, 3);
        QCOMPARE(stored.stationIncrementAuto, 0.5);
        QCOMPARE(p.summary("Update Rate:"), QStringLiteral("10.00 Hz"));
        QCOMPARE(p.summary("Survey Line:"), QStringLiteral("A7"));
        QCOMPARE(p.summary("Station Increment:"), QStringLiteral("0.500"));
        // A positive x offset of 0.25 moves the drawn antenna to the right of where it was.
        QVERIFY(p.window->sketch().antennaCentre.x > before.antennaCentre.x);
    }

    void systemChangesSavedAndSummarised() {
        Program p{InstrumentType::Em61Lx2};
        withDialog(p, Qt::Key_T, [](FormDialog* dialog) {
            // Index 0 of "910" is one sensor, so the summary shows "1" and the sketch draws a
            // single coil.
            choose(dialog, 910, 0);
            retype(control<QLineEdit>(dialog, 914), "400");
            choose(dialog, 1134, 6);
            choose(dialog, 1135, 3);
            // Tapping toggles "603" off, which is stored as audioTicks 0.
            tap(control<QCheckBox>(dialog, 603));
            pressOk(dialog);
        });
        const SurveyConfig stored = p.stored();
        QCOMPARE(stored.sensorCountIndex, 0);
        QCOMPARE(stored.filterFactorLeft, 400.0);
        QCOMPARE(stored.gpsPort, 6);
        QCOMPARE(stored.pauseKey, 3);
        QCOMPARE(stored.audioTicks, 0);
        // A filter factor of 400 must yield exactly this derived coefficient.
        QCOMPARE(p.context.derived.filterCoefficientLeft, 3.46875);
        QCOMPARE(p.summary("Number of Sensors:"), QStringLiteral("1"));
        QCOMPARE(p.summary("Pause Key:"), QStringLiteral("<P>"));
        QCOMPARE(p.window->sketch().body.size(), size_t(1));  // one coil
    }

    void geometryChangesSavedAndDrawn() {
        Program p{InstrumentType::Em31Mk2};
        const InstrumentSketch before = p.window->sketch();
        withDialog(p, Qt::Key_E, [](FormDialog* dialog) {
            // In centimetres, "50" and "-120" store 0.5 and -1.2. Reopening shows "50.00" because
            // the unit choice was saved as well.
            tap(control<QRadioButton>(dialog, 1156));  // centimeters
            retype(control<QLineEdit>(dialog, 1151), "50");
            retype(control<QLineEdit>(dialog, 1152), "-120");
            pressOk(dialog);
        });
        const SurveyConfig stored = p.stored();
        QCOMPARE(stored.geometryUnits, 1);
        QCOMPARE(stored.gpsOffsetX, 0.5);
        QCOMPARE(stored.gpsOffsetY, -1.2);
        QVERIFY(p.window->sketch().antennaCentre.x > before.antennaCentre.x);
        withDialog(p, Qt::Key_E, [](FormDialog* dialog) {
            QVERIFY(control<QRadioButton>(dialog, 1156)->isChecked());
            QCOMPARE(control<QLineEdit>(dialog, 1151)->text(), QStringLiteral("50.00"));
        });
    }

    void gpsChangesSavedAndSummarised() {
        Program p{InstrumentType::Em61Lx2};
        withDialog(p, Qt::Key_G, [](FormDialog* dialog) {
            choose(dialog, 1164, 0);
            choose(dialog, 1166, 0);
            choose(dialog, 1167, 1);
            // "2.5x" is accepted as 2.5: text after the number is ignored in this field.
            retype(control<QLineEdit>(dialog, 1247), "2.5x");
            // Index 9 of the satellites box is stored as 12.
            choose(dialog, 1249, 9);
            pressOk(dialog);
        });
        SurveyConfig stored = p.stored();
        QCOMPARE(stored.nmeaData, 0);
        QCOMPARE(stored.gpsBaudIndex, 0);
        QCOMPARE(stored.gpsParityIndex, 1);
        QCOMPARE(stored.gpsMaskDilution, 2.5);
        QCOMPARE(stored.gpsMaskSatellites, 12);
        QCOMPARE(p.summary("GPS Data:"), QStringLiteral("GGA/GSA"));
        QVERIFY(p.window->sketch().antennaShown);
        withDialog(p, Qt::Key_G, [](FormDialog* dialog) {
            // Index 0 of "1163" disables GPS input. The summary then shows "Disabled" and "N/A",
            // and the sketch drops the antenna.
            choose(dialog, 1163, 0);
            pressOk(dialog);
        });
        QCOMPARE(p.summary("GPS Input:"), QStringLiteral("Disabled"));
        QCOMPARE(p.summary("GPS Data:"), QStringLiteral("N/A"));
        QVERIFY(!p.window->sketch().antennaShown);
    }

    // Whatever was changed, Cancel, Escape and C change nothing in memory or on disk.
    void closingWithoutOkChangesNothing_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("how");  // 0 Cancel, 1 Escape, 2 C on a check box or radio button
        // how cycles through 0, 1 and 2 over the rows in order, so each way of closing is spread
        // across instruments and dialogs.
        int how = 0;
        for (InstrumentType t : kAllInstruments) {
            for (int key : {Qt::Key_S, Qt::Key_T, Qt::Key_E, Qt::Key_G}) {
                if (key == Qt::Key_E && t == InstrumentType::Em61Lx2) continue;  // the alarm setup
                const QString name = QString::fromStdString(instrumentName(t)) + " " + QChar(key);
                QTest::newRow(qPrintable(name)) << int(t) << key << how++ % 3;
            }
        }
    }
    void closingWithoutOkChangesNothing() {
        QFETCH(int, type);
        QFETCH(int, key);
        QFETCH(int, how);
        Program p{InstrumentType(type)};
        // Snapshots both the file's bytes and the in-memory config as formatted text, so either a
        // write or an in-place change would show.
        const QByteArray file = p.settingsBytes();
        const std::string memory = formatSettings(p.variant, p.config);
        const QString opened = withDialog(p, Qt::Key(key), [how](FormDialog* dialog) {
            // Every combo box moves to its next entry, wrapping at the end (index 2 of 3 goes to
            // 0). Every enabled, writable edit gets "7", and every radio button is checked.
            for (auto* box : dialog->findChildren<QComboBox*>()) box->setCurrentIndex((box->currentIndex() + 1) % box->count());
            for (auto* edit : dialog->findChildren<QLineEdit*>())
                if (edit->isEnabled() && !edit->isReadOnly()) retype(edit, "7");
            for (auto* radio : dialog->findChildren<QRadioButton*>()) radio->setChecked(true);
            if (how == 0) QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
            if (how == 1) QTest::keyClick(dialog, Qt::Key_Escape);
            if (how == 2) {
                // C goes to a check box if there is one, else to a radio button, else to the
                // dialog itself.
                QAbstractButton* button = dialog->findChild<QCheckBox*>();
                if (!button) button = dialog->findChild<QRadioButton*>();
                QWidget* target = button ? static_cast<QWidget*>(button) : dialog;
                target->setFocus();
                QTest::keyClick(target, Qt::Key_C);
            }
            QVERIFY(!dialog->isVisible());
            QCOMPARE(dialog->result(), int(QDialog::Rejected));
        });
        // A non-empty name proves that a dialog opened and the checks inside it ran.
        QVERIFY(!opened.isEmpty());
        QCOMPARE(p.settingsBytes(), file);
        QCOMPARE(formatSettings(p.variant, p.config), memory);
    }

    void refusedEntriesKeepTheDialogOpen() {
        Program p{InstrumentType::Em61Lx2};
        test::Message seen;
        withDialog(p, Qt::Key_S, [&](FormDialog* dialog) {
            retype(control<QLineEdit>(dialog, 1111), "0");
            // Scheduled before OK because the refusal opens a modal message inside pressOk, and
            // that call would not return until the message is answered.
            test::answerNextMessage(seen, QStringLiteral("OK"));
            pressOk(dialog);
            QVERIFY(dialog->isVisible());
            // After the message, the focus goes back to the refused field.
            QCOMPARE(dialog->focusWidget(), control<QWidget>(dialog, 1111));
            retype(control<QLineEdit>(dialog, 1111), "4");
            pressOk(dialog);
            QVERIFY(!dialog->isVisible());
        });
        QCOMPARE(seen.title, QStringLiteral("Survey Setup"));
        QCOMPARE(seen.text, QStringLiteral("Readings/second: 0 is out of range.\nPlease enter a number from 0.01 to 18.16."));
        // The accepted 4 readings per second is stored as a period of 0.25.
        QCOMPARE(p.stored().readingPeriod, 0.25);

        // Cleared, so the checks below see only the GPS message.
        seen = {};
        const QByteArray file = p.settingsBytes();
        withDialog(p, Qt::Key_G, [&](FormDialog* dialog) {
            retype(control<QLineEdit>(dialog, 1247), "");
            test::answerNextMessage(seen, QStringLiteral("OK"));
            pressOk(dialog);
            QVERIFY(dialog->isVisible());
        });
        QCOMPARE(seen.title, QStringLiteral("GPS Port Setup"));
        QVERIFY(seen.text.startsWith("HDOP: \"\" is not a number."));
        // The refused GPS dialog writes nothing to the file.
        QCOMPARE(p.settingsBytes(), file);
    }

    void outOfRangeFilterFactorIsReportedAndTheRestStored() {
        Program p{InstrumentType::Em61Lx2};
        test::Message seen;
        withDialog(p, Qt::Key_T, [&](FormDialog* dialog) {
            // 1200 is above the range of 125 to 1000. Unlike the survey refusal, the dialog still
            // closes, keeps the old 310.0 and stores the other change.
            retype(control<QLineEdit>(dialog, 914), "1200");
            choose(dialog, 1137, 2);
            test::answerNextMessage(seen, QStringLiteral("OK"));
            pressOk(dialog);
            QVERIFY(!dialog->isVisible());
        });
        QCOMPARE(seen.title, QStringLiteral("Filter Factor Left Coil"));
        QCOMPARE(seen.text, QStringLiteral("Entered Filter Factor for Left Coil ( 1200.0 )\n is out of valid range ( 125 "
                                           "to 1000 ).\nProgram restores previous value ( 310.0 )\n"));
        QCOMPARE(p.stored().filterFactorLeft, 310.0);
        // The choice of index 2 in "1137" is saved as speedUnits 2 despite the refused factor.
        QCOMPARE(p.stored().speedUnits, 2);
    }

    // Keys alone: the first field has the focus, Tab moves on, Enter presses OK.
    void keyboardAlone() {
        Program p{InstrumentType::Em61Lx2};
        // Keys go where the operator's would: to the dialog's focus widget.
        const auto press = [](QDialog* dialog, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
            QTest::keyClick(dialog->focusWidget(), key, modifiers);
        };
        withDialog(p, Qt::Key_S, [&](FormDialog* dialog) {
            QCOMPARE(dialog->focusWidget(), control<QWidget>(dialog, 1111));
            // Ctrl+A selects the field's text, so 4 replaces it, storing a period of 0.25.
            press(dialog, Qt::Key_A, Qt::ControlModifier);
            press(dialog, Qt::Key_4);
            press(dialog, Qt::Key_Return);
        });
        QCOMPARE(p.stored().readingPeriod, 0.25);
        QCOMPARE(p.summary("Update Rate:"), QStringLiteral("4.00 Hz"));
        withDialog(p, Qt::Key_T, [&](FormDialog* dialog) {
            QCOMPARE(dialog->focusWidget(), control<QWidget>(dialog, 1126));
            // Two Tabs move from "1126" to the sensor box "910". Up then moves it to index 0, one
            // sensor.
            press(dialog, Qt::Key_Tab);
            press(dialog, Qt::Key_Tab);
            QCOMPARE(dialog->focusWidget(), control<QWidget>(dialog, 910));
            press(dialog, Qt::Key_Up);
            press(dialog, Qt::Key_Return);
        });
        QCOMPARE(p.stored().sensorCountIndex, 0);
        QCOMPARE(p.summary("Number of Sensors:"), QStringLiteral("1"));
    }

    // Every dialog fits the start window of each screen, with controls big enough for a finger.
    void fitsEveryScreen_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        // Ten dialogs across four instruments, each checked on four screens including a portrait
        // one, for 40 rows.
        const QList<std::pair<int, QString>> dialogs{
            {int(InstrumentType::Em61Lx2), "SURVEYSETUPLX2"}, {int(InstrumentType::Em61Lx2), "SYSTEMLX2"},
            {int(InstrumentType::Em61Lx2), "GPSINPUT"},       {int(InstrumentType::Em61Lx2), "GPSMASK"},
            {int(InstrumentType::Em61Lx2), "GetGPSMessage"},  {int(InstrumentType::Em34_3), "SURVEYSETUP34"},
            {int(InstrumentType::Em61Mk2), "SYSTEM"},         {int(InstrumentType::Grad601), "SYSTEM601"},
            {int(InstrumentType::Em61Mk2), "ARRAYGEOMETRY"},  {int(InstrumentType::Grad601), "ARRAYGEOMETRY601"},
        };
        for (const QSize screen : {QSize(1024, 768), QSize(1366, 768), QSize(800, 1280), QSize(800, 600)}) {
            for (const auto& [type, name] : dialogs) {
                const QString row = QStringLiteral("%1 %2x%3").arg(name).arg(screen.width()).arg(screen.height());
                QTest::newRow(qPrintable(row)) << screen << type << name;
            }
        }
    }
    void fitsEveryScreen() {
        QFETCH(QSize, screen);
        QFETCH(int, type);
        QFETCH(QString, name);
        Program p(InstrumentType(type), screen);
        const SetupDialog made = dialogOf(name, p);
        FormDialog& dialog = *made.dialog;
        dialog.show();
        QCOMPARE(dialog.objectName(), name);
        // The dialog must fit inside the start window, not just inside the screen.
        QVERIFY2(dialog.width() <= p.window->width() && dialog.height() <= p.window->height(),
                 qPrintable(QStringLiteral("%1x%2").arg(dialog.width()).arg(dialog.height())));
        // Combo boxes, line edits and push buttons must each be at least 30 pixels high.
        for (const QWidget* w : dialog.findChildren<QWidget*>()) {
            if (qobject_cast<const QComboBox*>(w) || qobject_cast<const QLineEdit*>(w) ||
                qobject_cast<const QPushButton*>(w))
                QVERIFY2(w->height() >= 30, qPrintable(w->objectName()));
        }
        // Pictures are taken only for EM61-LX2 dialogs other than GetGPSMessage, and only on
        // 1024x768 and portrait 800x1280.
        const bool lx2Screenshot = type == int(InstrumentType::Em61Lx2) && name != "GetGPSMessage" &&
                                   (screen == QSize(1024, 768) || screen == QSize(800, 1280));
        if (lx2Screenshot) {
            // Names beginning with "S" (the survey and system setups) are drawn over the window
            // without centring; the others are centred.
            const bool centred = !name.startsWith("S");
            saveScreenshot(dialogOverWindow(*p.window, dialog, centred),
                           QStringLiteral("dialog-%1-%2x%3").arg(name).arg(screen.width()).arg(screen.height()));
        }
    }
};

QTEST_MAIN(SetupDialogsTest)
#include "setup_dialogs_test.moc"
