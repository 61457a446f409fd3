#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace quorvane {
class AppDatabase;
class SqlConnection;
} // namespace quorvane

namespace quorvane::fuzz {

// The application object, made once: image plug-ins and the database worker
// need one.
void ensureApplication();

// A promise of the code did not hold. Thrown through the target, so libFuzzer
// stops and keeps the input, and the corpus replay reports it as a failure.
struct Finding : std::runtime_error {
    using std::runtime_error::runtime_error;
};
[[noreturn]] void fail(const char* what, const QString& detail = {});

QByteArray bytesOf(const uint8_t* data, size_t size);

// Thrown inside a transaction to undo an input's writes.
struct Rollback {};

// A store made by the program's own database code holding two businesses,
// "A" and "B", each with categories, products, customers, staff, a device,
// payment methods, a table, sales with items and payment parts (one an open
// order), stock movements, expenses and a queued delete.
class TwoBusinessStore {
public:
    TwoBusinessStore();
    ~TwoBusinessStore();
    AppDatabase& db() { return *m_db; }

    // Every row of the business as text, the items and payment parts of its
    // sales included: equal before and after means nothing of it changed.
    static QString businessRows(SqlConnection& c, const QString& businessId);
    // The references between rows ("sale_items/A-i1 -> products/A-p1") that
    // lead to a row, and those that lead nowhere.
    static QSet<QString> references(SqlConnection& c, bool intact);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<AppDatabase> m_db;
};

} // namespace quorvane::fuzz
