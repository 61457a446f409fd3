/*
 * Declares the database-backed business repository. It holds nothing but a reference to the
 * database, so its state lives in the tables, and the private helpers work on a connection passed
 * in by a method that has already opened a transaction.
 */
#pragma once

#include "features/business/domain/business_repository.h"

namespace quorvane {

class AppDatabase;
class SqlConnection;

class BusinessRepositoryImpl : public BusinessRepository {
public:
    explicit BusinessRepositoryImpl(AppDatabase& db)
        : m_db(db) {}

    LiveSubscription watchAll(QObject* context, DataCallback<QList<BusinessEntity>> onData,
                              ErrorCallback onError = {}) const override;
    QFuture<QList<BusinessEntity>> listAll() const override;
    QFuture<std::optional<BusinessEntity>> getById(const QString& id) const override;
    QFuture<QString> create(const BusinessEntity& business) const override;
    QFuture<FirstBusinessSetupResult> createFirstBusinessWithAdmin(const QString& adminName,
                                                                   const BusinessEntity& business,
                                                                   const QString& pin) const override;
    QFuture<void> update(const BusinessEntity& business) const override;
    QFuture<void> updateMarkingTreePending(const BusinessEntity& business) const override;

private:
    // The business row and its defaults; returns the new id.
    QString insertWithDefaults(SqlConnection& c, const BusinessEntity& business) const;
    // Call it after the business row exists, on the same connection, so that it sees the
    // categories of the running transaction.
    void ensureDefaultGeneralCategory(SqlConnection& c, const QString& businessId) const;

    // Not owned; it must outlive this object and its pending futures. Being a reference, it lets
    // the const methods write.
    AppDatabase& m_db;
};

} // namespace quorvane
