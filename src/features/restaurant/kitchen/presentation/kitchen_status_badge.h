#pragma once

#include <QWidget>

namespace quorvane {

// A pill with a kitchen status in the user's language, coloured per status;
// the full form has the status icon in front. An unknown status reads as
// completed.
class KitchenStatusBadge : public QWidget {
    Q_OBJECT
public:
    explicit KitchenStatusBadge(const QString& status, bool compact = false, QWidget* parent = nullptr);

    // The normalised status.
    const QString& status() const { return m_status; }
    QString text() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_status;
    bool m_compact;
};

} // namespace quorvane
