/*
 * Paints the read-out pane: rows of labels and values with a dot beside the marked row, or a
 * centred notice that replaces the rows. Each setter ignores a value equal to the one held and
 * otherwise schedules a repaint. paintEvent shows the lost-connection notice first, then any other
 * notice, and otherwise only the rows the paint area touches.
 */
#include "display/numbers_wnd.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "display/pane.h"
#include "logging/logging_control.h"

namespace velox {

namespace {

constexpr int kLabelX = 6;
constexpr int kValueRightMargin = 10;
constexpr int kRowTop = 5;
constexpr int kNoticeTop = 5;
constexpr int kDotSide = 6;

QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

NumbersWnd::NumbersWnd(QWidget* parent) : QWidget(parent) {
    initPane(*this, 650);
    // The logging window paints its children's background in the button face
    // unless they ask for their own window colour.
    setBackgroundRole(QPalette::Window);
    text_ = font();
    bold_ = font();
    bold_.setBold(true);
    // glyphs_ is built from text_, so it is rebuilt whenever text_ changes, as setFonts also does.
    glyphs_ = GlyphText(text_);
}

void NumbersWnd::setFonts(const QFont& textFont, const QFont& boldFont) {
    text_ = textFont;
    bold_ = boldFont;
    glyphs_ = GlyphText(text_);
    update();
}

void NumbersWnd::setRowHeight(int lineHeight) {
    // Clamped to at least 1 so row rectangles never collapse to zero height.
    rowHeight_ = std::max(1, lineHeight);
    update();
}

void NumbersWnd::setLabels(std::vector<std::string> labels) {
    if (labels == labels_) return;
    labels_ = std::move(labels);
    update();
}

// A reading repaints only the rows whose values changed.
void NumbersWnd::setValues(std::vector<std::string> values) {
    if (values == values_) return;
    // When the row count changes, the whole pane repaints because rows may have appeared or gone;
    // otherwise only rows whose text differs, so {"1","2"} to {"1","3"} repaints row 1 alone.
    const bool sameRows = values.size() == values_.size();
    for (std::size_t row = 0; row < values.size(); ++row)
        if (!sameRows || values[row] != values_[row]) update(rowRect(static_cast<int>(row)));
    if (!sameRows) update();
    values_ = std::move(values);
}

QRect NumbersWnd::rowRect(int row) const {
    // Rows start 5 px down, one rowHeight_ apart, inset 6 px left and 10 px right; at the default
    // height 18, row 2 spans y 41 to 58.
    return QRect(kLabelX, kRowTop + row * rowHeight_, width() - kLabelX - kValueRightMargin, rowHeight_);
}

void NumbersWnd::setMarkedRow(int row) {
    if (row == markedRow_) return;
    markedRow_ = row;
    update();
}

void NumbersWnd::setLogging(bool logging) {
    if (logging == logging_) return;
    logging_ = logging;
    QPalette colours = palette();
    // The window role is the pane's background and also the notice background, so this gives green
    // while logging and white otherwise.
    colours.setColor(QPalette::Window, logging ? QColor(0, 255, 0) : QColor(Qt::white));
    setPalette(colours);
    update();
}

void NumbersWnd::setNotice(std::vector<std::string> lines) {
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    if (lines == notice_) return;
    notice_ = std::move(lines);
    update();
}

void NumbersWnd::setConnectionLost(bool lost) {
    if (lost == connectionLost_) return;
    connectionLost_ = lost;
    update();
}

void NumbersWnd::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (connectionLost_) {
        std::vector<std::string> lines(LOST_CONNECTION_NOTICE.begin(), LOST_CONNECTION_NOTICE.end());
        drawCentredLines(painter, lines, QColor(255, 0, 0));
        return;
    }
    if (!notice_.empty()) {
        drawCentredLines(painter, notice_, palette().color(QPalette::Window));
        return;
    }
    drawRows(painter, event->rect());
}

void NumbersWnd::drawRows(QPainter& painter, const QRect& area) {
    painter.setFont(text_);
    const int rows = static_cast<int>(std::max(labels_.size(), values_.size()));
    for (int row = 0; row < rows; ++row) {
        const QRect line = rowRect(row);
        // The test widens the row by its margins so a paint area covering only the marked dot,
        // left of the label inset, still redraws the row.
        if (!area.intersects(line.adjusted(-kLabelX, 0, kValueRightMargin, 0))) continue;
        if (row < static_cast<int>(labels_.size())) {
            painter.setPen(QColor(0, 0, 255));
            glyphs_.draw(painter, line, Qt::AlignLeft, text(labels_[row]));
        }
        if (row < static_cast<int>(values_.size())) {
            painter.setPen(Qt::black);
            glyphs_.draw(painter, line, Qt::AlignRight, text(values_[row]));
        }
        if (row == markedRow_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 160, 0));
            // The dot is 4 px across at x 1, vertically centred on the row.
            painter.drawEllipse(QRect(1, line.center().y() - kDotSide / 2, kDotSide - 2, kDotSide - 2));
        }
    }
}

// Lines in bold, each centred, starting 5 pixels below the top, one line height apart.
void NumbersWnd::drawCentredLines(QPainter& painter, const std::vector<std::string>& lines, const QColor& background) {
    painter.fillRect(rect(), background);
    painter.setFont(bold_);
    painter.setPen(Qt::black);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QRect line(0, kNoticeTop + static_cast<int>(i) * rowHeight_, width(), rowHeight_);
        painter.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter, text(lines[i]));
    }
}

}  // namespace velox
