#pragma once

#include "core/config/app_config.h"
#include "core/widgets/app_dialog.h"
#include "features/staff/domain/staff_entity.h"

#include <optional>

namespace quorvane {

class AppTextField;
class StaffManagementController;
class StaffRolePicker;
enum class StaffFormProblem;

// Adds a staff member (no member given) or edits one: name, role and PIN.
// Closes itself after a successful write; a refused or failed save keeps it
// open with what was typed.
class StaffUpsertDialog : public AppDialog {
    Q_OBJECT
public:
    StaffUpsertDialog(StaffManagementController& controller, AppFlavor flavor, QString businessId,
                      std::optional<StaffEntity> existing, QWidget* parent = nullptr);

    AppTextField* nameField() const { return m_name; }
    AppTextField* pinField() const { return m_pin; }
    AppTextField* confirmField() const { return m_confirm; }
    StaffRolePicker* rolePicker() const { return m_roles; }
    AppButton* saveButton() const { return m_save; }
    StaffRole role() const { return m_role; }
    bool isSaving() const { return m_saving; }

    void save();

private:
    void setSaving(bool saving);
    void returnKeysAfterRefusal(std::optional<StaffFormProblem> problem, bool roleRefused, QWidget* before);

    StaffManagementController& m_controller;
    QString m_businessId;
    std::optional<StaffEntity> m_existing;
    StaffRole m_role;
    AppTextField* m_name;
    AppTextField* m_pin;
    AppTextField* m_confirm;
    StaffRolePicker* m_roles;
    AppButton* m_cancel;
    AppButton* m_save;
    bool m_saving = false;
};

} // namespace quorvane
