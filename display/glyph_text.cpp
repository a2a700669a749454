/*
 * Turns each character of a text into a glyph index and an advance, cached per UTF-16 unit from
 * the raw font, and draws them as one glyph run at x positions summed from the advances. draw
 * calls glyphsOf first and, when that fails, draws the text with QPainter::drawText in the font
 * instead.
 */
#include "display/glyph_text.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>

namespace velox {

GlyphText::GlyphText(const QFont& font) : font_(font), raw_(QRawFont::fromFont(font)) {
    const QFontMetricsF metrics(font);
    ascent_ = metrics.ascent();
    height_ = metrics.height();
}

bool GlyphText::glyphsOf(const QString& text) {
    indexes_.clear();
    positions_.clear();
    width_ = 0.0;
    // An invalid raw font fails every text, so draw always takes the ordinary path.
    if (!raw_.isValid()) return false;
    for (const QChar c : text) {
        auto found = cache_.find(c.unicode());
        if (found == cache_.end()) {
            const QList<quint32> indexes = raw_.glyphIndexesForString(QString(c));
            // A character that maps to several glyphs, or to glyph 0 while not a space, fails the
            // whole text; nothing is cached for it, so it is looked up again on the next call.
            if (indexes.size() != 1 || (indexes[0] == 0 && !c.isSpace())) return false;
            const QList<QPointF> advances = raw_.advancesForGlyphIndexes(indexes);
            found = cache_.insert(c.unicode(), {indexes[0], advances.isEmpty() ? 0.0 : advances[0].x()});
        }
        indexes_.push_back(found->index);
        positions_.emplace_back(width_, 0.0);
        width_ += found->advance;
    }
    return true;
}

void GlyphText::draw(QPainter& painter, const QRect& rect, Qt::Alignment alignment, const QString& text) {
    if (text.isEmpty()) return;
    if (!glyphsOf(text)) {
        painter.save();
        painter.setFont(font_);
        painter.drawText(rect, static_cast<int>(alignment | Qt::AlignVCenter), text);
        painter.restore();
        return;
    }
    qreal x = rect.left();
    if (alignment & Qt::AlignRight)
        x = rect.left() + rect.width() - width_;
    else if (alignment & Qt::AlignHCenter)
        x = rect.left() + (rect.width() - width_) / 2;
    // Centres the font's line height in the rect, then drops by the ascent to reach the baseline:
    // a rect with top 10 and height 30, and a font 20 high with ascent 16, gives 10 + 5 + 16 = 31.
    const qreal baseline = rect.top() + (rect.height() - height_) / 2 + ascent_;
    QGlyphRun run;
    run.setRawFont(raw_);
    run.setGlyphIndexes(QList<quint32>(indexes_.begin(), indexes_.end()));
    run.setPositions(QList<QPointF>(positions_.begin(), positions_.end()));
    painter.drawGlyphRun(QPointF(x, baseline), run);
}

}  // namespace velox
