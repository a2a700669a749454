/*
 * A Qt widget that builds and runs the logging screen: it creates the map, numbers, profile,
 * decay, bar and speed panes together with the state, pause and map buttons, the channel selectors
 * and the text labels, then places them all from a LoggingLayout that is recomputed on every
 * relayout. Button clicks, keys and timer ticks go to a LoggingControl that startLogging creates
 * once. Until that control exists, these inputs are dropped. The control and the worker messages
 * coming through the HandOverPump feed read-outs back in, and each changed value repaints only its
 * own rectangle. Those rectangles are gathered into one repaint per screen frame, and
 * paintLoggingWindow then draws only the parts the repainted region touches.
 */
#include "display/screen_log_wnd.h"

#include <QAction>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QPaintEvent>
#include <QRadioButton>
#include <QScreen>

#include "display/color_bar_wnd.h"
#include "display/logging_dialogs.h"
#include "display/map_geometry.h"
#include "display/map_wnd.h"
#include "display/numbers_wnd.h"
#include "display/profile_panes.h"
#include "platform/qt/handover_pump.h"
#include "platform/text.h"

namespace velox {

namespace {

// Each tick calls the control's status tick, refreshes the buttons and texts and checks the GPS
// break fields. It runs only between showLoggingScreen and showStartScreen.
constexpr int kStatusTickMs = 1000;
constexpr QColor kFrameGrey{64, 64, 64};
// The diameter of the circles at the frame line ends, which are drawn centred on the point: at x =
// 10 a circle spans 7..13.
constexpr int kFrameCircle = 6;
constexpr int kInfoFrameRadius = 10;
// With the profile area ending at 500 and the bar area starting at 540, the strip starts at 503
// and is 540 - 500 - 2·3 = 34 pixels wide.
constexpr int kStripInset = 3;  // between the colour strip and the panes beside it
// Any other key, for "any key" pausing.
constexpr int kOtherKey = 0xFF;

// Silence until the program has a sound player.
class NoSounds final : public SoundPlayer {
public:
    void playSound(std::string_view, bool) override {}
    void stopSound() override {}
};
// A single shared instance; sounds_ points at it from construction and the LoggingControl receives
// it when created.
NoSounds noSounds;

// The virtual-key code of a Qt key: letters and digits are their ASCII codes.
int loggingKeyOf(int qtKey) {
    // Qt's codes for A–Z and 0–9 equal the uppercase ASCII codes (Qt::Key_A is 0x41), so they pass
    // through unchanged.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) return qtKey;
    switch (qtKey) {
        case Qt::Key_Tab: return KEY_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter: return KEY_ENTER;
        case Qt::Key_Space: return KEY_SPACE;
        case Qt::Key_Left: return KEY_LEFT;
        case Qt::Key_Up: return KEY_UP;
        case Qt::Key_Right: return KEY_RIGHT;
        case Qt::Key_Down: return KEY_DOWN;
        case Qt::Key_F2: return KEY_F2;
        case Qt::Key_F3: return KEY_F3;
        // The plus key and the unshifted '=' key both count as plus; minus and underscore both
        // count as minus.
        case Qt::Key_Plus:
        case Qt::Key_Equal: return KEY_PLUS;
        case Qt::Key_Minus:
        case Qt::Key_Underscore: return KEY_MINUS;
        // Unlisted keys still reach the control, as one common code, so that "press any key" works
        // with them.
        default: return kOtherKey;
    }
}

QString qText(const std::string& text) { return QString::fromStdString(text); }
QRect qRect(const Rect& r) { return {r.x, r.y, r.width, r.height}; }
void place(QWidget* widget, const Rect& r) { widget->setGeometry(qRect(r)); }

// '&' marks the mnemonic letter. Entry i labels the button with id BTN_MAP_FIRST + i, whose
// enabled state is bit i of mapButtonsEnabled().
const char* const kMapButtonLabels[kMapViewButtonCount] = {
    "&Lf", "&Rt", "U&p", "&Dn", "Zm&+", "Zm&-", "&Fit All", "Enter Rev&iew", "&Exit Review",
};

QLabel* textLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

}  // namespace

// picker_ points at the member qtPicker_ and sounds_ at the silent player. The window stays hidden
// until showLoggingScreen.
ScreenLogWnd::ScreenLogWnd(QWidget* startWindow, int width, int height, const Variant& variant,
                           SurveyConfig& config, SurveyContext& context)
    : QWidget(startWindow),
      variant_(variant),
      config_(config),
      context_(context),
      messages_(this),
      qtPicker_(this),
      picker_(&qtPicker_),
      sounds_(&noSounds) {
    setObjectName(QStringLiteral("4"));
    setWindowTitle(QStringLiteral("Log"));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(0, 0, width, height);
    // Every message the pump takes from channel_ goes to dispatchWorkerMessage, which runs the
    // handler registered for that number.
    pump_ = new HandOverPump(channel_, [this](int message) { dispatchWorkerMessage(message); }, this);
    // timer1_ runs only while setTimerPeriod has given it a nonzero period; ticks before the
    // control exists do nothing.
    connect(&timer1_, &QTimer::timeout, this, [this] {
        if (control_) control_->onTimer();
    });
    connect(&statusTimer_, &QTimer::timeout, this, &ScreenLogWnd::onStatusTick);
    // Single-shot: repaintLater starts it once per frame and collects rectangles in
    // pendingRepaint_ meanwhile, so the whole collected region is updated in one call and then
    // cleared.
    frameTimer_.setSingleShot(true);
    connect(&frameTimer_, &QTimer::timeout, this, [this] {
        update(pendingRepaint_);
        pendingRepaint_ = {};
    });
    createLoggingScreen();
    hide();
}

// The panes, buttons and texts with a first layout; every start of logging lays them out again.
void ScreenLogWnd::createLoggingScreen() {
    // Fonts and palette come first because the pane, button and text creators set them. relayout
    // comes last because it places every widget created here and measures with fonts_.
    fonts_ = createFonts(context_.screen.largeScreen != 0);
    palette_ = createPalette(config_);
    createPanes();
    createButtons();
    createMapButtons();
    createChannelSelectors();
    createTexts();
    relayout();
}

void ScreenLogWnd::createPanes() {
    map_ = new MapWnd(this);
    colorBar_ = new ColorBarWnd(this);
    colorBar_->setColourPalette(&palette_);
    colorBar_->setLabelFont(fonts_.fontTextBold);
    colorBar_->placeFor(variant_.instrumentType);
    colorBar_->hide();  // shown only while the reading scale is edited
    numbers_ = new NumbersWnd(this);
    numbers_->setFonts(fonts_.fontText, fonts_.fontTextBold);
    // Three profile panes, which applyLayout places as profiles A, B and C.
    for (CurveWnd*& curve : curves_) curve = new CurveWnd(this);
    decay_ = new DecayWnd(this);
    barQ_ = new BarQWnd(this);
    barI_ = new BarIWnd(this);
    speed_ = new SpeedWnd(this);
}

ScreenLogWnd::~ScreenLogWnd() {
    // The pump releases the channel (no reader may wait on a window that is
    // going away); it goes before the channel it drains.
    delete pump_;
}

// Numbers outside the handler table are ignored. An empty handler is stored, and dispatch then
// skips that message.
void ScreenLogWnd::setWorkerHandler(int message, std::function<void()> handler) {
    if (message >= 0 && message < static_cast<int>(workerHandlers_.size()))
        workerHandlers_[message] = std::move(handler);
}

void ScreenLogWnd::dispatchWorkerMessage(int message) {
    if (message >= 0 && message < static_cast<int>(workerHandlers_.size()) && workerHandlers_[message])
        workerHandlers_[message]();
}

void ScreenLogWnd::createButtons() {
    // The state buttons take no focus, so the window, with StrongFocus, keeps the keyboard for
    // keyDown and keyUp.
    for (int i = 0; i < kStateButtonCount; ++i) {
        auto* button = new QPushButton(this);
        button->setFont(fonts_.fontText);
        button->setObjectName(QString::number(BTN_STATE_FIRST + i));
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [this, i] {
            if (control_) control_->buttonCommand(BTN_STATE_FIRST + i);
        });
        button->hide();
        stateButtons_[i] = button;
    }
    // The label is a string_view, so its length is passed explicitly instead of relying on a
    // terminator.
    pauseButton_ = new QPushButton(QString::fromLatin1(PAUSE_BUTTON_LABEL.data(), PAUSE_BUTTON_LABEL.size()), this);
    pauseButton_->setObjectName(QString::number(BTN_PAUSE));
    pauseButton_->setFocusPolicy(Qt::NoFocus);
    QFont big = pauseButton_->font();
    big.setPixelSize(28);
    big.setBold(true);
    pauseButton_->setFont(big);
    connect(pauseButton_, &QPushButton::clicked, this, [this] {
        if (control_) control_->buttonCommand(BTN_PAUSE);
    });
    pauseButton_->hide();
}

void ScreenLogWnd::createMapButtons() {
    for (int i = 0; i < kMapViewButtonCount; ++i) {
        auto* button = new QPushButton(QString::fromLatin1(kMapButtonLabels[i]), this);
        const int id = BTN_MAP_FIRST + i;
        button->setObjectName(QString::number(id));
        button->setFont(fonts_.fontText);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [this, id] {
            if (control_) control_->buttonCommand(id);
        });
        button->hide();
        mapButtons_[i] = button;
    }
}

// The selectors of the instrument; their places come with the layout.
void ScreenLogWnd::createChannelSelectors() {
    // The selector widgets are created once from the layout computed now. Later layouts place them
    // by index, up to the shorter of the two lists.
    LoggingLayoutInput in = layoutInput(context_.portraitScreen != 0);
    for (const ChannelSelector& selector : layoutLoggingScreen(in).selectors) {
        auto* radio = new QRadioButton(this);
        radio->setObjectName(QString::number(selector.id));
        radio->setFocusPolicy(Qt::NoFocus);
        radio->setAutoExclusive(false);  // the second sensor's selectors repeat the first's channels
        const int id = selector.id;
        connect(radio, &QRadioButton::clicked, this, [this, id] {
            if (control_) control_->buttonCommand(id);
            // The control may change the coloured channel, so the checked marks are redrawn from
            // config_ right after the click.
            showChannelSelectors();
        });
        radio->hide();
        selectors_.push_back(radio);
    }
}

void ScreenLogWnd::createTexts() {
    status_ = textLabel(this, "status");
    fileName_ = textLabel(this, "file");
    for (QLabel* label : {status_, fileName_}) label->setFont(fonts_.fontText);
    writeHealth_ = textLabel(this, "writeHealth");
    // The label is shown only while refreshControls finds its text non-empty.
    writeHealth_->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    waitingForFix_ = textLabel(this, "waitingForFix");
    waitingForFix_->setText(QString::fromLatin1(WAITING_FOR_FIX_TEXT.data(), WAITING_FOR_FIX_TEXT.size()));
    waitingForFix_->setAlignment(Qt::AlignCenter);
    waitingForFix_->setFont(fonts_.fontBold28);
    pauseHint_ = textLabel(this, "pauseHint");
    pauseHint_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Shown and given its text by drawPauseHint.
    pauseHint_->hide();
}

// --- layout

LoggingLayoutInput ScreenLogWnd::layoutInput(bool portrait) const {
    LoggingLayoutInput in;
    in.clientWidth = width();
    in.clientHeight = height();
    in.portrait = portrait;
    in.largeScreen = context_.screen.largeScreen != 0;
    // Uses the screen's line height when it is positive, otherwise the font height plus 2: a
    // 16-pixel font gives 18.
    in.lineHeight = context_.screen.lineHeight > 0 ? context_.screen.lineHeight : fontMetrics().height() + 2;
    in.instrument = variant_.instrumentType;
    // sensorCountIndex is zero-based, so index 1 means two sensors.
    in.sensorCount = config_.sensorCountIndex + 1;
    in.productLine = variant_.productLine;
    // Before a control exists, the map view counts as active exactly when GPS input is on.
    in.mapViewActive = control_ ? control_->mapViewActive() : config_.gpsInput != 0;
    in.gpsInput = config_.gpsInput != 0;
    const QString mapSizeTemplate = QString::fromLatin1(MAP_SIZE_TEMPLATE.data(), MAP_SIZE_TEMPLATE.size());
    in.mapSizeCaptionWidth = QFontMetrics(fonts_.fontText).horizontalAdvance(mapSizeTemplate);
    return in;
}

// The velox:: qualifier selects the free layout function instead of this member of the same name.
void ScreenLogWnd::layoutLandscape() { applyLayout(velox::layoutLandscape(layoutInput(false))); }

void ScreenLogWnd::layoutPortrait() { applyLayout(velox::layoutPortrait(layoutInput(true))); }

void ScreenLogWnd::relayout() {
    if (context_.portraitScreen) layoutPortrait();
    else layoutLandscape();
}

void ScreenLogWnd::applyLayout(const LoggingLayout& l) {
    layout_ = l;
    // Remembered so that refreshControls relays out only when the control's map view differs from
    // the one laid out.
    laidOutWithMap_ = l.mapShown;
    // Published in the shared context so that code outside this widget can read the map pane
    // width.
    context_.derived.mapPaneWidth = l.map.width;
    map_->setVisible(l.mapShown);
    if (l.mapShown) place(map_, l.map);
    speed_->setVisible(l.speedBarShown);
    // Placed even when hidden, so its geometry is current when it is shown.
    place(speed_, l.speedBar);
    place(numbers_, l.numbers);
    numbers_->setRowHeight(l.lineHeight);
    const int sensors = config_.sensorCountIndex + 1;
    numbers_->setLabels(numbersPaneLabels(variant_.instrumentType, sensors, config_.dipoleMode));
    const std::array<std::pair<QWidget*, Rect>, 6> panes{{{curves_[0], l.profileA}, {curves_[1], l.profileB},
                                                         {curves_[2], l.profileC}, {decay_, l.decay},
                                                         {barQ_, l.barQ}, {barI_, l.barI}}};
    for (const auto& [pane, r] : panes) {
        // A pane the layout gives zero width or height is hidden.
        pane->setVisible(r.width > 0 && r.height > 0);
        place(pane, r);
    }
    // Without the instrument there are no bars: the bar area says so instead.
    if (config_.instrumentEnabled == 0)
        for (QWidget* bars : {static_cast<QWidget*>(decay_), static_cast<QWidget*>(barQ_), static_cast<QWidget*>(barI_)})
            bars->hide();
    for (int i = 0; i < kStateButtonCount; ++i) place(stateButtons_[i], l.stateButtons[i]);
    place(pauseButton_, l.pauseButton);
    for (int i = 0; i < kMapViewButtonCount; ++i) place(mapButtons_[i], l.mapButtons[i]);
    for (std::size_t i = 0; i < selectors_.size() && i < l.selectors.size(); ++i)
        place(selectors_[i], l.selectors[i].rect);
    // Order matters: placeTexts reads readouts_, which layoutTexts fills.
    layoutTexts(l);
    placeTexts();
    refreshMapButtons();
    showChannelSelectors();
    update();
    // Told last, after every widget has its new place.
    if (layoutListener_) layoutListener_();
}

// The text rectangles. The information block starts in the normal text font
// narrowed to its widest lines; where its lines still run out of their place
// (narrow screens), the font shrinks until they fit.
void ScreenLogWnd::layoutTexts(const LoggingLayout& l) {
    // The lower bound of the shrinking: at 8 pixels the loop stops even if the block still does
    // not fit.
    constexpr int kSmallestInfoPixelSize = 8;
    QStringList widest;
    for (const std::string& line : informationWidestLines()) widest << qText(line);
    infoFont_ = fittedFont(fonts_.fontText, widest, informationRegion(l).width);
    ReadoutInput readoutIn;
    readoutIn.layout = l;
    readoutIn.instrument = variant_.instrumentType;
    readoutIn.sensorCount = config_.sensorCountIndex + 1;
    readoutIn.gpsInput = config_.gpsInput != 0;
    // Stored so that refreshControls can detect a change of coordinates display and lay the texts
    // out again.
    readoutIn.coordinates = laidOutCoordinates_ = coordinateDisplay();
    readoutIn.dilution = config_.pseudoGgaSlam ? DilutionKind::SlamConfidence : DilutionKind::Hdop;
    readoutIn.instrumentEnabled = config_.instrumentEnabled != 0;
    const QFontMetrics text(fonts_.fontText);
    const QFontMetrics bold(fonts_.fontTextBold);
    const QFontMetrics caption(fonts_.fontLight20);
    // Each pass rebuilds the bold font and the metrics and lays the read-outs out again, shrinking
    // the information font by one pixel when it does not fit: 14 → 13 → 12 … until it fits or
    // reaches 8.
    for (;;) {
        infoBoldFont_ = infoFont_;
        infoBoldFont_.setWeight(fonts_.fontTextBold.weight());
        const QFontMetrics info(infoFont_);
        const QFontMetrics infoBold(infoBoldFont_);
        // Captures this pass's metrics by reference; it is used only by the layoutReadouts call of
        // the same pass.
        const TextWidth measure = [&](std::string_view t, ReadoutFont f) {
            const QString s = QString::fromUtf8(t.data(), static_cast<int>(t.size()));
            switch (f) {
                case ReadoutFont::TextBold: return bold.horizontalAdvance(s);
                case ReadoutFont::ChannelCaption: return caption.horizontalAdvance(s);
                case ReadoutFont::Information: return info.horizontalAdvance(s);
                case ReadoutFont::InformationBold: return infoBold.horizontalAdvance(s);
                default: return text.horizontalAdvance(s);
            }
        };
        readouts_ = layoutReadouts(readoutIn, measure);
        if (readouts_.informationFits || infoFont_.pixelSize() <= kSmallestInfoPixelSize) break;
        infoFont_.setPixelSize(infoFont_.pixelSize() - 1);
    }
    // Glyph caches are built once, from the final fonts, after the loop.
    infoText_ = GlyphText(infoFont_);
    infoBoldText_ = GlyphText(infoBoldFont_);
}

void ScreenLogWnd::placeTexts() {
    const Rect& s = readouts_.status;
    status_->setGeometry(s.x, s.y, s.width + 4, s.height);
    fileName_->setGeometry(qRect(readouts_.fileLine));
    writeHealth_->setGeometry(qRect(readouts_.writeHealth));
    const Rect& over = layout_.profileArea;
    // A third of the way down the profile area, two lines plus 8 pixels tall: with y = 100, height
    // 300 and a line height of 18 it sits at y = 200 and is 44 high.
    waitingForFix_->setGeometry(over.x, over.y + over.height / 3, over.width, 2 * layout_.lineHeight + 8);
    // The hint stands in the button area; where the pause button shares its row, left of it.
    Rect area = layout_.buttonArea;
    // With the pause button on the area's first row the hint ends 4 pixels left of it: area x = 20
    // and pause x = 300 give width 276.
    if (layout_.pauseButton.y == area.y) area.width = layout_.pauseButton.x - 4 - area.x;
    pauseHint_->setGeometry(area.x, area.y + layout_.lineHeight, area.width, 3 * layout_.lineHeight);
    const auto hint = pauseHintLines(config_.pauseKey);
    const QFont hintFont = pauseHintUsesCaptionFont(width()) ? fonts_.fontLight20 : fonts_.fontText;
    pauseHint_->setFont(fittedFont(hintFont, {qText(hint[0]), qText(hint[1])}, area.width - 4));
}

void ScreenLogWnd::setDisplay(LoggingDisplay& display) {
    // Kept so that a control created later by startLogging gets it too.
    display_ = &display;
    if (control_) control_->setDisplay(display_);
}

bool ScreenLogWnd::startLogging() {
    // Without an acquisition and a starter nothing is created and the start fails.
    if (!acquisition_ || !starter_) return false;
    // Created on the first start only; later starts reuse the same control.
    if (!control_)
        control_ = std::make_unique<LoggingControl>(
            variant_, config_, context_, LoggingLinks{messages_, *picker_, *sounds_, *acquisition_, *this});
    control_->setDisplay(display_);
    return starter_->startLogging(*control_, messages_);
}

// --- LoggingScreenHost

void ScreenLogWnd::setTimerPeriod(uint32_t periodMs) {
    // A period of 0 stops the timer instead of starting it.
    if (periodMs == 0) timer1_.stop();
    else timer1_.start(static_cast<int>(periodMs));
}

void ScreenLogWnd::showLoggingScreen() {
    // Laid out again on each show, since the configuration may have changed on the start screen.
    relayout();
    show();
    raise();
    setFocus();
    statusTimer_.start(kStatusTickMs);
}

void ScreenLogWnd::showStartScreen() {
    statusTimer_.stop();
    hide();
    // The signal follows the hide, so its receivers see this window already hidden.
    emit startScreenShown();
}

void ScreenLogWnd::refresh() {
    refreshControls();
    update();
}

void ScreenLogWnd::refreshControls() {
    if (!control_) return;
    const LoggingControl& c = *control_;
    // "Toggle View" flips the map view: the panes take the freed space.
    if (c.mapViewActive() != laidOutWithMap_) relayout();
    // Other coordinates display units: the coordinate fields take their labels and width.
    if (coordinateDisplay() != laidOutCoordinates_) {
        layoutTexts(layout_);
        placeTexts();
    }
    // While the pause button is shown the state buttons are hidden and the pause button is the
    // default.
    const bool logging = c.pauseButtonShown();
    const auto labels = c.stateButtons();
    for (int i = 0; i < kStateButtonCount; ++i) {
        QPushButton* button = stateButtons_[i];
        button->setText(QString::fromStdString(labels[i]));
        // A state button with an empty label stays hidden.
        button->setVisible(!logging && !labels[i].empty());
        button->setEnabled(c.stateButtonEnabled(i));
        button->setDefault(!logging && c.defaultButton() == i);
    }
    pauseButton_->setVisible(logging);
    pauseButton_->setDefault(logging);
    status_->setText(QString::fromStdString(c.statusText()));
    fileName_->setText(QString::fromStdString(c.fileText()));
    const QString health = QString::fromStdString(c.writeHealthText());
    writeHealth_->setText(health);
    writeHealth_->setVisible(!health.isEmpty());
    // With the map shown, the map itself says so in its pane.
    waitingForFix_->setVisible(c.waitingForFirstFix() && !layout_.mapShown);
    // numbers_ is told whether the instrument connection is lost and whether logging is under way.
    numbers_->setConnectionLost(context_.logging.lostShown);
    numbers_->setLogging(c.state() == LoggingState::Logging);
    drawPauseHint(c.pauseHintShown());
    refreshMapButtons();
    showChannelSelectors();
}

void ScreenLogWnd::repaintLater(const QRect& rect) {
    // Empty rectangles are ignored, so they never start the frame timer.
    if (rect.isEmpty()) return;
    pendingRepaint_ += rect;
    // A frame is already pending: the rectangle joins the region its timeout repaints.
    if (frameTimer_.isActive()) return;
    const qreal rate = screen() ? screen()->refreshRate() : 60.0;
    // One frame period: 60 Hz gives 1000/60 truncated to 16 ms, a missing screen counts as 60 Hz,
    // and rates below 1 are clamped to 1, giving 1000 ms.
    frameTimer_.start(static_cast<int>(1000.0 / std::max<qreal>(rate, 1.0)));
}

void ScreenLogWnd::setInfoValue(InfoSlot slot, std::string value) {
    // An unchanged value causes no repaint.
    if (infoValues_[slot] == value) return;
    infoValues_[slot] = std::move(value);
    repaintLater(qRect(readouts_.fields[slot].valueRect));
}

// The map view buttons: shown with the map, enabled as the control says; the
// zoom and fit buttons and "Exit Review" are shown in review only, "Enter
// Review" outside it, and the Orv line never uses zoom and fit.
void ScreenLogWnd::refreshMapButtons() {
    // Bit i enables map button i; with no control every button is disabled.
    const uint32_t enabled = control_ ? control_->mapButtonsEnabled() : 0;
    const bool review = control_ && control_->reviewActive();
    for (int i = 0; i < kMapViewButtonCount; ++i) {
        const bool reviewOnly = i == MAP_ZOOM_IN || i == MAP_ZOOM_OUT || i == MAP_FIT_ALL || i == MAP_EXIT_REVIEW;
        const bool zoom = i == MAP_ZOOM_IN || i == MAP_ZOOM_OUT || i == MAP_FIT_ALL;
        // Outside review every button except the review-only ones is shown; in review "Enter
        // Review" is hidden and the zoom, fit and "Exit Review" buttons are shown.
        const bool shownNow = reviewOnly ? review : !(review && i == MAP_ENTER_REVIEW);
        mapButtons_[i]->setVisible(layout_.mapButtonsShown && shownNow);
        // Zoom and fit need both their enable bit and a layout that marks them usable.
        mapButtons_[i]->setEnabled((enabled & (1u << i)) != 0 && (!zoom || layout_.zoomButtonsUsable));
    }
}

void ScreenLogWnd::showChannelSelectors() {
    // Selectors appear only outside the Orv line, with a colour map channel chosen, GPS input on
    // and the map shown.
    const bool show = variant_.productLine != ProductLine::Orv && config_.colourMapView > 0 &&
                      config_.gpsInput != 0 && layout_.mapShown;
    const int shown = shownSelectorCount(variant_.instrumentType, config_.sensorCountIndex + 1, config_.em38Mk2Model);
    for (std::size_t i = 0; i < selectors_.size() && i < layout_.selectors.size(); ++i) {
        const ChannelSelector& place = layout_.selectors[i];
        bool visible = show && static_cast<int>(i) < shown;
        // An EM31-MK2 logging in-phase only has no conductivity to colour.
        if (variant_.instrumentType == InstrumentType::Em31Mk2 && config_.component == 1 && i == 0) visible = false;
        selectors_[i]->setVisible(visible);
        // Only the selector whose channel is the coloured one is checked.
        selectors_[i]->setChecked(visible && place.channel == config_.colourMapView);
        // Before a control exists the selectors are enabled; after that, only while the control
        // allows them and no procedure runs.
        selectors_[i]->setEnabled(!control_ || (control_->channelSelectorsEnabled() && !control_->procedureRunning()));
    }
    // On the EM61-MK2 the numbers row of the coloured channel is marked while logging: channel 2
    // marks row 1, and -1 clears the mark.
    if (variant_.instrumentType == InstrumentType::Em61Mk2)
        numbers_->setMarkedRow(show && control_ && control_->state() == LoggingState::Logging
                                   ? config_.colourMapView - 1 : -1);
}

void ScreenLogWnd::drawPauseHint(bool show) {
    const auto hint = pauseHintLines(config_.pauseKey);
    // The text is set on every call, so a changed pause key shows even while the hint is hidden.
    pauseHint_->setText(QString::fromStdString(hint[0] + "\n" + hint[1]));
    pauseHint_->setVisible(show);
}

// --- read-outs

void ScreenLogWnd::showInstrumentReadout(const Em61Readout& r) {
    // The notice is updated even for a read-out that carries no reading.
    numbers_->setNotice({r.noticeLines.begin(), r.noticeLines.end()});
    if (!r.hasReading()) return;
    // Only the first channelCount channel texts are shown.
    numbers_->setValues({r.channelTexts.begin(), r.channelTexts.begin() + r.channelCount});
    setInfoValue(INFO_BATTERY, r.batteryText);
    setInfoValue(INFO_CURRENT, r.currentText);
    setInfoValue(INFO_MODE, r.gateText);
    // A repaint happens only when the red battery background turns on or off.
    if (batteryRed_ != r.batteryBackground.has_value()) {
        batteryRed_ = r.batteryBackground.has_value();
        repaintLater(qRect(readouts_.fields[INFO_BATTERY].valueRect));
    }
    if (markerText_ != r.markerText) {
        markerText_ = r.markerText;
        repaintLater(qRect(readouts_.marker));
    }
    // Station, count and time change only for a counted reading or one that names a station.
    if (r.counted || !r.stationText.empty()) {
        setInfoValue(INFO_STATION, r.stationText);
        setInfoValue(INFO_STATIONS, r.readingCountText);
        setInfoValue(INFO_TIME, r.loggingTimeText);
    }
}

void ScreenLogWnd::showGpsReadouts(const GpsReadouts& g) {
    setInfoValue(INFO_QUALITY, toUtf8(g.quality));
    setInfoValue(INFO_SATELLITES, toUtf8(g.satellites));
    setInfoValue(INFO_DILUTION, toUtf8(g.dilution));
    // In UTM display the two coordinate slots show northing and easting instead of the plain
    // coordinates.
    const bool utm = coordinateDisplay() == CoordinateDisplay::Utm;
    setInfoValue(INFO_COORD1, toUtf8(utm ? g.utmNorthing : g.coordinate1));
    setInfoValue(INFO_COORD2, toUtf8(utm ? g.utmEasting : g.coordinate2));
    setInfoValue(INFO_ZONE, toUtf8(g.zone));
    setInfoValue(INFO_POSITIONS, toUtf8(g.fixCount));
    // The two lamp colours are compared as a pair, so a change to either repaints the lamp field.
    if (lamps_ != std::array<Colour, 2>{g.lampA, g.lampB}) {
        lamps_ = {g.lampA, g.lampB};
        repaintLater(qRect(readouts_.fields[INFO_LAMPS].valueRect));
    }
    if (dilutionRed_ != g.dilutionRedBackground) {
        dilutionRed_ = g.dilutionRedBackground;
        repaintLater(qRect(readouts_.fields[INFO_DILUTION].valueRect));
    }
    if (speedText_ != toUtf8(g.speed)) {
        speedText_ = toUtf8(g.speed);
        repaintLater(qRect(readouts_.speed));
    }
    // A GPS update may follow a break being cleared, so the red fields are checked here as well as
    // on each status tick.
    repaintBrokenFields();
}

int ScreenLogWnd::showAlarmState(const Em61AlarmState& alarm) {
    // With alarm state changes, "Leave" keeps a box's fill, and only fills that really change
    // trigger a repaint.
    const AlarmBoxUpdate u = alarmBoxUpdate(config_.sensorCountIndex + 1, config_.alarmType, alarm);
    bool changed = false;
    for (std::size_t i = 0; i < u.fills.size(); ++i) {
        if (u.fills[i] == BoxFill::Leave || alarmFills_[i] == u.fills[i]) continue;
        alarmFills_[i] = u.fills[i];
        changed = true;
    }
    if (changed) repaintLater(qRect(readouts_.alarm.region));
    // With one sensor the boxes are still updated but NO_ALARM_RESULT is returned.
    return config_.sensorCountIndex >= 1 ? u.result : NO_ALARM_RESULT;
}

std::string ScreenLogWnd::channelCaptionText() const {
    ChannelCaptionInput in;
    in.instrument = variant_.instrumentType;
    in.colourMapView = config_.colourMapView;
    in.component = config_.component;
    in.dipoleMode = config_.dipoleMode;
    in.review = control_ && control_->reviewActive();
    return channelCaption(in);
}

// --- painting

void ScreenLogWnd::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    paintLoggingWindow(painter, event->region());
}

void ScreenLogWnd::paintLoggingWindow(QPainter& painter, const QRegion& area) {
    // A reading or a fix repaints a few small rectangles: what lies outside them is not drawn at all.
    const auto touched = [&area](std::initializer_list<Rect> rects) {
        for (const Rect& r : rects)
            if (area.intersects(qRect(r))) return true;
        return false;
    };
    const int bottom = height() - kStatusBand;
    // 7-pixel strips around x = 10 and x = width - 14, which hold each frame line and its circle,
    // for example 7..13 at the left.
    if (touched({{7, 7, 7, bottom}, {width() - 17, 7, 7, bottom}})) paintFrame(painter);
    const Rect& n = layout_.numbers;
    // The gradient caption slot, 130 pixels left of the numbers pane; it is empty for other
    // instruments.
    const Rect gradientCaption = isGrad601(variant_.instrumentType) ? Rect{n.x - 130, n.y, 130, n.height} : Rect{};
    if (touched({readouts_.mapSize, readouts_.channelCaption, readouts_.marker, gradientCaption,
                 readouts_.alarm.region}))
        paintCaptions(painter);
    if (variant_.instrumentType == InstrumentType::Em61Lx2 && config_.alarmType > 0 &&
        touched({readouts_.alarm.region}))
        drawAlarmIndicator(painter, readouts_.alarm, config_.alarmType, config_.alarmChannel, alarmFills_,
                           fonts_.fontText, QWidget::palette().color(QPalette::Button));
    // The colour strip fills the gap between the profile and the bar areas.
    const Rect& p = layout_.profileArea;
    const Rect& b = layout_.barArea;
    // For example, a profile area ending at 500 and bars at x = 540 give a strip from 503, 34
    // wide, one pixel taller than the bar area.
    const Rect strip{p.right() + kStripInset, b.y, b.x - p.right() - 2 * kStripInset, b.height + 1};
    if (config_.colourMapView > 0 && config_.gpsInput != 0 && layout_.mapShown && touched({strip}))
        drawColourStrip(painter, palette_, p.right() + kStripInset, b.x - kStripInset, b.y, b.height);
    // With neither instrument nor GPS, no scale limits or information block are drawn.
    if (config_.instrumentEnabled != 0 || config_.gpsInput != 0) {
        if (touched({readouts_.scaleMax, readouts_.scaleMin, readouts_.profileScaleMax, readouts_.profileScaleMin,
                     readouts_.speed, b}))
            paintScaleLimits(painter);
        // The region itself is passed on so that each information field can be tested separately.
        paintInformation(painter, area);
    }
}

// Two dark-grey verticals at x = 10 and x = Wc - 14 with small circles at their ends.
void ScreenLogWnd::paintFrame(QPainter& painter) {
    const int bottom = height() - kStatusBand;
    painter.setPen(QPen(kFrameGrey, 1));
    painter.setBrush(Qt::NoBrush);
    // On an 800-pixel window the lines run at x = 10 and x = 786, from y = 10 down to the status
    // band.
    for (const int x : {10, width() - 14}) {
        painter.drawLine(x, 10, x, bottom);
        for (const int y : {10, bottom})
            painter.drawEllipse(QRect(x - kFrameCircle / 2, y - kFrameCircle / 2, kFrameCircle, kFrameCircle));
    }
}

void ScreenLogWnd::paintCaptions(QPainter& painter) {
    painter.setPen(Qt::black);
    if (layout_.mapShown) {
        painter.setFont(fonts_.fontText);
        painter.drawText(qRect(readouts_.mapSize), Qt::AlignRight | Qt::AlignVCenter,
                         qText(mapSizeCaption(config_.mapSize, config_.mapUnits)));
        Rect caption = readouts_.channelCaption;
        int alignment = Qt::AlignCenter;
        // With the alarm indicator on, the caption stands close left of it,
        // away from the status text on a narrow screen.
        if (variant_.instrumentType == InstrumentType::Em61Lx2 && config_.alarmType > 0) {
            // The caption ends 6 pixels left of the alarm region: alarm x = 600 and caption width
            // 200 give x = 394.
            caption.x = readouts_.alarm.region.x - 6 - caption.width;
            alignment = Qt::AlignRight | Qt::AlignVCenter;
        }
        painter.setFont(fonts_.fontLight20);
        painter.drawText(qRect(caption), alignment, qText(channelCaptionText()));
    }
    if (!markerText_.empty()) {
        painter.setFont(fonts_.fontTextBold);
        painter.drawText(qRect(readouts_.marker), Qt::AlignLeft | Qt::AlignVCenter, qText(markerText_));
    }
    if (isGrad601(variant_.instrumentType)) {
        painter.setFont(fonts_.fontText);
        const Rect& n = layout_.numbers;
        // Drawn 70% of the way down the numbers pane, 125 wide, ending 5 pixels left of the pane.
        painter.drawText(QRect(n.x - 130, n.y + n.height * 7 / 10, 125, layout_.lineHeight),
                         Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Gradient [nT/m]"));
    }
}

void ScreenLogWnd::paintScaleLimits(QPainter& painter) {
    painter.setFont(fonts_.fontText);
    painter.setPen(Qt::black);
    // With the instrument disabled, its status lines stand one line height apart from the top of
    // the bar area, and no limits are drawn.
    if (config_.instrumentEnabled == 0) {
        // "Instrument", "Disabled", "GXY Mode" where the bars would be.
        const auto lines = instrumentStatusLabels(variant_.instrumentType, config_, readouts_.wideBlock);
        QRect line = qRect(layout_.barArea);
        line.setHeight(layout_.lineHeight);
        for (const std::string& text : lines) {
            painter.drawText(line, Qt::AlignCenter, qText(text));
            line.translate(0, layout_.lineHeight);
        }
        return;
    }
    const InstrumentType type = variant_.instrumentType;
    painter.drawText(qRect(readouts_.scaleMax), Qt::AlignCenter, qText(scaleLimitText(type, config_.readingScaleMax)));
    painter.drawText(qRect(readouts_.scaleMin), Qt::AlignCenter, qText(scaleLimitText(type, config_.readingScaleMin)));
    // The profile limits are drawn only where the layout gave them a width.
    if (readouts_.profileScaleMax.width > 0) {
        painter.drawText(qRect(readouts_.profileScaleMax), Qt::AlignCenter,
                         qText(scaleLimitText(type, config_.readingScaleMax)));
        painter.drawText(qRect(readouts_.profileScaleMin), Qt::AlignCenter,
                         qText(scaleLimitText(type, config_.readingScaleMin)));
    }
    if (layout_.speedBarShown) {
        painter.drawText(qRect(readouts_.speed), Qt::AlignCenter,
                         speedText_.empty() ? QStringLiteral("Speed:") : QStringLiteral("Speed: ") + qText(speedText_));
    }
}

void ScreenLogWnd::paintInformation(QPainter& painter, const QRegion& area) {
    painter.setPen(QPen(kFrameGrey, 1));
    painter.setBrush(Qt::NoBrush);
    // Each part is framed 4 and 2 pixels outside itself; the test uses 5 and 3 so that the frame's
    // pen is included.
    for (const Rect& part : readouts_.information)
        if (area.intersects(qRect(part).adjusted(-5, -3, 5, 3)))
            painter.drawRoundedRect(qRect(part).adjusted(-4, -2, 4, 2), kInfoFrameRadius, kInfoFrameRadius);
    const QString lineName = QString::fromStdU16String(config_.surveyLine);
    // The GPS fields a connection break painted solid red, until a fix or status sentence draws them again.
    const uint32_t brokenFields = config_.gpsInput != 0 ? context_.gpsReader.redFields.load() : 0;
    const CoordinateDisplay coordinates = coordinateDisplay();
    for (int slot = 0; slot < INFO_SLOT_COUNT; ++slot) {
        const InfoField& field = readouts_.fields[slot];
        // A slot with no label height is not part of this layout.
        if (field.labelRect.height == 0) continue;
        // A reading repaints only the fields it changed.
        if (!area.intersects(qRect(field.labelRect)) && !area.intersects(qRect(field.valueRect))) continue;
        painter.setPen(Qt::black);
        infoText_.draw(painter, qRect(field.labelRect), Qt::AlignLeft, qText(field.label));
        // Slots the layout marks unused show their label only.
        if (!readouts_.used[slot]) continue;
        // Only the break bits belonging to this slot's GPS fields, for the current coordinates
        // display, count.
        const uint32_t broken = brokenFields & gpsFieldsOf(static_cast<InfoSlot>(slot), coordinates);
        if (slot == INFO_LAMPS) {
            paintLamps(painter, field.valueRect, broken);
            continue;
        }
        if (broken) {
            painter.fillRect(qRect(field.valueRect), QColor(255, 0, 0));
            continue;
        }
        // The line field is read from config_.surveyLine on each paint rather than from
        // infoValues_.
        std::string value = slot == INFO_LINE ? lineName.toStdString() : infoValues_[slot];
        const bool red = (slot == INFO_BATTERY && batteryRed_) || (slot == INFO_DILUTION && dilutionRed_);
        if (red) painter.fillRect(qRect(field.valueRect), QColor(255, 0, 0));
        // An empty dilution, coordinate or zone value shows the not-available text; other empty
        // values stay blank.
        const bool unknown = value.empty() && (slot == INFO_DILUTION || slot == INFO_COORD1 ||
                                               slot == INFO_COORD2 || slot == INFO_ZONE);
        if (unknown) value = std::string(NOT_AVAILABLE_TEXT);
        (field.bold ? infoBoldText_ : infoText_).draw(painter, qRect(field.valueRect), Qt::AlignLeft, qText(value));
    }
}

// Lamp A and lamp B as filled circles: the one the last fix coloured green
// or red, the other white; both red while a connection break stands.
void ScreenLogWnd::paintLamps(QPainter& painter, const Rect& field, uint32_t red) {
    const auto circles = lampCircles(field);
    const uint32_t bits[2] = {GPS_FIELD_LAMP_A, GPS_FIELD_LAMP_B};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kFrameGrey, 1));
    for (int i = 0; i < 2; ++i) {
        // A break bit overrides the colour of the last fix for that lamp.
        painter.setBrush((red & bits[i]) ? QColor(255, 0, 0) : qColourOf(lamps_[i]));
        painter.drawEllipse(qRect(circles[i]));
    }
    painter.restore();
}

CoordinateDisplay ScreenLogWnd::coordinateDisplay() const {
    return coordinateDisplayOf(config_.coordinatesDisplay, config_.nmeaData);
}

void ScreenLogWnd::onStatusTick() {
    if (!control_) return;
    control_->onStatusTick();
    refreshControls();
    repaintBrokenFields();
}

// A connection break turns GPS fields red from the reader thread, and a fix
// or status sentence clears them: the information block is repainted when
// that changed.
void ScreenLogWnd::repaintBrokenFields() {
    const uint32_t broken = config_.gpsInput != 0 ? context_.gpsReader.redFields.load() : 0;
    // The block is repainted only when the set of broken fields differs from the set last shown.
    if (broken == brokenFieldsShown_) return;
    brokenFieldsShown_ = broken;
    // Each information part is repainted with the same margin the frame test uses, so the frames
    // are redrawn too.
    for (const Rect& part : readouts_.information) repaintLater(qRect(part).adjusted(-5, -3, 5, 3));
}

int ScreenLogWnd::popupMenu(const PopupMenu& menu) {
    QMenu popup(this);
    popup.setObjectName(QString::number(menu.id));
    for (const PopupMenuItem& item : menu.items) {
        QAction* action = popup.addAction(QString::fromStdString(item.text));
        action->setObjectName(QString::number(item.command));
        // The command is stored in the action's data and returned; a dismissed menu returns 0.
        action->setData(item.command);
    }
    // The menu opens at the top-left corner of the state button that carries the menu.
    const QWidget* anchor = stateButtons_[BTN_STATE_MENU - BTN_STATE_FIRST];
    const QAction* chosen = popup.exec(anchor->mapToGlobal(QPoint(0, 0)));
    return chosen ? chosen->data().toInt() : 0;
}

std::optional<NewLineEntry> ScreenLogWnd::askNewLine(const NewLineProposal& proposal) {
    return NewLineDialog::ask(this, proposal);
}

std::optional<double> ScreenLogWnd::askNewStation(const NewStationView& view) {
    return NewStationDialog::ask(this, view);
}

std::optional<std::u16string> ScreenLogWnd::askComment() { return CommentDialog::ask(this); }

std::optional<int> ScreenLogWnd::askCoordinatesUnits(const CoordinatesUnitsChoice& choice) {
    return CoordinatesUnitsDialog::ask(this, choice);
}

// --- keys

bool ScreenLogWnd::focusNextPrevChild(bool) { return false; }

void ScreenLogWnd::keyPressEvent(QKeyEvent* event) {
    // A held key repeats; the soft marker follows the first press and the last release only.
    if (!control_ || event->isAutoRepeat()) return;
    // The key is translated by loggingKeyOf; unlisted keys arrive as the common "other" code.
    control_->keyDown(loggingKeyOf(event->key()));
}

void ScreenLogWnd::keyReleaseEvent(QKeyEvent* event) {
    // Releases follow the same rules as presses, so every press the control saw gets a matching
    // release.
    if (!control_ || event->isAutoRepeat()) return;
    control_->keyUp(loggingKeyOf(event->key()));
}

}  // namespace velox
