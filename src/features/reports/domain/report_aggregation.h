#pragma once

#include "features/categories/domain/category_entity.h"
#include "features/expenses/domain/expense_entity.h"
#include "features/reports/domain/report_bundle.h"
#include "features/staff/domain/staff_entity.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace quorvane {

// A product as the figures see it: no dates, no texts they never show (its
// id included: items and movements name it by position).
struct ReportProduct {
    QString name;
    std::optional<QString> categoryId;
    double costPrice = 0;
    qint64 stockQty = 0;
    bool isService = false;
    bool tracksStock = true;
};

} // namespace quorvane

// Every product of a business is read into one list; growing it moves its
// records rather than copying each.
Q_DECLARE_TYPEINFO(quorvane::ReportProduct, Q_RELOCATABLE_TYPE);

namespace quorvane {

// A sale item with the product already found: a month of items costs far
// less to add up by position than by looking each id up again.
struct ReportItem {
    int product = -1;  // position in ReportRows::products, -1 when not on file
    QString productId; // only for a product not on file
    qint64 quantity = 0;
    qint64 total = 0; // hundredths
};

struct ReportSplit {
    QString methodName;
    qint64 amount = 0; // hundredths
};

// Every row one report is made of, held: the period's sales (newest first)
// with their items and payment parts, its expenses and stock movements, and
// every product, category and staff member whatever the period.
struct ReportRows {
    QList<ReportSale> sales;
    QList<ReportItem> items;
    QList<ReportSplit> splits;
    QList<ReportProduct> products;
    QList<CategoryEntity> categories;
    QList<StaffEntity> staff;
    QList<ExpenseEntity> expenses;
    QList<AdjustmentSnapshot> adjustments;
};

// The words for rows without a name, in the user's language.
struct ReportLabels {
    QString unknown;
    QString unassigned;
    QString uncategorized;
};

// Adds a report's figures up as its rows are read, so that nothing is kept
// per sale, item, payment part or movement: a year of trade holds 100,000
// sales and three times as many items and movements. Rows may come in any
// order; rows with equal sort keys keep the order they were first met in.
class ReportTally {
public:
    // Items and movements name their product by its position in products,
    // which must outlive the tally.
    explicit ReportTally(const QList<ReportProduct>& products);
    ~ReportTally();
    ReportTally(const ReportTally&) = delete;
    ReportTally& operator=(const ReportTally&) = delete;

    // A closed sale; gives the handle its items are added under. Its
    // payment is added apart (addPayments).
    int addSale(qint64 createdAt, qint64 finalAmount, const std::optional<QString>& userId);
    // An item of the sale addSale gave the handle for, in any order: product
    // is a position, or -1 with the id of a product not on file.
    void addItem(int sale, int product, const QString& unknownId, qint64 quantity, qint64 total);
    // count payment parts of one method, amount between them: a split sale's
    // parts, or a sale without parts under its own method.
    void addPayments(const QString& method, int count, qint64 amount);
    // reason is the code's place in reportReasonCodes(), -1 for another
    // code; movements of products not on file count nowhere.
    void addMovement(int product, qint64 delta, int reason);

    // Never fails: a tally given nothing gives empty lists and zero figures.
    ReportBundle finish(const QList<CategoryEntity>& categories, const QList<StaffEntity>& staff,
                        const QList<ExpenseEntity>& expenses, qint64 lowStockThreshold,
                        const ReportLabels& labels);

private:
    struct State;
    std::unique_ptr<State> d;
};

// The place of a stock reason code in reportReasonCodes(), -1 for another code.
int reportReasonIndex(QByteArrayView utf8);

// The report of rows already read. Never fails: empty rows give empty lists
// and zero figures.
ReportBundle buildReportBundle(const ReportRows& rows, qint64 lowStockThreshold, const ReportLabels& labels);

} // namespace quorvane
