#pragma once

#include "core/state/clock.h"
#include "features/business/domain/business_entity.h"
#include "features/products/domain/product_entity.h"
#include "l10n/app_localizations.h"
#include "platform/camera_scanner.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <optional>
#include <utility>

namespace quorvane {

class Haptics;

// Scanned units per product id, in the order the products were first scanned.
using ScanTally = QList<std::pair<QString, qint64>>;

// Counts the products the camera reads for an open order, within the stock
// the add-items selection leaves. It stores nothing.
class OrderItemsBarcodeScanController : public QObject {
    Q_OBJECT
public:
    // `selection`: what the add-items screen had chosen when it opened this,
    // product id -> quantity, for the stock limit only.
    OrderItemsBarcodeScanController(BusinessEntity business, QList<ProductEntity> products,
                                    QHash<QString, qint64> selection, Clock& clock, Haptics* haptics,
                                    AppLocalizations texts, QObject* parent = nullptr);

    void setTexts(AppLocalizations texts) { m_texts = texts; }

    void onDetect(const BarcodeCapture& capture);
    std::optional<ProductEntity> findProduct(const QString& code) const;

    const ScanTally& tally() const { return m_tally; }
    qint64 total() const;
    const std::optional<ProductEntity>& lastAdded() const { return m_lastAdded; }

signals:
    void changed();
    void errorMessage(const QString& message);
    void warningMessage(const QString& message);

private:
    qint64 scannedOf(const QString& productId) const;

    BusinessEntity m_business;
    QList<ProductEntity> m_products;
    QHash<QString, qint64> m_selection;
    Clock& m_clock;
    Haptics* m_haptics;
    AppLocalizations m_texts;
    ScanRepeatFilter m_repeat;
    ScanTally m_tally;
    std::optional<ProductEntity> m_lastAdded;
};

} // namespace quorvane
