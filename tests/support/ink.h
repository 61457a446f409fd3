#pragma once

#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <cmath>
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

// How many rows of pixels a text's ink spans, drawn where nothing can cut it.
inline int uncutInkHeight(const QString& text, const QFont& font) {
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 40, metrics.height() * 3, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(20, metrics.height() + metrics.ascent(), text);
    }
    int first = image.height();
    int last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                first = std::min(first, y);
                last = std::max(last, y);
                break;
            }
    return last < first ? 0 : last - first + 1;
}

// The commonest pixel of an image: what its text is painted on.
inline QRgb commonestPixel(const QImage& image) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb commonest = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            commonest = it.key();
        }
    return commonest;
}

// How many rows of pixels a text widget left ink on, as the window shows it
// (a widget never paints outside its rectangle, so a cut shows here).
inline int shownInkHeight(QWidget* widget) {
    QWidget* window = widget->window();
    const QImage image = window->grab(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size())).toImage();
    const QRgb background = commonestPixel(image);
    int first = image.height();
    int last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) {
                first = std::min(first, y);
                last = std::max(last, y);
                break;
            }
    return last < first ? 0 : last - first + 1;
}

inline double relativeLuminance(const QColor& colour) {
    auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

inline double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a text widget's ink with what it is painted on, as the
// window shows it: the commonest pixel in its rectangle is the background, the
// pixel furthest from it the ink.
inline double shownTextContrast(QWidget* widget) {
    QWidget* window = widget->window();
    const QImage image = window->grab(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size())).toImage();
    const QColor background(commonestPixel(image));
    double best = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            best = std::max(best, contrastRatio(QColor(image.pixel(x, y)), background));
    return best;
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
