/*
 * Fills a test database with sales, items, payment splits, products and staff, without going
 * through the code that normally writes them. Each helper builds a row from the required columns,
 * sets the optional ones, waits for the insert and returns the id. The ids link the rows: what
 * insertSale returns goes into insertItem and insertSplit, and what insertProduct or insertStaff
 * returns can be named by an item or a sale.
 */
#pragma once

#include "core/database/database_fixture.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace quorvane::test {

// A local time on the test day at whole seconds, as stored times read back.
inline QDateTime at(int hour, int minute = 0, int second = 0) {
    return QDateTime(QDate(2026, 3, 14), QTime(hour, minute, second));
}

// Writes sale rows straight through the table objects, the way the sale
// transactions leave them, so reads can be checked on their own.
class SaleRowsTest : public DatabaseTest {
protected:
    // The defaults describe a closed and paid sale without user, customer, table or refund.
    // businessId and createdAt start out empty, so a test sets them itself.
    struct SaleRow {
        QString businessId{};
        QDateTime createdAt{};
        QString saleNumber{}; // QV-T1-<sequence> when empty
        QString orderStatus = QStringLiteral("closed");
        QString paymentStatus = QStringLiteral("paid");
        std::optional<QString> userId{};
        std::optional<QString> customerId{};
        std::optional<QDateTime> refundedAt{};
        std::optional<QString> tableName{};
        std::optional<qint64> tableNumber{};
        QString id{}; // a fresh UUID when empty
    };

    QString insertSale(const SaleRow& sale) {
        // Rises for a sale with its own number too, so generated numbers can skip: after one named
        // sale the next default is QV-T1-00002. The sequence is padded to five digits.
        const qint64 sequence = ++m_sequence;
        const QString number = sale.saleNumber.isEmpty()
                                   ? QStringLiteral("QV-T1-%1").arg(sequence, 5, 10, QLatin1Char('0'))
                                   : sale.saleNumber;
        // Only an open order gets "Pending" here; every other order status gets "Cash". The
        // amounts are fixed at 12.5, whatever items are added later.
        auto row = SalesCompanion::insert(
            sale.businessId, 12.5, 12.5,
            sale.orderStatus == QLatin1String("open") ? QStringLiteral("Pending") : QStringLiteral("Cash"),
            sale.createdAt, QStringLiteral("device-1"), QStringLiteral("T1"), sequence, number);
        row.id = sale.id.isEmpty() ? generateUuid() : sale.id;
        row.orderStatus = sale.orderStatus;
        row.paymentStatus = sale.paymentStatus;
        row.userId = sale.userId;
        row.customerId = sale.customerId;
        row.refundedAt = sale.refundedAt;
        row.diningTableName = sale.tableName;
        row.diningTableNumber = sale.tableNumber;
        // Waiting here lets a test read the row right after the call. The id returned is the one
        // set above, not one read back.
        db->sales().insert(row).waitForFinished();
        return row.id.value();
    }

    QString insertItem(const QString& saleId, const QString& productId, qint64 quantity, double price,
                       const std::optional<QString>& status = std::nullopt, const QString& id = {}) {
        auto row = SaleItemsCompanion::insert(saleId, productId, quantity, price, price * double(quantity));
        row.id = id.isEmpty() ? generateUuid() : id;
        // Without a status the column is not set here at all, which differs from writing an empty
        // one.
        if (status) row.itemStatus = *status;
        row.syncStatus = QStringLiteral("synced");
        db->saleItems().insert(row).waitForFinished();
        return row.id.value();
    }

    QString insertSplit(const QString& saleId, const QString& method, double amount, const QString& id = {}) {
        // The amount is taken as given; nothing compares the splits with the sale's 12.5, so a
        // test that needs them to add up must choose them so.
        auto row = SalePaymentSplitsCompanion::insert(saleId, method, amount);
        row.id = id.isEmpty() ? generateUuid() : id;
        db->salePaymentSplits().insert(row).waitForFinished();
        return row.id.value();
    }

    QString insertProduct(const QString& businessId, const QString& name) {
        auto row = ProductsCompanion::insert(businessId, name, 5.0, clock.now(), clock.now());
        row.id = generateUuid();
        db->products().insert(row).waitForFinished();
        return row.id.value();
    }

    QString insertStaff(const QString& businessId, const QString& name) {
        // Salt and hash are fixed words and not made from a PIN, so these members are there to be
        // read, not to sign in.
        auto row = StaffUsersCompanion::insert(businessId, name, QStringLiteral("waiter"),
                                               QStringLiteral("salt"), QStringLiteral("hash"), clock.now());
        row.id = generateUuid();
        db->staffUsers().insert(row).waitForFinished();
        return row.id.value();
    }

private:
    // GoogleTest builds a new fixture for each test, so the numbering starts again at 1 every
    // time.
    qint64 m_sequence = 0;
};

} // namespace quorvane::test
