/*
 * Collects a name and an icon, creates the category through the repository and closes once that
 * has succeeded. Enter in the name field and the create button both start submit(), a coroutine
 * that checks the name, blocks a second run while one is pending and waits for the new id. On
 * failure it shows the error and leaves the dialog open with its input. showNewCategoryDialog()
 * owns the usual lifetime: it opens the dialog without blocking and passes the id on when the
 * dialog finishes.
 */
#include "features/categories/presentation/new_category_dialog.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/state/app_scope.h"
#include "core/state/clock.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/widget_style.h"
#include "features/categories/categories_providers.h"
#include "features/categories/domain/category_repository.h"
#include "features/categories/presentation/category_icon_picker.h"
#include "l10n/widget_texts.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

namespace quorvane {

NewCategoryDialog::NewCategoryDialog(std::shared_ptr<CategoryRepository> repository, Clock& clock,
                                     const QString& businessId, QWidget* parent)
    : AppDialog(textsFor(parent).newCategory(), parent)
    , m_repository(std::move(repository))
    , m_clock(clock)
    , m_businessId(businessId) {
    setObjectName(QStringLiteral("newCategoryDialog"));
    const AppLocalizations texts = textsFor(parent);
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    m_name = new AppTextField(texts.categoryName(), content);
    m_name->setObjectName(QStringLiteral("newCategoryName"));
    connect(m_name->lineEdit(), &QLineEdit::returnPressed, this, [this] { spawnGuarded(submit()); });
    column->addWidget(m_name);
    // The handler uses m_picker, which is assigned only after the picker's constructor returns.
    // That works because the constructor just stores the handler for later clicks.
    m_picker = new CategoryIconPicker(
        m_icon,
        [this](const QString& key) {
            m_icon = key;
            m_picker->setSelectedKey(key);
        },
        texts.categoryIcon(), content);
    column->addWidget(m_picker);
    // Comes after the fields are added, since the width depends on the content's minimum size.
    fitCategoryDialogContent(content, parent);
    setContent(content);
    addAction(texts.cancel(), AppButton::Variant::text, QDialog::Rejected)
        ->setObjectName(QStringLiteral("newCategoryCancel"));
    AppButton* create = addAction(texts.create(), AppButton::Variant::filled, QDialog::Accepted);
    create->setObjectName(QStringLiteral("newCategoryCreate"));
    disconnect(create, &QPushButton::clicked, this, nullptr); // it submits instead of closing
    connect(create, &QPushButton::clicked, this, [this] { spawnGuarded(submit()); });
    // Enter in the name field submits once, not also through a default button.
    for (auto* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);
    m_name->lineEdit()->setFocus();
    screenReady();
}

void fitCategoryDialogContent(QWidget* content, const QWidget* parent) {
    int width = 400;
    if (parent) {
        // The dialog's own padding, and some of the window on either side.
        const int room = parent->window()->width() - 2 * AppSpacing::xxl - 2 * AppSpacing::lg;
        // With room for 300 px the width drops from 400 to 300; if the content needs 320, the last
        // line raises it to 320.
        width = std::min(width, room);
    }
    content->setFixedWidth(std::max(width, content->minimumSizeHint().width()));
}

// Errors from the repository end in the snack bar and do not leave the task.
QCoro::Task<void> NewCategoryDialog::submit() {
    const AppLocalizations texts = textsFor(this);
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        m_name->setErrorText(texts.enterAName());
        co_return;
    }
    m_name->setErrorText(QString());
    // No wait lies between this test and setting the flag, so a second Enter or click on the same
    // thread finds it set and stops.
    if (m_saving) co_return;
    m_saving = true;
    CategoryEntity category;
    category.businessId = m_businessId;
    category.name = name;
    category.iconName = m_icon;
    category.createdAt = m_clock.now();
    // The dialog can be destroyed during the wait. This pointer then turns null, and no member may
    // be touched afterwards.
    QPointer<NewCategoryDialog> self = this;
    QString id;
    try {
        // The local copy keeps the repository alive until the call ends, even if the dialog and
        // its own pointer are gone.
        const auto repository = m_repository;
        id = co_await repository->create(category);
    } catch (...) {
        const QString error = errorText(std::current_exception());
        if (!self) co_return;
        // Cleared so that the next attempt is not turned away.
        m_saving = false;
        AppSnackBar::error(this, texts.couldNotCreate(error));
        co_return;
    }
    if (!self) co_return;
    m_saving = false;
    // Stored before accept(), because that emits finished, whose handler reads createdId().
    m_createdId = id;
    accept();
}

void showNewCategoryDialog(AppScope& scope, const QString& businessId, QWidget* parent,
                           std::function<void(const std::optional<QString>&)> done) {
    auto* dialog =
        new NewCategoryDialog(scope[categoryRepositoryProvider].read(), scope.clock(), businessId, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Runs for every way of finishing: a cancelled dialog has no created id and so passes an empty
    // optional. The deletion on close is deferred, so the dialog can still be read here.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done] {
        if (done) done(dialog->createdId());
    });
    // Returns at once, so callers get the outcome through done and not from this call.
    dialog->open();
}

} // namespace quorvane

#include "moc_new_category_dialog.cpp"
