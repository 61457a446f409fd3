#pragma once

#include "features/categories/domain/category_entity.h"
#include "features/expenses/domain/expense_entity.h"
#include "features/reports/domain/report_bundle.h"
#include "features/sales/domain/sale_entity.h"
#include "features/staff/domain/staff_entity.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvane {

// A product as the figures see it: no dates, no texts they never show.
struct ReportProduct {
    QString id;
    QString name;
    std::optional<QString> categoryId;
    double costPrice = 0;
    qint64 stockQty = 0;
    bool isService = false;
    bool tracksStock = true;
};

// What one report load reads for a business: the period's sales (newest
// first) with their items and payment parts, its expenses and stock
// movements, and every product, category and staff member whatever the
// period.
struct ReportRows {
    QList<SaleEntity> sales;
    QHash<QString, QList<SaleItemEntity>> itemsBySale;
    QHash<QString, QList<SalePaymentSplitEntity>> splitsBySale;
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

// Each product's position by id, kept from one load to the next: a large
// catalogue costs more to index than a month of sales to add up, and it
// rarely changes between two taps on a period.
class ReportProductIndex {
public:
    // The index of these products, rebuilt only when their ids differ from
    // the last ones (in number, order or value).
    const QHash<QString, int>& of(const QList<ReportProduct>& products);

private:
    QStringList m_ids;
    QHash<QString, int> m_index;
};

// Never fails: empty rows give empty lists and zero figures. Rows with equal
// sort keys keep the order they were first met in. `index` keeps the product
// index between calls; without it the index is built for this call alone.
ReportBundle buildReportBundle(const ReportRows& rows, qint64 lowStockThreshold, const ReportLabels& labels,
                               ReportProductIndex* index = nullptr);

} // namespace quorvane
