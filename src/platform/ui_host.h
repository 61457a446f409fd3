#pragma once

class QWidget;

namespace quorvane {

// The host program's main window as the application sees it: the place the
// root widget of the user interface goes.
class UiHost {
public:
    virtual ~UiHost() = default;
    virtual void setRootWidget(QWidget* root) = 0;
    virtual QWidget* window() const = 0;
};

} // namespace quorvane
