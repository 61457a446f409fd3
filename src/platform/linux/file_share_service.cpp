/*
 * Saves shared bytes to a file and copies shared text to the clipboard. shareFile settles the path
 * first, from the environment folder or a save dialog, and both routes end in writeFile, which
 * replaces the target as a whole and then reports the path. A failed write throws, while a
 * cancelled dialog returns quietly.
 */
#include "platform/linux/file_share_service.h"

#include "core/widgets/app_snack_bar.h"
#include "l10n/widget_texts.h"

#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

namespace quorvane {

namespace {

// A save dialog leaves no trace on screen, so the page says where the file went.
void writeFile(const QString& path, const QByteArray& bytes, QWidget* parent) {
    QSaveFile file(path);
    // The order matters: commit() runs only after every byte was taken, and until it succeeds a
    // file already at the path keeps its old content.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(("Could not write " + path + ": " + file.errorString()).toStdString());
    if (parent) AppSnackBar::success(parent, textsFor(parent).fileSavedTo(QDir::toNativeSeparators(path)));
}

} // namespace

void FileShareService::shareFile(const QByteArray& bytes, const QString& fileName, const QString& mimeType,
                                 const QString& subject, const QRectF&, QWidget* parent) {
    // Only the last path element is used: a name never leaves the folder.
    const QString name = QFileInfo(fileName).fileName();
    const QString shareDir = qEnvironmentVariable("QUORVANE_SHARE_DIR");
    if (!shareDir.isEmpty()) {
        QDir().mkpath(shareDir);
        writeFile(QDir(shareDir).filePath(name), bytes, parent);
        return;
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Types other than PDF get an empty filter, so the dialog shows all files.
    const QString filter =
        mimeType == QLatin1String("application/pdf") ? QStringLiteral("PDF (*.pdf)") : QString();
    const QString target = QFileDialog::getSaveFileName(parent, subject, QDir(folder).filePath(name), filter);
    if (target.isEmpty()) return; // the user cancelled
    writeFile(target, bytes, parent);
}

bool FileShareService::shareText(const QString& text, const QRectF&, QWidget*) {
    QGuiApplication::clipboard()->setText(text);
    return true;
}

} // namespace quorvane
