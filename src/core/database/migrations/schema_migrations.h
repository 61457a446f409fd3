#pragma once

#include <QString>

#include <functional>

namespace quorvane {

class AppDatabase;
class SqlConnection;

// Called after the changes of each schema version have run, with that
// version; lets tests stop an upgrade half-way.
using MigrationStepHook = std::function<void(int version)>;

// Brings a store written at schema version `from` to `to` (the current
// version). The changes and the user_version write run in one transaction,
// so a failure leaves the file exactly as it was and the next open retries.
// A store older than version 10 is discarded and rebuilt empty, after a copy
// of it was written beside the file (see backupPathFor). A store newer than
// `to` is left unchanged.
void upgradeSchema(AppDatabase& database, SqlConnection& connection, int from, int to,
                   const MigrationStepHook& afterStep = {});

// Where the copy of a discarded store goes: "<file>.bak", or "<file>.<n>.bak"
// when earlier copies exist, so that none is overwritten.
QString backupPathFor(const QString& databaseFile);

} // namespace quorvane
