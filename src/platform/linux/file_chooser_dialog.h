#pragma once

#include "platform/file_chooser.h"

namespace quorvane {

// The desktop's save dialog, opening in the documents folder. With
// QUORVANE_SHARE_DIR set (unattended runs) it answers that folder at once.
class FileChooserDialog : public FileChooser {
public:
    std::optional<QString> saveLocation(const QString& suggestedName, const QString& mimeType,
                                        QWidget* parent) override;
};

} // namespace quorvane
