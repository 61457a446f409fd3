#pragma once

#include "core/state/clock.h"
#include "core/state/live_source.h"
#include "core/widgets/app_screen.h"
#include "features/customers/domain/customer_entity.h"

#include <QAbstractButton>
#include <QList>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace quorvane {

class AppButton;
class AppIconView;
class CustomerRepository;

// Customers whose lower-cased name contains the lower-cased query, or whose
// phone as stored contains it; all of them for an empty query. Order kept.
QList<CustomerEntity> filterCustomers(const QList<CustomerEntity>& customers, const QString& query);

// The customers of a business to pick from, with a quick-add form. Emits
// chosen() with the tapped or newly added customer; the opener closes it.
class CustomerPickerSheet : public AppScreen {
    Q_OBJECT
public:
    CustomerPickerSheet(QList<CustomerEntity> customers, std::optional<CustomerEntity> selected,
                        QString businessId, std::shared_ptr<CustomerRepository> repository, Clock& clock,
                        QWidget* parent = nullptr);

    void setQuery(const QString& query);
    void setQuickAddOpen(bool open);
    bool isQuickAddOpen() const { return m_quickAddOpen; }
    bool isSaving() const { return m_saving; }
    // The names listed, in order.
    QStringList listedNames() const;
    void quickAdd();

signals:
    void chosen(const CustomerEntity& customer);

protected:
    void retranslate() override;
    void restyle() override;

private:
    void rebuildList();

    QList<CustomerEntity> m_customers;
    std::optional<CustomerEntity> m_selected;
    QString m_businessId;
    std::shared_ptr<CustomerRepository> m_repository;
    Clock& m_clock;
    QString m_query;
    bool m_quickAddOpen = false;
    bool m_saving = false;

    QLabel* m_title;
    AppButton* m_toggle;
    QLineEdit* m_search;
    QWidget* m_form;
    QLineEdit* m_name;
    QLineEdit* m_phone;
    AppButton* m_add;
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
};

// The checkout's customer row: the selected customer, or the walk-in
// caption; a tap opens the picker. Choosing the walk-in customer is the
// same as choosing none.
class CustomerSelectorRow : public QAbstractButton {
    Q_OBJECT
public:
    using OnChanged = std::function<void(const std::optional<CustomerEntity>&)>;

    CustomerSelectorRow(Family<QString, QList<CustomerEntity>>& customers,
                        std::function<std::shared_ptr<CustomerRepository>()> repository, Clock& clock,
                        QString businessId, std::optional<CustomerEntity> selected, OnChanged onChanged,
                        QWidget* parent = nullptr);

    void setSelected(const std::optional<CustomerEntity>& selected);
    // Opens the sheet; returns it so tests can drive it.
    CustomerPickerSheet* openPicker();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Watch<QList<CustomerEntity>> m_customers;
    std::function<std::shared_ptr<CustomerRepository>()> m_repository;
    Clock& m_clock;
    QString m_businessId;
    std::optional<CustomerEntity> m_selected;
    OnChanged m_onChanged;
};

} // namespace quorvane
