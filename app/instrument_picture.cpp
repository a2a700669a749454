/*
 * Paints the instrument sketch with QPainter: the body shapes in grey with black outlines, an
 * optional red antenna circle, and a blue arrow. The widget asks its sketch function for a fresh
 * layout, sized to its frame, at each paint, so a change in the source settings shows at the next
 * update.
 */
#include "app/instrument_picture.h"

#include <QPainter>
#include <QPainterPath>

namespace velox {

namespace {

const QColor kBlue(0, 0, 255);

QRectF toQt(const RectF& r) { return {r.x, r.y, r.width, r.height}; }

}  // namespace

void paintInstrumentSketch(QPainter& p, const InstrumentSketch& s) {
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(0xC8, 0xC8, 0xC8));
    for (const SketchShape& shape : s.body) {
        const QRectF r = toQt(shape.bounds);
        switch (shape.kind) {
            case ShapeKind::Rectangle: p.drawRect(r); break;
            case ShapeKind::RoundedRectangle: p.drawRoundedRect(r, 4, 4); break;
            case ShapeKind::Ellipse: p.drawEllipse(r); break;
            // A Line shape is drawn along the diagonal of its bounds, from top left to bottom
            // right.
            case ShapeKind::Line: p.drawLine(r.topLeft(), r.bottomRight()); break;
        }
    }
    if (s.antennaShown) {
        p.setPen(QPen(Qt::red, 2));
        p.setBrush(QColor(255, 200, 200));
        p.drawEllipse(QPointF(s.antennaCentre.x, s.antennaCentre.y), s.antennaRadius, s.antennaRadius);
    }

    // The direction of travel: an arrow pointing up.
    const QPointF tail(s.arrowTail.x, s.arrowTail.y);
    const QPointF tip(s.arrowTip.x, s.arrowTip.y);
    p.setPen(QPen(kBlue, 2));
    p.setBrush(kBlue);
    // The shaft stops 6 pixels below the tip, so the 14-pixel-deep head covers its end.
    p.drawLine(tail, tip + QPointF(0, 6));
    QPainterPath head;
    head.moveTo(tip);
    head.lineTo(tip + QPointF(-6, 14));
    head.lineTo(tip + QPointF(6, 14));
    head.closeSubpath();
    p.drawPath(head);
}

InstrumentPicture::InstrumentPicture(QWidget* parent, std::function<InstrumentSketch(const RectF& box)> sketch)
    : QWidget(parent), sketch_(std::move(sketch)) {
    setObjectName(QStringLiteral("instrumentPicture"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void InstrumentPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel on each side, so the 1-pixel frame is drawn inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.fillRect(frame, Qt::white);
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(frame);
    paintInstrumentSketch(p, sketch_({frame.x(), frame.y(), frame.width(), frame.height()}));
}

}  // namespace velox
