#pragma once

#include "core/state/scheduler.h"
#include "core/sync/sync_http.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace quorvane {

// Limits for the deletion request: it is awaited behind a busy button.
HttpLimits accountDeletionLimits();

// Asks the cloud server to delete a business's account. True when the server
// confirmed it ("ok" true); false for a 2xx answer that does not. Throws on a
// transport failure, a status outside 2xx, a body that is not JSON, and for a
// base address the pairing code may not travel to (plain http elsewhere than
// this machine).
QCoro::Task<bool> deleteAccount(QString appType, QString businessId, QString baseUrl, QString syncCode,
                                Scheduler& scheduler, HttpLimits limits = accountDeletionLimits());

} // namespace quorvane
