#pragma once

#include <QFuture>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace quorvane {

// A stored picture worked out off the UI thread: where it is and, when the
// file decodes, its pixels.
struct LoadedStoredImage {
    std::optional<QString> path;
    QImage image;
};

using StoredImageLoader = std::function<QFuture<LoadedStoredImage>(const std::optional<QString>& stored)>;

// Resolves and decodes a stored value; decoded pictures are cached by path.
QFuture<LoadedStoredImage> loadStoredImage(const std::optional<QString>& stored);
// Tests hold the loading back to see the in-between states; empty restores it.
void setStoredImageLoader(StoredImageLoader loader);

// A wide preview of a stored picture, used where one is being chosen.
class ProductImagePreview : public QWidget {
    Q_OBJECT
public:
    enum class State { empty, syncAsset, resolving, image, broken };

    ProductImagePreview(const std::optional<QString>& storedPath, int height, QWidget* parent = nullptr);
    State state() const { return m_state; }

signals:
    void stateChanged(ProductImagePreview::State state);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setState(State state);
    int m_height;
    State m_state = State::empty;
    QImage m_image;
    QPixmap m_cover;
    QVariantAnimation* m_spin = nullptr;
};

// A stored picture filling a card's image area, or an icon in its place.
class ProductImageTile : public QWidget {
    Q_OBJECT
public:
    enum class State { fallback, syncAsset, resolving, image };

    ProductImageTile(const std::optional<QString>& storedPath, const QIcon& fallbackIcon,
                     const QColor& colour, QWidget* parent = nullptr);
    State state() const { return m_state; }

signals:
    void stateChanged(ProductImageTile::State state);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setState(State state);
    QIcon m_fallback;
    QColor m_colour;
    State m_state = State::fallback;
    QImage m_image;
    QPixmap m_cover;
};

QWidget* productImagePreview(const std::optional<QString>& storedPath, int height, QWidget* parent = nullptr);
QWidget* productImageTile(const std::optional<QString>& storedPath, const QIcon& fallbackIcon,
                          const QColor& colour, QWidget* parent = nullptr);

} // namespace quorvane
