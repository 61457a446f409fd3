#pragma once

#include "core/sync/sync_service.h"

#include <QFuture>
#include <QList>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace quorvane::test {

// A sync engine that answers restores as the test says: a number of rows,
// optionally after a business appears, or a failure. A held restore waits
// until release().
class FakeSyncService : public SyncService {
public:
    int rows = 0;
    QString failure;                 // non-empty: the restore throws this text
    bool unavailable = false;        // the restore throws as a build without sync does
    bool codeReplaced = false;       // the restore throws as for a pairing code replaced since
    std::function<void()> onRestore; // runs when the restore is asked for
    bool hold = false;
    QStringList syncCodes;
    QStringList recoveryCodes;

    struct PolicyPush {
        QString businessId;
        bool enabled = false;
        QString syncCode;
        bool operator==(const PolicyPush&) const = default;
    };
    QList<PolicyPush> policyPushes;
    QString policyFailure; // non-empty: the policy push throws this text
    int runs = 0;
    // As the engine after a failed run: runs asked for before the wait ends
    // do nothing, until the wait is cleared.
    bool retryWaitPending = false;
    // What regeneratePairingCode answers: the code, or a failure when set.
    QString regeneratedCode = QStringLiteral("NEWCODE234");
    QString regenerateFailure;
    QStringList regenerated;

    QCoro::Task<void> runOnce(bool) override {
        if (!retryWaitPending) ++runs;
        co_return;
    }
    void clearRetryBackoff() override { retryWaitPending = false; }
    QCoro::Task<void> pushRemoteSyncPolicy(QString businessId, bool enabled, QString syncCode) override {
        policyPushes.append({businessId, enabled, syncCode});
        if (!policyFailure.isEmpty()) throw std::runtime_error(policyFailure.toStdString());
        co_return;
    }
    QCoro::Task<QString> regeneratePairingCode(QString businessId) override {
        regenerated << businessId;
        if (!regenerateFailure.isEmpty()) throw std::runtime_error(regenerateFailure.toStdString());
        co_return regeneratedCode;
    }
    QCoro::Task<int> restoreBusinessFromSyncCode(QString code, bool) override {
        syncCodes << code;
        co_return co_await answer();
    }
    QCoro::Task<int> restoreBusinessFromRecoveryCode(QString code) override {
        recoveryCodes << code;
        co_return co_await answer();
    }
    // "stop" and "start" in the order they were asked for.
    QStringList lifecycle;
    void stop() override { lifecycle << QStringLiteral("stop"); }
    void start() override { lifecycle << QStringLiteral("start"); }

    void release() {
        if (m_gate) m_gate->finish();
    }

private:
    QCoro::Task<int> answer() {
        if (onRestore) onRestore();
        if (hold) {
            m_gate = std::make_unique<QPromise<void>>();
            m_gate->start();
            QFuture<void> gate = m_gate->future();
            co_await gate;
        }
        if (unavailable) throw SyncUnavailableException("No sync server is configured");
        if (codeReplaced) throw PairingCodeReplacedException("This pairing code was replaced by a newer one");
        if (!failure.isEmpty()) throw std::runtime_error(failure.toStdString());
        co_return rows;
    }

    std::unique_ptr<QPromise<void>> m_gate;
};

} // namespace quorvane::test
