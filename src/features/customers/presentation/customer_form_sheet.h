#pragma once

#include "core/widgets/app_screen.h"
#include "features/customers/domain/customer_entity.h"

#include <QPointer>

#include <optional>

class QAction;
class QLabel;

namespace quorvane {

class AppButton;
class AppTextField;
class CustomerEditor;

// The add or edit form of one customer, shown in a bottom sheet. It checks
// the name only when saved and asks to close once the customer is stored.
class CustomerFormSheet : public AppScreen {
    Q_OBJECT
public:
    CustomerFormSheet(CustomerEditor& editor, std::optional<CustomerEntity> editing,
                      QWidget* parent = nullptr);

    bool isEdit() const { return m_editing.has_value(); }
    void focusName();
    // The height that shows the whole form without scrolling.
    int preferredHeight() const;
    void submit();

signals:
    void saved();

protected:
    void retranslate() override;
    void restyle() override;

private:
    void follow();

    QPointer<CustomerEditor> m_editor;
    std::optional<CustomerEntity> m_editing;
    QWidget* m_content;
    QLabel* m_title;
    AppTextField* m_name;
    QAction* m_nameIcon;
    AppTextField* m_phone;
    AppTextField* m_email;
    AppTextField* m_note;
    AppButton* m_save;
};

} // namespace quorvane
