/*
 * Checks that restoring a business with no sync server configured throws for a complete code, and
 * reports zero imported rows for one that is blank or too short.
 */
#include "core/sync/inactive_sync_service.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <exception>

namespace quorvane::test {

namespace {

// The rows imported, or the failure's text.
QCoro::Task<QString> outcomeOf(QCoro::Task<int> restore) {
    // A failure inside the restore is rethrown at the co_await, so count and error both become
    // text that one column of the table can hold.
    try {
        co_return QString::number(co_await std::move(restore));
    } catch (const std::exception& e) {
        co_return QString::fromUtf8(e.what());
    }
}

struct StandInRestoreCase {
    const char* name;
    bool recovery;
    const char* code;
    const char* outcome;
};

// Two blanks count as no code. Of the recovery codes, 12 characters without the dashes are too few
// and 32 are enough.
const StandInRestoreCase kStandInRestores[] = {
    {"EmptyPairingCode", false, "  ", "0"},
    {"PairingCode", false, "H4TWX8RB5L", "No sync server is configured"},
    {"RecoveryCodeTooShort", true, "ABCD-EFGH-1234", "0"},
    {"FullRecoveryCode", true, "ABCD-EFGH-JKLM-NPQR-STUV-WXYZ-2345-6789", "No sync server is configured"},
};

class StandInRestore : public ::testing::TestWithParam<StandInRestoreCase> {};

// Without a server a real code must fail visibly instead of looking like a
// business with nothing in it.
TEST_P(StandInRestore, FailsForARealCodeAndImportsNothingOtherwise) {
    const StandInRestoreCase& c = GetParam();
    InactiveSyncService service;
    QCoro::Task<int> restore = c.recovery ? service.restoreBusinessFromRecoveryCode(c.code)
                                          : service.restoreBusinessFromSyncCode(c.code);
    // waitFor runs an event loop until the task ends; the task is moved because it cannot be
    // copied.
    EXPECT_EQ(QCoro::waitFor(outcomeOf(std::move(restore))), c.outcome);
}

INSTANTIATE_TEST_SUITE_P(, StandInRestore, ::testing::ValuesIn(kStandInRestores),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quorvane::test
