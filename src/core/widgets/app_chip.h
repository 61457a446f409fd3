#pragma once

#include <QAbstractButton>

namespace quorvane {

// A filter chip: outlined when off, filled with a check mark when on.
class AppChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit AppChip(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_focusRing = false;
};

} // namespace quorvane
