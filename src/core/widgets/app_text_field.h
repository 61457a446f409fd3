#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace quorvane {

// A filled text field whose label sits inside the field while it is empty
// and floats to the top when it has focus or content, with one line under
// it for a helper or an error text.
class AppTextField : public QWidget {
    Q_OBJECT
public:
    explicit AppTextField(const QString& label = {}, QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return m_edit; }
    QString text() const;
    void setText(const QString& text);
    QString label() const { return m_label; }
    void setLabel(const QString& label);
    void setHint(const QString& hint);
    void setHelperText(const QString& text);
    // An empty text clears the error.
    void setErrorText(const QString& text);
    QString errorText() const { return m_error; }
    bool hasError() const { return !m_error.isEmpty(); }
    bool isLabelFloating() const;

signals:
    void textChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class Box;
    void refresh();
    void alignToLayout();

    QString m_label;
    QString m_hint;
    QString m_helper;
    QString m_error;
    Box* m_box;
    QLineEdit* m_edit;
    QLabel* m_message;
};

} // namespace quorvane
