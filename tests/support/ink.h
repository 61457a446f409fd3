#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <utility>

namespace quorvane::test {

// The first and last columns of `area` where something left ink on the
// image's background (its top-left pixel); first > last when none did.
inline std::pair<int, int> inkColumns(const QImage& image, const QRect& area) {
    const QRgb background = image.pixel(0, 0);
    const QRect box = area.intersected(image.rect());
    int first = image.width();
    int last = -1;
    for (int x = box.left(); x <= box.right(); ++x)
        for (int y = box.top(); y <= box.bottom(); ++y)
            if (image.pixel(x, y) != background) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

// The first and last columns where a widget's text left ink on its background.
inline std::pair<int, int> inkColumns(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    return inkColumns(image, image.rect());
}

// Column by column, the top and bottom rows where a text left ink on a
// drawing, found by comparing it with the same drawing without the text;
// none for a column the text did not touch.
inline QList<std::optional<std::pair<int, int>>> textInkColumns(const QImage& with, const QImage& without) {
    QList<std::optional<std::pair<int, int>>> columns;
    if (with.size() != without.size()) return columns;
    for (int x = 0; x < with.width(); ++x) {
        std::optional<std::pair<int, int>> rows;
        for (int y = 0; y < with.height(); ++y) {
            if (with.pixel(x, y) == without.pixel(x, y)) continue;
            rows = rows ? std::pair(rows->first, y) : std::pair(y, y);
        }
        columns.append(rows);
    }
    return columns;
}

} // namespace quorvane::test
