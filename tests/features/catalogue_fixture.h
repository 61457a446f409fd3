/*
 * Seeds the catalogue tables directly and reads products back by id. SetUp runs the database
 * fixture first, because the business it then inserts needs the open database; that business owns
 * each product whose spec names no other.
 */
#pragma once

#include "core/database/database_fixture.h"

#include <optional>

namespace quorvane::test {

// A database with one business and helpers that put catalogue rows straight
// into the tables.
class CatalogueTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        businessId = insertBusiness();
    }

    struct ProductSpec {
        QString name = QStringLiteral("Tea");
        qint64 stock = 0;
        bool tracksStock = true;
        bool isService = false;
        std::optional<QString> categoryId = std::nullopt;
        std::optional<QString> businessId = std::nullopt; // the fixture's business when none
    };

    QString insertProduct(const ProductSpec& spec) {
        auto companion = ProductsCompanion::insert(spec.businessId.value_or(businessId), spec.name, 2.5,
                                                   clock.now(), clock.now());
        const QString id = generateUuid();
        companion.id = id;
        companion.stockQty = spec.stock;
        companion.tracksStock = spec.tracksStock;
        companion.isService = spec.isService;
        companion.categoryId = spec.categoryId;
        db->products().insert(companion).waitForFinished();
        return id;
    }

    // An id with no row gives a default-constructed Product through value(0), so a missing product
    // shows up as empty fields.
    Product productRow(const QString& id) {
        return db->products().select(QStringLiteral("id = ?"), {id}).result().value(0);
    }

    void markAllSynced(const QString& table) {
        // A placeholder can stand only for a value, so the table name is pasted into the text.
        // Once every row is 'synced', a later 'pending' must come from the code under test.
        rawExecute(QStringLiteral("UPDATE %1 SET sync_status = 'synced'").arg(table));
    }

    QString businessId;
};

} // namespace quorvane::test
