#pragma once

#include "core/state/async_value.h"
#include "core/widgets/app_screen.h"
#include "features/business/effective_business.h"

#include <optional>

class QBoxLayout;
class QProgressBar;
class QStackedLayout;

namespace quorvane {

class AppButton;
class AppComboBox;
class AppFieldFrame;
class AppInlineErrorText;

// The active-business drop-down, open to the administrator only, with the
// administrator's Add business button beside it (under it in narrow windows).
class DashboardBusinessBar : public AppScreen {
    Q_OBJECT
public:
    explicit DashboardBusinessBar(QWidget* parent = nullptr);

    // What to show: the list as loaded, the effective business, and whether
    // the signed-in member may switch and add businesses.
    void present(const AsyncValue<BusinessList>& businesses, const std::optional<QString>& effectiveId,
                 bool admin);
    void setWindowWidth(int windowWidth);

    AppComboBox* dropDown() const { return m_dropDown; }
    AppButton* addButton() const { return m_add; }
    bool addBesideDropDown() const { return m_beside; }

signals:
    void businessChosen(const QString& businessId);
    // With the number of businesses in the list.
    void addBusinessPressed(int businessCount);

protected:
    void retranslate() override;

private:
    QStackedLayout* m_states;
    QProgressBar* m_progress;
    QWidget* m_errorHolder;
    AppInlineErrorText* m_error = nullptr;
    QWidget* m_empty;
    QWidget* m_picker;
    QBoxLayout* m_row;
    AppFieldFrame* m_frame;
    AppComboBox* m_dropDown;
    AppButton* m_add;
    QString m_errorText;
    int m_count = 0;
    bool m_beside = true;
};

} // namespace quorvane
