#pragma once
// Comparing composed images pixel by pixel, and keeping pictures of them in
// VELOX_SCREENSHOT_DIR to look at.

#include <QDir>
#include <QImage>
#include <QString>

namespace velox::test {

inline int differingPixels(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

inline void saveScreenshot(const QImage& image, const QString& name) {
    const QString folder = qEnvironmentVariable("VELOX_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name);
}

}  // namespace velox::test
