#pragma once

#include <QFuture>
#include <QString>

namespace quorvane {

class AppDatabase;
class SqlConnection;

// Start-up: gives every business that has no staff row at all a first
// administrator. Reads and checks the configured fallback owner PIN first, so
// a bad setting stops the start-up. Each insert commits on its own; what was
// written before a failure stays and the next start completes the rest.
QFuture<void> seedDatabaseIfEmpty(AppDatabase& db);

// The worker forms, usable inside a caller's transaction.
void ensureLegacyStaffAccounts(SqlConnection& c, AppDatabase& db, const QString& ownerPin);

// A business with no staff row (active or not) gets a copy of the earliest
// administrator of the earliest other business that has one; without such an
// administrator it gets an "Owner" account with ownerPin, unless it is the
// only business and force is false (onboarding makes that one's admin).
void ensureFallbackStaffForBusinessIfNeeded(SqlConnection& c, AppDatabase& db, const QString& businessId,
                                            bool force, const QString& ownerPin);

} // namespace quorvane
