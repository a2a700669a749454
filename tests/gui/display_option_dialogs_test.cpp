// The map and profile display option dialogs on the offscreen platform,
// opened from the start screen as an operator opens them: each template's
// controls and enabling, the preview for any typed angle, colours and
// thickness saved and read back, Cancel leaving everything as it was, a
// map size refused for the survey drawn, and pictures of both dialogs.

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "dialog_pictures.h"
#include "display/display_option_dialogs.h"
#include "display/palette.h"
#include "display/screen_log_wnd.h"
#include "modal_dialogs.h"
#include "start_screen_dialogs.h"
#include "recording_fakes.h"

using namespace velox;
using namespace velox::test;

namespace {

// Answers the next colour dialog with `colour` (0x00BBGGRR), or cancels it when there is none.
void answerColourDialog(std::optional<Colour> colour) {
    // Must be called before the click that opens the colour dialog, so the answer is ready when
    // the modal dialog appears. With nullopt it rejects, and the profile test below checks that
    // the button then keeps its old colour.
    whenModalOpens<QColorDialog>([colour](QColorDialog* dialog) {
        if (!colour) return dialog->reject();
        dialog->setCurrentColor(qColourOf(*colour));
        dialog->accept();
    });
}

// Equal sizes pass. The dialog only has to be no wider and no taller than the window.
bool fits(const QWidget& dialog, const QWidget& window) {
    return dialog.width() <= window.width() && dialog.height() <= window.height();
}
// Failure text naming both sizes, e.g. "700x820 over 600x1024".
QString sizes(const QWidget& dialog, const QWidget& window) {
    return QStringLiteral("%1x%2 over %3x%4").arg(dialog.width()).arg(dialog.height()).arg(window.width()).arg(window.height());
}

// Pixels of the grid grey in an image.
int greyPixels(const QImage& image) {
    // Only exact matches of 0xC0C0C0 are counted, so shades close to the grid grey do not add to
    // the total.
    int count = 0;
    const QRgb grey = qRgb(0xC0, 0xC0, 0xC0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == grey;
    return count;
}

}  // namespace

class DisplayOptionDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // Keeps the application alive when a dialog or window closes, so the test functions that
    // follow still run with a live application.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // Each row gives the template the dialog must open as. Narrow screens (600 x 1024) pick the
    // NARROW templates, while an 800 x 1280 portrait screen still gets DISPLAYOPTIONS31. ORV rows
    // have no colour view list, and the swath list is enabled only for Em61Mk2.
    void mapOptionsTemplatesAndEnabling_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("line");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("swathEnabled");
        QTest::addColumn<bool>("colourList");
        const auto row = [](const char* what, InstrumentType type, ProductLine line, QSize screen, const char* name,
                            bool swath, bool colours) {
            QTest::newRow(what) << int(type) << int(line) << screen << QString::fromLatin1(name) << swath << colours;
        };
        row("lx2 landscape", InstrumentType::Em61Lx2, ProductLine::Velox, {1024, 768}, "DISPLAYOPTIONS31", false, true);
        row("lx2 narrow", InstrumentType::Em61Lx2, ProductLine::Velox, {600, 1024}, "DISPLAYOPTIONS31NARROW", false, true);
        row("mk2 portrait", InstrumentType::Em61Mk2, ProductLine::Velox, {800, 1280}, "DISPLAYOPTIONS31", true, true);
        row("orv lx2", InstrumentType::Em61Lx2, ProductLine::Orv, {1024, 768}, "DISPLAYOPTIONS31RSM", false, false);
        row("orv narrow", InstrumentType::Em61Mk2, ProductLine::Orv, {600, 1024}, "DISPLAYOPTIONS31RSMNARROW", true,
            false);
    }
    void mapOptionsTemplatesAndEnabling() {
        QFETCH(int, type);
        QFETCH(int, line);
        QFETCH(QSize, screen);
        QFETCH(QString, name);
        QFETCH(bool, swathEnabled);
        QFETCH(bool, colourList);
        Program p(InstrumentType(type), screen, ProductLine(line));
        // Grid type 0 is what the checks rely on: the angle field starts disabled and the interval
        // is labelled as a grid.
        p.config.gridType = 0;
        // Key M opens the map options from the start screen. The helper's result is compared with
        // the expected template name once the checks inside have run.
        const QString opened = withDialog(p, Qt::Key_M, [&](FormDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Map Display Options"));
            QVERIFY2(fits(*dialog, *p.window), qPrintable(sizes(*dialog, *p.window)));
            QVERIFY(control<QComboBox>(dialog, MAP_UNITS_LIST)->isEnabled());
            QCOMPARE(control<QComboBox>(dialog, MAP_SWATH_LIST)->isEnabled(), swathEnabled);
            QCOMPARE(control<QComboBox>(dialog, MAP_COLOUR_VIEW_LIST) != nullptr, colourList);
            QVERIFY(control<QWidget>(dialog, MAP_PREVIEW));
            QVERIFY(!control<QLineEdit>(dialog, MAP_LINES_ANGLE)->isEnabled());
            QCOMPARE(labelOf(dialog, MAP_INTERVAL_LABEL), QStringLiteral("Grid Interval:"));
            tap(control<QRadioButton>(dialog, MAP_PARALLEL_LINES));
            QVERIFY(control<QLineEdit>(dialog, MAP_LINES_ANGLE)->isEnabled());
            QCOMPARE(labelOf(dialog, MAP_INTERVAL_LABEL), QStringLiteral("Lines Interval:"));
            control<QComboBox>(dialog, MAP_UNITS_LIST)->setCurrentIndex(UNITS_FEET);
            QCOMPARE(labelOf(dialog, MAP_SIZE_UNIT), QStringLiteral("feet"));
            QCOMPARE(labelOf(dialog, MAP_INTERVAL_UNIT), QStringLiteral("feet"));
            // Every combo box, line edit and push button, enabled or not, must be at least 30 px
            // tall; a failure names the widget's object name.
            for (QWidget* w : dialog->findChildren<QWidget*>())
                if (qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QPushButton*>(w))
                    QVERIFY2(w->height() >= 30, qPrintable(w->objectName()));
        });
        QCOMPARE(opened, name);
    }

    // The preview draws guide lines for every angle typed, however far outside the stored range.
    void previewForAnyTypedAngle() {
        Program p(InstrumentType::Em61Lx2);
        // Grid type 1 is the parallel-lines setting, as mapOptionsSavedAndReadBack stores it, so
        // the angle field is open to typing.
        p.config.gridType = 1;
        withDialog(p, Qt::Key_M, [&](FormDialog* dialog) {
            auto* angle = control<QLineEdit>(dialog, MAP_LINES_ANGLE);
            QWidget* preview = control<QWidget>(dialog, MAP_PREVIEW);
            // Extremes, near-zero values, overflow-size text and a non-number, then every 15
            // degrees from -360 to 360. Each must still leave over 100 grey pixels in the preview.
            QList<QString> typed{"90", "-90", "180", "-180", "0", "0.0000001", "1e-300", "abc", "1e308"};
            for (int a = -360; a <= 360; a += 15) typed << QString::number(a);
            for (const QString& text : typed) {
                retype(angle, text);
                const QImage picture = preview->grab().toImage();
                QVERIFY2(greyPixels(picture) > 100, qPrintable(text));
            }
            // East-west lines at 90: whole rows of grey.
            retype(angle, "-90");
            const QImage picture = preview->grab().toImage();
            int greyRows = 0;
            // A 4 px margin is skipped on every side. A row counts when more than half the picture
            // width is grey, and at least three such rows must be found.
            for (int y = 4; y < picture.height() - 4; ++y) {
                int grey = 0;
                for (int x = 4; x < picture.width() - 4; ++x) grey += picture.pixel(x, y) == qRgb(0xC0, 0xC0, 0xC0);
                greyRows += grey > picture.width() / 2;
            }
            QVERIFY(greyRows >= 3);
        });
    }

    // Sizes, colours and the angle are stored by OK and shown when the dialog opens again; the pens the
    // logging screen draws with follow.
    void mapOptionsSavedAndReadBack() {
        // The angle 135 comes back stored as -45 and shown as "-45.00". The size 75.6 comes back
        // as 75, with the fraction dropped rather than rounded up.
        Program p(InstrumentType::Em61Lx2);
        withDialog(p, Qt::Key_M, [&](FormDialog* dialog) {
            tap(control<QRadioButton>(dialog, MAP_CURSOR_SIZE_FIRST + 5));
            tap(control<QRadioButton>(dialog, MAP_POSITION_SIZE_FIRST + 1));
            tap(control<QRadioButton>(dialog, MAP_PARALLEL_LINES));
            retype(control<QLineEdit>(dialog, MAP_LINES_ANGLE), "135");
            retype(control<QLineEdit>(dialog, MAP_SIZE_EDIT), "75.6");
            // 0x00A000 in the 0x00BBGGRR order is a pure green. It must reach both the stored
            // position colour and the logging screen's position pen.
            answerColourDialog(0x00A000);
            QTest::mouseClick(control<QPushButton>(dialog, MAP_POSITION_COLOUR), Qt::LeftButton);
            control<QComboBox>(dialog, MAP_COLOUR_VIEW_LIST)->setCurrentIndex(2);
            pressOk(dialog);
            QVERIFY(!dialog->isVisible());
        });
        const SurveyConfig stored = p.stored();
        QCOMPARE(stored.cursorSize, 5);
        QCOMPARE(stored.positionSize, 1);
        QCOMPARE(stored.gridType, 1);
        QCOMPARE(stored.linesAngle, -45.0);
        QCOMPARE(stored.mapSize, 75L);
        QCOMPARE(stored.positionColour, 0x00A000);
        QCOMPARE(stored.colourMapView, 2);
        QCOMPARE(p.window->logWindow()->palette().positionPen1.color(), qColourOf(0x00A000));
        withDialog(p, Qt::Key_M, [&](FormDialog* dialog) {
            QVERIFY(control<QRadioButton>(dialog, MAP_CURSOR_SIZE_FIRST + 5)->isChecked());
            QVERIFY(control<QRadioButton>(dialog, MAP_POSITION_SIZE_FIRST + 1)->isChecked());
            QCOMPARE(control<QLineEdit>(dialog, MAP_LINES_ANGLE)->text(), QStringLiteral("-45.00"));
            QCOMPARE(control<QLineEdit>(dialog, MAP_SIZE_EDIT)->text(), QStringLiteral("75"));
            QCOMPARE(control<QComboBox>(dialog, MAP_COLOUR_VIEW_LIST)->currentIndex(), 2);
        });
    }

    // Run once for the map dialog and once for the profile dialog. Each run snapshots the settings
    // file, the formatted settings in memory and two pens, changes every control, and then closes
    // with the button named "2".
    void cancelLeavesEverythingUnchanged() {
        for (const bool map : {true, false}) {
            Program p(InstrumentType::Em61Mk2);
            const QByteArray file = p.settingsBytes();
            const std::string memory = formatSettings(p.variant, p.config);
            const QColor pen = p.window->logWindow()->palette().positionPen1.color();
            const QColor profilePen = p.window->logWindow()->palette().profilePens[0].color();
            withDialog(p, map ? Qt::Key_M : Qt::Key_P, [&](FormDialog* dialog) {
                // Tapping every radio leaves the last of each group checked. Every combo box moves
                // one entry on, wrapping at its end, and every enabled edit gets "7", so each kind
                // of control differs from its start.
                for (auto* radio : dialog->findChildren<QRadioButton*>()) tap(radio);
                for (auto* box : dialog->findChildren<QComboBox*>())
                    box->setCurrentIndex((box->currentIndex() + 1) % box->count());
                for (auto* edit : dialog->findChildren<QLineEdit*>())
                    if (edit->isEnabled()) retype(edit, "7");
                answerColourDialog(0x0000FF);
                // In the profile dialog the colour is set through the first slot's button.
                QTest::mouseClick(control<QPushButton>(dialog, map ? int(MAP_POSITION_COLOUR) : int(PROFILE_COLOUR_FIRST)),
                                  Qt::LeftButton);
                QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
                QVERIFY(!dialog->isVisible());
            });
            // Nothing may leak out through any route: not to the file, not to the in-memory
            // settings, and not to the pens already used for drawing.
            QCOMPARE(p.settingsBytes(), file);
            QCOMPARE(formatSettings(p.variant, p.config), memory);
            QCOMPARE(p.window->logWindow()->palette().positionPen1.color(), pen);
            QCOMPARE(p.window->logWindow()->palette().profilePens[0].color(), profilePen);
        }
    }

    // Each slot's colour and thickness are shown on its button, saved by OK and shown again.
    void profileColoursAndThicknessSavedAndReadBack() {
        Program p(InstrumentType::Em61Lx2);
        // Samples the middle of the button's icon drawn at 120 x 20, which shows the slot's
        // colour.
        const auto buttonPixel = [](FormDialog* dialog, int slot) {
            const QImage icon = control<QPushButton>(dialog, PROFILE_COLOUR_FIRST + slot)->icon().pixmap(120, 20).toImage();
            return icon.pixelColor(60, 10);
        };
        withDialog(p, Qt::Key_P, [&](FormDialog* dialog) {
            QCOMPARE(dialog->objectName(), QStringLiteral("DISPLAYSETUPLX2"));
            // The Lx2 profile template has slots 0 to 2 only, so it has no button for slot 3.
            QVERIFY(!control<QPushButton>(dialog, PROFILE_COLOUR_FIRST + 3));
            answerColourDialog(0x4080C0);
            QTest::mouseClick(control<QPushButton>(dialog, PROFILE_COLOUR_FIRST + 1), Qt::LeftButton);
            QCOMPARE(buttonPixel(dialog, 1), qColourOf(0x4080C0));
            // Cancelling the chooser for slot 2 must leave its button in the configured colour.
            answerColourDialog(std::nullopt);
            QTest::mouseClick(control<QPushButton>(dialog, PROFILE_COLOUR_FIRST + 2), Qt::LeftButton);
            QCOMPARE(buttonPixel(dialog, 2), qColourOf(p.config.profileColour[2]));
            // Thickness entry 3 is stored and drawn as a line width of 4.
            control<QComboBox>(dialog, PROFILE_THICKNESS_FIRST + 0)->setCurrentIndex(3);
            pressOk(dialog);
        });
        const SurveyConfig stored = p.stored();
        QCOMPARE(stored.profileColour[1], 0x4080C0);
        QCOMPARE(stored.profileLineWidth[0], 4);
        const Palette& pens = p.window->logWindow()->palette();
        QCOMPARE(pens.profilePens[1].color(), qColourOf(0x4080C0));
        QCOMPARE(pens.profilePens[0].width(), 4);
        withDialog(p, Qt::Key_P, [&](FormDialog* dialog) {
            QCOMPARE(buttonPixel(dialog, 1), qColourOf(0x4080C0));
            QCOMPARE(control<QComboBox>(dialog, PROFILE_THICKNESS_FIRST + 0)->currentIndex(), 3);
        });
    }

    // From the logging screen a map size too small for the survey is refused with the ring and the warning;
    // the dialog stays open on the size.
    void refusedMapSizeKeepsTheDialogOpen() {
        // The dialog is made directly rather than through a key, with a survey box already set.
        // For that survey a size of 1 is too small and 60 is not.
        Program p(InstrumentType::Em61Lx2);
        MapState survey;
        survey.tiles = {600, 400};
        survey.surveyBoxSet = true;
        survey.surveyBox = {-1000.0, 1000.0, -600.0, 600.0};
        RecordingSounds sounds;
        QtColourChooser chooser(p.window.get());
        const MapDisplayDialog made = makeMapDisplayDialog(p.window.get(), p.variant, p.config, p.context,
                                                           {false, 1024, &survey, &sounds}, chooser,
                                                           p.window->messages());
        FormDialog* dialog = made.dialog.get();
        dialog->show();
        // With these open arguments the units list is disabled.
        QVERIFY(!control<QComboBox>(dialog, MAP_UNITS_LIST)->isEnabled());
        retype(control<QLineEdit>(dialog, MAP_SIZE_EDIT), "1");
        Message seen;
        // The answer is queued before OK, so the modal warning is answered with OK and its title
        // and text are caught in `seen`.
        answerNextMessage(seen, QStringLiteral("OK"));
        pressOk(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(seen.title, QStringLiteral("WARNING"));
        QCOMPARE(seen.text, QStringLiteral("Map Size too small\nPlease select Map Size option\nand increase the map size"));
        QCOMPARE(sounds.played(), std::vector<std::string>{"SOUND_RING"});
        QCOMPARE(dialog->focusWidget(), control<QWidget>(dialog, MAP_SIZE_EDIT));
        // 40 is the size stored before the dialog opened; the refused OK stored nothing.
        QCOMPARE(p.stored().mapSize, 40L);
        retype(control<QLineEdit>(dialog, MAP_SIZE_EDIT), "60");
        pressOk(dialog);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(p.stored().mapSize, 60L);
        // The outcome reports only the map-size change.
        QCOMPARE(made.logic->outcome().changed, int(MAP_CHANGED_MAP_SIZE));
    }

    // Two screens times two dialogs give four pictures, named dialog-<template>-<width>x<height>.
    // Each dialog is drawn a tenth of the free height down its window.
    void pictures() {
        for (const QSize screen : {QSize(1024, 768), QSize(800, 1280)}) {
            for (const bool map : {true, false}) {
                Program p(InstrumentType::Em61Lx2, screen);
                QImage picture;
                withDialog(p, map ? Qt::Key_M : Qt::Key_P, [&](FormDialog* dialog) {
                    QVERIFY2(fits(*dialog, *p.window), qPrintable(sizes(*dialog, *p.window)));
                    // The picture is taken inside the callback, while the dialog is still open.
                    picture = dialogOverWindow(*p.window, *dialog, false);
                });
                saveScreenshot(picture, QStringLiteral("dialog-%1-%2x%3")
                                            .arg(map ? "DISPLAYOPTIONS31" : "DISPLAYSETUPLX2")
                                            .arg(screen.width())
                                            .arg(screen.height()));
            }
        }
    }
};

QTEST_MAIN(DisplayOptionDialogsTest)
#include "display_option_dialogs_test.moc"
