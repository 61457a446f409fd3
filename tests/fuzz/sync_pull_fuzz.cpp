// A pull answer for business A, applied to a store that also holds business
// B: whatever the answer holds, B's rows stay exactly as they were, a change
// that cannot be written never undoes the rest, and no delete leaves a row
// pointing at nothing.
#include "fuzz_support.h"

#include "core/database/app_database.h"
#include "core/database/sql/sql_connection.h"
#include "core/sync/sync_pull.h"
#include "core/sync/wire_numbers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace quorvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::TwoBusinessStore store;
    const QJsonDocument document = QJsonDocument::fromJson(fuzz::bytesOf(data, size));
    if (!document.isObject()) return 0;
    const QJsonObject answer = document.object();
    // The answer's own numbers are read as the pull reads them.
    wireWholeNumber(answer.value(QLatin1String("server_cursor")), 0);
    wireWholeNumber(answer.value(QLatin1String("auth_epoch")), 0);
    const QJsonArray changes = answer.value(QLatin1String("changes")).toArray();
    AppDatabase& db = store.db();
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    db.run([&](SqlConnection& c) {
          const QString before = fuzz::TwoBusinessStore::businessRows(c, QStringLiteral("B"));
          const QSet<QString> intact = fuzz::TwoBusinessStore::references(c, true);
          try {
              c.transaction([&](SqlConnection& c) {
                  try {
                      SyncPull::applyChanges(c, db, QStringLiteral("A"), changes, now);
                  } catch (const std::exception& e) {
                      fuzz::fail("a change failed the whole answer", QString::fromUtf8(e.what()));
                  }
                  const QString after = fuzz::TwoBusinessStore::businessRows(c, QStringLiteral("B"));
                  if (after != before)
                      fuzz::fail("a pull for A changed B's rows", before + "\n---\n" + after);
                  QSet<QString> broken = fuzz::TwoBusinessStore::references(c, false);
                  broken.intersect(intact);
                  if (!broken.isEmpty())
                      fuzz::fail("a row was left pointing at nothing",
                                 QStringList(broken.begin(), broken.end()).join('\n'));
                  throw fuzz::Rollback{};
              });
          } catch (const fuzz::Rollback&) {
          }
      }).waitForFinished();
    return 0;
}
