/*
 * Applies rows and deletes that arrive as JSON payloads to the local SQLite store and settles
 * which version stays when the stored one differs. A row goes through upsertFromPayload: its
 * values are converted and checked, rivalOf compares them with the stored row, and an upsert
 * writes them as synced unless the row still waits to be sent. Sale lines have a finer settlement
 * in mergeLine, which can join one version's amounts with the other's kitchen step and mark the
 * result for sending. Deletes go through applyDeleteFromPayload, which marks, removes or keeps the
 * row depending on its table and on what names it. The code here begins no transaction, so the
 * several statements of one change hold together only inside one of the caller's.
 */
#include "core/sync/sync_row_application.h"

#include "core/database/app_database.h"
#include "core/database/sale_numbering.h"
#include "core/database/sql/sql_connection.h"
#include "core/sync/wire_numbers.h"
#include "core/utils/local_asset_paths.h"
#include "core/utils/money_units.h"

#include <QHash>
#include <QJsonValue>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace quorvane {

namespace {

// The tables that sync writes and, for each, the columns taken from a payload. Table and column
// names are joined into SQL text, which bound parameters cannot do for names, so this map is also
// what keeps a name out of a payload from reaching a statement.
const QHash<QString, QStringList>& whitelist() {
    // The order of the columns matters: rivalOf settles a tie by the first column that differs,
    // going down this list. Two terminals with the lists in another order could each keep a
    // different version.
    static const QHash<QString, QStringList> tables{
        {"businesses",
         {"id", "name", "logo", "phone", "address", "currency", "allow_credit_sales",
          "block_sale_when_out_of_stock", "discount_enabled", "discount_mode", "discount_value",
          "tax_percent", "service_charge_percent", "min_stock_quantity_alert", "sync_enabled", "sync_code",
          "recovery_code_hash", "created_at", "sync_status"}},
        {"business_devices", {"id", "business_id", "device_code", "created_at", "sync_status"}},
        {"customers",
         {"id", "business_id", "name", "phone", "email", "note", "is_walk_in", "created_at", "sync_status"}},
        {"payment_methods", {"id", "business_id", "name", "sort_order", "deleted_at", "sync_status"}},
        {"categories", {"id", "business_id", "name", "icon_name", "created_at", "sync_status"}},
        {"restaurant_tables",
         {"id", "business_id", "name", "table_number", "capacity", "is_active", "created_at", "sync_status"}},
        {"products",
         {"id", "business_id", "name", "description", "price", "cost_price", "stock_qty", "sku", "barcode",
          "image", "category_id", "is_available", "is_service", "tracks_stock", "created_at", "updated_at",
          "sync_status"}},
        {"staff_users",
         {"id", "business_id", "display_name", "role", "pin_salt", "pin_hash", "is_active", "created_at",
          "sync_status"}},
        {"sales",
         {"id",           "business_id",  "total_amount",    "discount_amount", "service_charge_amount",
          "tax_amount",   "final_amount", "payment_method",  "created_at",      "user_id",
          "device_id",    "device_code",  "device_sequence", "sale_number",     "refunded_at",
          "customer_id",  "sale_type",    "paid_amount",     "balance_amount",  "payment_status",
          "order_status", "table_name",   "table_number",    "sync_status"}},
        {"sale_payment_splits", {"id", "sale_id", "method_name", "amount", "sync_status"}},
        {"sale_items",
         {"id", "sale_id", "product_id", "quantity", "price", "total", "item_status", "sync_status"}},
        {"stock_adjustments",
         {"id", "business_id", "product_id", "quantity_delta", "reason_code", "note", "created_at", "user_id",
          "sync_status"}},
        {"expenses",
         {"id", "business_id", "category", "amount", "note", "expense_date", "payment_method", "user_id",
          "created_at", "updated_at", "deleted_at", "sync_status"}},
    };
    return tables;
}

// Columns whose JSON numbers are decimal amounts and are stored in hundredths, so 12.5 becomes
// 1250. storedValue goes by this list while requireNumberInRange goes by the column's declared
// kind, so a new money column has to be known to both.
bool isMoneyColumn(const QString& table, const QString& column) {
    static const QSet<QString> money{
        "businesses.discount_value",  "products.price",
        "products.cost_price",        "sales.total_amount",
        "sales.discount_amount",      "sales.service_charge_amount",
        "sales.tax_amount",           "sales.final_amount",
        "sales.paid_amount",          "sales.balance_amount",
        "sale_payment_splits.amount", "sale_items.price",
        "sale_items.total",           "expenses.amount",
    };
    return money.contains(table + '.' + column);
}

// Keys are "table.column", the form columnKind looks up.
template <typename Def>
void addColumnKinds(QHash<QString, ColumnKind>& kinds) {
    for (const ColumnInfo& info : TableObject<Def>::columns())
        kinds.insert(QString::fromLatin1(Def::sqlName) + '.' + info.sqlName, info.kind);
}

// The declared kind of a column, from a map built on first use. A table missing from the list
// below reads as text, which requireNumberInRange lets through without a check, so a synced table
// with number columns has to be added here.
ColumnKind columnKind(const QString& table, const QString& column) {
    static const QHash<QString, ColumnKind> kinds = [] {
        QHash<QString, ColumnKind> all;
        addColumnKinds<Businesses>(all);
        addColumnKinds<BusinessDevices>(all);
        addColumnKinds<Customers>(all);
        addColumnKinds<PaymentMethods>(all);
        addColumnKinds<Categories>(all);
        addColumnKinds<RestaurantTables>(all);
        addColumnKinds<Products>(all);
        addColumnKinds<StaffUsers>(all);
        addColumnKinds<Sales>(all);
        addColumnKinds<SalePaymentSplits>(all);
        addColumnKinds<SaleItems>(all);
        addColumnKinds<StockAdjustments>(all);
        addColumnKinds<Expenses>(all);
        return all;
    }();
    return kinds.value(table + '.' + column, ColumnKind::text);
}

// A number no column of ours holds makes the whole row unusable: an amount
// whose hundredths pass 2^53, a whole number past it, a percentage outside
// 0..100. A text counts as the number SQLite's column affinity would turn it
// into.
void requireNumberInRange(const QString& table, const QString& column, const QJsonValue& raw) {
    // Text columns have no range, and null, a boolean, an array or an object has no number to
    // check here.
    const ColumnKind kind = columnKind(table, column);
    if (kind == ColumnKind::text) return;
    double number = 0;
    bool hundredths = false; // a money text is stored as received, so it already counts hundredths
    if (raw.isDouble()) {
        number = raw.toDouble();
    } else if (raw.isString()) {
        bool ok = false;
        // A text that is no number is left to the column as it is. One that is, such as "1250" in
        // a money column, counts as 1250 hundredths, the same as the JSON number 12.5.
        number = QLocale::c().toDouble(raw.toString().trimmed(), &ok);
        if (!ok) return;
        hundredths = true;
    } else {
        return;
    }
    // Infinity and NaN are refused before a limit is looked at.
    bool inRange = std::isfinite(number);
    if (inRange) {
        switch (kind) {
        // The limit holds for the stored form, so a JSON number is scaled before it is compared
        // and a text is not.
        case ColumnKind::money:
            inRange = std::abs(hundredths ? number : number * 100) <= kMaxWireWholeNumber;
            break;
        case ColumnKind::real: // the percentages
            inRange = number >= 0 && number <= 100;
            break;
        default:
            inRange = std::abs(number) <= kMaxWireWholeNumber;
            break;
        }
    }
    if (!inRange)
        throw SyncRowApplication::RejectedRow(QStringLiteral("%1 is out of range").arg(column).toStdString());
}

bool isAssetColumn(const QString& table, const QString& column) {
    return (table == QLatin1String("products") && column == QLatin1String("image")) ||
           (table == QLatin1String("businesses") && column == QLatin1String("logo"));
}

// A JSON value as it is bound; nothing for an array or an object, which no
// column stores.
std::optional<QVariant> scalar(const QJsonValue& value) {
    // Null and a missing value both become an SQL NULL. Booleans become 1 or 0, since SQLite has
    // no boolean type.
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QVariant();
    case QJsonValue::Bool:
        return QVariant(value.toBool() ? 1 : 0);
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // The smallest qint64 stands for "not a whole number" here, so 3.0 is bound as the integer
        // 3 and 3.5 as a double. Binding whole numbers as integers keeps large ones exact.
        const qint64 whole = value.toInteger(std::numeric_limits<qint64>::min());
        if (whole != std::numeric_limits<qint64>::min() && double(whole) == number) return QVariant(whole);
        return QVariant(number);
    }
    case QJsonValue::String:
        return QVariant(value.toString());
    case QJsonValue::Array:
    case QJsonValue::Object:
        break;
    }
    return std::nullopt;
}

std::optional<QDateTime> fromSeconds(qint64 seconds) {
    const QDateTime at = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
    if (!at.isValid()) return std::nullopt;
    return at;
}

// A text that names no time zone is read by Qt as local time; one with an offset or a Z keeps its
// own.
std::optional<QDateTime> fromIso(const QString& text) {
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid()) at = QDateTime::fromString(text, Qt::ISODate);
    if (!at.isValid()) return std::nullopt;
    return at;
}

} // namespace

// An unknown table gives an empty list and no error. Callers that loop over the result then find
// no columns, which rivalOf takes as nothing to compare.
const QStringList& SyncRowApplication::writableColumns(const QString& table) {
    static const QStringList none;
    const auto it = whitelist().constFind(table);
    return it == whitelist().constEnd() ? none : *it;
}

// Asked before a table name from outside is joined into SQL text; a new method that builds a
// statement from such a name needs the same check.
bool SyncRowApplication::isSyncedTable(const QString& table) {
    return whitelist().contains(table);
}

// Checks only what the payload says of itself. What the store says of the rows it names is the
// work of rowOwnerOutside, and a change has to pass both to stay inside the business.
bool SyncRowApplication::isPayloadForBusiness(const QString& businessId, const QJsonObject& payload,
                                              const QString& table) {
    if (table == QLatin1String("businesses")) {
        const QJsonValue id = payload.value("id");
        return id.isString() && id.toString() == businessId;
    }
    // These tables have no business_id column. Their owner is the sale's, which rowOwnerOutside
    // looks up.
    if (table == QLatin1String("sale_items") || table == QLatin1String("sale_payment_splits")) return true;
    // Without a business id the row keeps the stored one, which
    // rowOwnerOutside checks; null, empty or a number would move it.
    if (!payload.contains(QLatin1String("business_id"))) return true;
    const QJsonValue owner = payload.value("business_id");
    return owner.isString() && owner.toString() == businessId;
}

// Gives the owner of the first stored row the change names that belongs to another business, and
// nothing when the rows are the business's own or not stored. Test the optional and not its text:
// a stored row with an empty owner gives an empty string, which still means outside.
std::optional<QString> SyncRowApplication::rowOwnerOutside(SqlConnection& connection,
                                                           const QString& businessId, const QString& table,
                                                           const QString& rowId, const QJsonObject& payload) {
    if (!isSyncedTable(table)) return std::nullopt;
    const bool child = table == QLatin1String("sale_items") || table == QLatin1String("sale_payment_splits");
    // No row means nobody owns it yet, so a new id passes.
    const auto other = [&](const std::optional<SqlRow>& row) -> std::optional<QString> {
        if (!row) return std::nullopt;
        const QString owner = row->value(0).toString();
        if (owner == businessId) return std::nullopt;
        return owner;
    };
    // The write goes to the payload's id; the pending check and a delete to
    // the change's row id. Either may name a stored row.
    QStringList ids{rowId};
    const QJsonValue payloadId = payload.value(QLatin1String("id"));
    if (payloadId.isString() && payloadId.toString() != rowId) ids << payloadId.toString();
    for (const QString& id : std::as_const(ids)) {
        // A business is its own owner, so the id itself is compared and no query is needed; a
        // foreign id is refused even when no such row is stored.
        if (table == QLatin1String("businesses")) {
            if (id != businessId) return id;
            continue;
        }
        // The inner join finds nothing for a child whose sale is not stored, so such an orphan
        // counts as having no owner.
        const QString sql = child ? "SELECT s.business_id FROM " + table +
                                        " AS r JOIN sales AS s ON s.id = r.sale_id WHERE r.id = ? LIMIT 1"
                                  : "SELECT business_id FROM " + table + " WHERE id = ? LIMIT 1";
        if (auto owner = other(connection.selectOne(sql, {id}))) return owner;
    }
    // A child may name a sale that has not arrived yet; one that is here
    // must be the business's own.
    const QJsonValue saleId = payload.value(QLatin1String("sale_id"));
    if (child && saleId.isString()) {
        if (auto owner = other(connection.selectOne("SELECT business_id FROM sales WHERE id = ? LIMIT 1",
                                                    {saleId.toString()})))
            return owner;
    }
    return std::nullopt;
}

// Both "pending" and "failed" mean that the local values have not reached the server. The upsert
// and the marking deletes repeat the same test in their own WHERE, so those two statuses have to
// stay alike in all these places.
bool SyncRowApplication::isRowPending(SqlConnection& connection, const QString& rowId, const QString& table) {
    if (!isSyncedTable(table)) return false;
    try {
        const auto row =
            connection.selectOne("SELECT sync_status FROM " + table + " WHERE id = ? LIMIT 1", {rowId});
        if (!row) return false;
        const QString status = row->value(0).toString();
        return status == QLatin1String("pending") || status == QLatin1String("failed");
    } catch (const std::exception&) {
        return false;
    }
}

bool SyncRowApplication::rowExists(SqlConnection& connection, const QString& rowId, const QString& table) {
    if (rowId.isEmpty() || !isSyncedTable(table)) return false;
    try {
        return connection.selectOne("SELECT id FROM " + table + " WHERE id = ? LIMIT 1", {rowId}).has_value();
    } catch (const std::exception&) {
        return false;
    }
}

// Accepts an empty value, a sync asset marker, or a relative path with forward slashes under one
// of the two picture directories. An absolute path fails because its first part is empty, and a
// path with ".." fails because it could lead out of the directory.
bool SyncRowApplication::isAcceptableAssetReference(const QString& value) {
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty()) return true;
    if (LocalAssetPaths::isSyncAssetMarker(trimmed)) return true;
    if (trimmed.contains('\\') || trimmed.contains(QChar(0))) return false;
    const QStringList parts = trimmed.split('/');
    // A directory name alone names no file.
    if (parts.size() < 2) return false;
    if (parts.first() != LocalAssetPaths::kProductImagesDir &&
        parts.first() != LocalAssetPaths::kBusinessLogosDir)
        return false;
    for (const QString& part : parts) {
        // A doubled or trailing slash leaves an empty part, which is refused as well.
        if (part.isEmpty() || part == QLatin1String("..") || part == QLatin1String(".")) return false;
    }
    return true;
}

namespace {

// A payload column as it is stored: money in hundredths, a sale's unknown
// order status as closed. Nothing for a value no column stores.
std::optional<QVariant> storedValue(const QString& table, const QString& column, const QJsonValue& raw) {
    // rivalOf, mergeLine and upsertFromPayload all convert through here, so a version is compared
    // in exactly the form it would be stored in.
    std::optional<QVariant> value = scalar(raw);
    if (!value) return std::nullopt;
    // Only a JSON number is scaled: 12.5 becomes 1250, while the text "1250" already counts
    // hundredths and stays.
    if (isMoneyColumn(table, column) && raw.isDouble()) value = QVariant(toMinorUnits(raw.toDouble()));
    if (table == QLatin1String("sales") && column == QLatin1String("order_status")) {
        const QString status = value->toString();
        if (value->isNull() || (status != QLatin1String("open") && status != QLatin1String("closed")))
            value = QVariant(QStringLiteral("closed"));
    }
    return value;
}

// A stored value as text that reads alike on every terminal: a number
// without a fraction as a whole number, whatever type it was read as.
std::optional<QString> comparable(const QVariant& value) {
    // Null stays apart from empty text: a column set to null differs from one set to "".
    if (!value.isValid() || value.isNull()) return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // A stored integer 3 and a received 3.0 both read "3". The bound lies just under 2^53,
        // above which a double no longer holds every whole number, and it also keeps the cast to
        // qint64 in range.
        if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 9.0e15)
            return QString::number(qint64(number));
        // Seventeen digits are enough to tell any two different doubles apart.
        return QString::number(number, 'g', 17);
    }
    case QMetaType::Bool:
        return QString::number(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QString::number(value.toLongLong());
    default:
        return value.toString();
    }
}

// A kitchen status as a step; any status but the first three reads as
// completed.
qsizetype kitchenStep(const std::optional<QString>& status) {
    // The steps are new 0, preparing 1, ready 2 and anything else 3, a missing status included.
    static const QStringList kitchen{"new", "preparing", "ready"};
    const qsizetype at = kitchen.indexOf(status.value_or(QString()));
    return at < 0 ? kitchen.size() : at;
}

// A line's quantity taken from a version that came from elsewhere is the
// server's now; the one it replaces is from before it, and any change made
// here gave way.
void takeLineQuantity(SqlConnection& connection, const QString& rowId, const QVariant& held,
                      const QVariant& taken) {
    // Without a change of quantity the noted base and its list of sent quantities stay as they
    // are, so mergeLine can still recognise an echo.
    if (comparable(held) == comparable(taken)) return;
    // The whole note is replaced: the taken quantity becomes the base, the one it displaced goes
    // to "replaced", changed_here falls to 0 and the sent list is emptied. mergeLine reads these
    // four on the next arrival.
    connection.execute("INSERT OR REPLACE INTO sync_line_quantity_bases (item_id, quantity, changed_here, "
                       "replaced, sent) VALUES (?, ?, 0, ?, NULL)",
                       {rowId, taken, held});
}

// How far a version of a row has gone; a later step is never undone by a
// version that had not seen it.
QList<qint64> progressOf(const QString& table, const QHash<QString, std::optional<QString>>& row) {
    // The steps are compared as lists, from the first element on, so their order is their rank. A
    // sale at [1, 0, 5000] is further on than one at [0, 0, 9000]: being closed outweighs the
    // greater payment.
    const auto has = [&row](const char* column) {
        const std::optional<QString> value = row.value(QLatin1String(column));
        return value && !value->isEmpty() ? 1 : 0;
    };
    QList<qint64> steps;
    if (table == QLatin1String("sales")) {
        // Money taken is never given back by a version that had not seen it.
        const double paid = row.value(QStringLiteral("paid_amount")).value_or(QString()).toDouble();
        // The clamp keeps a huge amount inside what a qint64 can hold, and a value that is not
        // finite counts as 0, since converting either directly would be undefined.
        steps << (row.value(QStringLiteral("order_status")) == QStringLiteral("closed") ? 1 : 0)
              << has("refunded_at") << qint64(std::isfinite(paid) ? std::clamp(paid, -9.0e15, 9.0e15) : 0);
    } else if (table == QLatin1String("sale_items")) {
        steps << kitchenStep(row.value(QStringLiteral("item_status")));
    } else if (table == QLatin1String("payment_methods") || table == QLatin1String("expenses")) {
        // The deletion comes before updated_at in the list, so an expense deleted here is not
        // brought back by a later edit that did not know of it.
        steps << has("deleted_at");
    }
    if (row.contains(QStringLiteral("updated_at")))
        steps << row.value(QStringLiteral("updated_at")).value_or(QString()).toLongLong();
    // A table with no steps gives an empty list. Two empty lists are equal, so its versions are
    // settled by the tie alone.
    return steps;
}

// A business's pairing code is the server's to say, not a value two versions
// settle: the greater text of two crossing ones is as likely the replaced one.
bool isPairingCode(const QString& table, const QString& column) {
    return table == QLatin1String("businesses") && column == QLatin1String("sync_code");
}

// Columns left out here never make two versions rivals: a product that differs only in stock_qty
// or in its image reads as Rival::same.
bool takesPartInRivalry(const QString& table, const QString& column) {
    return column != QLatin1String("sync_status") && column != QLatin1String("stock_qty") &&
           !isAssetColumn(table, column) && !isPairingCode(table, column);
}

} // namespace

// Says which version of a row stays. Equal values give same; otherwise the one further on by
// progressOf wins; at equal steps either the arriving one wins (Tie::arriving) or the values
// decide in a way both terminals reach alike. It only reads, and writing is left to the caller.
SyncRowApplication::Rival SyncRowApplication::rivalOf(SqlConnection& connection, const QString& table,
                                                      const QString& rowId, const QJsonObject& payload,
                                                      Tie tie) {
    QStringList columns;
    for (const QString& column : writableColumns(table)) {
        if (takesPartInRivalry(table, column)) columns << column;
    }
    // An unknown table has no columns, and returning here also keeps its name out of the statement
    // below.
    if (columns.isEmpty()) return Rival::remote;
    const auto stored = connection.selectOne(
        "SELECT " + columns.join(", ") + " FROM " + table + " WHERE id = ? LIMIT 1", {rowId});
    // With nothing stored there is nothing to defend.
    if (!stored) return Rival::remote;
    QHash<QString, std::optional<QString>> local;
    QHash<QString, std::optional<QString>> remote;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QString& column = columns.at(i);
        local.insert(column, comparable(stored->value(int(i))));
        // A column the payload leaves out keeps the local value.
        std::optional<QVariant> sent;
        if (payload.contains(column)) sent = storedValue(table, column, payload.value(column));
        // A value no column stores, such as an array, counts as left out and takes the local value
        // too. An explicit null does not: it differs from a stored value.
        remote.insert(column, sent ? comparable(*sent) : local.value(column));
    }
    // Has to come before the steps and the tie, so that the same version arriving again is not
    // taken for a rival.
    if (local == remote) return Rival::same;
    const QList<qint64> localSteps = progressOf(table, local);
    const QList<qint64> remoteSteps = progressOf(table, remote);
    // Both lists are built from the same table and columns, so they have the same length and
    // compare place by place.
    if (localSteps != remoteSteps) return localSteps > remoteSteps ? Rival::local : Rival::remote;
    if (tie == Tie::arriving) return Rival::remote;
    // The first differing column decides: a value beats null, and the greater text wins. This is a
    // text comparison, so "900" beats "1000"; what matters is that the other terminal, with the
    // two roles swapped, picks the same version, not that the number is larger.
    for (const QString& column : std::as_const(columns)) {
        const std::optional<QString>& mine = local.value(column);
        const std::optional<QString>& theirs = remote.value(column);
        if (mine == theirs) continue;
        if (!mine) return Rival::remote;
        if (!theirs) return Rival::local;
        return QString::compare(*mine, *theirs) > 0 ? Rival::local : Rival::remote;
    }
    return Rival::same;
}

// quantity_stamp is no column of sale_items, so the upsert passes over it and it has to be read
// from the payload separately.
std::optional<qint64> SyncRowApplication::lineStampOf(const QJsonObject& payload) {
    return wireWholeNumber(payload.value(QStringLiteral("quantity_stamp")), 0);
}

// Keeps two counters for a line: "stamp", that of the amounts held here, and "clock", the highest
// seen. With held true both may rise, otherwise only the clock does, and neither falls. From stamp
// 4 and clock 6, noting 7 gives 4 and 7 when not held, and 7 and 7 when held. A line that is not
// stored under a sale of this business gets no row.
void SyncRowApplication::noteLineStamp(SqlConnection& connection, const QString& businessId,
                                       const QString& rowId, qint64 stamp, bool held) {
    connection.execute("INSERT INTO sync_line_stamps (item_id, stamp, clock) SELECT ?1, CASE WHEN ?4 THEN ?3 "
                       "ELSE 0 END, ?3 WHERE EXISTS (SELECT 1 FROM sale_items i JOIN sales s ON s.id = "
                       "i.sale_id WHERE i.id = ?1 AND s.business_id = ?2) ON CONFLICT(item_id) DO UPDATE SET "
                       "stamp = CASE WHEN ?4 THEN max(stamp, ?3) ELSE stamp END, clock = max(clock, ?3)",
                       {rowId, businessId, stamp, held});
}

// Settles the amounts of a line and its kitchen status apart from each other. True means a settled
// line was written as pending; false means the sale_items row was left alone, either because there
// was nothing to settle or because one version wins on both counts. Even then the quantity notes
// may have changed.
bool SyncRowApplication::mergeLine(SqlConnection& connection, const QString& rowId,
                                   const QJsonObject& payload, bool sentLately) {
    const QString table = QStringLiteral("sale_items");
    // The left join keeps a line that has no noted base; columns 4 to 7 are then null. The indexes
    // used below follow this order: the line's four columns, then the base's four.
    const auto stored = connection.selectOne(
        "SELECT i.quantity, i.price, i.total, i.item_status, b.quantity, b.changed_here, b.replaced, b.sent "
        "FROM sale_items i LEFT JOIN sync_line_quantity_bases b ON b.item_id = i.id WHERE i.id = ? LIMIT 1",
        {rowId});
    if (!stored) return false;
    // A column the payload leaves out keeps the local value.
    const auto arriving = [&](const QString& column, int at) {
        std::optional<QVariant> sent;
        if (payload.contains(column)) sent = storedValue(table, column, payload.value(column));
        return sent.value_or(stored->value(at));
    };
    const QStringList amountColumns{"quantity", "price", "total"};
    QVariantList mine;
    QVariantList theirs;
    for (int i = 0; i < amountColumns.size(); ++i) {
        mine << stored->value(i);
        theirs << arriving(amountColumns.at(i), i);
    }
    const auto texts = [](const QVariantList& values) {
        QList<std::optional<QString>> out;
        for (const QVariant& value : values)
            out << comparable(value);
        return out;
    };
    const QVariant myStatus = stored->value(3);
    const QVariant theirStatus = arriving(QStringLiteral("item_status"), 3);
    const qsizetype myStep = kitchenStep(comparable(myStatus));
    const qsizetype theirStep = kitchenStep(comparable(theirStatus));
    // Equal amounts leave only the kitchen status to settle, which needs no joining of two
    // versions: rivalOf ranks it by step.
    if (texts(mine) == texts(theirs)) return false;

    // Both versions count their choice: the later stays on every terminal
    // alike, and of two made apart from each other the greater.
    const auto weight = [](const QVariantList& amounts) {
        // Compares quantity first, then total, then price, hence index 2 before index 1. Of two
        // lines with quantity 2, the one with total 1000 outweighs the one with total 900. Any
        // fixed order would do, as long as every terminal uses the same one.
        return std::tuple(amounts.at(0).toLongLong(), amounts.at(2).toLongLong(), amounts.at(1).toLongLong());
    };
    if (const std::optional<qint64> theirStamp = lineStampOf(payload)) {
        const auto held =
            connection.selectOne("SELECT stamp FROM sync_line_stamps WHERE item_id = ?", {rowId});
        // A line with no stamp noted counts as 0, so a positive stamp that arrives is later than
        // it.
        const qint64 myStamp = held ? held->value(0).toLongLong() : 0;
        const bool theirAmounts =
            *theirStamp != myStamp ? *theirStamp > myStamp : weight(theirs) > weight(mine);
        // With a stamp present the quantity notes below are not consulted.
        return writeMergedLine(connection, rowId, mine, theirs, theirAmounts, myStep, theirStep, myStatus,
                               theirStatus, sentLately, false);
    }

    // A version that carries the quantity the server was known to hold, the
    // one that replaced, or one sent from here, had not seen the latest
    // change known here: a change made here, sent or not, stays over it,
    // whatever its kitchen step. Another quantity is a change made since:
    // against one made here and not yet known to be at the server's end, the
    // greater stays on every terminal alike; otherwise it is the later one.
    const bool noted = !stored->value(4).isNull();
    // None when the quantity is null; it then matches no note and cannot be recognised as an echo.
    const std::optional<QString> theirQuantity = comparable(theirs.first());
    // A noted quantity ends in "?" while the answer to its push has not
    // come, in "^" when the server held it before the change made here, in
    // "!" when kept over once since.
    bool sentHere = false;
    bool heldBefore = theirQuantity && theirQuantity == comparable(stored->value(6));
    bool keptOver = false;
    // The notes are quantities parted by spaces, each with at most one mark that matters. With "3
    // 4? 2^", an arriving 4 or 3 was sent from here, while an arriving 2 is what the server held
    // before.
    QStringList notes = stored->value(7).toString().split(' ', Qt::SkipEmptyParts);
    qsizetype noteAt = -1;
    for (qsizetype i = 0; i < notes.size() && theirQuantity; ++i) {
        const QString& note = notes.at(i);
        // The mark is stripped so that "4?" matches an arriving 4. The loop does not stop at a
        // match: the flags of several notes add up, and noteAt ends at the last one.
        if (QString(note).remove(u'?').remove(u'^').remove(u'!') != *theirQuantity) continue;
        noteAt = i;
        if (note.endsWith(u'^'))
            heldBefore = true;
        else if (note.endsWith(u'!'))
            keptOver = true;
        else
            sentHere = true;
    }
    // The base itself counts as held before, as the replaced quantity does.
    heldBefore = heldBefore || (theirQuantity && theirQuantity == comparable(stored->value(4)));
    // Once the change made here is at the server's end, one the server held
    // before it comes from a terminal that had not read it, or from one that
    // changed it back since: kept over once, it meets this one as a change
    // made at the same time.
    int changedHere = noted ? stored->value(5).toInt() : 0;
    // An echo is a version that had not seen the change known here, so the local amounts stay. Say
    // the line went from 5 to 2, changed_here is 2 and "replaced" is 5. The first arriving 5 is an
    // echo and is noted as "5!". The next 5 is no echo any more and is weighed against 2, which it
    // outweighs.
    const bool echoes = noted && (sentHere || (heldBefore && !(changedHere == 2 && keptOver)));
    // From here on the change counts as one made at the same time as theirs, so the weight decides
    // below. This must follow the echo test, which needs the stored 2.
    if (changedHere == 2 && keptOver && !sentHere) changedHere = 1;
    // Reached only for the first arrival of such a quantity, since the line above has turned a
    // repeated one into 1. A quantity with a "^" note gets its mark changed to "!"; one known only
    // from the base or "replaced" gets a new note.
    if (noted && changedHere == 2 && heldBefore && !sentHere) {
        if (noteAt < 0)
            notes << *theirQuantity + u'!';
        else
            notes[noteAt] = *theirQuantity + u'!';
        // Written even when the line itself is left alone, since the next arrival is judged by
        // this mark.
        connection.execute("UPDATE sync_line_quantity_bases SET sent = ? WHERE item_id = ?",
                           {notes.join(' '), rowId});
    }
    // A quantity that is no echo is newer than what is known here and is taken, except against an
    // unsettled local change, where the weight decides: with 3 here, an arriving 4 is taken and an
    // arriving 2 is not.
    bool theirAmounts = !echoes;
    if (theirAmounts && changedHere == 1) theirAmounts = weight(theirs) > weight(mine);
    return writeMergedLine(connection, rowId, mine, theirs, theirAmounts, myStep, theirStep, myStatus,
                           theirStatus, sentLately, changedHere == 0);
}

// Writes the line only when the result has to go out again: the local amounts stay against a
// version with the same step, the result mixes the two versions, or a line sent lately must be
// answered with theirs. Otherwise it returns false and the line keeps its stored values.
bool SyncRowApplication::writeMergedLine(SqlConnection& connection, const QString& rowId,
                                         const QVariantList& mine, const QVariantList& theirs,
                                         bool theirAmounts, qsizetype myStep, qsizetype theirStep,
                                         const QVariant& myStatus, const QVariant& theirStatus,
                                         bool sentLately, bool unchangedHere) {
    if (myStep == theirStep) {
        // A terminal that changed nothing of the amounts has none of its own
        // to keep: one it sent lately goes out again as the other version,
        // so that what the others hear last is what the changing one keeps.
        theirAmounts = theirAmounts || unchangedHere;
        // Their version wins whole, so there is nothing to send back; storing it is left to the
        // caller.
        if (theirAmounts && !sentLately) return false;
    } else if (theirAmounts == (theirStep > myStep)) {
        return false;
    }
    const QVariantList& amounts = theirAmounts ? theirs : mine;
    // The status is set to "pending" whatever it was, because neither the server nor the other
    // terminals may hold this combination yet.
    runCustomStatement(
        connection,
        "UPDATE sale_items SET quantity = ?, price = ?, total = ?, item_status = ?, "
        "sync_status = 'pending' WHERE id = ?",
        {amounts.at(0), amounts.at(1), amounts.at(2), theirStep > myStep ? theirStatus : myStatus, rowId});
    // Amounts kept from here leave the quantity note alone, so a change made here still counts as
    // such on the next arrival.
    if (theirAmounts) takeLineQuantity(connection, rowId, mine.first(), theirs.first());
    return true;
}

// An SQL expression for use inside a statement on products, whose row it refers to by name; an
// alias for products would break it. A product without movements gives 0, where SUM alone would
// give null.
QString SyncRowApplication::stockOfMovements() {
    return QStringLiteral("COALESCE((SELECT SUM(a.quantity_delta) FROM stock_adjustments a WHERE "
                          "a.business_id = products.business_id AND a.product_id = products.id), 0)");
}

// Only a synced row is moved: a pending one goes out anyway, and a failed one keeps its status.
void SyncRowApplication::sendAgain(SqlConnection& connection, const QString& table, const QString& rowId) {
    if (!isSyncedTable(table)) return;
    connection.execute(
        "UPDATE " + table + " SET sync_status = 'pending' WHERE id = ? AND sync_status = 'synced'", {rowId});
}

// The reverse of sendAgain. A failed row is not settled here.
void SyncRowApplication::settleAsSent(SqlConnection& connection, const QString& table, const QString& rowId) {
    if (!isSyncedTable(table)) return;
    connection.execute(
        "UPDATE " + table + " SET sync_status = 'synced' WHERE id = ? AND sync_status = 'pending'", {rowId});
}

// Gives false when no tombstone is stored for the row, so the caller can tell that there is no
// delete to repeat. The tombstone's earlier status does not matter.
bool SyncRowApplication::sendDeleteAgain(SqlConnection& connection, const QString& businessId,
                                         const QString& table, const QString& rowId) {
    return connection.execute("UPDATE sync_tombstones SET sync_status = 'pending' WHERE business_id = ? AND "
                              "target_table = ? AND target_row_id = ?",
                              {businessId, table, rowId}) > 0;
}

// Writes one row as synced. True when it was written or, if the caller passes "unchanged", when
// the store already held it; false when the row was skipped, is further on here, or waits to be
// sent. A number out of range throws RejectedRow. Everything is read and checked before the write,
// so a refused row leaves nothing half done.
bool SyncRowApplication::upsertFromPayload(SqlConnection& connection, const QString& table,
                                           const QJsonObject& payload, PairingCode code,
                                           bool* unchanged) const {
    if (unchanged) *unchanged = false;
    if (!isSyncedTable(table)) {
        log(QStringLiteral("Skip restore for unknown table: %1").arg(table));
        return false;
    }
    QStringList columns;
    QVariantList values;
    for (const QString& column : writableColumns(table)) {
        // A column the payload leaves out is not named in the statement, so an existing row keeps
        // its value and a new one gets the column's default. The payload's own sync_status
        // describes another terminal's state and is ignored.
        if (!payload.contains(column) || column == QLatin1String("sync_status")) continue;
        const QJsonValue raw = payload.value(column);
        std::optional<QVariant> value = storedValue(table, column, raw);
        // One array or object refuses the whole row, while a bad picture path below costs only its
        // own column.
        if (!value) {
            log(QStringLiteral("Skip restore row for %1: %2 is not a plain value").arg(table, column));
            return false;
        }
        requireNumberInRange(table, column, raw);
        if (isAssetColumn(table, column) && value->typeId() == QMetaType::QString &&
            !isAcceptableAssetReference(value->toString())) {
            log(QStringLiteral("Dropped %1.%2 of row %3: not a picture path")
                    .arg(table, column, payload.value("id").toString()));
            continue;
        }
        // A number or a boolean is no picture path and is dropped without a log line. Null goes
        // through and clears the picture.
        if (isAssetColumn(table, column) && !value->isNull() && value->typeId() != QMetaType::QString)
            continue;
        columns << column;
        values << *value;
    }
    if (!columns.contains(QLatin1String("id"))) {
        log(QStringLiteral("Skip restore row for %1: id missing").arg(table));
        return false;
    }
    const QString id = values.at(columns.indexOf(QLatin1String("id"))).toString();
    // Spares the write when nothing would change. It runs only for a caller that asks, because
    // true then no longer means that a row was written.
    if (unchanged && holdsAlready(connection, table, columns, values, code)) {
        *unchanged = true;
        return true;
    }
    // Rival::same and Rival::remote both go on to the write. Tie::arriving lets the version that
    // came in win whenever neither is further on.
    if (rivalOf(connection, table, id, payload, Tie::arriving) == Rival::local) {
        log(QStringLiteral("Kept %1/%2: it is further on than the version that arrived").arg(table, id));
        return false;
    }
    std::optional<SqlRow> heldQuantity;
    // Read before the upsert, which overwrites it. A line that is not stored yet gives nothing,
    // and no quantity note is made for it.
    if (table == QLatin1String("sale_items") && columns.contains(QLatin1String("quantity")))
        heldQuantity = connection.selectOne("SELECT quantity FROM sale_items WHERE id = ? LIMIT 1", {id});
    // Written rows arrive as sent; they must not go back out with the next push.
    columns << QStringLiteral("sync_status");
    values << QStringLiteral("synced");

    // Every column is inserted, but not every one is updated on a conflict. The id is what the
    // conflict is about, and a pairing code under keepLocal is left out of the update only, so a
    // new business row still receives it.
    QStringList placeholders;
    QStringList assignments;
    for (const QString& column : std::as_const(columns)) {
        placeholders << QStringLiteral("?");
        if (column == QLatin1String("id")) continue;
        if (code == PairingCode::keepLocal && isPairingCode(table, column)) continue;
        assignments << column + " = excluded." + column;
    }
    // The WHERE spares a row that still waits to be sent: the statement then changes nothing, and
    // the method returns false.
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT(id) DO UPDATE SET %4 "
                                       "WHERE %1.sync_status NOT IN ('pending', 'failed')")
                            .arg(table, columns.join(", "), placeholders.join(", "), assignments.join(", "));
    const int changed = runCustomStatement(connection, sql, values);
    // Has to follow the upsert directly, as it undoes what the update trigger may have done to the
    // status.
    if (changed > 0) settleSynced(connection, table, id);
    if (changed > 0 && heldQuantity)
        takeLineQuantity(connection, id, heldQuantity->value(0), values.at(columns.indexOf("quantity")));
    return changed > 0;
}

// Deletes in three ways: payment methods and expenses keep their row and get a deleted_at,
// products, categories and customers go through deleteBusinessRow, and sale items are removed
// outright. Any other table is logged and left alone.
bool SyncRowApplication::applyDeleteFromPayload(SqlConnection& connection, const QString& businessId,
                                                const QJsonObject& payload, const QString& rowId,
                                                const QString& table, const QDateTime& now) const {
    if (table == QLatin1String("payment_methods") || table == QLatin1String("expenses")) {
        // The payload must name the business itself for these two tables; the UPDATE below also
        // checks the stored row's business.
        const QString named = payload.value("business_id").toString();
        if (named.isEmpty()) {
            log(QStringLiteral("Skip delete op for %1/%2: missing business_id").arg(table, rowId));
            return false;
        }
        if (named != businessId) return false;
        // A delete without a readable time is dated "now", because a null deleted_at would leave
        // the row undeleted.
        const QDateTime deletedAt = toDateTimeOrNull(payload.value("deleted_at")).value_or(now);
        // A row that waits to be sent is not marked: its local change goes out first, and the
        // method returns false.
        const int changed =
            runCustomStatement(connection,
                               "UPDATE " + table +
                                   " SET deleted_at = ?, sync_status = ? WHERE id = ? AND business_id = ? "
                                   "AND sync_status NOT IN ('pending', 'failed')",
                               {deletedAt, QStringLiteral("synced"), rowId, businessId});
        if (changed > 0) settleSynced(connection, table, rowId);
        return changed > 0;
    }
    if (table == QLatin1String("products") || table == QLatin1String("categories") ||
        table == QLatin1String("customers")) {
        return deleteBusinessRow(connection, businessId, table, rowId);
    }
    // Returns true even when no such item was stored, since the result the delete asks for holds
    // either way.
    if (table == QLatin1String("sale_items")) {
        // An item whose sale has not arrived belongs to no business yet.
        runCustomStatement(connection,
                           "DELETE FROM sale_items WHERE id = ? AND (sale_id IN (SELECT id FROM sales WHERE "
                           "business_id = ?) OR sale_id NOT IN (SELECT id FROM sales))",
                           {rowId, businessId});
        return true;
    }
    log(QStringLiteral("Delete op ignored for table=%1 row=%2 (no local tombstone support)")
            .arg(table, rowId));
    return false;
}

// Removes a row after clearing what refers to it, or keeps and logs it when that cannot be done
// inside the business. It does not look at sync_status, so a row waiting to be sent is deleted as
// well.
bool SyncRowApplication::deleteBusinessRow(SqlConnection& connection, const QString& businessId,
                                           const QString& table, const QString& rowId) const {
    const auto kept = [&](const char* reason) {
        log(QStringLiteral("Kept %1/%2: %3").arg(table, rowId, QLatin1String(reason)));
        return false;
    };
    // The clearing below stays inside the business; a reference from any
    // other row keeps the row instead of leaving that row pointing at nothing.
    if (table == QLatin1String("products")) {
        // A product named by a sale line or a movement is kept whoever owns that line, because
        // past sales still need it.
        if (connection.selectOne("SELECT 1 FROM sale_items WHERE product_id = ? LIMIT 1", {rowId}) ||
            connection.selectOne("SELECT 1 FROM stock_adjustments WHERE product_id = ? LIMIT 1", {rowId}))
            return kept("sale items or stock movements name it");
    } else if (table == QLatin1String("categories")) {
        // Asked before the clearing, so a refusal leaves every product's category as it was.
        if (connection.selectOne("SELECT 1 FROM products WHERE category_id = ? AND business_id != ? LIMIT 1",
                                 {rowId, businessId}))
            return kept("another business's products name it");
        // The references go before the row, so at no point does a product name a category that is
        // gone.
        connection.execute("UPDATE products SET category_id = NULL WHERE category_id = ? AND business_id = ?",
                           {rowId, businessId});
    } else if (table == QLatin1String("customers")) {
        if (connection.selectOne("SELECT 1 FROM sales WHERE customer_id = ? AND business_id != ? LIMIT 1",
                                 {rowId, businessId}))
            return kept("another business's sales name it");
        connection.execute("UPDATE sales SET customer_id = NULL WHERE customer_id = ? AND business_id = ?",
                           {rowId, businessId});
    } else if (table != QLatin1String("restaurant_tables")) {
        return false;
    }
    // The business stays in the condition, so a foreign row with this id survives. True is
    // returned even when nothing matched.
    connection.execute("DELETE FROM " + table + " WHERE id = ? AND business_id = ?", {rowId, businessId});
    return true;
}

// Whole numbers are seconds since the epoch. Anything that yields no valid time, a boolean
// included, gives nothing and does not throw.
std::optional<QDateTime> SyncRowApplication::toDateTimeOrNull(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime at = value.toDateTime();
        return at.isValid() ? std::optional(at) : std::nullopt;
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return fromSeconds(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // Checked before the cast, which is undefined for a double that qint64 cannot hold.
        if (!std::isfinite(number) || std::abs(number) > 9.0e15) return std::nullopt;
        return fromSeconds(qint64(std::trunc(number)));
    }
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        if (text.isEmpty()) return std::nullopt;
        // A text of ASCII digits alone is read as seconds, so "20240115" is a number of seconds
        // and not a date. A sign or any other character sends the text to the ISO reading.
        bool digitsOnly = true;
        for (const QChar c : text)
            digitsOnly = digitsOnly && c.isDigit() && c.unicode() < 128;
        if (digitsOnly) {
            bool ok = false;
            const qint64 seconds = text.toLongLong(&ok);
            // Digits too long for a qint64, or seconds outside the range of QDateTime, fall
            // through to the ISO reading as well.
            if (ok) {
                if (auto at = fromSeconds(seconds)) return at;
            }
        }
        return fromIso(text);
    }
    default:
        return std::nullopt;
    }
}

std::optional<QDateTime> SyncRowApplication::toDateTimeOrNull(const QJsonValue& value) {
    if (value.isDouble()) {
        // scalar gives a whole number as a qint64, so it takes the integer branch and is not
        // passed through a double.
        const std::optional<QVariant> bound = scalar(value);
        return toDateTimeOrNull(bound.value_or(QVariant()));
    }
    return toDateTimeOrNull(value.toVariant());
}

// Only dates are converted; any other value is returned as it came. An invalid date is stored as
// null.
QVariant SyncRowApplication::toSqliteBindValue(const QVariant& value) {
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime at = value.toDateTime();
        if (!at.isValid()) return QVariant();
        // Whole seconds, rounded down also before the epoch.
        const qint64 ms = at.toMSecsSinceEpoch();
        // Integer division cuts toward zero, so negative values are rounded by hand: -1500 ms
        // gives -(2499 / 1000) = -2 and -1000 ms gives -1, while 1500 ms gives 1.
        return QVariant(qint64(ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000)));
    }
    return value;
}

// Converts each value first, so a date is stored as seconds here as everywhere else. The result is
// that of execute, which the callers read as the number of rows changed.
int SyncRowApplication::runCustomStatement(SqlConnection& connection, const QString& sql,
                                           const QVariantList& values) {
    QVariantList bound;
    bound.reserve(values.size());
    for (const QVariant& value : values)
        bound << toSqliteBindValue(value);
    return connection.execute(sql, bound);
}

// Lets another device keep a code that this terminal also uses. Nothing happens unless the payload
// has an id, a code and a readable creation time, since the older of the two devices keeps the
// code. The value returned by yieldCodeHeldTwice is the code this terminal goes on with.
void SyncRowApplication::yieldDeviceCodeTo(SqlConnection& connection, AppDatabase& database,
                                           const QString& businessId, const QJsonObject& payload,
                                           const SyncLogger& log) {
    const QJsonValue id = payload.value(QLatin1String("id"));
    const QJsonValue code = payload.value(QLatin1String("device_code"));
    const std::optional<QDateTime> createdAt = toDateTimeOrNull(payload.value(QLatin1String("created_at")));
    if (!id.isString() || !code.isString() || !createdAt) return;
    const std::optional<QString> moved =
        sale_numbering::yieldCodeHeldTwice(connection, database.businessDevices(), database.preferenceStore(),
                                           businessId, id.toString(), code.toString(), *createdAt);
    if (moved && log) {
        log(QStringLiteral("Device code %1 of business %2 is held by the older device %3: this terminal "
                           "numbers its next sales as %4")
                .arg(code.toString(), businessId, id.toString(), *moved));
    }
}

// Unknown names are dropped and repeated ones collapse in the set; with none left, nobody is told.
void SyncRowApplication::notifyTablesUpdated(SqlConnection& connection, const QStringList& tables) {
    QSet<QString> known;
    for (const QString& table : tables) {
        if (isSyncedTable(table)) known.insert(table);
    }
    if (!known.isEmpty()) connection.markTablesChanged(known);
}

// Compares only the columns about to be written, so a column the payload left out cannot make a
// difference. The columns must contain "id", which upsertFromPayload makes sure of first. A row
// that is pending or failed never counts as held, even with equal values.
bool SyncRowApplication::holdsAlready(SqlConnection& connection, const QString& table,
                                      const QStringList& columns, const QVariantList& values,
                                      PairingCode code) {
    // IS compares as the column would store the value (its affinity), nulls alike.
    QString sql = "SELECT 1 FROM " + table + " WHERE id = ? AND sync_status = 'synced'";
    QVariantList bound{values.at(columns.indexOf(QLatin1String("id")))};
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QString& column = columns.at(i);
        if (column == QLatin1String("id")) continue;
        // The update would not touch the code here either, so a differing one is no reason to
        // write.
        if (code == PairingCode::keepLocal && isPairingCode(table, column)) continue;
        sql += " AND " + column + " IS ?";
        bound << toSqliteBindValue(values.at(i));
    }
    return connection.selectOne(sql + " LIMIT 1", bound).has_value();
}

// Meant for directly after a write that set "synced": where the trigger turned the row to
// "pending", this puts it back, as the row would otherwise be sent out again as a local change.
// The table name is joined in unchecked, so callers pass one they have already checked.
void SyncRowApplication::settleSynced(SqlConnection& connection, const QString& table, const QString& id) {
    // The value differs from the old one, so the update trigger leaves it.
    connection.execute(
        "UPDATE " + table + " SET sync_status = 'synced' WHERE id = ? AND sync_status = 'pending'", {id});
}

} // namespace quorvane
