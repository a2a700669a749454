/*
 * Shows the MapView's composed window in the map pane and draws nearby tiles in idle time; the
 * view's window listener becomes update(rect), and each paint fetches window(), which composes
 * whatever is pending first.
 */
#include "display/map_wnd.h"

#include <QPaintEvent>
#include <QPainter>

#include "display/map_view.h"
#include "display/pane.h"

namespace velox {

MapWnd::MapWnd(QWidget* parent) : QWidget(parent) {
    initPane(*this, 652);
    setAttribute(Qt::WA_OpaquePaintEvent);
    idle_.setSingleShot(true);
    idle_.setInterval(0);
    connect(&idle_, &QTimer::timeout, this, [this] {
        // One tile per timeout keeps the event loop responsive; the timer re-arms only while
        // prefetchTile reports more to draw.
        if (view_ && view_->prefetchTile()) idle_.start();
    });
}

void MapWnd::showMapView(MapView& view) {
    view_ = &view;
    view.setWindowListener([this](const QRect& rect) { update(rect); });
    update();
}

void MapWnd::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = event->rect();
    if (!view_) {
        painter.fillRect(area, Qt::white);
        return;
    }
    const QImage& window = view_->window();
    painter.drawImage(area, window, area);
    // Until the layout gives the map its size, the window may be smaller than the pane.
    for (const QRect& outside : QRegion(area) - QRegion(window.rect())) painter.fillRect(outside, Qt::white);
    if (view_->prefetchPending() && !idle_.isActive()) idle_.start();
}

}  // namespace velox
