#pragma once
// Draws the plan-view sketch of the instrument and its GPS antenna: the
// start screen's geometry box, and the pictures of the system and geometry
// dialogs, which follow what the operator chooses.

#include <QWidget>
#include <functional>

#include "app/instrument_sketch.h"

class QPainter;

namespace velox {

// The instrument, the antenna circle and the direction arrow.
void paintInstrumentSketch(QPainter& painter, const InstrumentSketch& sketch);

class InstrumentPicture : public QWidget {
    Q_OBJECT
public:
    // `sketch` lays the instrument out in the box it is given.
    InstrumentPicture(QWidget* parent, std::function<InstrumentSketch(const RectF& box)> sketch);
    QSize sizeHint() const override { return {220, 150}; }
    QSize minimumSizeHint() const override { return {160, 110}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<InstrumentSketch(const RectF&)> sketch_;
};

}  // namespace velox
