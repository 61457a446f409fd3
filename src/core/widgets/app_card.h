#pragma once

#include <QWidget>

namespace quorvane {

// A flat rounded card with a thin outline; lay its content out inside it.
class AppCard : public QWidget {
    Q_OBJECT
public:
    explicit AppCard(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quorvane
