#pragma once

#include "core/widgets/app_screen.h"

#include <QLabel>

class QHBoxLayout;

namespace quorvane {

class AppIconButton;

// The bar across the top of a page: a back arrow when the page can be left,
// the page's title, and the page's own actions at the end of the line. Its
// parts are named from one prefix ("<prefix>TitleBar", "<prefix>Back",
// "<prefix>Title") so tests and assistive tools find them on every page.
class AppTitleBar : public AppScreenHooks<QWidget> {
    Q_OBJECT
public:
    static constexpr int kHeight = 64;

    enum class Back { none, shown };
    AppTitleBar(const QString& objectPrefix, Back back, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // A second line under the title; hidden while empty.
    void setSubtitle(const QString& subtitle);
    QLabel* subtitleLabel() const { return m_subtitle; }
    // A heavier title for pages whose title leads their content (0: the style's own).
    void setTitleWeight(int weight);
    // A badge or icon before the title (nullptr removes it).
    void setLeading(QWidget* leading);
    QString title() const { return m_title->text(); }
    QLabel* titleLabel() const { return m_title; }
    AppIconButton* backButton() const { return m_back; }
    // Placed after the title, in the order added.
    void addAction(QWidget* action);

signals:
    void backRequested();

protected:
    void retranslate() override;
    void restyle() override;

private:
    QHBoxLayout* m_row;
    AppIconButton* m_back = nullptr;
    QLabel* m_title;
    QLabel* m_subtitle;
    QWidget* m_leading = nullptr;
    int m_titleWeight = 0;
};

} // namespace quorvane
