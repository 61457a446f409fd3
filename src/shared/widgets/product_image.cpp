/*
 * Turns stored picture values into pixels on a worker thread and shows them in a preview or a card
 * tile. A widget normalizes its value, settles at once when there is none or when it is a sync
 * marker, and otherwise waits for a future whose result sets its final state on its own thread.
 * Decoded images are shared through one cache behind a mutex, and each widget keeps a pixmap
 * scaled to its own size for repaints.
 */
#include "shared/widgets/product_image.h"

#include "core/utils/bounded_image_decode.h"
#include "core/utils/local_asset_paths.h"
#include "core/widgets/widget_style.h"

#include <QCache>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvane {

namespace {

constexpr int kRadius = 12;

// Used by several workers at once. Even a lookup changes the cache's order of use, so reads take
// the mutex too.
struct DecodedCache {
    QMutex mutex;
    QCache<QString, QImage> images{64 * 1024}; // cost in KiB
};

DecodedCache& decodedCache() {
    static DecodedCache cache;
    return cache;
}

StoredImageLoader& loaderOverride() {
    static StoredImageLoader loader;
    return loader;
}

// Runs on a worker thread. A result without a path means nothing was resolved; a path with a null
// image means a marker, a missing file or one that did not decode.
LoadedStoredImage loadNow(const std::optional<QString>& stored) {
    LoadedStoredImage result;
    result.path = LocalAssetPaths::resolveToAbsolutePathNow(stored);
    if (!result.path || LocalAssetPaths::isSyncAssetMarker(*result.path)) return result;
    const QString& path = *result.path;
    // A file deleted since it was cached must stop showing.
    if (!QFileInfo(path).isFile()) return result;
    DecodedCache& cache = decodedCache();
    {
        QMutexLocker lock(&cache.mutex);
        if (const QImage* hit = cache.images.object(path)) {
            // QImage shares its pixels, so this copy is cheap and stays valid after the cache
            // drops its entry.
            result.image = *hit;
            return result;
        }
    }
    // Decoded outside the lock, so one slow file does not hold up the other workers. Two of them
    // may decode the same path; the later insert then replaces the earlier.
    result.image = decodeImageFileBounded(path).value_or(QImage());
    if (!result.image.isNull()) {
        QMutexLocker lock(&cache.mutex);
        // The + 1 keeps small images from costing nothing: 500 bytes cost 1. The cache owns the
        // new QImage and may delete it at once if it is too large, so result keeps its own.
        cache.images.insert(path, new QImage(result.image), int(result.image.sizeInBytes() / 1024) + 1);
    }
    return result;
}

bool usablePath(const std::optional<QString>& path) {
    return path && !path->isEmpty() && QDir::isAbsolutePath(*path) &&
           !LocalAssetPaths::isSyncAssetMarker(*path);
}

// The picture scaled to cover the box, centred, with rounded corners. Made
// once per size: a grid of tiles repaints often and scaling is the costly part.
QPixmap coverPixmap(const QImage& image, QSize box, qreal dpr) {
    // Sized in device pixels: a 100x80 box at ratio 2 makes a 200x160 pixmap, while the painter
    // goes on in 100x80 units.
    QPixmap pixmap(box * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(), box), kRadius, kRadius);
    p.setClipPath(clip);
    const QSize scaled = image.size().scaled(box, Qt::KeepAspectRatioByExpanding);
    const QRect target((box.width() - scaled.width()) / 2, (box.height() - scaled.height()) / 2,
                       scaled.width(), scaled.height());
    p.drawImage(target, image);
    return pixmap;
}

void paintCover(QPainter& p, QWidget* widget, const QImage& image, QPixmap& cache) {
    if (widget->size().isEmpty()) return;
    // The image is not part of this test; that holds because a widget here takes at most one image
    // in its life.
    if (cache.isNull() || cache.deviceIndependentSize().toSize() != widget->size())
        cache = coverPixmap(image, widget->size(), widget->devicePixelRatioF());
    p.drawPixmap(0, 0, cache);
}

// QRect::center() rounds down, hence the + 1: a side of 40 in a width of 100 starts at 49 - 20 + 1
// = 30, leaving 30 pixels on both sides.
QRect centred(const QRect& area, int side) {
    return {area.center().x() - side / 2 + 1, area.center().y() - side / 2 + 1, side, side};
}

} // namespace

QFuture<LoadedStoredImage> loadStoredImage(const std::optional<QString>& stored) {
    if (loaderOverride()) return loaderOverride()(stored);
    // Captured by value, because the worker may run after the caller's string is gone.
    return QtConcurrent::run([stored] { return loadNow(stored); });
}

void setStoredImageLoader(StoredImageLoader loader) {
    loaderOverride() = std::move(loader);
}

namespace {
// Calls done on the widget's thread once the picture is loaded, and never
// after the widget is gone: a continuation whose context was deleted aborts.
template <typename Done>
void whenLoaded(QWidget* owner, const QFuture<LoadedStoredImage>& future, Done done) {
    auto* watcher = new QFutureWatcher<LoadedStoredImage>(owner);
    QObject::connect(watcher, &QFutureWatcherBase::finished, owner, [watcher, done] {
        // The watcher is still emitting the signal that runs this, so it cannot be deleted on the
        // spot.
        watcher->deleteLater();
        // A cancelled or failed future finishes without a result to hand on.
        if (watcher->future().resultCount() > 0) done(watcher->result());
    });
    // Set after connecting, so that the end of a fast load is not missed.
    watcher->setFuture(future);
}
} // namespace

ProductImagePreview::ProductImagePreview(const std::optional<QString>& storedPath, int height,
                                         QWidget* parent)
    : QWidget(parent)
    , m_height(height) {
    setObjectName(QStringLiteral("productImagePreview"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const auto normalized = LocalAssetPaths::normalizeStoredPath(storedPath);
    if (!normalized) {
        setState(State::empty);
        return;
    }
    if (LocalAssetPaths::isSyncAssetMarker(*normalized)) {
        setState(State::syncAsset);
        return;
    }
    m_spin = new QVariantAnimation(this);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(1000);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
    m_spin->start();
    setState(State::resolving);
    whenLoaded(this, loadStoredImage(*normalized), [this](const LoadedStoredImage& loaded) {
        m_spin->stop();
        // Without a usable path the preview folds away; with a path but no pixels it keeps its
        // height and shows the broken picture icon.
        if (!usablePath(loaded.path)) return setState(State::empty);
        m_image = loaded.image;
        setState(m_image.isNull() ? State::broken : State::image);
    });
}

// State changes go through here to keep height, repaint and signal in step. Those made in the
// constructor are emitted before a caller can connect, so state() has to be read for them.
void ProductImagePreview::setState(State state) {
    m_state = state;
    setFixedHeight(state == State::empty ? 0 : m_height);
    update();
    emit stateChanged(state);
}

void ProductImagePreview::paintEvent(QPaintEvent*) {
    const AppThemeData& theme = appTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int glyph = qRound(0.4 * m_height);
    switch (m_state) {
    case State::empty:
        break;
    case State::syncAsset:
        paintAppIcon(p, centred(rect(), glyph), AppIconKind::cloudOutline, theme.colors.onSurfaceVariant);
        break;
    case State::resolving: {
        const QRect ring = centred(rect(), 20);
        p.setPen(QPen(theme.progress, 2, Qt::SolidLine, Qt::RoundCap));
        // Arcs are measured in sixteenths of a degree, counter-clockwise: at 90 degrees start is
        // 1440, and its negative turns the ring clockwise.
        const int start = int((m_spin ? m_spin->currentValue().toReal() : 0) * 16);
        p.drawArc(ring, -start, 270 * 16);
        break;
    }
    case State::image:
        paintCover(p, this, m_image, m_cover);
        break;
    case State::broken:
        paintAppIcon(p, centred(rect(), glyph), AppIconKind::brokenImage, theme.colors.onSurfaceVariant);
        break;
    }
}

ProductImageTile::ProductImageTile(const std::optional<QString>& storedPath, const QIcon& fallbackIcon,
                                   const QColor& colour, QWidget* parent)
    : QWidget(parent)
    , m_fallback(fallbackIcon)
    , m_colour(colour) {
    setObjectName(QStringLiteral("productImageTile"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    const auto normalized = LocalAssetPaths::normalizeStoredPath(storedPath);
    // No signal is needed here, as m_state begins as fallback.
    if (!normalized) return;
    if (LocalAssetPaths::isSyncAssetMarker(*normalized)) {
        setState(State::syncAsset);
        return;
    }
    setState(State::resolving);
    whenLoaded(this, loadStoredImage(*normalized), [this](const LoadedStoredImage& loaded) {
        if (usablePath(loaded.path) && !loaded.image.isNull()) {
            m_image = loaded.image;
            setState(State::image);
        } else {
            setState(State::fallback);
        }
    });
}

void ProductImageTile::setState(State state) {
    m_state = state;
    update();
    emit stateChanged(state);
}

void ProductImageTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    switch (m_state) {
    case State::image:
        paintCover(p, this, m_image, m_cover);
        break;
    case State::syncAsset:
        paintAppIcon(p, centred(rect(), 36), AppIconKind::cloudOutline, m_colour);
        break;
    case State::fallback:
    // The loading tile already shows the fallback icon, so a picture that fails to load changes
    // nothing on screen.
    case State::resolving:
        paintTintedIcon(p, centred(rect(), 40), m_fallback, m_colour);
        break;
    }
}

QWidget* productImagePreview(const std::optional<QString>& storedPath, int height, QWidget* parent) {
    return new ProductImagePreview(storedPath, height, parent);
}

QWidget* productImageTile(const std::optional<QString>& storedPath, const QIcon& fallbackIcon,
                          const QColor& colour, QWidget* parent) {
    return new ProductImageTile(storedPath, fallbackIcon, colour, parent);
}

} // namespace quorvane

#include "moc_product_image.cpp"
