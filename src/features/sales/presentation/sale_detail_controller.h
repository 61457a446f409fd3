#pragma once

#include "core/state/live_source.h"
#include "features/business/domain/business_entity.h"
#include "features/sales/domain/sale_entity.h"
#include "features/sales/domain/sale_item_group.h"
#include "features/sales/domain/sale_payment_split_input.h"
#include "features/sales/receipt/receipt_data.h"
#include "features/staff/domain/staff_entity.h"

#include <QFuture>
#include <QHash>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

class AppLocalizations;
class PaymentMethodRepository;
class ProductRepository;
class SalesRepository;
class StaffRepository;
struct AppConfig;

// One stored sale or open order with everything its page shows, and the
// actions on it: refund, balance payment or closing, item changes. Loads are
// numbered; a load that a newer one overtook is dropped. Once loaded it
// follows the stored sale, so a change made elsewhere (another terminal's,
// pulled by sync) shows without a reload and every action works on the sale
// as it now is. Every action names the signed-in member, whom the operation
// checks again.
class SaleDetailController : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        std::function<std::shared_ptr<SalesRepository>()> sales;
        std::function<std::shared_ptr<ProductRepository>()> products;
        std::function<std::shared_ptr<StaffRepository>()> staff;
        std::function<std::shared_ptr<PaymentMethodRepository>()> paymentMethods;
        std::function<std::optional<QString>()> businessId;
        std::function<QFuture<std::optional<BusinessEntity>>(const QString& id)> businessById;
        std::function<std::optional<StaffEntity>()> currentStaff;
    };

    // Fixed English texts the page shows through its own localised words.
    enum class LoadError { none, noBusiness, saleNotFound, failed };

    SaleDetailController(Dependencies dependencies, QString saleId, QObject* parent = nullptr);

    const QString& saleId() const { return m_saleId; }
    // Shows the busy state until read.
    QCoro::Task<void> load();

    bool isLoading() const { return m_loading; }
    LoadError loadError() const { return m_loadError; }
    // The failure's own text for LoadError::failed.
    const QString& errorText() const { return m_errorText; }
    const std::optional<SaleEntity>& sale() const { return m_sale; }
    const QList<SaleItemEntity>& items() const { return m_items; }
    const QList<SalePaymentSplitEntity>& splits() const { return m_splits; }
    const std::optional<BusinessEntity>& business() const { return m_business; }
    const std::optional<QString>& cashierName() const { return m_cashierName; }
    const QStringList& activePaymentMethodNames() const { return m_methodNames; }
    // The product's name, or "Product #id" in the page's language.
    QString productName(const QString& productId, const AppLocalizations& texts) const;

    bool isOpen() const;
    bool isRefunded() const;
    bool mayRefund() const;
    bool mayAddItems() const;
    bool mayEditItems() const;
    bool balanceShown() const;
    bool balancePaymentOffered() const;
    // Open orders put what the kitchen still works on first.
    QList<SaleItemGroup> displayGroups() const;

    std::optional<ReceiptData> receiptData(const AppLocalizations& texts, const AppConfig& config) const;
    // "bill_order_<row id>.pdf" for an open order, else "receipt_sale_<row id>.pdf".
    QString shareFileName() const;
    QString shareSubject() const;

    // The methods the balance dialog offers: the active ones, or the stored
    // word "cash" when the business has none.
    QStringList balanceMethods() const;

    // What a balance payment came to. Nothing is paid, and nothing fails,
    // when the balance was paid elsewhere after the page loaded.
    struct BalancePayment {
        bool paid = false;
        std::optional<QString> failure;
    };

    // Each returns nothing on success (the page is reloaded) or the
    // failure's text; nothing is written when the member may not act.
    QCoro::Task<std::optional<QString>> refund();
    // closeOrder: what the cashier confirmed, closing an open order or paying
    // a balance, whatever the page shows by the time the dialog returns.
    QCoro::Task<BalancePayment> payBalance(QList<SalePaymentSplitInput> parts, bool closeOrder);
    QCoro::Task<std::optional<QString>> changeItemQuantity(SaleItemEntity item, qint64 quantity);
    // Whether the order's items stay within the line and sale bounds with the
    // item at that quantity. Lowering always fits, so that an order stored
    // past them by an older build can be brought back under them.
    bool quantityFits(const SaleItemEntity& item, qint64 quantity) const;
    QCoro::Task<std::optional<QString>> removeItem(SaleItemEntity item);

    bool refundRunning() const { return m_refundRunning; }
    bool balanceRunning() const { return m_balanceRunning; }
    bool itemEditRunning() const { return m_itemEditRunning; }
    void setBalanceRunning(bool running);

signals:
    void changed();

private:
    QCoro::Task<void> read(bool showBusy);
    void follow();
    void onStored(const SaleSnapshot& stored);

    Dependencies m_deps;
    QString m_saleId;
    int m_request = 0;
    bool m_loading = true;
    LoadError m_loadError = LoadError::none;
    QString m_errorText;
    std::optional<SaleEntity> m_sale;
    QList<SaleItemEntity> m_items;
    QList<SalePaymentSplitEntity> m_splits;
    QHash<QString, std::optional<QString>> m_productNames; // none: the product is gone
    std::optional<BusinessEntity> m_business;
    std::optional<QString> m_cashierName;
    QStringList m_methodNames;
    bool m_refundRunning = false;
    bool m_balanceRunning = false;
    bool m_itemEditRunning = false;
    LiveSubscription m_stored;
    bool m_reading = false;
    bool m_readAgain = false;
};

} // namespace quorvane
