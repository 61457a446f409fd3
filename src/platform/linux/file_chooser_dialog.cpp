/*
 * Answers where to save a file: a folder named in the environment wins without asking, otherwise
 * the user picks in a dialog. Apart from creating that folder it writes nothing; the caller saves
 * the file.
 */
#include "platform/linux/file_chooser_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>

namespace quorvane {

std::optional<QString> FileChooserDialog::saveLocation(const QString& suggestedName, const QString& mimeType,
                                                       QWidget* parent) {
    // Only the last path element is used: a suggested name never leaves the folder.
    const QString name = QFileInfo(suggestedName).fileName();
    const QString shareDir = qEnvironmentVariable("QUORVANE_SHARE_DIR");
    if (!shareDir.isEmpty()) {
        QDir().mkpath(shareDir);
        return QDir(shareDir).filePath(name);
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // An unknown MIME type gives an invalid QMimeType, and the empty filter then lets the dialog
    // show all files.
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType);
    const QString filter = type.isValid() ? type.filterString() : QString();
    const QString target =
        QFileDialog::getSaveFileName(parent, QString(), QDir(folder).filePath(name), filter);
    // QFileDialog answers a cancelled dialog with an empty string.
    if (target.isEmpty()) return std::nullopt;
    return target;
}

} // namespace quorvane
