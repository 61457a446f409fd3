/*
 * Gives the sale tests a database with one business, helpers that seed products and make sales,
 * and queries that read back what was stored. SetUp prepares the database, attaches a fake
 * preference store and inserts the business, and the helpers then work through the shared db,
 * clock and businessId. Their calls block until the database work is done, so a test can read a
 * result on its next line. expectOutcome turns the thrown exception types into one enum, which
 * lets table-driven tests name the expected failure as data.
 */
#pragma once

#include "core/database/daos/sale_dao.h"
#include "core/database/sale_numbering.h"
#include "database_fixture.h"
#include "support/fake_platform.h"

#include <QStringList>

namespace quorvane::test {

// The value none stands for success. A test that expects an exception type not listed here has to
// catch it itself.
enum class Failure { none, invalidArgument, state, insufficientStock };

// Runs the call and checks that it fails with this kind and message (or that
// it succeeds, for Failure::none).
template <typename F>
void expectOutcome(F&& call, Failure kind, const QString& message = {}) {
    // The call has to wait for its result inside the lambda, since an error in asynchronous work
    // is thrown only when the result is fetched. Exceptions of other types are not caught and fail
    // the test as unexpected.
    try {
        call();
        // Reached only when nothing was thrown, so any kind other than none means that the
        // expected failure did not happen.
        EXPECT_EQ(kind, Failure::none) << "expected failure: " << message.toStdString();
    } catch (const InvalidArgumentException& e) {
        EXPECT_EQ(kind, Failure::invalidArgument) << e.message().toStdString();
        EXPECT_EQ(e.message(), message);
    } catch (const InsufficientStockException& e) {
        // Handlers are tried in the order written. An exception that matched both this type and
        // StateException is therefore reported as insufficientStock.
        EXPECT_EQ(kind, Failure::insufficientStock) << e.message().toStdString();
        EXPECT_EQ(e.message(), message);
    } catch (const StateException& e) {
        EXPECT_EQ(kind, Failure::state) << e.message().toStdString();
        EXPECT_EQ(e.message(), message);
    }
}

// A plain aggregate with a usable default for each field, so a test names only what matters to it.
// Designated initialisers must follow the order of declaration, so moving a field breaks callers
// such as {.price = 1.00, .stock = 3}.
struct ProductSpec {
    QString name = QStringLiteral("Espresso");
    double price = 2.50;
    qint64 stock = 10;
    bool tracksStock = true;
    bool isService = false;
    bool isAvailable = true;
};

// A database with one business, a preference store of its own and helpers to
// stock products and read back what the sale transactions wrote.
class SaleDaoTest : public DatabaseTest {
protected:
    void SetUp() override {
        // The base has to run first because it provides db, which the next two lines use. The
        // database receives the address of the preferences member, so tests can inspect or change
        // the same store it reads.
        DatabaseTest::SetUp();
        db->setPreferenceStore(&preferences);
        businessId = insertBusiness();
    }

    // An empty owner means the fixture's own business; another id places the product with a
    // different one. The id is generated here and returned, so that tests can refer to the row
    // later.
    QString insertProduct(const ProductSpec& spec = {}, const QString& owner = {}) {
        const QString id = generateUuid();
        auto product = ProductsCompanion::insert(owner.isEmpty() ? businessId : owner, spec.name, spec.price,
                                                 clock.now(), clock.now());
        product.id = id;
        product.stockQty = spec.stock;
        product.tracksStock = spec.tracksStock;
        product.isService = spec.isService;
        product.isAvailable = spec.isAvailable;
        db->products().insert(product).waitForFinished();
        return id;
    }

    void setBusiness(const BusinessesCompanion& settings) {
        db->businesses().write(settings, QStringLiteral("id = ?"), {businessId}).waitForFinished();
    }

    // A paid cash sale of the lines, paid in one part.
    QString sell(const QList<SaleLineDraft>& lines, const CompleteSaleOptions& options = {}) {
        double total = 0;
        for (const SaleLineDraft& line : lines)
            total += double(line.quantity) * line.unitPrice;
        return db
            ->async(&SaleDao::completeSale, businessId, false, QStringLiteral("completed"), lines,
                    {{QStringLiteral("Cash"), total}}, 0, 0, 0, std::nullopt, options)
            .result();
    }
    // An order with no payment and items in status "new". Blocking is off here too, so low stock
    // does not stop it.
    QString openOrder(const QList<SaleLineDraft>& lines) {
        CompleteSaleOptions options;
        options.orderStatus = QStringLiteral("open");
        return db
            ->async(&SaleDao::completeSale, businessId, false, QStringLiteral("new"), lines, {}, 0, 0, 0,
                    std::nullopt, options)
            .result();
    }

    Sale sale(const QString& id) {
        const QList<Sale> rows = db->sales().select(QStringLiteral("id = ?"), {id}).result();
        EXPECT_EQ(rows.size(), 1);
        // value(0) gives a default Sale when nothing was found, so a wrong id is reported by the
        // check above and does not crash the test.
        return rows.value(0);
    }
    // Sorting by rowid returns rows in the order they were inserted, which lets tests address
    // lines by position. The queries for splits and movements do the same.
    QList<SaleItem> items(const QString& saleId) {
        return db->saleItems()
            .select(QStringLiteral("sale_id = ?"), {saleId}, QStringLiteral("rowid"))
            .result();
    }
    QList<SalePaymentSplit> splits(const QString& saleId) {
        return db->salePaymentSplits()
            .select(QStringLiteral("sale_id = ?"), {saleId}, QStringLiteral("rowid"))
            .result();
    }
    QList<StockAdjustment> movements(const QString& productId) {
        return db->stockAdjustments()
            .select(QStringLiteral("product_id = ?"), {productId}, QStringLiteral("rowid"))
            .result();
    }
    // The product must exist, since first() may not be called on an empty list.
    qint64 stockOf(const QString& productId) {
        return db->products().select(QStringLiteral("id = ?"), {productId}).result().first().stockQty;
    }
    // The table name is joined into the text because SQL cannot bind it as a parameter. Pass only
    // fixed names.
    qint64 count(const QString& table) {
        return rawValue(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
    }
    // Row counts of every table a sale transaction writes.
    QList<qint64> writtenCounts() {
        // Tests compare this list with six zeros, so a table added here needs another zero in each
        // of those comparisons. Products and businesses are left out because the tests seed them.
        QList<qint64> counts;
        for (const char* table : {"sales", "sale_items", "sale_payment_splits", "stock_adjustments",
                                  "business_devices", "sync_tombstones"})
            counts.append(count(QString::fromLatin1(table)));
        return counts;
    }
    // Makes the next stock movement of the product fail inside the transaction.
    void failMovementsOf(const QString& productId) {
        // ABORT undoes only the failing insert and reports an error; undoing the rest of the sale
        // is left to the transaction, which is what the test wants to see. The id is written into
        // the text because a trigger cannot hold bound parameters. The trigger keeps firing for
        // this product until it is dropped by name.
        rawExecute(QStringLiteral("CREATE TRIGGER injected_failure BEFORE INSERT ON stock_adjustments "
                                  "WHEN NEW.product_id = '%1' BEGIN SELECT RAISE(ABORT, 'injected'); END")
                       .arg(productId));
    }

    FakePreferenceStore preferences;
    QString businessId;
};

// The payment method and the refusal the payment cases share.
inline const QString kCash = QStringLiteral("Cash");
// Also the expected message for NaN and infinite payment amounts, not just for zero and negative
// ones.
inline constexpr char kNotPositive[] = "Payment amounts must be greater than zero";

} // namespace quorvane::test
