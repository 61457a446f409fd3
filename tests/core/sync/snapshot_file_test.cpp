/*
 * Checks a reader that opens a JSON snapshot from disk and hands out its table rows in pages, with
 * QJsonDocument as the reference. Each body is written to a temporary directory and opened from
 * there. Well-formed objects must give the same head, table names and rows as a parse of the whole
 * document. Malformed JSON opens but reports that it is no object, while bytes that are not UTF-8
 * make opening throw. The last test looks for the first table with an unusable row id.
 */
#include "core/sync/snapshot_file.h"
#include "core/sync/sync_http.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorvane {

namespace {

class SnapshotFileTest : public ::testing::Test {
protected:
    // Each call takes the next number as file name, so several bodies in one test do not overwrite
    // each other. The local QFile closes on return, which flushes the bytes before the caller
    // opens the path.
    QString write(const QByteArray& body) {
        const QString path = dir.filePath(QString::number(++files));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body);
        return path;
    }

    QTemporaryDir dir;
    int files = 0;
};

// The rows of each table as QJsonDocument reads the whole body.
QHash<QString, QList<QJsonObject>> wholeRows(const QByteArray& body) {
    QHash<QString, QList<QJsonObject>> rows;
    const QJsonObject tables = QJsonDocument::fromJson(body).object().value("tables").toObject();
    for (auto table = tables.begin(); table != tables.end(); ++table) {
        if (!table->isArray()) continue;
        // Creates the entry before looking at any row, so an empty list still counts as a table
        // with no rows, while a member that is not a list gets no entry. For
        // {"products":[1,{"id":"a"}],"sales":{},"empty":[]} the result is products with one row
        // and empty with none.
        QList<QJsonObject>& into = rows[table.key()];
        for (const QJsonValue& row : table->toArray()) {
            if (row.isObject()) into << row.toObject();
        }
    }
    return rows;
}

} // namespace

TEST_F(SnapshotFileTest, ReadsEveryRowInPagesAsTheWholeDocumentHoldsIt) {
    const struct {
        const char* name;
        QByteArray body;
        // Upper limit for one call of next(). Five rows with a page of 2 need at least three
        // calls.
        qsizetype page;
    } cases[] = {
        {"rows over page boundaries", R"({"ok":true,"tables":{"products":[{"id":"a"},{"id":"b"},{"id":"c"},
            {"id":"d"},{"id":"e"}]},"server_cursor":9})",
         2},
        {"page as long as the list", R"({"tables":{"products":[{"id":"a"},{"id":"b"}]}})", 2},
        {"members that are not rows, lists that are not tables", R"( {"tables":{"products":[1,"x",null,
            {"id":"a"},[{"id":"nested"}],{"id":"b"}],"sales":{"id":"not a list"},"empty":[]},"ok":true} )",
         1},
        // A line break inside text too, as QJsonDocument takes it.
        {"text with escapes, quotes, brackets, breaks and characters beyond ASCII",
         QByteArray(R"({"tables":{"pro\u0064ucts":[{"id":"a\"]}","name":"Caf)") +
             "\xC3\xA9\n\xF0\x9F\x8D\xB0" +
             R"(\\","extra":{"list":[1,2.5e-3,-0,true,false,null],"deep":{"x":[[[]]]}}}]}})",
         3},
        {"a table sent twice: the later one",
         R"({"tables":{"products":[{"id":"old"}],"products":[{"id":"new"}]}})", 5},
        {"tables before the other members", R"({"tables":{"sales":[{"id":"s"}],"businesses":[{"id":"b"}]},
            "ok":true,"auth_epoch":3,"business":{"sync_code":"X"}})",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SnapshotFile file = SnapshotFile::open(write(c.body));
        ASSERT_TRUE(file.isObject());
        EXPECT_TRUE(file.hasTables());
        // The length counts UTF-16 units, not bytes: the accented letter is two bytes but one
        // unit, and the emoji four bytes but two units.
        EXPECT_EQ(file.textLength(), QString::fromUtf8(c.body).size());
        // The head is the object without its tables, so the reference drops that member before
        // comparing.
        QJsonObject head = QJsonDocument::fromJson(c.body).object();
        head.remove("tables");
        EXPECT_EQ(file.head(), head);
        const QHash<QString, QList<QJsonObject>> expected = wholeRows(c.body);
        QStringList tables = file.tables();
        // Both name lists are sorted because QHash returns its keys in no fixed order.
        std::sort(tables.begin(), tables.end());
        QStringList expectedTables = expected.keys();
        std::sort(expectedTables.begin(), expectedTables.end());
        EXPECT_EQ(tables, expectedTables);
        for (const QString& table : expectedTables) {
            SnapshotFile::Rows rows = file.rows(table);
            QList<QJsonObject> read;
            while (!rows.atEnd()) {
                const QList<QJsonObject> page = rows.next(c.page);
                EXPECT_LE(page.size(), c.page);
                read << page;
            }
            // Joined together, the pages must match in order as well as content, so a row lost,
            // repeated or swapped at a page boundary shows up here.
            EXPECT_EQ(read, expected.value(table)) << table.toStdString();
        }
    }
}

TEST_F(SnapshotFileTest, TellsABodyThatIsNotOneObjectAndRefusesOneThatIsNotUtf8) {
    const QByteArray rows = R"({"ok":true,"tables":{"products":[{"id":"a","name":"Tea"},{"id":"b"}]}})";
    const struct {
        const char* name;
        QByteArray body;
    } malformed[] = {
        {"cut inside a row", rows.left(rows.indexOf("Tea"))},
        {"cut after the last row", rows.chopped(2)},
        {"something after the object", rows + " {}"},
        {"a comma before a closing bracket", R"({"tables":{"products":[{"id":"a"},]}})"},
        {"a number with a leading zero", R"({"tables":{"products":[{"id":"a","price":01}]}})"},
        {"a word JSON does not know", R"({"tables":{"products":[{"id":nil}]}})"},
        {"a list, not an object", R"([{"tables":{}}])"},
        {"nothing", ""},
    };
    for (const auto& c : malformed) {
        SCOPED_TRACE(c.name);
        // Confirms that QJsonDocument rejects the body as well, so both readers draw the line at
        // the same place.
        EXPECT_FALSE(QJsonDocument::fromJson(c.body).isObject());
        const SnapshotFile file = SnapshotFile::open(write(c.body));
        EXPECT_FALSE(file.isObject());
        EXPECT_FALSE(file.hasTables());
        // No row is offered even where complete ones came before the fault: the body cut after its
        // last row still holds both, and lacks just the two closing braces.
        EXPECT_TRUE(file.rows("products").atEnd());
    }

    const QByteArray notUtf8[] = {
        QByteArray(R"({"tables":{"products":[{"id":"a","name":")") + "\xC3\x28" + R"("}]}})",
        // A surrogate written out, and a body cut inside a character.
        QByteArray(R"({"tables":{"products":[{"id":"a","name":")") + "\xED\xA0\x80" + R"("}]}})",
        QByteArray(R"({"tables":{"products":[{"id":"a","name":")") + "\xF0\x9F",
    };
    // Here open() itself throws, unlike for the malformed JSON above. In the first body C3
    // announces a two-byte character, but 28 cannot continue one. The message prints hex because
    // the bytes are not valid text.
    for (const QByteArray& body : notUtf8) {
        EXPECT_THROW(SnapshotFile::open(write(body)), SyncRequestError) << body.toHex().toStdString();
    }
}

TEST_F(SnapshotFileTest, NamesTheTableOfTheFirstRowIdThatIsNotText) {
    const struct {
        QByteArray tables;
        // Empty when no id is at fault. A null or missing id is accepted; a number or an object is
        // not. In the second case sales precedes customers in the body but not alphabetically, so
        // the answer follows the order of the body.
        std::optional<QString> invalid;
    } cases[] = {
        {R"({"products":[{"id":"a"},{"id":null},{"name":"no id"}]})", std::nullopt},
        {R"({"products":[{"id":"a"}],"sales":[{"id":7}],"customers":[{"id":{"x":1}}]})", "sales"},
        // Only a row's own id counts, not one inside it.
        {R"({"sale_items":[{"id":"i","modifiers":[{"id":3}]}]})", std::nullopt},
    };
    for (const auto& c : cases) {
        const SnapshotFile file = SnapshotFile::open(write(R"({"tables":)" + c.tables + "}"));
        ASSERT_TRUE(file.isObject());
        EXPECT_EQ(file.tableWithInvalidRowId(), c.invalid) << c.tables.toStdString();
    }
}

} // namespace quorvane
