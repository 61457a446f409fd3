/*
 * Answers a view's questions about a row by role, and passes its load-more calls on to two
 * callbacks set through setFetchMore.
 */
#include "core/widgets/app_list_model.h"

namespace quorvane {

QVariant AppListModelBase::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return textAt(index.row());
    if (role == KeyRole) return keyAt(index.row());
    return {};
}

void AppListModelBase::setFetchMore(std::function<bool()> canFetch, std::function<void()> fetch) {
    m_canFetch = std::move(canFetch);
    m_fetch = std::move(fetch);
}

// Without a canFetch callback, or for a child index, no more rows are offered.
bool AppListModelBase::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && m_canFetch && m_canFetch();
}

void AppListModelBase::fetchMore(const QModelIndex& parent) {
    if (!parent.isValid() && m_fetch) m_fetch();
}

} // namespace quorvane

#include "moc_app_list_model.cpp"
