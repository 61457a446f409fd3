#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace quorvane {

// A business's snapshot as the server sent it, kept in a file: checked
// whole once, then read a few rows at a time, so that a business of any
// size costs the memory of a page of its rows, never of the whole answer.
class SnapshotFile {
public:
    // Checks the file and notes where each table's rows lie. Throws
    // SyncRequestError when its bytes are not UTF-8, as a body read whole
    // would. Reads the whole file: not on the window's thread.
    static SnapshotFile open(const QString& path);

    // Whether the file is one JSON object; nothing else holds when not.
    bool isObject() const { return m_isObject; }
    // Every member but "tables", parsed.
    const QJsonObject& head() const { return m_head; }
    // Whether "tables" is an object.
    bool hasTables() const { return m_hasTables; }
    // Its tables whose rows are a list, in the order the server sent them.
    const QStringList& tables() const { return m_order; }
    // The answer's length as text, in the units a QString counts.
    qint64 textLength() const { return m_textLength; }
    // The table of the first row whose id is neither text nor null.
    const std::optional<QString>& tableWithInvalidRowId() const { return m_invalidIdTable; }

    // A table's row objects in order; members of its list that are not
    // objects are passed over.
    class Rows {
    public:
        // At most count rows; fewer only at the end. Throws std::runtime_error
        // when the file no longer reads as it did when it was opened.
        QList<QJsonObject> next(qsizetype count);
        bool atEnd() const { return m_done; }

    private:
        friend class SnapshotFile;
        struct Reader;
        std::shared_ptr<Reader> m_reader;
        bool m_done = false;
    };
    // Reads from the file afresh; a table it does not hold gives no rows.
    Rows rows(const QString& table) const;
    // Every row of a table at once: for the small ones.
    QList<QJsonObject> allRows(const QString& table) const;

private:
    struct Span {
        qint64 begin = 0; // the list's '['
        qint64 end = 0;   // after its ']'
    };
    QString m_path;
    bool m_isObject = false;
    QJsonObject m_head;
    bool m_hasTables = false;
    QStringList m_order;
    QHash<QString, Span> m_spans;
    qint64 m_textLength = 0;
    std::optional<QString> m_invalidIdTable;
};

} // namespace quorvane
