#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QToolButton;
class QVBoxLayout;

namespace quorvane {

class AddBusinessController;
class AppFieldFrame;
class AppButton;
class AppSpinner;
class AppScope;
class AppSwitchRow;
class AppTextField;

// The page that adds a further business. It asks to be closed by its back
// button and once the new business exists.
class AddBusinessScreen : public QWidget {
    Q_OBJECT
public:
    explicit AddBusinessScreen(AppScope& scope, QWidget* parent = nullptr);

    AddBusinessController& controller() const { return *m_controller; }

signals:
    void closeRequested();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildBlockSaleRow();
    void retranslate();
    void pointBackArrow();
    void redraw();

    AddBusinessController* m_controller;
    QToolButton* m_back;
    QLabel* m_title;
    QLabel* m_description;
    AppTextField* m_name;
    AppFieldFrame* m_currencyFrame;
    QComboBox* m_currency;
    AppTextField* m_phone;
    AppFieldFrame* m_addressFrame;
    QPlainTextEdit* m_address;
    QVBoxLayout* m_blockSaleCard;
    AppSwitchRow* m_blockSale = nullptr;
    AppButton* m_create;
    AppSpinner* m_spinner;
    QWidget* m_column;
};

} // namespace quorvane
