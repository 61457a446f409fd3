#pragma once

#include "core/widgets/app_screen.h"

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace quorvane {

class AddBusinessController;
class AppButton;
class AppComboBox;
class AppFieldFrame;
class AppTitleBar;
class AppScope;
class AppScrollingPage;
class AppSwitchRow;
class AppTextField;

// The page that adds a further business. It asks to be closed by its back
// button and once the new business exists.
class AddBusinessScreen : public AppScreen {
    Q_OBJECT
public:
    explicit AddBusinessScreen(AppScope& scope, QWidget* parent = nullptr);

    AddBusinessController& controller() const { return *m_controller; }

signals:
    void closeRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void retranslate() override;
    void restyle() override;

private:
    void buildBlockSaleRow();
    void redraw();

    AddBusinessController* m_controller;
    AppTitleBar* m_titleBar;
    QLabel* m_description;
    AppTextField* m_name;
    AppFieldFrame* m_currencyFrame;
    AppComboBox* m_currency;
    AppTextField* m_phone;
    AppFieldFrame* m_addressFrame;
    QPlainTextEdit* m_address;
    QVBoxLayout* m_blockSaleCard;
    AppSwitchRow* m_blockSale = nullptr;
    AppButton* m_create;
    QWidget* m_column;
    AppScrollingPage* m_scroll;
};

} // namespace quorvane
