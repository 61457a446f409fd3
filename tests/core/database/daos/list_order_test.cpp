/*
 * Checks that eight lists have a stable order when their rows tie. Each entry of kLists pairs a
 * function that stores one row with a function that reads the ids back in list order. The single
 * test runs every entry with three arrival orders and compares what each one shows. It does not
 * prescribe which order is right, only that all three agree. A new list is covered by adding an
 * entry to the table.
 */
#include "core/database/daos/category_dao.h"
#include "core/database/daos/customer_dao.h"
#include "core/database/daos/expense_dao.h"
#include "core/database/daos/payment_method_dao.h"
#include "core/database/daos/product_dao.h"
#include "core/database/daos/sale_dao_queries.h"
#include "core/database/daos/staff_dao.h"
#include "core/database/daos/stock_adjustment_dao.h"
#include "core/database/database_fixture.h"

#include <functional>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// Rows that tie on every column a list is ordered by reach each terminal in
// another order (a sync pull, a restore); the list must not show that order.
struct ListCase {
    // Names the case in failure traces; its first four characters also go into the row ids, so
    // they must differ between entries.
    const char* list;
    // Stores one row with that id; every row of a case ties with the others.
    std::function<void(AppDatabase&, const QString& businessId, const QString& id, const QDateTime& now)>
        insert;
    // Returns the ids in exactly the order the list gives them; sorting here would hide what the
    // test looks for.
    std::function<QStringList(AppDatabase&, SqlConnection&, const QString& businessId)> ids;
};

// Works for any row type with an id member that fits a QStringList, and keeps the order of the
// rows.
template <typename Row>
QStringList idsOf(const QList<Row>& rows) {
    QStringList ids;
    for (const Row& row : rows)
        ids.append(row.id);
    return ids;
}

// The table is built before any fixture exists, so its functions capture nothing and get the
// database, business and time as arguments.
const ListCase kLists[] = {
    // The sale screen shows these in list order: made in one second, as an
    // import or a quick shop does.
    {"products by creation time",
     [](AppDatabase& db, const QString& b, const QString& id, const QDateTime& now) {
         auto row = ProductsCompanion::insert(b, "Tea", 2, now, now);
         row.id = id;
         // Waiting for each insert makes the order of the calls the order in which the rows are
         // stored.
         db.products().insert(row).waitForFinished();
     },
     [](AppDatabase& db, SqlConnection& c, const QString& b) {
         return idsOf(db.productDao().listByBusiness(c, b));
     }},
    {"categories by creation time",
     [](AppDatabase& db, const QString& b, const QString& id, const QDateTime& now) {
         auto row = CategoriesCompanion::insert(b, "Drinks", now);
         row.id = id;
         db.categories().insert(row).waitForFinished();
     },
     [](AppDatabase& db, SqlConnection& c, const QString& b) {
         return idsOf(db.categoryDao().listByBusiness(c, b));
     }},
    {"staff by name",
     [](AppDatabase& db, const QString& b, const QString& id, const QDateTime& now) {
         auto row = StaffUsersCompanion::insert(b, "Sam", "cashier", "salt", "hash", now);
         row.id = id;
         db.staffUsers().insert(row).waitForFinished();
     },
     [](AppDatabase& db, SqlConnection& c, const QString& b) {
         return idsOf(db.staffDao().listByBusiness(c, b));
     }},
    {"customers by name",
     [](AppDatabase& db, const QString& b, const QString& id, const QDateTime& now) {
         auto row = CustomersCompanion::insert(b, "Nia", now);
         row.id = id;
         db.customers().insert(row).waitForFinished();
     },
     [](AppDatabase& db, SqlConnection& c, const QString& b) {
         return idsOf(db.customers().select(c, CustomerDao::ofBusiness(b)));
     }},
    {"payment methods by sort order",
     [](AppDatabase& db, const QString& b, const QString& id, const QDateTime&) {
         auto row = PaymentMethodsCompanion::insert(b, "Card " + id);
         row.id = id;
         // The names differ through the id, so the tie rests on this shared sort order.
         row.sortOrder = 3;
         db.paymentMethods().insert(row).waitForFinished();
     },
     [](AppDatabase& db, SqlConnection& c, const QString& b) {
         return idsOf(db.paymentMethodDao().listActiveForBusiness(c, b));
     }},
    {"expenses by date",
     [](AppDatabase& db, const QString& b, const QString& id, const QDateTime& now) {
         auto row = ExpensesCompanion::insert(b, "Rent", 10, now, now, now);
         row.id = id;
         db.expenses().insert(row).waitForFinished();
     },
     [](AppDatabase& db, SqlConnection& c, const QString& b) {
         return idsOf(db.expenseDao().listByBusiness(c, b));
     }},
    {"stock movements by time",
     [](AppDatabase& db, const QString& b, const QString& id, const QDateTime& now) {
         auto row = StockAdjustmentsCompanion::insert(b, "product", 1, "restock", now);
         row.id = id;
         db.stockAdjustments().insert(row).waitForFinished();
     },
     [](AppDatabase& db, SqlConnection& c, const QString& b) {
         return idsOf(db.stockAdjustmentDao().listByBusiness(c, b));
     }},
    {"closed sales by time",
     [](AppDatabase& db, const QString& b, const QString& id, const QDateTime& now) {
         // The sale number is the character code of the id's last letter, for example 97 for "a",
         // so the three sales of one business get different numbers and receipt texts while
         // sharing their time.
         auto row =
             SalesCompanion::insert(b, 5, 5, "Cash", now, "device", "AB", id.back().unicode(), "QV-AB-" + id);
         row.id = id;
         // The list under test reads closed sales, so the status is set explicitly before storing.
         row.orderStatus = QStringLiteral("closed");
         db.sales().insert(row).waitForFinished();
     },
     [](AppDatabase& db, SqlConnection& c, const QString& b) {
         return idsOf(db.saleDaoQueries().closedByBusiness(c, b));
     }},
};

class ListOrderTest : public DatabaseTest {};

} // namespace

TEST_F(ListOrderTest, RowsThatTieComeInOneOrderWhateverOrderTheyWereStoredIn) {
    // The same three rows, as one terminal and another received them.
    const QList<QStringList> arrivals{{"a", "b", "c"}, {"c", "a", "b"}, {"b", "c", "a"}};
    // All cases run in one test on the same database, so rows of earlier lists and terminals are
    // still there when a later one is read.
    for (const ListCase& list : kLists) {
        SCOPED_TRACE(list.list);
        QList<QStringList> shown;
        for (qsizetype terminal = 0; terminal < arrivals.size(); ++terminal) {
            // A separate business stands for each terminal, which keeps its three rows apart from
            // those of the other two.
            const QString businessId = insertBusiness();
            // Keeps ids distinct across lists and terminals: for products on the first terminal
            // the prefix is "prod-0-", so row "a" is stored as "prod-0-a".
            const QString prefix =
                QStringLiteral("%1-%2-").arg(QLatin1String(list.list).left(4)).arg(terminal);
            // The rows tie on time only as long as clock.now() gives the same value for each
            // insert.
            for (const QString& name : arrivals[terminal])
                list.insert(*db, businessId, prefix + name, clock.now());
            QStringList names;
            // Cutting the prefix off turns "prod-0-a" and "prod-1-a" both into "a", so the
            // terminals can be compared. The lambda may capture locals by reference because
            // result() blocks until the read is done.
            for (const QString& id :
                 db->read([&](SqlConnection& c) { return list.ids(*db, c, businessId); }).result())
                names.append(id.mid(prefix.size()));
            shown.append(names);
        }
        // Without this check three empty lists would count as equal. A failure here ends the whole
        // test, so the lists after it are not tried.
        ASSERT_EQ(shown[0].size(), 3);
        EXPECT_EQ(shown[1], shown[0]);
        EXPECT_EQ(shown[2], shown[0]);
    }
}
