#pragma once

#include "core/widgets/app_dialog.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

class AppScope;
class AppTextField;
class CategoryIconPicker;
class CategoryRepository;
class Clock;

// Creates a category of a business from a name and an icon. Stays open
// when the store fails, so the user can try again.
class NewCategoryDialog : public AppDialog {
    Q_OBJECT
public:
    NewCategoryDialog(std::shared_ptr<CategoryRepository> repository, Clock& clock, const QString& businessId,
                      QWidget* parent = nullptr);

    std::optional<QString> createdId() const { return m_createdId; }
    AppTextField* nameField() const { return m_name; }
    CategoryIconPicker* picker() const { return m_picker; }
    QCoro::Task<void> submit();

private:
    std::shared_ptr<CategoryRepository> m_repository;
    Clock& m_clock;
    QString m_businessId;
    AppTextField* m_name;
    CategoryIconPicker* m_picker;
    QString m_icon = QStringLiteral("restaurant");
    bool m_saving = false;
    std::optional<QString> m_createdId;
};

// Sets the 400 px width of a category dialog's content, narrower on a window
// too narrow to hold the dialog, never narrower than the content needs.
void fitCategoryDialogContent(QWidget* content, const QWidget* parent);

// Opens the dialog over parent; done hears the new category's id, or nothing
// when the dialog was cancelled. done is not called when parent goes first.
void showNewCategoryDialog(AppScope& scope, const QString& businessId, QWidget* parent,
                           std::function<void(const std::optional<QString>&)> done = {});

} // namespace quorvane
