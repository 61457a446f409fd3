#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace quorvane {

class CameraScannerController;

// The live camera picture, scaled to cover the view, with the camera's own
// error in its middle when it cannot run. Showing the view starts the camera;
// the page that owns the controller stops it by releasing it.
class CameraScannerView : public QWidget {
    Q_OBJECT
public:
    explicit CameraScannerView(CameraScannerController* controller, QWidget* parent = nullptr);

    void setCornerRadius(int radius);
    // Width ÷ height kept by layouts; 0 fills whatever it is given.
    void setAspectRatio(double ratio);
    double aspectRatio() const { return m_ratio; }
    // The error shown, empty while the camera works.
    QString errorText() const;

    bool hasHeightForWidth() const override { return m_ratio > 0; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<CameraScannerController> m_controller;
    QImage m_frame;
    int m_radius = 0;
    double m_ratio = 0;
};

} // namespace quorvane
