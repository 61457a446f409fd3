#pragma once

#include "features/business/domain/business_repository.h"
#include "support/fake_repository_support.h"
#include "support/fake_staff_repository.h"

#include <QFuture>

#include <exception>

namespace quorvane::test {

// Businesses in memory, for controllers whose tests gain nothing from a
// database file. A set failure makes every write fail with it.
class FakeBusinessRepository : public BusinessRepository {
public:
    // The interface's writes are const; the fake's store is not.
    mutable QList<BusinessEntity> businesses;
    std::exception_ptr failWrites;
    // Creations wait for creates.release() while creates.active is set.
    mutable FakeHold creates;
    // Where the first business's administrator is stored, as the real
    // repository does in the same transaction; none: nowhere.
    FakeStaffRepository* staff = nullptr;
    // The businesses whose rows were all marked for upload, in order.
    mutable QStringList treesMarkedPending;

    LiveSubscription watchAll(QObject* context, DataCallback<QList<BusinessEntity>> onData,
                              ErrorCallback = {}) const override {
        return m_watchers.add(context, [this, onData] { onData(businesses); });
    }
    QFuture<QList<BusinessEntity>> listAll() const override { return QtFuture::makeReadyFuture(businesses); }
    QFuture<std::optional<BusinessEntity>> getById(const QString& id) const override {
        for (const BusinessEntity& business : businesses)
            if (business.id == id) return QtFuture::makeReadyFuture(std::optional(business));
        return QtFuture::makeReadyFuture(std::optional<BusinessEntity>());
    }
    QFuture<QString> create(const BusinessEntity& business) const override {
        return creates.later<QString>([this, business] {
            if (failWrites) return QtFuture::makeExceptionalFuture<QString>(failWrites);
            return QtFuture::makeReadyFuture(store(business));
        });
    }
    QFuture<FirstBusinessSetupResult> createFirstBusinessWithAdmin(const QString& adminName,
                                                                   const BusinessEntity& business,
                                                                   const QString& pin) const override {
        return creates.later<FirstBusinessSetupResult>([this, adminName, business, pin] {
            if (failWrites) return QtFuture::makeExceptionalFuture<FirstBusinessSetupResult>(failWrites);
            FirstBusinessSetupResult result;
            result.businessId = store(business);
            result.admin = StaffEntity{QStringLiteral("admin-of-") + result.businessId, result.businessId,
                                       adminName, StaffRole::admin, true};
            if (staff) result.admin = staff->add(result.businessId, adminName, pin, StaffRole::admin);
            return QtFuture::makeReadyFuture(result);
        });
    }
    QFuture<void> update(const BusinessEntity& business) const override {
        if (failWrites) return QtFuture::makeExceptionalFuture(failWrites);
        for (BusinessEntity& stored : businesses)
            if (stored.id == business.id) stored = business;
        m_watchers.notify();
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> updateMarkingTreePending(const BusinessEntity& business) const override {
        if (failWrites) return QtFuture::makeExceptionalFuture(failWrites);
        treesMarkedPending << business.id;
        return update(business);
    }

private:
    QString store(const BusinessEntity& business) const {
        BusinessEntity stored = business;
        stored.id = QStringLiteral("business-%1").arg(businesses.size() + 1);
        businesses.append(stored);
        m_watchers.notify();
        return stored.id;
    }

    mutable FakeWatchers m_watchers;
};

} // namespace quorvane::test
