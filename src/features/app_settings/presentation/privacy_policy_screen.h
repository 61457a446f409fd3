#pragma once

#include "core/widgets/app_screen.h"
#include "features/app_settings/presentation/privacy_policy_markup.h"

#include <optional>

class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace quorvane {

class AppTitleBar;

// The privacy policy shipped with the program, drawn from its own mark-up.
class PrivacyPolicyScreen : public AppScreen {
    Q_OBJECT
public:
    static inline const QString kPolicyAsset = QStringLiteral(":/assets/privacy_policy.md");

    // `asset` is the file to read; tests point it elsewhere.
    explicit PrivacyPolicyScreen(QWidget* parent = nullptr, const QString& asset = kPolicyAsset);

    // The blocks shown; empty until loaded or when the load failed.
    const QList<PolicyBlock>& blocks() const { return m_blocks; }

    // Opens a link of the text in the desktop's browser; other targets are refused.
    static bool openLink(const QString& target);

signals:
    void closeRequested();

protected:
    void retranslate() override;
    void restyle() override;

private:
    void load();
    void rebuildBlocks();

    QString m_asset;
    QList<PolicyBlock> m_blocks;
    bool m_failed = false;
    AppTitleBar* m_titleBar = nullptr;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_content = nullptr;
    // The theme the blocks were made in.
    std::optional<quint64> m_builtTheme;
    QVBoxLayout* m_column = nullptr;
    QLabel* m_error = nullptr;
};

} // namespace quorvane
