/*
 * Puts a secret text on the clipboard and arms a one-shot timer that clears it if it is still
 * there unchanged.
 */
#include "core/widgets/secret_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

namespace quorvane {

void copySecretToClipboard(const QString& secret, std::chrono::milliseconds keep) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(secret);
    // The lambda keeps its own copy of the secret until the timer fires.
    QTimer::singleShot(keep, clipboard, [secret] {
        QClipboard* board = QGuiApplication::clipboard();
        if (board->text() == secret) board->clear();
    });
}

} // namespace quorvane
