#pragma once
// Pictures of dialogs in widget tests: a dialog over the window it opens
// on, as the operator sees it, saved beside the other screenshots.

#include <QDialog>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QtTest>

// `window` with `dialog` where it opens over it (centred, or a tenth of the
// free height down), its title in a bar above it.
inline QImage dialogOverWindow(QWidget& window, QDialog& dialog, bool centred) {
    const QSize free = window.size() - dialog.size();
    const QPoint at(free.width() / 2, centred ? free.height() / 2 : free.height() / 10);
    QImage picture = window.grab().toImage();
    QPainter p(&picture);
    const QColor frame(0x30, 0x50, 0x90);
    const QRect titleBar(at.x(), at.y() - 24, dialog.width(), 24);
    p.fillRect(titleBar.adjusted(-1, 0, 1, 0), frame);
    p.setPen(Qt::white);
    p.drawText(titleBar.adjusted(8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, dialog.windowTitle());
    p.drawPixmap(at, dialog.grab());
    p.setPen(frame);
    p.drawRect(QRect(at, dialog.size()).adjusted(-1, -1, 0, 0));
    return picture;
}

// Saves a picture as <name>.png in $VELOX_SCREENSHOT_DIR, when that is set.
inline void saveScreenshot(const QImage& picture, const QString& name) {
    const QByteArray folder = qgetenv("VELOX_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    QDir().mkpath(QString::fromUtf8(folder));
    QVERIFY(picture.save(QStringLiteral("%1/%2.png").arg(QString::fromUtf8(folder), name)));
}
