#pragma once

#include "core/state/live_source.h"
#include "features/business/domain/business_entity.h"
#include "features/customers/domain/customer_entity.h"
#include "features/restaurant/tables/domain/restaurant_table_entity.h"
#include "features/sales/domain/cart_line.h"
#include "features/sales/receipt/receipt_print_actions.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

class AppScope;
class AuthSessionNotifier;
class BusinessRepository;
class CheckoutPaymentDialog;
class Clock;
class CustomerRepository;
class PaymentMethodRepository;
class PosCartProvider;
class ProductRepository;
class RestaurantTablePickerDialog;
class RestaurantTableRepository;
class SalesRepository;
class Scheduler;
class StaffRepository;
struct AppConfig;

// Turns the cart into a stored sale (checkout, receipt sheet) or, in the
// restaurant edition, into an open order for a table. Each flow reports its
// own outcome and ignores a second start while it runs, so a double press
// stores one sale and moves stock once.
class SaleCompletion : public QObject {
    Q_OBJECT
public:
    template <typename R>
    using Get = std::function<std::shared_ptr<R>()>;

    struct Dependencies {
        PosCartProvider& cart;
        Get<ProductRepository> products;
        Get<PaymentMethodRepository> paymentMethods;
        Get<SalesRepository> sales;
        Get<BusinessRepository> businesses;
        Get<StaffRepository> staff;
        Get<RestaurantTableRepository> tables;
        Family<QString, QList<CustomerEntity>>& customers;
        Get<CustomerRepository> customerRepository;
        AuthSessionNotifier& session;
        const AppConfig& config;
        Clock& clock;
        Scheduler& scheduler;
        ReceiptPrintServices printServices;
    };

    explicit SaleCompletion(Dependencies dependencies, QObject* parent = nullptr);
    ~SaleCompletion() override;
    static Dependencies dependenciesOf(AppScope& scope);

    bool isRunning() const { return m_running; }

    QCoro::Task<void> completePosSale(QWidget* context, BusinessEntity business);
    QCoro::Task<void> submitOpenRestaurantOrder(QWidget* context, BusinessEntity business);

private:
    QCoro::Task<bool> stockStillCovers(QWidget* context, BusinessEntity business, QList<CartLine> lines);
    QCoro::Task<std::optional<RestaurantTableEntity>> selectRestaurantTable(QWidget* context,
                                                                            QString businessId);

    Dependencies m_deps;
    bool m_running = false;
    // The business's customers, held from the first checkout on: the
    // checkout's picker then finds them read and patched instead of reading
    // every customer again each time it opens.
    Watch<QList<CustomerEntity>> m_customers;
    QString m_customersBusiness;
    QPointer<CheckoutPaymentDialog> m_checkout;
    QPointer<RestaurantTablePickerDialog> m_tablePicker;
};

} // namespace quorvane
