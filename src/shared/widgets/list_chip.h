#pragma once

#include "core/widgets/app_icons.h"

#include <QAbstractButton>

#include <optional>

namespace quorvane {

// A filter chip of a list: optional icon and label, filled and bold when
// selected. Presented to assistive tools as a checkable button.
class ListChip : public QAbstractButton {
    Q_OBJECT
public:
    ListChip(const QString& text, std::optional<AppIconKind> icon, bool selected, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<AppIconKind> m_icon;
};

} // namespace quorvane
