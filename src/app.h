#pragma once

#include <QWidget>

namespace quorvane {

class AppScope;

// Root of the user interface.
class QuorvaneApp : public QWidget {
    Q_OBJECT
public:
    explicit QuorvaneApp(AppScope& scope, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppScope& m_scope;
};

} // namespace quorvane
