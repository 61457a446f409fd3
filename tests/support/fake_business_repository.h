#pragma once

#include "features/business/domain/business_repository.h"

#include <QFuture>
#include <QPromise>

#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace quorvane::test {

// Businesses in memory, for controllers whose tests gain nothing from a
// database file. A set failure makes every write fail with it.
class FakeBusinessRepository : public BusinessRepository {
public:
    // The interface's writes are const; the fake's store is not.
    mutable QList<BusinessEntity> businesses;
    std::exception_ptr failWrites;
    // Creations wait for releaseCreates(), as a slow disk would.
    bool holdCreates = false;

    void releaseCreates() {
        const std::vector<Held> held = std::exchange(m_held, {});
        const bool hold = std::exchange(holdCreates, false);
        for (const Held& creation : held) {
            creation.promise->addResult(create(creation.business).result());
            creation.promise->finish();
        }
        holdCreates = hold;
    }

    LiveSubscription watchAll(QObject*, DataCallback<QList<BusinessEntity>> onData,
                              ErrorCallback = {}) const override {
        onData(businesses);
        return {};
    }
    QFuture<QList<BusinessEntity>> listAll() const override { return QtFuture::makeReadyFuture(businesses); }
    QFuture<std::optional<BusinessEntity>> getById(const QString& id) const override {
        for (const BusinessEntity& business : businesses)
            if (business.id == id) return QtFuture::makeReadyFuture(std::optional(business));
        return QtFuture::makeReadyFuture(std::optional<BusinessEntity>());
    }
    QFuture<QString> create(const BusinessEntity& business) const override {
        if (holdCreates) {
            auto promise = std::make_shared<QPromise<QString>>();
            promise->start();
            m_held.push_back({business, promise});
            return promise->future();
        }
        if (failWrites) return QtFuture::makeExceptionalFuture<QString>(failWrites);
        BusinessEntity stored = business;
        stored.id = QStringLiteral("business-%1").arg(businesses.size() + 1);
        businesses.append(stored);
        return QtFuture::makeReadyFuture(stored.id);
    }
    QFuture<FirstBusinessSetupResult> createFirstBusinessWithAdmin(const QString& adminName,
                                                                   const BusinessEntity& business,
                                                                   const QString&) const override {
        Q_UNUSED(adminName);
        if (failWrites) return QtFuture::makeExceptionalFuture<FirstBusinessSetupResult>(failWrites);
        FirstBusinessSetupResult result;
        result.businessId = create(business).result();
        result.admin.businessId = result.businessId;
        return QtFuture::makeReadyFuture(result);
    }
    QFuture<void> update(const BusinessEntity& business) const override {
        if (failWrites) return QtFuture::makeExceptionalFuture(failWrites);
        for (BusinessEntity& stored : businesses)
            if (stored.id == business.id) stored = business;
        return QtFuture::makeReadyFuture();
    }

private:
    struct Held {
        BusinessEntity business;
        std::shared_ptr<QPromise<QString>> promise;
    };
    mutable std::vector<Held> m_held;
};

} // namespace quorvane::test
