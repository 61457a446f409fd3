#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <stdexcept>

namespace quorvane {

// A build without a sync engine cannot reach any server; screens word this
// in the user's language rather than showing the English text.
class SyncUnavailableException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The pairing code given to join a business was replaced by a newer one. The
// server still answers to it for a while, so that devices can send what they
// hold, but a device that joined with it would bring the old code back.
class PairingCodeReplacedException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the engine needs from the signed-in session, given by the layers above.
struct SyncSessionHooks {
    // Signs out and removes one business and what hangs off it from this terminal.
    std::function<QCoro::Task<void>(QString businessId)> wipeBusiness{};
};

// The cloud sync engine as the rest of the application sees it. The scope
// owns one for the whole run; it starts its own schedule when created.
class SyncService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SyncService() override = default;

    // One run over every business. A run already going only queues one more;
    // failures inside the run are logged and retried by the engine, never thrown.
    virtual QCoro::Task<void> runOnce(bool isStartupRun = false) = 0;
    // Ends the wait after failed runs, so the next runOnce() runs at once: for
    // a sync the user asked for.
    virtual void clearRetryBackoff() = 0;

    // Sends the owner's sync switch of a business with its pairing code.
    virtual QCoro::Task<void> pushRemoteSyncPolicy(QString businessId, bool enabled, QString syncCode) = 0;

    // Stores a fresh pairing code for a business with online sync on; returns it.
    virtual QCoro::Task<QString> regeneratePairingCode(QString businessId) = 0;

    // Imports a business snapshot from the server; the number of rows imported.
    virtual QCoro::Task<int> restoreBusinessFromSyncCode(QString code,
                                                         bool reconcileMissingSyncedRows = false) = 0;
    virtual QCoro::Task<int> restoreBusinessFromRecoveryCode(QString code) = 0;

    // Cancels timers and connections; the engine does nothing more afterwards.
    virtual void stop() = 0;
    // Takes up the schedule again after stop(), as when the engine was created.
    virtual void start() = 0;

    // A pairing code rotated on another terminal removes its business here.
    virtual void setSessionHooks(SyncSessionHooks) {}

    // True while a restore, a recovery or the start-up profile fetch runs.
    bool restoreInProgress() const { return m_restoreInProgress; }

signals:
    void restoreInProgressChanged(bool inProgress);

protected:
    void setRestoreInProgress(bool inProgress) {
        if (inProgress == m_restoreInProgress) return;
        m_restoreInProgress = inProgress;
        emit restoreInProgressChanged(inProgress);
    }

private:
    bool m_restoreInProgress = false;
};

} // namespace quorvane
