/*
 * Draws a menu address as a QR code on a white rounded tile, and decides how the saved image is
 * named and which addresses count as web pages. One drawing function serves the screen and the
 * saved image at different scales. The widget calls it at the screen's pixel ratio and keeps the
 * result until the address or the ratio changes.
 */
#include "features/restaurant/public_menu/presentation/public_menu_qr.h"

#include <QPainter>
#include <QPainterPath>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <cmath>

namespace quorvane {

namespace {
constexpr int kQrMargin = 12;
constexpr int kTileRadius = 18;
constexpr int kHighErrorCorrection = 8; // zxing's 0..8 scale; 8 is level H
} // namespace

QImage publicMenuQrTile(const QString& url, qreal scale) {
    const int side = int(std::lround(kPublicMenuQrTileSide * scale));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(0, 0, side, side), kTileRadius * scale, kTileRadius * scale);
    p.fillPath(tile, Qt::white);
    if (url.isEmpty()) return image;

    ZXing::BitMatrix matrix;
    try {
        matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                     .setEccLevel(kHighErrorCorrection)
                     .setEncoding(ZXing::CharacterSet::UTF8)
                     .setMargin(0)
                     .encode(url.toStdWString(), 0, 0);
    } catch (const std::exception&) {
        // More than a code can carry: the tile stays plain, drawn once, not
        // thrown out of every repaint.
        return image;
    }
    const int modules = matrix.width();
    if (modules <= 0) return image;
    // Whole device pixels per module, the spare pixels added to the margin,
    // so no module edge is blurred.
    const int inner = int(std::lround((kPublicMenuQrTileSide - 2 * kQrMargin) * scale));
    // The division rounds down. At scale 1 a 33-module code has 154 pixels, so 4 for each module
    // and 132 in all, starting at (178 - 132) / 2 = 23. The minimum of 1 keeps a dense code from
    // shrinking to nothing.
    const int module = std::max(1, inner / modules);
    const int origin = (side - module * modules) / 2;
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int y = 0; y < modules; ++y)
        for (int x = 0; x < modules; ++x)
            if (matrix.get(x, y))
                p.fillRect(origin + x * module, origin + y * module, module, module, Qt::black);
    return image;
}

// Dropped characters leave no gap: "Café Bar 2" gives "quorvane-menu-cafbar2.png". A slug of which
// nothing is kept gets the name without a suffix.
QString publicMenuQrFileName(const QString& slug) {
    QString kept;
    for (const QChar c : slug.toLower())
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-') kept += c;
    return kept.isEmpty() ? QStringLiteral("quorvane-menu.png")
                          : QStringLiteral("quorvane-menu-%1.png").arg(kept);
}

// An address without a host is refused as well, whatever its scheme.
bool isOpenableMenuUrl(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

PublicMenuQrView::PublicMenuQrView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("publicMenuQr"));
    setFixedSize(kPublicMenuQrTileSide, kPublicMenuQrTileSide);
    setAttribute(Qt::WA_TranslucentBackground);
}

void PublicMenuQrView::setUrl(const QString& url) {
    if (url == m_url) return;
    m_url = url;
    // A null image makes the next paintEvent() draw the tile again.
    m_cache = QImage();
    update();
}

void PublicMenuQrView::paintEvent(QPaintEvent*) {
    const qreal dpr = devicePixelRatioF();
    if (m_cache.isNull() || !qFuzzyCompare(m_cache.devicePixelRatio(), dpr)) {
        m_cache = publicMenuQrTile(m_url, dpr);
        // With the ratio stored on it, a 356-pixel image at 2.0 covers 178 logical pixels. The
        // next paint compares this same ratio.
        m_cache.setDevicePixelRatio(dpr);
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), m_cache);
}

} // namespace quorvane

#include "moc_public_menu_qr.cpp"
