/*
 * Checks that a copied secret is wiped from the clipboard after its delay, unless other text has
 * replaced it by then.
 */
#include "core/widgets/secret_clipboard.h"

#include "support/wait.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

using namespace std::chrono_literals;

TEST(SecretClipboardTest, ClearsTheCodeOnlyWhileItIsStillThere) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    copySecretToClipboard(QStringLiteral("K7Q2ZP"), 50ms);
    EXPECT_EQ(clipboard->text(), QStringLiteral("K7Q2ZP"));
    EXPECT_TRUE(waitUntil([&] { return clipboard->text().isEmpty(); }));

    copySecretToClipboard(QStringLiteral("RECOVERY-CODE"), 50ms);
    clipboard->setText(QStringLiteral("a customer's phone number"));
    // Waits well past the 50 ms delay, so a clear that ignored the new text would have happened by
    // now.
    QTest::qWait(120);
    EXPECT_EQ(clipboard->text(), QStringLiteral("a customer's phone number"));
}

} // namespace
} // namespace quorvane::test
