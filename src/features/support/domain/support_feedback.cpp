/*
 * Maps each feedback category to the text sent to the server; dataDeletion is the one whose text
 * differs from its enumerator.
 */
#include "features/support/domain/support_feedback.h"

namespace quorvane {

QString supportCategoryWireName(SupportFeedbackCategory category) {
    switch (category) {
    case SupportFeedbackCategory::bug:
        return QStringLiteral("bug");
    case SupportFeedbackCategory::feature:
        return QStringLiteral("feature");
    case SupportFeedbackCategory::question:
        return QStringLiteral("question");
    case SupportFeedbackCategory::dataDeletion:
        return QStringLiteral("data_deletion");
    case SupportFeedbackCategory::other:
        break;
    }
    // A value outside the enumerators ends here too, so the text is never empty.
    return QStringLiteral("other");
}

} // namespace quorvane
