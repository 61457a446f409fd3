/*
 * Keeps the order of the kitchen statuses in one list and derives the rest from positions in it:
 * rank is the index, next is the following entry, and the last entry stands in for missing or
 * unknown text. Moving or adding an entry therefore changes ranks, and the texts must match the
 * constants.
 */
#include "features/restaurant/kitchen/domain/kitchen_item_status.h"

namespace quorvane {

const QString KitchenItemStatus::statusNew = QStringLiteral("new");
const QString KitchenItemStatus::preparing = QStringLiteral("preparing");
const QString KitchenItemStatus::ready = QStringLiteral("ready");
const QString KitchenItemStatus::completed = QStringLiteral("completed");

const QStringList& KitchenItemStatus::all() {
    static const QStringList statuses{QStringLiteral("new"), QStringLiteral("preparing"),
                                      QStringLiteral("ready"), QStringLiteral("completed")};
    return statuses;
}

bool KitchenItemStatus::isKnown(const QString& status) {
    return all().contains(status, Qt::CaseSensitive);
}

QString KitchenItemStatus::normalize(const QString& status) {
    return isKnown(status) ? status : all().last();
}

QString KitchenItemStatus::normalize(const std::optional<QString>& status) {
    return status ? normalize(*status) : all().last();
}

int KitchenItemStatus::rank(const QString& status) {
    const qsizetype index = all().indexOf(status);
    return index < 0 ? int(all().size() - 1) : int(index);
}

std::optional<QString> KitchenItemStatus::next(const QString& status) {
    const int current = rank(status);
    // From "ready" 2 + 1 is below 4, so "completed" follows; from "completed" 3 + 1 reaches 4 and
    // nothing does.
    if (current + 1 >= all().size()) return std::nullopt;
    return all().at(current + 1);
}

std::optional<QString> KitchenItemStatus::next(const std::optional<QString>& status) {
    if (!status) return std::nullopt;
    return next(*status);
}

} // namespace quorvane
