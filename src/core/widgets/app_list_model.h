#pragma once

#include <QAbstractListModel>
#include <QList>

#include <concepts>
#include <functional>

namespace quorvane {

// The untyped half of AppListModel: what a view and the accessibility layer
// ask of a list, and "load more" for a list that holds only a window of its
// rows.
class AppListModelBase : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    // A row's record key: what a view follows when the row moves.
    static constexpr int KeyRole = Qt::UserRole + 100;

    QVariant data(const QModelIndex& index, int role) const override;
    // A windowed list tells here whether older rows wait and how to ask for them.
    void setFetchMore(std::function<bool()> canFetch, std::function<void()> fetch);
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

protected:
    // The row as one line of text: what a screen reader says and tests read.
    virtual QString textAt(int row) const = 0;
    virtual QString keyAt(int row) const = 0;

private:
    std::function<bool()> m_canFetch;
    std::function<void()> m_fetch;
};

// Rows of one record type, kept in the order given. A new list is taken as a
// patch: rows that keep their key at the start and at the end stay, only the
// rows between are removed and inserted, so a view keeps its place and its
// focus when one sale arrives or one expense goes.
template <typename T>
class AppListModel : public AppListModelBase {
public:
    using KeyOf = std::function<QString(const T&)>;
    using TextOf = std::function<QString(const T&)>;

    explicit AppListModel(KeyOf key, TextOf text = {}, QObject* parent = nullptr)
        : AppListModelBase(parent)
        , m_key(std::move(key))
        , m_text(std::move(text)) {}

    const QList<T>& rows() const { return m_rows; }
    const T& at(int row) const { return m_rows.at(row); }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    // The row of the record with this key, or -1.
    int rowOf(const QString& key) const {
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            if (m_key(m_rows.at(i)) == key) return int(i);
        return -1;
    }

    void setRows(QList<T> rows) {
        const qsizetype oldCount = m_rows.size();
        const qsizetype newCount = rows.size();
        qsizetype head = 0;
        while (head < oldCount && head < newCount && m_key(m_rows.at(head)) == m_key(rows.at(head)))
            ++head;
        qsizetype tail = 0;
        while (tail < oldCount - head && tail < newCount - head &&
               m_key(m_rows.at(oldCount - 1 - tail)) == m_key(rows.at(newCount - 1 - tail)))
            ++tail;
        if (head == 0 && tail == 0 && oldCount > 0 && newCount > 0) {
            // Nothing in common: one reset is cheaper than two long patches.
            beginResetModel();
            m_rows = std::move(rows);
            endResetModel();
            return;
        }
        if (oldCount == 0) {
            // The first rows are taken as given: a copy of each would cost a
            // large list's worth of records.
            if (newCount > 0) {
                beginInsertRows({}, 0, int(newCount - 1));
                m_rows = std::move(rows);
                endInsertRows();
            }
            return;
        }
        const qsizetype oldMiddle = oldCount - head - tail;
        const qsizetype newMiddle = newCount - head - tail;
        if (oldMiddle > 0) {
            beginRemoveRows({}, int(head), int(head + oldMiddle - 1));
            m_rows.remove(head, oldMiddle);
            endRemoveRows();
        }
        if (newMiddle > 0) {
            beginInsertRows({}, int(head), int(head + newMiddle - 1));
            QList<T> merged;
            merged.reserve(newCount);
            merged.append(m_rows.mid(0, head));
            merged.append(rows.mid(head, newMiddle));
            merged.append(m_rows.mid(head));
            m_rows = std::move(merged);
            endInsertRows();
        }
        // Kept rows take their new values; a view redraws only the rows that differ.
        qsizetype runStart = -1;
        for (qsizetype i = 0; i <= newCount; ++i) {
            const bool kept = i < head || (i >= newCount - tail && i < newCount);
            bool changed = false;
            if (kept) {
                if constexpr (std::equality_comparable<T>)
                    changed = !(m_rows.at(i) == rows.at(i));
                else
                    changed = true;
                if (changed) m_rows[i] = rows.at(i);
            }
            if (changed && runStart < 0) runStart = i;
            if (!changed && runStart >= 0) {
                emit dataChanged(index(int(runStart)), index(int(i - 1)));
                runStart = -1;
            }
        }
    }

protected:
    QString textAt(int row) const override { return m_text ? m_text(m_rows.at(row)) : QString(); }
    QString keyAt(int row) const override { return m_key(m_rows.at(row)); }

private:
    KeyOf m_key;
    TextOf m_text;
    QList<T> m_rows;
};

} // namespace quorvane
