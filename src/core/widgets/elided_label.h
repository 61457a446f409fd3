#pragma once

#include <QLabel>

namespace quorvane {

// One line of plain text, cut with an ellipsis when it does not fit; text()
// stays whole.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quorvane
