#pragma once

#include "features/categories/domain/category_entity.h"
#include "features/expenses/domain/expense_entity.h"
#include "features/reports/domain/report_bundle.h"
#include "features/staff/domain/staff_entity.h"

#include <QList>
#include <QString>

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

// What one report load reads for a business: the period's sales (newest
// first) with their items and payment parts, its expenses and stock
// movements, and every product, category and staff member whatever the
// period.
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

// Never fails: empty rows give empty lists and zero figures. Rows with equal
// sort keys keep the order they were first met in.
ReportBundle buildReportBundle(const ReportRows& rows, qint64 lowStockThreshold, const ReportLabels& labels);

} // namespace quorvane
