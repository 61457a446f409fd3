#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace quorvane {

// One result row of a select: the values keyed by their result column names.
// Rows of one statement share their column index. SQL NULL is an invalid
// QVariant; integers are qint64, reals double, texts QString, blobs QByteArray.
class SqlRow {
public:
    struct Columns {
        QStringList names;
        QHash<QString, int> index;
    };

    SqlRow() = default;
    SqlRow(std::shared_ptr<const Columns> columns, QVariantList values)
        : m_columns(std::move(columns))
        , m_values(std::move(values)) {}

    // The position of the column with this name, or -1.
    int indexOf(const QString& name) const { return m_columns ? m_columns->index.value(name, -1) : -1; }
    bool contains(const QString& name) const { return m_columns && m_columns->index.contains(name); }
    // The value under the name; a missing column reads as NULL.
    QVariant value(const QString& name) const {
        if (!m_columns) return {};
        const auto it = m_columns->index.constFind(name);
        return it == m_columns->index.cend() ? QVariant() : m_values.at(*it);
    }
    QVariant value(int column) const { return m_values.value(column); }
    int size() const { return m_values.size(); }
    QStringList columnNames() const { return m_columns ? m_columns->names : QStringList(); }
    const QVariantList& values() const { return m_values; }
    QVariantMap toMap() const;

private:
    std::shared_ptr<const Columns> m_columns;
    QVariantList m_values;
};

} // namespace quorvane
