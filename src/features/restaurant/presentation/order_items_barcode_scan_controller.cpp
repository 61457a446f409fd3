/*
 * Turns camera captures into a tally of units per product. Each capture passes a chain of checks
 * (readable code, repeat filter, product lookup, stock limit), and the first one that fails ends
 * it. A refused product or a full stock is reported by signal, while an accepted scan updates the
 * tally and the last product and then signals the change.
 */
#include "features/restaurant/presentation/order_items_barcode_scan_controller.h"

#include "features/products/domain/product_code_lookup.h"
#include "platform/haptics.h"

namespace quorvane {

OrderItemsBarcodeScanController::OrderItemsBarcodeScanController(BusinessEntity business,
                                                                 QList<ProductEntity> products,
                                                                 QHash<QString, qint64> selection,
                                                                 Clock& clock, Haptics* haptics,
                                                                 AppLocalizations texts, QObject* parent)
    : QObject(parent)
    , m_business(std::move(business))
    , m_products(std::move(products))
    , m_selection(std::move(selection))
    , m_clock(clock)
    , m_haptics(haptics)
    , m_texts(texts) {}

qint64 OrderItemsBarcodeScanController::total() const {
    qint64 sum = 0;
    for (const auto& [id, count] : m_tally)
        sum += count;
    return sum;
}

qint64 OrderItemsBarcodeScanController::scannedOf(const QString& productId) const {
    for (const auto& [id, count] : m_tally) {
        if (id == productId) return count;
    }
    return 0;
}

std::optional<ProductEntity> OrderItemsBarcodeScanController::findProduct(const QString& code) const {
    const ProductEntity* found = findProductByCode(m_products, code);
    return found ? std::optional<ProductEntity>(*found) : std::nullopt;
}

void OrderItemsBarcodeScanController::onDetect(const BarcodeCapture& capture) {
    if (capture.barcodes.isEmpty()) return;
    const std::optional<QString> code = codeOf(capture.barcodes.first());
    if (!code || code->trimmed().isEmpty()) return;
    // The filter sees the code before the lookup, so a code that matches no product goes through
    // it as well and is dropped silently when not accepted.
    if (!m_repeat.accept(*code, m_clock.now())) return;

    const std::optional<ProductEntity> product = findProduct(*code);
    if (!product || !product->isAvailable) {
        if (m_haptics) m_haptics->heavyImpact();
        emit errorMessage(m_texts.noProductForCode(*code));
        return;
    }
    if (m_business.blockSaleWhenOutOfStock && product->tracksStock && !product->isService) {
        const qint64 selected = m_selection.value(product->id, 0);
        // The limit counts both what was selected before and what was scanned here. With stock 5,
        // 3 selected and 1 scanned, 4 is below 5 and the scan counts; the next finds 5 and is
        // refused.
        if (selected + scannedOf(product->id) >= product->stockQty) {
            if (m_haptics) m_haptics->heavyImpact();
            emit warningMessage(m_texts.maximumQuantityAvailableStock(product->stockQty));
            return;
        }
    }
    if (m_haptics) m_haptics->selectionClick();
    bool counted = false;
    for (auto& [id, count] : m_tally) {
        if (id == product->id) {
            ++count;
            counted = true;
            break;
        }
    }
    // Appending keeps the tally in the order of first scans.
    if (!counted) m_tally.append({product->id, 1});
    m_lastAdded = product;
    // Emitted last, because listeners read the tally and the last product back from here.
    emit changed();
}

} // namespace quorvane

#include "moc_order_items_barcode_scan_controller.cpp"
