#pragma once
// Single lines of text drawn from glyphs looked up once per character, for
// the read-outs that change at every reading: no shaping or layout at each
// drawing, which would cost far more than the drawing itself. Texts with a
// character the font's own glyphs lack are drawn the ordinary way.

#include <QFont>
#include <QHash>
#include <QRawFont>
#include <QRect>
#include <QString>
#include <vector>

class QPainter;

namespace velox {

class GlyphText {
public:
    explicit GlyphText(const QFont& font = QFont());
    const QFont& font() const { return font_; }

    // Draws `text` in `rect` as one line, placed by `alignment` (left, right
    // or centred across; centred vertically) as QPainter::drawText places it.
    void draw(QPainter& painter, const QRect& rect, Qt::Alignment alignment, const QString& text);

private:
    struct Glyph {
        quint32 index = 0;
        qreal advance = 0.0;
    };
    // The glyphs of `text`, false when the font lacks one of them.
    bool glyphsOf(const QString& text);

    QFont font_;
    QRawFont raw_;
    qreal ascent_ = 0.0;
    qreal height_ = 0.0;
    QHash<char16_t, Glyph> cache_;
    std::vector<quint32> indexes_;
    std::vector<QPointF> positions_;
    qreal width_ = 0.0;
};

}  // namespace velox
