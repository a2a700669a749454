#pragma once

#include <QTimer>
#include <QWidget>

namespace velox {

class MapView;

// The map pane: shows the map's composed window image and nothing else. It
// repaints only what the map says changed, and lets the map draw the tiles
// near the view in idle time.
class MapWnd : public QWidget {
    Q_OBJECT
public:
    explicit MapWnd(QWidget* parent);
    // Shows `view`'s image and repaints whenever the map changes it.
    void showMapView(MapView& view);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MapView* view_ = nullptr;
    QTimer idle_;
};

}  // namespace velox
