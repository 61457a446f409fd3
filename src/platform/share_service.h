#pragma once

#include "platform/platform_failure.h"

#include <QByteArray>
#include <QRectF>
#include <QString>

class QWidget;

namespace quorvane {

// Hands a file made in memory to the user (on the desktop: a save dialog).
// `anchor` is where a share popover would point, in window coordinates.
// Failures throw.
class ShareService {
public:
    virtual ~ShareService() = default;
    virtual void shareFile(const QByteArray& bytes, const QString& fileName, const QString& mimeType,
                           const QString& subject, const QRectF& anchor, QWidget* parent) = 0;
    // Hands a text to the user's share sheet. True when there is none and the
    // text went to the clipboard instead, which the caller tells the user.
    virtual bool shareText(const QString& text, const QRectF& anchor, QWidget* parent) {
        Q_UNUSED(text);
        Q_UNUSED(anchor);
        Q_UNUSED(parent);
        throw PlatformMissingError(QStringLiteral("text sharing"));
    }
};

} // namespace quorvane
