/*
 * Sizes a dialog to its layout's hint, then moves it over its owner or to the centre of the
 * screen. The position is clamped so that the dialog lies inside the screen's available area
 * wherever it fits.
 */
#include "platform/qt/dialog_placement.h"

#include <QDialog>
#include <QScreen>
#include <algorithm>

namespace velox {

namespace {

// The upper bound is the last position at which the far edge still fits, since `QRect::right` is
// left plus width minus 1. For an area spanning 0 to 1919 and an 800-wide dialog, x is at most
// 1120. When the dialog is larger than the area, `max` pins it to the area's left or top edge.
QPoint keptOnScreen(const QDialog& dialog, const QWidget* owner, QPoint topLeft) {
    const QScreen* screen = owner ? owner->screen() : dialog.screen();
    if (!screen) return topLeft;
    const QRect area = screen->availableGeometry();
    const int x = std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() + 1 - dialog.width()));
    const int y = std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() + 1 - dialog.height()));
    return {x, y};
}

// The dialog at the size its layout asks for; adjustSize would hold a
// window to two thirds of the screen and squeeze its lists.
void sizeToHint(QDialog& dialog) { dialog.resize(dialog.sizeHint().expandedTo(dialog.minimumSizeHint())); }

}  // namespace

void placeOverOwner(QDialog& dialog, const QWidget* owner) {
    sizeToHint(dialog);
    // Without an owner the dialog is only sized, not moved.
    if (!owner) return;
    const QRect area(owner->mapToGlobal(QPoint(0, 0)), owner->size());
    const QPoint topLeft(area.x() + (area.width() - dialog.width()) / 2,
                         area.y() + std::max(0, area.height() - dialog.height()) / 10);
    dialog.move(keptOnScreen(dialog, owner, topLeft));
}

void centreOnScreen(QDialog& dialog, const QWidget* owner) {
    sizeToHint(dialog);
    const QScreen* screen = owner ? owner->screen() : dialog.screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    dialog.move(keptOnScreen(dialog, owner,
                             {area.x() + (area.width() - dialog.width()) / 2,
                              area.y() + (area.height() - dialog.height()) / 2}));
}

}  // namespace velox
