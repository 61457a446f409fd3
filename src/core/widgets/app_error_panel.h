#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace quorvane {

// Takes the place of content that could not be loaded: a centred card with
// the message and, when a retry action is given, a "Retry" button.
class AppErrorPanel : public QWidget {
    Q_OBJECT
public:
    explicit AppErrorPanel(const QString& message, std::function<void()> onRetry = {},
                           QWidget* parent = nullptr);

    QString message() const;
    QPushButton* retryButton() const { return m_retry; } // nullptr without a retry action

protected:
    void changeEvent(QEvent* event) override;

private:
    class Card;
    void restyle();
    QLabel* m_message;
    QPushButton* m_retry = nullptr;
};

// A one-line error note inside a form; long text wraps under itself, never
// under the icon.
class AppInlineErrorText : public QWidget {
    Q_OBJECT
public:
    explicit AppInlineErrorText(const QString& message, QWidget* parent = nullptr);
    QString message() const;
    QLabel* label() const { return m_message; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();
    QLabel* m_message;
};

} // namespace quorvane
