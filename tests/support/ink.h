#pragma once

#include <QImage>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace quorvane::test {

// The first and last columns where a widget's text left ink on its background.
inline std::pair<int, int> inkColumns(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    const QRgb background = image.pixel(0, 0);
    int first = image.width();
    int last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != background) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

} // namespace quorvane::test
