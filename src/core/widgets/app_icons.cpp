#include "core/widgets/app_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace quorvane {

namespace {

class PaintedIconEngine : public QIconEngine {
public:
    PaintedIconEngine(IconPainter paint, QColor color)
        : m_paint(std::move(paint))
        , m_color(color) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor color = m_color;
        if (mode == QIcon::Disabled) color.setAlphaF(0.38f);
        m_paint(*painter, rect, color);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter painter(&pm);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pm;
    }
    QIconEngine* clone() const override { return new PaintedIconEngine(m_paint, m_color); }

private:
    IconPainter m_paint;
    QColor m_color;
};

} // namespace

void paintAppIcon(QPainter& p, const QRectF& rect, AppIconKind kind, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Glyphs are drawn on a 24-unit grid, centred in the rectangle.
    const qreal side = std::min(rect.width(), rect.height());
    p.translate(rect.center());
    p.scale(side / 24.0, side / 24.0);
    p.translate(-12, -12);
    QPen pen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    auto dot = [&](QPointF at) {
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(at, 1.3, 1.3);
        p.restore();
    };
    switch (kind) {
    case AppIconKind::checkCircle:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawPolyline(QPolygonF({{7.5, 12.5}, {10.5, 15.5}, {16.5, 9}}));
        break;
    case AppIconKind::errorCircle:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 7.5), QPointF(12, 13));
        dot({12, 16.5});
        break;
    case AppIconKind::warningTriangle:
        p.drawPolygon(QPolygonF({{12, 3.5}, {21.5, 20}, {2.5, 20}}));
        p.drawLine(QPointF(12, 9.5), QPointF(12, 14));
        dot({12, 17});
        break;
    case AppIconKind::info:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        dot({12, 7.8});
        break;
    case AppIconKind::cloudOutline: {
        QPainterPath cloud;
        cloud.moveTo(7, 19);
        cloud.arcTo(QRectF(2, 11, 8, 8), 270, -180);
        cloud.arcTo(QRectF(5.5, 5, 11, 11), 160, -150);
        cloud.arcTo(QRectF(15, 10, 7, 9), 80, -170);
        cloud.closeSubpath();
        p.drawPath(cloud);
        break;
    }
    case AppIconKind::brokenImage:
        p.drawPolyline(QPolygonF({{20, 11}, {20, 4}, {4, 4}, {4, 13}, {8, 9}, {12, 13}, {16, 9}, {20, 13}}));
        p.drawPolyline(
            QPolygonF({{4, 16}, {4, 20}, {20, 20}, {20, 16}, {16, 12.5}, {12, 16.5}, {8, 12.5}, {4, 16.5}}));
        break;
    case AppIconKind::image:
        p.drawRoundedRect(QRectF(3.5, 4.5, 17, 15), 2, 2);
        p.drawPolyline(QPolygonF({{4, 17}, {9, 12}, {13, 16}, {16, 13}, {20, 17}}));
        p.drawEllipse(QPointF(15.5, 9), 1.6, 1.6);
        break;
    case AppIconKind::home:
        p.drawPolyline(QPolygonF({{3, 11}, {12, 3.5}, {21, 11}}));
        p.drawPolyline(QPolygonF(
            {{5.5, 9.5}, {5.5, 20}, {10, 20}, {10, 14}, {14, 14}, {14, 20}, {18.5, 20}, {18.5, 9.5}}));
        break;
    case AppIconKind::cart:
        p.drawPolyline(QPolygonF({{2.5, 4}, {5.5, 4}, {8, 15.5}, {18.5, 15.5}, {20.5, 7.5}, {6.5, 7.5}}));
        dot({9, 19.5});
        dot({17.5, 19.5});
        break;
    case AppIconKind::receipt:
        p.drawPolyline(QPolygonF({{5, 21},
                                  {5, 3},
                                  {19, 3},
                                  {19, 21},
                                  {16.5, 19.5},
                                  {14, 21},
                                  {12, 19.5},
                                  {10, 21},
                                  {7.5, 19.5},
                                  {5, 21}}));
        p.drawLine(QPointF(8.5, 8), QPointF(15.5, 8));
        p.drawLine(QPointF(8.5, 12), QPointF(15.5, 12));
        break;
    case AppIconKind::settings:
        p.drawEllipse(QPointF(12, 12), 3, 3);
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(12, 12);
            p.rotate(i * 45);
            p.drawLine(QPointF(0, -6.5), QPointF(0, -9.5));
            p.restore();
        }
        p.drawEllipse(QPointF(12, 12), 6.5, 6.5);
        break;
    case AppIconKind::person:
        p.drawEllipse(QPointF(12, 8), 4, 4);
        p.drawArc(QRectF(4, 14, 16, 12), 0, 180 * 16);
        break;
    case AppIconKind::check:
        p.drawPolyline(QPolygonF({{5, 12.5}, {10, 17.5}, {19.5, 7}}));
        break;
    case AppIconKind::pointOfSale:
        p.drawRoundedRect(QRectF(6, 3, 12, 6), 1, 1);
        p.drawLine(QPointF(9, 9), QPointF(8, 13));
        p.drawRoundedRect(QRectF(3.5, 13, 17, 7.5), 1.5, 1.5);
        p.drawLine(QPointF(7.5, 16.75), QPointF(16.5, 16.75));
        break;
    case AppIconKind::supervisor:
        p.drawEllipse(QPointF(9, 8), 3.2, 3.2);
        p.drawArc(QRectF(2.5, 14, 13, 10), 0, 180 * 16);
        p.drawArc(QRectF(13.5, 5, 6, 6), -60 * 16, 240 * 16);
        p.drawArc(QRectF(15.5, 14.5, 7, 8), 0, 100 * 16);
        break;
    case AppIconKind::adminPanel:
        p.drawPolyline(QPolygonF({{12, 2.5}, {19.5, 5.5}, {19.5, 11}}));
        p.drawPolyline(QPolygonF({{12, 2.5}, {4.5, 5.5}, {4.5, 11}}));
        p.drawArc(QRectF(4.5, 0.5, 15, 21.5), 180 * 16, 180 * 16);
        p.drawEllipse(QPointF(12, 9.5), 2.2, 2.2);
        p.drawArc(QRectF(8, 13, 8, 6), 0, 180 * 16);
        break;
    case AppIconKind::roomService:
        p.drawLine(QPointF(2.5, 18.5), QPointF(21.5, 18.5));
        p.drawArc(QRectF(4, 7, 16, 19), 0, 180 * 16);
        p.drawLine(QPointF(10.5, 5), QPointF(13.5, 5));
        p.drawLine(QPointF(12, 5), QPointF(12, 7));
        break;
    case AppIconKind::kitchenPot: {
        QPainterPath pot;
        pot.moveTo(5, 10);
        pot.lineTo(5, 17.5);
        pot.quadTo(5, 20.5, 8, 20.5);
        pot.lineTo(16, 20.5);
        pot.quadTo(19, 20.5, 19, 17.5);
        pot.lineTo(19, 10);
        p.drawPath(pot);
        p.drawLine(QPointF(3, 10), QPointF(21, 10));
        p.drawLine(QPointF(2.5, 13), QPointF(5, 13));
        p.drawLine(QPointF(19, 13), QPointF(21.5, 13));
        p.drawPolyline(QPolygonF({{9, 6.5}, {10, 4.5}, {9, 2.5}}));
        p.drawPolyline(QPolygonF({{14, 6.5}, {15, 4.5}, {14, 2.5}}));
        break;
    }
    }
    p.restore();
}

QIcon appIcon(AppIconKind kind, const QColor& color) {
    return paintedIcon([kind](QPainter& p, const QRectF& r, const QColor& c) { paintAppIcon(p, r, kind, c); },
                       color);
}

QIcon paintedIcon(IconPainter paint, const QColor& color) {
    return QIcon(new PaintedIconEngine(std::move(paint), color));
}

void paintTintedIcon(QPainter& painter, const QRect& rect, const QIcon& icon, const QColor& color) {
    if (icon.isNull() || rect.isEmpty()) return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QPixmap shape = icon.pixmap(rect.size(), dpr);
    QPainter tint(&shape);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(shape.rect(), color);
    tint.end();
    painter.drawPixmap(rect, shape);
}

} // namespace quorvane
