#pragma once

#include "platform/share_service.h"

namespace quorvane {

// Desktop sharing: the user picks where to save the file. With
// QUORVANE_SHARE_DIR set the file is written there without a dialog.
class FileShareService : public ShareService {
public:
    void shareFile(const QByteArray& bytes, const QString& fileName, const QString& mimeType,
                   const QString& subject, const QRectF& anchor, QWidget* parent) override;
    // No share sheet on the desktop: the text goes to the clipboard.
    bool shareText(const QString& text, const QRectF& anchor, QWidget* parent) override;
};

} // namespace quorvane
