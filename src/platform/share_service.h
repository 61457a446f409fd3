#pragma once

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
};

} // namespace quorvane
