// A restore snapshot imported into a store that holds businesses A and B:
// only the snapshot's own business changes, a row that cannot be written is
// skipped, and no reconciliation leaves a row pointing at nothing.
#include "fuzz_support.h"

#include "core/database/app_database.h"
#include "core/database/sql/sql_connection.h"
#include "core/sync/sync_restore.h"
#include "core/sync/wire_numbers.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace quorvane;

// The store is static, so it is built once and serves every input of the run. Input that is not a
// JSON object, or has no `tables` object, is dropped before any import; otherwise the import and
// both checks run in one transaction that ends in a rollback, so the next input starts from the
// same rows.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::TwoBusinessStore store;
    const QJsonDocument document = QJsonDocument::fromJson(fuzz::bytesOf(data, size));
    if (!document.isObject()) return 0;
    const QJsonObject snapshot = document.object();
    const QJsonValue tables = snapshot.value(QLatin1String("tables"));
    if (!tables.isObject()) return 0;
    const QList<SyncRestore::SnapshotTable> rows = SyncRestore::collectSnapshotRows(tables.toObject());
    // The reconcile flag follows the input's length: 8 bytes leave it off, 9 turn it on, so one
    // trailing space after the JSON reaches the other mode with the same document.
    SyncRestore::SnapshotImport import{.businessId = SyncRestore::snapshotBusinessId(rows),
                                       .syncCode = QStringLiteral("FUZZCODE23"),
                                       .reconcileMissingSyncedRows = (size % 2) == 1};
    import.serverCursor = wireWholeNumber(snapshot.value(QLatin1String("server_cursor")), 0).value_or(0);
    import.authEpoch = wireWholeNumber(snapshot.value(QLatin1String("auth_epoch")), 0);
    AppDatabase& db = store.db();
    // The work captures this function's locals by reference, so the wait at the end must stay:
    // they have to outlive it.
    db.run([&](SqlConnection& c) {
          QHash<QString, QString> before;
          for (const QString business : {"A", "B"})
              before.insert(business, fuzz::TwoBusinessStore::businessRows(c, business));
          const QSet<QString> intact = fuzz::TwoBusinessStore::references(c, true);
          try {
              c.transaction([&](SqlConnection& c) {
                  try {
                      SyncRestore::importSnapshotRows(c, db, rows, import);
                  } catch (const SyncRestore::InvalidRowId&) {
                      // The one failure that undoes a whole import by rule.
                      throw fuzz::Rollback{};
                  } catch (const std::exception& e) {
                      fuzz::fail("a row failed the whole import", QString::fromUtf8(e.what()));
                  }
                  for (auto it = before.cbegin(); it != before.cend(); ++it) {
                      // An id that is neither A nor B skips nothing, so both are compared.
                      if (it.key() == import.businessId) continue;
                      const QString after = fuzz::TwoBusinessStore::businessRows(c, it.key());
                      if (after != it.value())
                          fuzz::fail("a restore changed another business's rows",
                                     it.value() + "\n---\n" + after);
                  }
                  // Only references that held before the import count; one broken now but absent
                  // from `intact` is dropped by the intersection.
                  QSet<QString> broken = fuzz::TwoBusinessStore::references(c, false);
                  broken.intersect(intact);
                  if (!broken.isEmpty())
                      fuzz::fail("a row was left pointing at nothing",
                                 QStringList(broken.begin(), broken.end()).join('\n'));
                  // Thrown on success too, so the imported rows do not stay.
                  throw fuzz::Rollback{};
              });
          } catch (const fuzz::Rollback&) {
          }
      }).waitForFinished();
    return 0;
}
