#pragma once

#include "core/sync/sync_service.h"

#include <QFuture>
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
    std::function<void()> onRestore; // runs when the restore is asked for
    bool hold = false;
    QStringList syncCodes;
    QStringList recoveryCodes;

    QCoro::Task<void> runOnce(bool) override { co_return; }
    QCoro::Task<void> pushRemoteSyncPolicy(QString, bool, QString) override { co_return; }
    QCoro::Task<QString> regeneratePairingCode(QString) override { co_return QString(); }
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
            co_await m_gate->future();
        }
        if (unavailable) throw SyncUnavailableException("No sync server is configured");
        if (!failure.isEmpty()) throw std::runtime_error(failure.toStdString());
        co_return rows;
    }

    std::unique_ptr<QPromise<void>> m_gate;
};

} // namespace quorvane::test
