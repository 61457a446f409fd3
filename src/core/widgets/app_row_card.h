#pragma once

#include "core/widgets/app_card.h"

#include <functional>

class QHBoxLayout;

namespace quorvane {

class ElidedLabel;

// One item of a list page: a leading tile, a bold title over a detail line
// (each cut to one line) and trailing buttons. A click anywhere but on a
// trailing button runs the tap action.
class AppRowCard : public AppCard {
    Q_OBJECT
public:
    AppRowCard(QWidget* leading, const QString& title, const QString& detail, std::function<void()> onTap,
               QWidget* parent = nullptr);

    void addTrailing(QWidget* widget);
    ElidedLabel* titleLabel() const { return m_title; }
    ElidedLabel* detailLabel() const { return m_detail; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<void()> m_onTap;
    QHBoxLayout* m_row;
    ElidedLabel* m_title;
    ElidedLabel* m_detail;
};

} // namespace quorvane
