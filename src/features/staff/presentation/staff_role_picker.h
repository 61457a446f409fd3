#pragma once

#include "core/config/app_config.h"
#include "features/staff/presentation/staff_role_options.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class QVariantAnimation;

namespace quorvane {

// One role of the picker: its icon above its name.
class StaffRoleTile : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kWidth = 116;

    StaffRoleTile(StaffRoleOption option, QWidget* parent = nullptr);

    StaffRole role() const { return m_option.role; }
    bool isChosen() const { return isChecked(); }
    void setChosen(bool chosen);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Checked tells assistive tools which tile is chosen; a tap only reports.
    void nextCheckState() override {}

private:
    StaffRoleOption m_option;
    bool m_focusRing = false;
    // 0 = plain, 1 = chosen; runs between the two when the choice moves.
    qreal m_emphasis = 0;
    QVariantAnimation* m_animation;
};

// The role tiles of the staff form. It keeps no choice of its own: a tap
// reports the tile's role (also the chosen one's) and the form calls
// setChosen with what it stored.
class StaffRolePicker : public QWidget {
    Q_OBJECT
public:
    StaffRolePicker(AppFlavor flavor, StaffRole chosen, QWidget* parent = nullptr);

    StaffRole chosen() const { return m_chosen; }
    // A role the edition does not offer leaves every tile plain.
    void setChosen(StaffRole role);
    const QList<StaffRoleTile*>& tiles() const { return m_tiles; }

signals:
    void roleTapped(StaffRole role);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    StaffRole m_chosen;
    QList<StaffRoleTile*> m_tiles;
};

} // namespace quorvane
