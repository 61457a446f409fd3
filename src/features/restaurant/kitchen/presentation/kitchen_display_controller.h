#pragma once

#include "features/restaurant/kitchen/domain/kitchen_order_item.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace quorvane {

class KitchenRepository;

// The items of one sale, in list order.
struct KitchenOrderGroup {
    QString saleId;
    QList<KitchenOrderItem> items;
};

// One card per sale, placed where the sale's first item stands, so the queue
// reads oldest order first and the history newest first.
QList<KitchenOrderGroup> groupKitchenItemsBySale(const QList<KitchenOrderItem>& items);

// Cards per row for the width the page has: 3 from 1100, 2 from 700, else 1.
int kitchenColumnsFor(int width);
// The width of each card with 16 px at the page's edges and between cards.
int kitchenCardWidth(int width, int columns);
// A card narrower than 480 puts the chips on a row of their own.
bool kitchenHeaderIsCompact(int cardWidth);

// Moves kitchen items one step forward, one write per item at a time; the
// new status comes back through the live lists.
class KitchenDisplayController : public QObject {
    Q_OBJECT
public:
    explicit KitchenDisplayController(std::function<std::shared_ptr<KitchenRepository>()> repository,
                                      QObject* parent = nullptr);

    const QSet<QString>& inFlight() const { return m_inFlight; }
    QCoro::Task<void> advanceItem(QString businessId, KitchenOrderItem item);

signals:
    void changed();
    // The failure's own text.
    void updateFailed(const QString& error);

private:
    std::function<std::shared_ptr<KitchenRepository>()> m_repository;
    QSet<QString> m_inFlight;
};

} // namespace quorvane
