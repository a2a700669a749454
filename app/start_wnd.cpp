/*
 * Builds and runs the start screen. The constructor sizes the window for the screen and stores the
 * screen metrics in the shared context. It then loads the settings and creates the fonts, buttons
 * and two child screens in that order, because each step reads what the step before it stored.
 * Every paint recomputes a text layout from the fonts and draws the frame, titles, settings
 * summary and geometry box from it. Keys and clicks both reach command(), which first hands focus
 * to any visible child screen and otherwise runs a dialog or opens a screen. Opening the logging
 * screen or the GPS monitor hides the buttons until that child signals it has closed.
 */
#include "app/start_wnd.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "acquisition/gps_setup_dialogs.h"
#include "acquisition/monitor_gps_wnd.h"
#include "app/instrument_picture.h"
#include "app/setup_dialogs.h"
#include "platform/qt/message_dialog.h"
#include "display/alarm_dialogs.h"
#include "display/display_option_dialogs.h"
#include "display/scales.h"
#include "display/screen_log_wnd.h"
#include "platform/clock.h"
#include "platform/paths.h"

namespace velox {

namespace {

// Past this many milliseconds of uptime (20 days) the tick counter comes
// too close to its wrap after about 49.7 days.
constexpr Tick kUptimeLimitMs = 1'728'000'000;

const QColor kBlue(0, 0, 255);
const QColor kProductGrey(0xA0, 0xA0, 0xA0);
const QColor kCaptionGrey(0x50, 0x50, 0x50);

// The letter after '&' in each label is the access key that commandOfLetter maps back to the same
// index, so the two tables must change together. Index 3 reads as alarms setup only for the
// Em61Lx2 instrument. An index outside the ten commands gives an empty string.
QString buttonLabel(int index, InstrumentType type) {
    switch (index) {
        case CMD_LOGGING: return QStringLiteral("&Logging");
        case CMD_SURVEY_SETUP: return QStringLiteral("&Survey Setup");
        case CMD_SYSTEM_SETUP: return QStringLiteral("Sys&tem Setup");
        case CMD_GEOMETRY_OR_ALARMS_SETUP:
            return type == InstrumentType::Em61Lx2 ? QStringLiteral("Alarms S&etup") : QStringLiteral("G&eometry Setup");
        case CMD_GPS_PORT_SETUP: return QStringLiteral("&GPS Port Setup");
        case CMD_GPS_MONITORING: return QStringLiteral("GPS M&onitoring");
        case CMD_MAP_OPTIONS: return QStringLiteral("&Map Options");
        case CMD_PROFILES_OPTIONS: return QStringLiteral("&Profiles Options");
        case CMD_RESET_TO_DEFAULT: return QStringLiteral("&Reset to Default");
        case CMD_EXIT: return QStringLiteral("E&xit");
    }
    return {};
}

// The command of an access letter, or -1.
int commandOfLetter(int key) {
    static constexpr struct {
        int key;
        int command;
    } letters[] = {
        {Qt::Key_L, CMD_LOGGING},
        {Qt::Key_S, CMD_SURVEY_SETUP},
        {Qt::Key_T, CMD_SYSTEM_SETUP},
        {Qt::Key_E, CMD_GEOMETRY_OR_ALARMS_SETUP},
        {Qt::Key_G, CMD_GPS_PORT_SETUP},
        {Qt::Key_O, CMD_GPS_MONITORING},
        {Qt::Key_M, CMD_MAP_OPTIONS},
        {Qt::Key_P, CMD_PROFILES_OPTIONS},
        {Qt::Key_R, CMD_RESET_TO_DEFAULT},
        {Qt::Key_X, CMD_EXIT},
    };
    // This is a linear search of the ten pairs. Only Qt key codes are compared, so Shift and other
    // modifiers do not change the match.
    for (const auto& l : letters) {
        if (l.key == key) return l.command;
    }
    return -1;
}

QRect toQt(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

void smallCircle(QPainter& p, int x, int y) { p.drawEllipse(QPointF(x, y), 3.0, 3.0); }

void drawText(QPainter& p, const QFont& font, const QColor& colour, int x, int top, const QString& text) {
    p.setFont(font);
    p.setPen(colour);
    // QPainter::drawText places the baseline at the given y. Adding the font's ascent lets callers
    // pass the top of the text instead, so every y in the text layout is a top edge.
    p.drawText(x, top + QFontMetrics(font).ascent(), text);
}

int textWidth(const QFont& font, const QString& text) { return QFontMetrics(font).horizontalAdvance(text); }

}  // namespace

// The order of the steps below matters. The placement and client size go into context_ before
// createFonts reads largeScreen and clientWidth. createButtons then uses fonts_, and
// createChildWindows passes the fonts and placement on.
StartWnd::StartWnd(const Variant& variant, SurveyConfig& config, SurveyContext& context, QSize screenSize,
                   QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                  Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      variant_(variant),
      config_(config),
      context_(context),
      messages_(std::make_unique<QtOperatorMessages>(this)) {
    setObjectName(QStringLiteral("Velox"));
    setWindowTitle(QString::fromStdString(variantTitle(variant)));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);

    context_.variant = variant;
    placement_ = placeStartWindow(screenSize.width(), screenSize.height());
    context_.portraitScreen = placement_.portraitScreen;
    auto& screen = context_.screen;
    screen.windowWidth = placement_.width;
    screen.windowHeight = placement_.height;
    // The window manager puts its frame outside the widget: the client area
    // is the whole window size.
    setFixedSize(placement_.width, placement_.height);
    move(placement_.x, placement_.y);
    screen.clientWidth = placement_.width;
    screen.clientHeight = placement_.height;
    // largeScreen is kept as 0 or 1; later code tests it as a boolean.
    screen.largeScreen = largeScreen(screen.clientWidth, screen.clientHeight, placement_.portraitScreen) ? 1 : 0;

    ensureFolder(temporaryFolder());  // a failure here is of no consequence
    loadConfiguration();
    createFonts();
    createButtons();
    createChildWindows();
    // gpsEnabled mirrors the GPS input setting, and the GPS port setup command refreshes it the
    // same way.
    context_.run.gpsEnabled = config_.gpsInput != 0 ? 1 : 0;
}

// Startup defaults are applied first and the saved settings are loaded over them.
void StartWnd::loadConfiguration() {
    applyStartupDefaults(variant_, config_, context_);
    // The uptime flag is taken once, here, and reported later by showEvent. For example, a machine
    // up 25 days (2,160,000,000 ms) is past the 1,728,000,000 limit and sets the flag.
    context_.screen.uptimeWarning = tickNow() > kUptimeLimitMs ? 1 : 0;
    if (variant_.productLine == ProductLine::Orv) config_.colourMapView = 0;
    loadSettings(variant_, config_, context_);
    // The reading scales begin every run at the instrument's defaults.
    resetReadingScales(variant_.instrumentType, config_);
    // This comes after loadSettings, so for Grad601 instruments geometryUnits is 0 whatever was
    // saved.
    if (isGrad601(variant_.instrumentType)) config_.geometryUnits = 0;
}

void StartWnd::createFonts() {
    auto& screen = context_.screen;
    fonts_ = velox::createFonts(screen.largeScreen != 0);
    screen.layoutColumnWidth = layoutColumnWidth(screen.largeScreen != 0);
    // The text height comes from the large text font on large screens and from the widget's own
    // font otherwise. lineHeight is derived from it, so textHeight must be set first.
    screen.textHeight = QFontMetrics(screen.largeScreen ? fonts_.fontText : font()).height();
    screen.lineHeight =
        lineHeight(screen.textHeight, variant_.instrumentType, context_.portraitScreen, screen.clientWidth);
}

void StartWnd::createButtons() {
    auto& screen = context_.screen;
    buttonLayout_ = layoutStartButtons(screen.clientWidth, screen.clientHeight, context_.portraitScreen);
    screen.buttonX = buttonLayout_.buttonX;
    screen.buttonY = buttonLayout_.buttonY;
    screen.buttonWidth = buttonLayout_.buttonWidth;
    screen.buttonHeight = buttonLayout_.buttonHeight;
    // Button 0 is the selected one, matching the setDefault(true) at the end of createButtons.
    screen.selectedButton = 0;

    // Screens at most 1100 pixels in both directions, for example 1024×768, take fontBold18.
    // Larger ones take fontBold24 in portrait or fontBold28 in landscape, before the label fitting
    // below.
    const bool modest = screen.clientWidth <= 1100 && screen.clientHeight <= 1100;
    QStringList labels;
    for (int i = 0; i < kStartButtonCount; ++i) labels << buttonLabel(i, variant_.instrumentType);
    // Where this platform's font runs wider than the buttons, all labels get
    // the same smaller size rather than losing their ends.
    const QFont font = fittedFont(
        modest ? fonts_.fontBold18 : context_.portraitScreen ? fonts_.fontBold24 : fonts_.fontBold28, labels,
        buttonLayout_.buttonWidth - 16);
    for (int i = 0; i < kStartButtonCount; ++i) {
        auto* button = new QPushButton(labels[i], this);
        // The buttons are named by number: 420 for Logging through 429 for Exit, one per command
        // index.
        button->setObjectName(QString::number(kFirstStartButtonId + i));
        // The start window keeps the keyboard: it moves the default button.
        button->setFocusPolicy(Qt::NoFocus);
        button->setFont(font);
        button->setGeometry(toQt(buttonLayout_.buttons[i]));
        // The lambda captures the index, so a click lands in the same command() as its access key
        // or Enter.
        connect(button, &QPushButton::clicked, this, [this, i] { command(i); });
        buttons_[i] = button;
    }
    // selectButton clears the default on the button at selectedButton. This call and
    // selectedButton = 0 must therefore stay in step.
    buttons_[0]->setDefault(true);
}

void StartWnd::createChildWindows() {
    logWindow_ = new ScreenLogWnd(this, placement_.width, placement_.height, variant_, config_, context_);
    connect(logWindow_, &ScreenLogWnd::startScreenShown, this, &StartWnd::showStartButtons);
    // The monitor's buttons take the large font on portrait and wide screens.
    const bool large = context_.portraitScreen || context_.screen.clientWidth > 1024;
    gpsMonitorWindow_ = new MonitorGPSWnd(this, placement_.width, placement_.height, config_, context_, *messages_,
                                          large ? fonts_.fontBold24 : fonts_.fontBold18);
    connect(gpsMonitorWindow_, &MonitorGPSWnd::closed, this, &StartWnd::showStartButtons);
}

SettingsSummary StartWnd::summaryRows() const { return settingsSummaryRows(variant_, config_, context_.derived); }

// The layout is recomputed to get the geometry box, so the sketch fits the same box that
// paintGeometry frames.
InstrumentSketch StartWnd::sketch() const {
    const Rect box = textLayout().geometryBox;
    return sketchInstrument(variant_.instrumentType, config_, context_.derived.workingGpsOffsetY,
                            RectF{double(box.x), double(box.y), double(box.width), double(box.height)});
}

// The layout is not stored: each call recomputes it from the current fonts and screen metrics.
StartWnd::TextLayout StartWnd::textLayout() const {
    const auto& screen = context_.screen;
    const int bottom = screen.clientHeight;
    TextLayout t;
    const bool portrait = context_.portraitScreen != 0;
    // The narrow summary, with a smaller font and spacing, applies only to portrait screens under
    // 900 pixels tall.
    t.narrowSummary = portrait && screen.clientHeight < 900;
    if (portrait) {
        t.productNameY = 5;
        t.versionY = t.productNameY + QFontMetrics(fonts_.fontHeavy48).height();
        const int versionBottom = t.versionY + QFontMetrics(fonts_.fontText).height();
        // Screens taller than 899 pixels leave two line heights between the version and the
        // summary; others leave 1.2. For example, a lineHeight of 25 gives 50 or 30 pixels.
        const double gap = screen.clientHeight > 899 ? 2.0 : 1.2;
        t.summaryTop = versionBottom + static_cast<int>(gap * screen.lineHeight);
    } else {
        // In landscape the name and version sit at fixed offsets above the bottom edge, and the
        // summary starts 30 pixels from the top.
        t.productNameY = bottom - 100;
        t.versionY = bottom - 70;
        t.summaryTop = 30;
    }
    t.geometryBox = geometryBox(screen.clientWidth, screen.clientHeight, context_.portraitScreen, buttonLayout_,
                                t.summaryTop);
    if (portrait) {
        // Keep the caption of the box clear of the last summary row.
        const SummarySpacing spacing = summarySpacing(t.narrowSummary);
        const QFont& font = t.narrowSummary ? fonts_.fontText16 : fonts_.fontLight20;
        // This steps exactly as paintSummary does. Two heading steps lead to the first row,
        // kSummaryRowCount-1 row steps reach the last row's top, and one font height covers that
        // row.
        const int summaryBottom = t.summaryTop + 2 * spacing.afterHeading +
                                  (kSummaryRowCount - 1) * spacing.betweenRows + QFontMetrics(font).height();
        const int captionHeight = QFontMetrics(fonts_.fontText).height();
        // paintGeometry draws the caption captionHeight+2 above the box. Putting the box top at
        // summaryBottom+captionHeight+6 therefore leaves 4 pixels between the summary and the
        // caption.
        const int lowest = summaryBottom + captionHeight + 6;
        if (t.geometryBox.y < lowest) {
            // Only the top moves down and the box's bottom() stays put. The height clamps at 0
            // when the summary reaches past the box.
            t.geometryBox.height = std::max(0, t.geometryBox.bottom() - lowest);
            t.geometryBox.y = lowest;
        }
    }
    return t;
}

// --- painting

void StartWnd::paintEvent(QPaintEvent*) {
    // The layout is computed once per paint and shared by three painters. The frame is drawn first
    // so the text lies over its lines.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const TextLayout t = textLayout();
    paintFrame(p);
    paintTitles(p, t);
    paintSummary(p, t);
    paintGeometry(p, t);
}

void StartWnd::paintFrame(QPainter& p) const {
    const int w = context_.screen.clientWidth;
    const int bottom = context_.screen.clientHeight;
    const int bx = buttonLayout_.buttonX;
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    if (context_.portraitScreen) {
        const int lineY = buttonLayout_.buttonY - 10;
        p.drawLine(10, 14, 10, bottom - 10);
        p.drawLine(w - 14, 14, w - 14, bottom - 10);
        p.drawLine(10, lineY, w - 14, lineY);
        for (int x : {10, w - 14}) {
            for (int y : {14, bottom - 10}) smallCircle(p, x, y);
        }
        return;
    }
    p.drawLine(10, 14, 10, bottom - 10);
    // In landscape the button area's frame is left open on its left side, from the top down to 90
    // pixels above the bottom. Circles mark the loose ends.
    const QPoint frame[] = {{bx, 14}, {w - 14, 14}, {w - 14, bottom - 10}, {bx, bottom - 10}, {bx, bottom - 90}};
    p.drawPolyline(frame, 5);
    smallCircle(p, 10, 14);
    smallCircle(p, bx, 14);
    smallCircle(p, bx, bottom - 90);
    smallCircle(p, 10, bottom - 10);
}

void StartWnd::paintTitles(QPainter& p, const TextLayout& t) const {
    const int w = context_.screen.clientWidth;
    const int bottom = context_.screen.clientHeight;
    const QString company = QStringLiteral("Halvik Software Inc.");
    const QString product = QString::fromStdString(variantTitle(variant_));
    const QString version = QString::fromStdString(versionLine(variant_));
    // In portrait the name is centred, and the version line is right-aligned to the end of the
    // name.
    if (context_.portraitScreen) {
        drawText(p, fonts_.fontText, kBlue, (w - textWidth(fonts_.fontText, company)) / 2, bottom - 20, company);
        const int productWidth = textWidth(fonts_.fontHeavy48, product);
        const int productX = (w - productWidth) / 2;
        drawText(p, fonts_.fontHeavy48, kProductGrey, productX, t.productNameY, product);
        drawText(p, fonts_.fontText, kBlue, productX + productWidth - textWidth(fonts_.fontText, version), t.versionY,
                 version);
        return;
    }
    // In landscape all three texts are right-aligned 30 pixels inside the right edge.
    const int right = w - 30;
    drawText(p, fonts_.fontText, kBlue, right - textWidth(fonts_.fontText, company), bottom - 36, company);
    // The name stays inside the frame of the button area.
    const QFont productFont = fittedFont(fonts_.fontBold28, {product}, right - buttonLayout_.buttonX - 8);
    drawText(p, productFont, kProductGrey, right - textWidth(productFont, product), t.productNameY, product);
    drawText(p, fonts_.fontText, kBlue, right - textWidth(fonts_.fontText, version), t.versionY, version);
}

void StartWnd::paintSummary(QPainter& p, const TextLayout& t) const {
    const QFont& font = t.narrowSummary ? fonts_.fontText16 : fonts_.fontLight20;
    const SummarySpacing spacing = summarySpacing(t.narrowSummary);
    const int rightLimit = summaryRightLimit(context_.screen.clientWidth, context_.portraitScreen, buttonLayout_);
    const SettingsSummary rows = summaryRows();
    // The widest label of either column, taken over the rows actually shown, feeds the column
    // placement together with the widths of two fixed sample strings.
    int widestLabel = 0;
    for (const SummaryRow& row : rows) {
        for (const std::string& label : {row.leftLabel, row.rightLabel})
            widestLabel = std::max(widestLabel, textWidth(font, QString::fromStdString(label)));
    }
    const SummaryColumns cols = summaryColumns(20, rightLimit, t.narrowSummary, textWidth(font, "1885.000"),
                                               textWidth(font, "Pseudo GGA"), widestLabel);
    const QString heading = QStringLiteral("CURRENT PROGRAM SETTINGS");
    int y = t.summaryTop;
    drawText(p, font, Qt::black, cols.centre - textWidth(font, heading) / 2, y, heading);
    y += spacing.afterHeading;
    drawText(p, font, Qt::black, cols.leftLabelX, y, QStringLiteral("SURVEY PARAMETERS"));
    // The SYSTEM SETUP title sits 50 pixels right of the right label column.
    drawText(p, font, Qt::black, cols.rightLabelX + 50, y, QStringLiteral("SYSTEM SETUP"));
    y += spacing.afterHeading;
    for (const SummaryRow& row : rows) {
        drawText(p, font, Qt::black, cols.leftLabelX, y, QString::fromStdString(row.leftLabel));
        drawText(p, font, Qt::black, cols.leftValueX, y, QString::fromStdString(row.leftValue));
        drawText(p, font, Qt::black, cols.rightLabelX, y, QString::fromStdString(row.rightLabel));
        drawText(p, font, Qt::black, cols.rightValueX, y, QString::fromStdString(row.rightValue));
        y += spacing.betweenRows;
    }
}

void StartWnd::paintGeometry(QPainter& p, const TextLayout& t) const {
    const Rect& box = t.geometryBox;
    const QString caption = QStringLiteral("Geometry Setup");
    const QFontMetrics captionMetrics(fonts_.fontText);
    // The caption is centred on the box and ends 2 pixels above its top edge, which textLayout
    // keeps clear of the summary.
    drawText(p, fonts_.fontText, kCaptionGrey, box.x + (box.width - captionMetrics.horizontalAdvance(caption)) / 2,
             box.y - captionMetrics.height() - 2, caption);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(toQt(box));

    paintInstrumentSketch(p, sketch());
}

// --- commands and keys

void StartWnd::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setFocus();
    // uptimeReported_ limits the warning to one showing for the life of the window.
    if (context_.screen.uptimeWarning && !uptimeReported_) {
        uptimeReported_ = true;
        // After the first paint, as the operator must see the screen behind it.
        QTimer::singleShot(0, this, &StartWnd::reportUptime);
    }
}

// Returning false keeps Tab and Backtab as key presses, which keyPressEvent turns into moves of
// the default button.
bool StartWnd::focusNextPrevChild(bool) { return false; }

// The log window is checked before the GPS monitor. The first visible one takes the focus, and
// true tells the caller to ignore the key or command. With neither shown, the start window takes
// the focus back and returns false.
bool StartWnd::takeFocusFromChildScreens() {
    for (QWidget* screen : {static_cast<QWidget*>(logWindow_), static_cast<QWidget*>(gpsMonitorWindow_)}) {
        if (screen->isVisible()) {
            screen->setFocus();
            return true;
        }
    }
    setFocus();
    return false;
}

void StartWnd::keyPressEvent(QKeyEvent* event) {
    // A nonzero logging screen state also blocks start-screen keys, even when no child screen is
    // visible.
    if (takeFocusFromChildScreens() || context_.logging.screenState != 0) return;
    const int selected = context_.screen.selectedButton;
    switch (event->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Right:
        case Qt::Key_Down: selectButton((selected + 1) % kStartButtonCount); return;
        case Qt::Key_Backtab:
        case Qt::Key_Left:
        // Adding kStartButtonCount-1 rather than subtracting 1 keeps the modulo non-negative. With
        // ten buttons, Up from 0 gives (0+9)%10 = 9, and Down from 9 wraps to 0.
        case Qt::Key_Up: selectButton((selected + kStartButtonCount - 1) % kStartButtonCount); return;
        case Qt::Key_Return:
        case Qt::Key_Enter: command(selected); return;
        default: break;
    }
    // Letters are looked up only after the navigation keys. An unmapped key gives -1 and does
    // nothing.
    if (const int letter = commandOfLetter(event->key()); letter >= 0) command(letter);
}

// The old default is cleared before the new one is set, so only one button is default. The index
// is not range-checked.
void StartWnd::selectButton(int index) {
    buttons_[context_.screen.selectedButton]->setDefault(false);
    context_.screen.selectedButton = index;
    buttons_[index]->setDefault(true);
}

// Clicks also arrive here, so the child-screen check is repeated rather than left to
// keyPressEvent.
void StartWnd::command(int index) {
    if (takeFocusFromChildScreens()) return;
    switch (index) {
        case CMD_LOGGING:
            if (logWindow_->startLogging()) {
                // The buttons are hidden only when the logging screen started. On failure the
                // start screen and its buttons stay.
                for (QPushButton* button : buttons_) button->hide();
            }
            update();
            break;
        case CMD_SURVEY_SETUP:
            runSetupDialog(SetupDialogKind::Survey, this, variant_, config_, context_, *messages_);
            // Each dialog may change settings, so update() repaints the summary and sketch.
            update();
            break;
        case CMD_SYSTEM_SETUP:
            runSetupDialog(SetupDialogKind::System, this, variant_, config_, context_, *messages_);
            update();
            break;
        case CMD_GEOMETRY_OR_ALARMS_SETUP:
            if (variant_.instrumentType == InstrumentType::Em61Lx2)
                runAlarmSetupDialog(this, variant_, config_);
            else
                runSetupDialog(SetupDialogKind::Geometry, this, variant_, config_, context_, *messages_);
            update();
            break;
        case CMD_GPS_PORT_SETUP:
            runGpsPortSetupDialog(this, variant_, config_, *messages_, context_.screen.clientWidth);
            context_.run.gpsEnabled = config_.gpsInput != 0 ? 1 : 0;
            update();
            break;
        case CMD_GPS_MONITORING: openGpsMonitor(); break;
        case CMD_MAP_OPTIONS: {
            QtColourChooser chooser(this);
            // The logging screen draws with the new pens from its next start.
            if (runMapDisplayDialog(this, variant_, config_, context_, {true, context_.screen.clientWidth}, chooser,
                                    *messages_) == 1)
                recreatePositionPens(logWindow_->palette(), config_);
            update();
            break;
        }
        case CMD_PROFILES_OPTIONS: {
            QtColourChooser chooser(this);
            if (runProfileDisplayDialog(this, variant_, config_, context_, chooser, *messages_) == 1)
                recreateProfilePens(logWindow_->palette(), config_);
            update();
            break;
        }
        case CMD_RESET_TO_DEFAULT: resetToDefault(); break;
        case CMD_EXIT: close(); break;
        default: break;
    }
}

void StartWnd::openGpsMonitor() {
    // The buttons are hidden only if the monitor opened. Its closed signal brings them back
    // through showStartButtons.
    if (!gpsMonitorWindow_->open()) return;
    for (QPushButton* button : buttons_) button->hide();
}

// Both child screens connect here. The repaint picks up settings changed while a child screen was
// shown.
void StartWnd::showStartButtons() {
    for (QPushButton* button : buttons_) button->show();
    update();
    setFocus();
}

void StartWnd::resetToDefault() {
    const int answer = MessageDialog::ask(
        this, MessageButtons::OkCancel, QStringLiteral("Reset to Default Setting"),
        QStringLiteral("Program settings will be reset to default and the program will close"));
    // Only answer 1 resets the settings. The window then closes, as the message says.
    if (answer != 1) return;
    resetSettings(variant_);
    busyWait(100);
    close();
}

// After the message the window closes, whichever way the dialog is dismissed.
void StartWnd::reportUptime() {
    MessageDialog::ask(this, MessageButtons::Ok, QStringLiteral("Program Stop"),
                       QStringLiteral("Windows has run for more than 20 days.\r\n"
                                      "Please restart the system to ensure efficient use of Windows timer.\r\n"
                                      "Use RESTART not SHUT DOWN."));
    busyWait(100);
    close();
}

}  // namespace velox
