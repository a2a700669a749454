#pragma once

#include <QFont>
#include <QWidget>

#include "config/variant.h"

class QPainter;

namespace velox {

struct Palette;
struct ColourRange;
class ColourScale;

// The colour-scale preview shown while the reading scale is edited: the 50
// reading colours as a bar with five labelled values. The EM31-MK2 and the
// EM38-MK2 show a second bar for the in-phase scale beside the conductivity one.
class ColorBarWnd : public QWidget {
    Q_OBJECT
public:
    explicit ColorBarWnd(QWidget* parent);

    // Position, size and form (one or two bars) for the instrument.
    void placeFor(InstrumentType type);
    // The pens and brushes of the program; nothing is painted without them.
    void setColourPalette(const Palette* palette) { palette_ = palette; }
    void setLabelFont(const QFont& font) { labelFont_ = font; }
    // The scale shown (its reading or conductivity range, and its in-phase
    // range in the two-scale form); none shows only the colours.
    void showScale(const ColourScale* scale);
    const ColourScale* shownScale() const { return scale_; }

    bool showsTwoScales() const { return twoScales_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintScale(QPainter& painter, int shift, const ColourRange* range);

    const Palette* palette_ = nullptr;
    const ColourScale* scale_ = nullptr;
    QFont labelFont_;
    bool twoScales_ = false;
};

// The palette as a vertical strip between the profile and the bar areas of
// the logging window: a frame from (stripLeft, top) to (stripRight, top +
// height), colour 0 at the bottom and colour 49 at the top.
void drawColourStrip(QPainter& painter, const Palette& palette, int stripLeft, int stripRight, int top, int height);

}  // namespace velox
