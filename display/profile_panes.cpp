/*
 * Draws scrolling profile curves, bar panes and the speed bar into off-screen images and feeds
 * them EM61 readings. Each pane keeps a white RGB32 canvas the size of the widget, rebuilds it
 * through redrawCanvas on every resize, and paints only the exposed part. CurveWnd scrolls its
 * canvas left by kStep pixels per reading and draws each curve's newest segment near the right
 * edge; BarPane paints the plans that barStep and repaintBars compute from the held bar tops. The
 * LX2 and MK2 feeds work out each pane's pixel scale in relayout and set the panes up, then turn
 * each reading's values into rows for stepPanes.
 */
#include "display/profile_panes.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "acquisition/em61_decode.h"
#include "acquisition/em61_mk2_decode.h"
#include "display/palette.h"
#include "display/pane.h"

namespace velox {

namespace {

constexpr int kStep = 2;           // pixels a profile scrolls per reading
constexpr int kNewestFromRight = 10;
const QColor kSpeedBlue(0, 0, 255);

// Pens and brushes are looked up by slot, which is clamped to 0..7.
int slotIndex(int slot) { return std::clamp(slot, 0, 7); }

// Moves the columns [kStep, kStep + count) of every row to [0, count).
void scrollLeft(QImage& image, int count) {
    if (count <= 0) return;
    // Assumes whole bytes per pixel; the RGB32 canvases give 4.
    const size_t bytesPerPixel = static_cast<size_t>(image.depth() / 8);
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = image.scanLine(y);
        // memmove, not memcpy, because source and destination overlap within the line.
        std::memmove(line, line + kStep * bytesPerPixel, static_cast<size_t>(count) * bytesPerPixel);
    }
}

}  // namespace

// --- CanvasPane

CanvasPane::CanvasPane(QWidget* parent, int controlId) : QWidget(parent) {
    initPane(*this, controlId);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CanvasPane::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // No canvas exists before the first resize, so nothing is drawn.
    if (canvas_.isNull()) return;
    painter.drawImage(event->rect(), canvas_, event->rect());
}

void CanvasPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The old image is dropped: redrawCanvas restores only what the pane holds as state (scale
    // lines, bar tops), so curve segments already drawn are lost, while curves_ still joins the
    // next step to its last rows.
    canvas_ = QImage(size(), QImage::Format_RGB32);
    canvas_.fill(Qt::white);
    redrawCanvas();
}

void CanvasPane::drawScaleLines(QPainter& painter, int fromX, int toX) const {
    if (!pens_) return;
    const auto rows = lines_.lines();
    for (size_t i = 0; i < rows.size(); ++i) {
        // With SCALE_SPANS_ZERO the first line is the zero line and takes its own pen.
        const bool zeroLine = i == 0 && lines_.mode == SCALE_SPANS_ZERO;
        painter.setPen(zeroLine ? pens_->zeroLinePen : pens_->gridPen);
        painter.drawLine(fromX, rows[i], toX, rows[i]);
    }
}

// --- CurveWnd

CurveWnd::CurveWnd(QWidget* parent) : CanvasPane(parent, 600) {}

void CurveWnd::setup(const Palette& pens, const ScaleLines& lines) {
    pens_ = &pens;
    lines_ = lines;
    resetCurves();
    repaintProfile();
}

// Every curve becomes unstarted, so the next step begins new segments instead of joining old rows.
void CurveWnd::resetCurves() { curves_ = {}; }

void CurveWnd::repaintProfile() {
    redrawCanvas();
    update();
}

void CurveWnd::markNewestPoint() {
    constexpr int kTickLength = 8;
    const int x = canvas_.width() - kNewestFromRight;
    // Too narrow for the newest column and its scroll step (x below 3): nothing is drawn.
    if (!pens_ || x < kStep + 1) return;
    QPainter painter(&canvas_);
    painter.setPen(pens_->zeroLinePen);
    painter.drawLine(x, canvas_.height() - 1 - kTickLength, x, canvas_.height() - 1);
    painter.end();
    update();
}

void CurveWnd::redrawCanvas() {
    if (canvas_.isNull()) return;
    canvas_.fill(Qt::white);
    QPainter painter(&canvas_);
    drawScaleLines(painter, 0, canvas_.width() - 1);
}

void CurveWnd::profileStep(std::span<const CurvePoint> points) {
    const int width = canvas_.width();
    const int x = width - kNewestFromRight;
    if (!pens_ || x < kStep + 1) return;
    // Example width 100, x 90: columns 2..88 move to 0..86, then 89..91 are cleared and redrawn,
    // leaving 92..99 untouched for good.
    scrollLeft(canvas_, width - 11);
    QPainter painter(&canvas_);
    // Only the three columns around x are new each step, so only they are cleared and get their
    // scale lines back.
    painter.fillRect(x - 1, 0, 3, canvas_.height(), Qt::white);
    drawScaleLines(painter, x - 1, x + 1);
    // Thick pens reach past their end points; nothing may land right of the
    // cleared columns, which are never scrolled or cleared again.
    painter.setClipRect(0, 0, x + 2, canvas_.height());
    // Points beyond the held curves, or curves beyond the points given, are left out of this step.
    const size_t count = std::min(points.size(), curves_.size());
    for (size_t k = 0; k < count; ++k) {
        Curve& curve = curves_[k];
        const CurvePoint& point = points[k];
        // A segment joins the previous row only when the curve already has a point of the same
        // kind; a change of kind starts afresh with no line.
        if (curve.started && curve.kind == point.kind) {
            painter.setPen(pens_->profilePens[static_cast<size_t>(slotIndex(point.slot))]);
            painter.drawLine(x - kStep, curve.row, x, point.row);
        }
        curve = {true, point.row, point.kind};
    }
    painter.end();
    update();
}

// --- bar panes

BarPane::BarPane(QWidget* parent, int controlId) : CanvasPane(parent, controlId) {}

void BarPane::setup(const Palette& pens, const BarGeometry& geometry, std::array<int, MAX_BARS> colourSlots,
                    const ScaleLines& lines) {
    pens_ = &pens;
    geometry_ = geometry;
    slots_ = colourSlots;
    lines_ = lines;
    tops_ = {};
    repaintBars();
}

void BarPane::resetBars() { tops_ = {}; }

void BarPane::barStep(std::span<const int> rows) {
    if (!pens_ || canvas_.isNull()) return;
    // The plan of rectangles to fill comes from tops_; draw only paints it.
    draw(velox::barStep(tops_, geometry_, lines_, canvas_.height(), rows));
}

void BarPane::repaintBars() {
    if (canvas_.isNull()) return;
    draw(velox::repaintBars(tops_, geometry_, lines_, canvas_.height()));
}

void BarPane::redrawCanvas() { repaintBars(); }

void BarPane::draw(const BarPlan& plan) {
    QPainter painter(&canvas_);
    // The clear leaves a one-pixel border untouched.
    if (plan.clearPane) painter.fillRect(canvas_.rect().adjusted(1, 1, -1, -1), Qt::white);
    if (pens_) {
        for (const BarRect& r : plan.list()) {
            const QRect area(r.x, r.top, r.width, r.bottom - r.top);
            if (r.colour) {
                painter.fillRect(area, pens_->profileBrushes[static_cast<size_t>(slotIndex(slots_[static_cast<size_t>(r.bar)]))]);
            } else {
                painter.fillRect(area, Qt::white);
            }
        }
    }
    // Scale lines go on last so the bars never hide them.
    drawScaleLines(painter, 0, canvas_.width() - 1);
    painter.end();
    update();
}

DecayWnd::DecayWnd(QWidget* parent) : BarPane(parent, 610) {}

BarQWnd::BarQWnd(QWidget* parent) : BarPane(parent, 620) {}

BarIWnd::BarIWnd(QWidget* parent) : BarPane(parent, 630) {}

// --- speed bar

SpeedWnd::SpeedWnd(QWidget* parent) : CanvasPane(parent, 651) {}

void SpeedWnd::setSpeedScale(double speedScaleMax) { speedScaleMax_ = speedScaleMax; }

void SpeedWnd::speedBarUpdate(double speed) {
    if (canvas_.isNull()) return;
    const int width = canvas_.width();
    // speedBarSplit sets how much of the width is blue for this speed against the scale maximum;
    // the rest is cleared to white.
    const SpeedBarSplit split = speedBarSplit(width, speedScaleMax_, speed);
    QPainter painter(&canvas_);
    painter.fillRect(0, 0, split.blueWidth, canvas_.height(), kSpeedBlue);
    painter.fillRect(split.blueWidth, 0, width - split.blueWidth, canvas_.height(), Qt::white);
    painter.end();
    update();
}

void SpeedWnd::redrawCanvas() {
    if (canvas_.isNull()) return;
    canvas_.fill(Qt::white);
    update();
}

// --- EM61 feeds

ReadingPaneScale readingPaneScale(const QWidget* pane, const SurveyConfig& config) {
    ReadingPaneScale scale;
    if (!pane) return scale;
    // Factor and scale lines both depend on the pane's height and the configured reading range, so
    // they must be worked out again when the height changes.
    scale.factor = pixelFactor(pane->height(), config.readingScaleMin, config.readingScaleMax);
    computeScaleLines(scale.lines, pane->height(), config.readingScaleMin, config.readingScaleMax, scale.factor);
    return scale;
}

namespace {

// One reading's values into a profile (when it advances) and a bar pane,
// the value k in profile slot k.
void stepPanes(double scaleMax, CurveWnd* profile, const ReadingPaneScale& profileScale, BarPane* bars,
               const ReadingPaneScale& barScale, std::span<const double> values, bool advanceProfile) {
    // Values beyond MAX_CURVES are dropped for the bar pane as well as the profile.
    const size_t count = std::min<size_t>(values.size(), MAX_CURVES);
    // With advanceProfile false the profile stays still while the bars still step.
    if (profile && advanceProfile) {
        std::array<CurvePoint, MAX_CURVES> points;
        for (size_t k = 0; k < count; ++k)
            points[k] = {static_cast<int>(k), valueToRow(values[k], scaleMax, profileScale.factor), 0};
        profile->profileStep(std::span(points.data(), count));
    }
    if (bars) {
        std::array<int, MAX_BARS> rows;
        for (size_t k = 0; k < count; ++k) rows[k] = valueToRow(values[k], scaleMax, barScale.factor);
        bars->barStep(std::span(rows.data(), count));
    }
}

}  // namespace

Lx2PaneFeed::Lx2PaneFeed(const SurveyConfig& config, const Palette& pens, Lx2PaneSet panes)
    : config_(config), pens_(pens), panes_(panes) {}

void Lx2PaneFeed::relayout() {
    // Bar k takes slot kChannelSlots[k]: early, late and filtered use slots 0, 1, 2, and the
    // fourth bar reuses 0.
    constexpr std::array<int, MAX_BARS> kChannelSlots{0, 1, 2, 0};
    profileB_ = readingPaneScale(panes_.profileB, config_);
    profileC_ = readingPaneScale(panes_.profileC, config_);
    decay_ = readingPaneScale(panes_.decay, config_);
    // barQ's scale serves both halves, barQ and barI.
    halves_ = readingPaneScale(panes_.barQ, config_);
    if (panes_.profileB) panes_.profileB->setup(pens_, profileB_.lines);
    if (panes_.profileC) panes_.profileC->setup(pens_, profileC_.lines);
    if (panes_.decay) {
        panes_.decay->setup(pens_, barGeometry(InstrumentType::Em61Lx2, 1, panes_.decay->width()), kChannelSlots,
                            decay_.lines);
    }
    // The two halves are each (U - 2) / 2 wide, 2 pixels apart.
    const int barAreaWidth = panes_.barQ ? 2 * panes_.barQ->width() + 2 : 0;
    const BarGeometry halves = barGeometry(InstrumentType::Em61Lx2, 2, barAreaWidth);
    if (panes_.barQ) panes_.barQ->setup(pens_, halves, kChannelSlots, halves_.lines);
    if (panes_.barI) panes_.barI->setup(pens_, halves, kChannelSlots, halves_.lines);
}

void Lx2PaneFeed::reset() {
    for (CurveWnd* profile : {panes_.profileB, panes_.profileC})
        if (profile) profile->resetCurves();
    for (BarPane* bars : std::initializer_list<BarPane*>{panes_.decay, panes_.barQ, panes_.barI})
        if (bars) bars->resetBars();
}

void Lx2PaneFeed::clearProfiles() {
    for (CurveWnd* profile : {panes_.profileB, panes_.profileC})
        if (profile) {
            profile->resetCurves();
            profile->repaintProfile();
        }
}

void Lx2PaneFeed::markProfiles() {
    for (CurveWnd* profile : {panes_.profileB, panes_.profileC})
        if (profile) profile->markNewestPoint();
}

void Lx2PaneFeed::onReading(const Lx2Reading& reading, int sensorCount, bool advanceProfiles) {
    auto channels = [&reading](int sensor) {
        return std::array<double, 3>{reading.early(sensor), reading.late(sensor),
                                     reading.filtered[static_cast<size_t>(sensor)]};
    };
    const double top = config_.readingScaleMax;
    // One sensor drives profile B and the decay pane; two drive B with barQ from the left sensor
    // and C with barI from the right.
    if (sensorCount < 2) {
        stepPanes(top, panes_.profileB, profileB_, panes_.decay, decay_, channels(SENSOR_LEFT), advanceProfiles);
        return;
    }
    stepPanes(top, panes_.profileB, profileB_, panes_.barQ, halves_, channels(SENSOR_LEFT), advanceProfiles);
    stepPanes(top, panes_.profileC, profileC_, panes_.barI, halves_, channels(SENSOR_RIGHT), advanceProfiles);
}

Mk2PaneFeed::Mk2PaneFeed(const SurveyConfig& config, const Palette& pens, Mk2PaneSet panes)
    : config_(config), pens_(pens), panes_(panes) {}

void Mk2PaneFeed::relayout() {
    constexpr std::array<int, MAX_BARS> kChannelSlots{0, 1, 2, 3};
    profile_ = readingPaneScale(panes_.profileA, config_);
    decay_ = readingPaneScale(panes_.decay, config_);
    if (panes_.profileA) panes_.profileA->setup(pens_, profile_.lines);
    if (panes_.decay)
        panes_.decay->setup(pens_, barGeometry(InstrumentType::Em61Mk2, 1, panes_.decay->width()), kChannelSlots,
                            decay_.lines);
}

void Mk2PaneFeed::reset() {
    if (panes_.profileA) panes_.profileA->resetCurves();
    if (panes_.decay) panes_.decay->resetBars();
}

void Mk2PaneFeed::clearProfiles() {
    if (!panes_.profileA) return;
    panes_.profileA->resetCurves();
    panes_.profileA->repaintProfile();
}

void Mk2PaneFeed::markProfiles() {
    if (panes_.profileA) panes_.profileA->markNewestPoint();
}

void Mk2PaneFeed::onReading(const Mk2Reading& reading, bool advanceProfile) {
    std::array<double, 4> values = reading.channels;
    // In profile scale mode 1 every channel passes through compressedAmplitude before scaling, the
    // bars included.
    if (config_.profileScaleMode == 1)
        for (double& value : values) value = compressedAmplitude(value);
    stepPanes(config_.readingScaleMax, panes_.profileA, profile_, panes_.decay, decay_, values, advanceProfile);
}

}  // namespace velox
