#pragma once

#include <QImage>
#include <QString>
#include <QUrl>
#include <QWidget>

namespace quorvane {

// The QR tile: 178 logical pixels square, white with rounded corners, the
// code inset by 12. Drawn at `scale` device pixels per logical pixel, with
// the corners outside the tile transparent.
inline constexpr int kPublicMenuQrTileSide = 178;
QImage publicMenuQrTile(const QString& url, qreal scale);

// The saved image's name: only [a-z0-9-] of the slug is kept, so a slug
// from the server never names a folder or a hidden file.
QString publicMenuQrFileName(const QString& slug);

// Only web pages are handed to the browser.
bool isOpenableMenuUrl(const QUrl& url);

// The tile on screen, drawn sharp at the window's pixel ratio.
class PublicMenuQrView : public QWidget {
    Q_OBJECT
public:
    explicit PublicMenuQrView(QWidget* parent = nullptr);
    void setUrl(const QString& url);
    const QString& url() const { return m_url; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_url;
    QImage m_cache;
};

} // namespace quorvane
