#pragma once

#include "core/database/app_database.h"
#include "support/fake_clock.h"
#include "support/wait.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace quorvane::test {

// A fresh database file in its own folder, with a clock the test controls.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        db = makeDatabase();
    }

    std::unique_ptr<AppDatabase> makeDatabase() {
        return std::make_unique<AppDatabase>(QStringLiteral("quorvane.db"), clock, m_dir.path());
    }
    QString directory() const { return m_dir.path(); }
    QString filePath() const { return m_dir.filePath(QStringLiteral("quorvane.db.sqlite")); }

    QList<SqlRow> rawSelect(const QString& sql, const QVariantList& params = {}) {
        return db->customSelect(sql, params).result();
    }
    QVariant rawValue(const QString& sql, const QVariantList& params = {}) {
        const QList<SqlRow> rows = rawSelect(sql, params);
        return rows.isEmpty() ? QVariant() : rows.first().value(0);
    }
    void rawExecute(const QString& sql, const QVariantList& params = {}) {
        db->customStatement(sql, params).waitForFinished();
    }

    // A business row to hang other rows on.
    QString insertBusiness(const QString& name = QStringLiteral("Corner Shop")) {
        const QString id = generateUuid();
        auto companion = BusinessesCompanion::insert(name, clock.now());
        companion.id = id;
        db->businesses().insert(companion).waitForFinished();
        return id;
    }

    FakeClock clock;
    std::unique_ptr<AppDatabase> db;

private:
    QTemporaryDir m_dir;
};

// Collects what a live query delivers, on the thread it arrives on.
template <typename T>
struct Emissions {
    QList<T> values;
    QList<QThread*> threads;
    auto receiver() {
        return [this](const T& value) {
            values.append(value);
            threads.append(QThread::currentThread());
        };
    }
};

// Lets queued deliveries arrive, for tests that check nothing more came.
inline void settle(AppDatabase& db) {
    db.run([](SqlConnection&) {}).waitForFinished();
    db.run([](SqlConnection&) {}).waitForFinished();
    waitUntil([] { return false; }, std::chrono::milliseconds(50));
}

} // namespace quorvane::test
