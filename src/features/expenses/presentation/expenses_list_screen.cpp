#include "features/expenses/presentation/expenses_list_screen.h"

#include "core/state/app_scope.h"
#include "core/state/clock.h"
#include "core/utils/money_format.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_combo_box.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_error_panel.h"
#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/widget_style.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "features/business/business_providers.h"
#include "features/expenses/expenses_providers.h"
#include "features/expenses/presentation/expense_editor.h"
#include "features/payments/payments_providers.h"
#include "features/payments/presentation/localized_payment_method_name.h"
#include "l10n/widget_texts.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// Categories, notes and method names are typed by users: never markup.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Gone at once, not at the next turn of the event loop.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

} // namespace

struct ExpensesListScreen::Holder {
    Watch<std::optional<BusinessEntity>> business;
    Watch<QList<ExpenseEntity>> expenses;
    Watch<QList<PaymentMethodEntity>> methods;
    QString businessId;
    QString currency = QStringLiteral("USD");
};

ExpensesListScreen::ExpensesListScreen(AppScope& scope, std::function<void()> onBack, QWidget* parent)
    : AppScreen(parent)
    , m_scope(scope)
    , m_holder(std::make_unique<Holder>()) {
    setObjectName(QStringLiteral("expensesListScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(64);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(AppSpacing::sm, 0, AppSpacing::lg, 0);
    if (onBack) {
        auto* back = new AppIconButton(AppIconKind::arrowBack, bar);
        back->setObjectName(QStringLiteral("expensesBack"));
        connect(back, &QAbstractButton::clicked, this, [onBack = std::move(onBack)] { onBack(); });
        row->addWidget(back);
    }
    m_title = new QLabel(bar);
    row->addWidget(m_title, 1);
    m_add = new AppButton(QString(), AppButton::Variant::filled, bar);
    m_add->setObjectName(QStringLiteral("addExpenseButton"));
    connect(m_add, &QAbstractButton::clicked, this, [this] { openDialog(std::nullopt); });
    row->addWidget(m_add);
    column->addWidget(bar);

    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("expensesNotice"));
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setWordWrap(true);
    m_notice->setContentsMargins(24, 24, 24, 24);
    column->addWidget(m_notice, 1);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_body = new QWidget(scroll);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(AppSpacing::lg, AppSpacing::sm, AppSpacing::lg, AppSpacing::lg);
    body->setSpacing(AppSpacing::md);
    m_periodChips = new QHBoxLayout;
    m_periodChips->setSpacing(AppSpacing::sm);
    m_categoryChips = new QHBoxLayout;
    m_categoryChips->setSpacing(AppSpacing::sm);
    body->addLayout(m_periodChips);
    body->addLayout(m_categoryChips);
    auto* summary = new AppCard(m_body);
    summary->setObjectName(QStringLiteral("expensesSummary"));
    auto* summaryRow = new QHBoxLayout(summary);
    summaryRow->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::md);
    auto* totals = new QVBoxLayout;
    m_totalLabel = new QLabel(summary);
    m_total = new QLabel(summary);
    m_total->setObjectName(QStringLiteral("expensesTotal"));
    totals->addWidget(m_totalLabel);
    totals->addWidget(m_total);
    summaryRow->addLayout(totals, 1);
    m_count = new QLabel(summary);
    m_count->setObjectName(QStringLiteral("expensesCount"));
    summaryRow->addWidget(m_count);
    body->addWidget(summary);
    m_list = new QVBoxLayout;
    m_list->setSpacing(10);
    body->addLayout(m_list);
    body->addStretch(1);
    scroll->setWidget(m_body);
    column->addWidget(scroll, 1);
    m_body = scroll;

    m_holder->business = scope[effectiveBusinessProvider].watch([this](const auto&) { bindBusiness(); });
    bindBusiness();
    screenReady();
}

ExpensesListScreen::~ExpensesListScreen() = default;

void ExpensesListScreen::bindBusiness() {
    const std::optional<BusinessEntity> business = m_holder->business.value().valueOr(std::nullopt);
    const QString id = business ? business->id : QString();
    if (business) m_holder->currency = business->currency;
    if (id != m_holder->businessId || !m_editor) {
        m_holder->businessId = id;
        delete m_editor;
        auto& auth = m_scope[authSessionProvider];
        auto& repository = m_scope[expenseRepositoryProvider];
        m_editor = new ExpenseEditor(
            {[&repository] { return repository.read(); }, [&auth] { return auth.currentStaff(); }, id},
            textsFor(this), this);
        connect(m_editor, &ExpenseEditor::notice, this, [this](AppSnackKind kind, const QString& message) {
            AppSnackBar::show(this, message, {}, kind);
        });
        m_holder->expenses.reset();
        m_holder->methods.reset();
        if (!id.isEmpty()) {
            m_holder->expenses =
                m_scope[expensesForBusinessProvider].watch(id, [this](const auto&) { rebuild(); });
            m_holder->methods = m_scope[activePaymentMethodsForBusinessProvider].watch(id);
        }
    }
    rebuild();
}

void ExpensesListScreen::setPeriod(ExpensePeriod period) {
    m_period = period;
    rebuild();
}

void ExpensesListScreen::setCategoryFilter(const std::optional<QString>& category) {
    m_category = category;
    rebuild();
}

void ExpensesListScreen::rebuild() {
    if (!isScreenReady() && m_title == nullptr) return;
    const AppLocalizations texts = textsFor(this);
    const bool allowed = m_editor && m_editor->mayManage();
    const bool hasBusiness = !m_holder->businessId.isEmpty();
    m_add->setVisible(allowed && hasBusiness);
    m_body->setVisible(allowed && hasBusiness);
    m_notice->setVisible(!allowed || !hasBusiness);
    m_notice->setText(!allowed ? texts.onlyManagersAndAdministratorsCanManageExpenses()
                               : texts.noBusinessSelected());
    if (!allowed || !hasBusiness || !m_holder->expenses) return;

    const AsyncValue<QList<ExpenseEntity>>& value = m_holder->expenses.value();
    const QList<ExpenseEntity>* expenses = value.usableValue();
    clearLayout(m_list);
    if (!expenses) {
        if (const AsyncError* error = value.error()) {
            const QString id = m_holder->businessId;
            m_list->addWidget(new AppErrorPanel(texts.couldNotLoadExpenses(error->message), [this, id] {
                m_scope[expensesForBusinessProvider].invalidate(id);
            }));
        }
        m_view = {};
        rebuildChips();
        return;
    }
    m_view = filterExpenses(*expenses, m_period, m_category, m_scope.clock().now());
    rebuildChips();
    rebuildList();
}

void ExpensesListScreen::rebuildChips() {
    const AppLocalizations texts = textsFor(this);
    clearLayout(m_periodChips);
    clearLayout(m_categoryChips);
    const std::pair<ExpensePeriod, QString> periods[] = {
        {ExpensePeriod::today, texts.today()},
        {ExpensePeriod::sevenDays, texts.sevenDays()},
        {ExpensePeriod::thirtyDays, texts.thirtyDays()},
        {ExpensePeriod::allTime, texts.allTime()},
    };
    for (const auto& [period, label] : periods) {
        auto* chip = new AppChip(label);
        chip->setChecked(period == m_period);
        connect(chip, &QAbstractButton::clicked, this, [this, period] {
            QMetaObject::invokeMethod(
                this, [this, period] { setPeriod(period); }, Qt::QueuedConnection);
        });
        m_periodChips->addWidget(chip);
    }
    m_periodChips->addStretch(1);
    if (m_view.categories.isEmpty()) return;
    auto* all = new AppChip(texts.allCategories());
    all->setChecked(!m_category);
    connect(all, &QAbstractButton::clicked, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { setCategoryFilter(std::nullopt); }, Qt::QueuedConnection);
    });
    m_categoryChips->addWidget(all);
    for (const QString& category : m_view.categories) {
        auto* chip = new AppChip(localizedExpenseCategory(texts, category));
        chip->setChecked(m_category == category);
        connect(chip, &QAbstractButton::clicked, this, [this, category] {
            QMetaObject::invokeMethod(
                this, [this, category] { setCategoryFilter(category); }, Qt::QueuedConnection);
        });
        m_categoryChips->addWidget(chip);
    }
    m_categoryChips->addStretch(1);
}

void ExpensesListScreen::rebuildList() {
    const AppLocalizations texts = textsFor(this);
    const AppThemeData& theme = appTheme();
    const QString currency = m_holder->currency;
    m_total->setText(formatMoney(currency, m_view.totalCents / 100.0));
    m_count->setText(texts.entriesCount(m_view.visible.size()));
    if (m_view.visible.isEmpty()) {
        auto* empty = new QWidget;
        auto* box = new QVBoxLayout(empty);
        auto* heading = new QLabel(texts.noExpensesFound(), empty);
        auto* line = new QLabel(texts.tryADifferentDateRangeOrCategory(), empty);
        heading->setAlignment(Qt::AlignCenter);
        line->setAlignment(Qt::AlignCenter);
        styleLabel(heading, theme.text(AppTextStyle::titleMedium), theme.colors.onSurface);
        styleLabel(line, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
        box->addWidget(heading);
        box->addWidget(line);
        m_list->addWidget(empty);
        return;
    }
    const QLocale locale = QLocale(textsFor(this).localeName());
    for (const ExpenseEntity& expense : m_view.visible) {
        auto* card = new AppCard;
        card->setObjectName(QStringLiteral("expenseCard"));
        card->setCursor(Qt::PointingHandCursor);
        auto* rowLayout = new QHBoxLayout(card);
        rowLayout->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::sm, AppSpacing::md);
        auto* text = new QVBoxLayout;
        auto* category = plainLabel(localizedExpenseCategory(texts, expense.category), card);
        styleLabel(category, theme.text(AppTextStyle::titleMedium), theme.colors.onSurface);
        auto* amount = plainLabel(formatMoney(currency, expense.amount), card);
        styleLabel(amount, theme.text(AppTextStyle::titleMedium), theme.colors.error);
        QStringList details{locale.toString(expense.expenseDate.date(), QStringLiteral("MMM d, yyyy"))};
        if (expense.paymentMethod) details.append(localizedPaymentMethodName(texts, *expense.paymentMethod));
        if (expense.note && !expense.note->isEmpty()) details.append(*expense.note);
        auto* detail = plainLabel(details.join(QStringLiteral(" · ")), card);
        styleLabel(detail, theme.text(AppTextStyle::bodySmall), theme.colors.onSurfaceVariant);
        text->addWidget(category);
        text->addWidget(amount);
        text->addWidget(detail);
        rowLayout->addLayout(text, 1);
        auto* edit = new AppIconButton(AppIconKind::settings, card);
        edit->setLabel(texts.edit());
        connect(edit, &QAbstractButton::clicked, this, [this, expense] { openDialog(expense); });
        rowLayout->addWidget(edit);
        auto* remove = new AppIconButton(AppIconKind::deleteOutline, card);
        remove->setObjectName(QStringLiteral("deleteExpense"));
        remove->setLabel(texts.deleteAction());
        remove->setColor([](const AppThemeData& t) { return t.colors.error; });
        connect(remove, &QAbstractButton::clicked, this, [this, expense] { confirmDelete(expense); });
        rowLayout->addWidget(remove);
        m_list->addWidget(card);
    }
}

void ExpensesListScreen::confirmDelete(const ExpenseEntity& expense) {
    const AppLocalizations texts = textsFor(this);
    auto* dialog = new AppDialog(texts.deleteExpense(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* message = plainLabel(
        texts.removeExpenseConfirmation(expense.category, formatMoney(m_holder->currency, expense.amount)),
        dialog);
    message->setWordWrap(true);
    dialog->setContent(message);
    dialog->addAction(texts.cancel(), AppButton::Variant::text, QDialog::Rejected);
    dialog->addAction(texts.deleteAction(), AppButton::Variant::filled, QDialog::Accepted);
    QPointer<ExpensesListScreen> self = this;
    connect(dialog, &QDialog::finished, this, [self, expense](int result) {
        if (!self || result != QDialog::Accepted || !self->m_editor) return;
        self->m_editor->remove(expense);
    });
    dialog->open();
}

void ExpensesListScreen::openDialog(const std::optional<ExpenseEntity>& existing) {
    if (!m_editor || !m_editor->mayManage()) return;
    const AppLocalizations texts = textsFor(this);
    const ExpenseForm initial = expenseFormFor(existing, m_scope.clock().now());
    auto* dialog = new AppDialog(existing ? texts.editExpense() : texts.addExpense(), this);
    dialog->setObjectName(QStringLiteral("expenseDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* content = new QWidget(dialog);
    auto* form = new QVBoxLayout(content);
    form->setSpacing(14);
    auto* category = new AppComboBox(content);
    category->setObjectName(QStringLiteral("expenseCategory"));
    for (const QString& key : expenseCategoryKeys())
        category->addItem(localizedExpenseCategory(texts, key), key);
    category->setCurrentIndex(expenseCategoryKeys().indexOf(initial.category));
    auto* custom = new AppTextField(texts.customCategory(), content);
    custom->setObjectName(QStringLiteral("expenseCustomCategory"));
    custom->setText(initial.customCategory);
    custom->setVisible(initial.category == kOtherExpenseCategory);
    connect(category, &QComboBox::currentIndexChanged, custom, [category, custom] {
        custom->setVisible(category->currentData().toString() == kOtherExpenseCategory);
    });
    auto* amount = new AppTextField(texts.amountWithCurrency(m_holder->currency), content);
    amount->setObjectName(QStringLiteral("expenseAmount"));
    amount->setText(initial.amountText);
    auto* date = new QDateEdit(initial.expenseDate.date(), content);
    date->setCalendarPopup(true);
    date->setMinimumDate(QDate(2020, 1, 1));
    date->setMaximumDate(m_scope.clock().now().date());
    auto* method = new AppComboBox(content);
    QStringList active;
    if (const auto* methods = m_holder->methods ? m_holder->methods.value().usableValue() : nullptr)
        for (const PaymentMethodEntity& m : *methods)
            active.append(m.name);
    const QStringList options = expensePaymentOptions(active, initial.paymentMethod);
    method->addItem(texts.none(), QString());
    for (const QString& name : options)
        method->addItem(name, name);
    method->setCurrentIndex(initial.paymentMethod ? std::max(0, method->findData(*initial.paymentMethod))
                                                  : 0);
    method->setVisible(!options.isEmpty());
    auto* note = new AppTextField(texts.noteOptional(), content);
    note->setText(initial.noteText);
    form->addWidget(category);
    form->addWidget(amount);
    form->addWidget(custom);
    form->addWidget(date);
    form->addWidget(method);
    form->addWidget(note);
    dialog->setContent(content);
    dialog->addAction(texts.cancel(), AppButton::Variant::text, QDialog::Rejected);
    AppButton* save = dialog->addAction(existing ? texts.save() : texts.add(), AppButton::Variant::filled,
                                        QDialog::Accepted);
    // Save decides itself whether the dialog closes.
    save->disconnect();
    QPointer<AppDialog> guard = dialog;
    connect(save, &QAbstractButton::clicked, dialog, [=, this] {
        ExpenseForm entered = initial;
        entered.category = category->currentData().toString();
        entered.customCategory = custom->text();
        entered.amountText = amount->text();
        entered.noteText = note->text();
        if (date->date() != initial.expenseDate.date())
            entered.expenseDate = QDateTime(date->date(), QTime(0, 0), Qt::LocalTime);
        const QString chosen = method->currentData().toString();
        entered.paymentMethod = chosen.isEmpty() ? std::nullopt : std::optional(chosen);
        save->setBusy(true);
        [](ExpenseEditor* editor, ExpenseForm entered, std::optional<ExpenseEntity> existing,
           QPointer<AppDialog> guard, AppButton* save) -> QCoro::Task<void> {
            const bool stored = co_await editor->save(std::move(entered), std::move(existing));
            if (!guard) co_return;
            save->setBusy(false);
            if (stored) guard->accept();
        }(m_editor, entered, existing, guard, save);
    });
    dialog->open();
}

void ExpensesListScreen::retranslate() {
    const AppLocalizations texts = textsFor(this);
    m_title->setText(texts.expenses2());
    m_add->setText(texts.addExpense());
    m_totalLabel->setText(texts.totalExpenses());
    if (m_editor) m_editor->setTexts(texts);
    rebuild();
}

void ExpensesListScreen::restyle() {
    const AppThemeData& theme = appTheme();
    styleLabel(m_title, theme.text(AppTextStyle::titleLarge), theme.colors.onSurface);
    styleLabel(m_notice, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
    styleLabel(m_totalLabel, theme.text(AppTextStyle::labelSmall), theme.colors.onSurfaceVariant);
    styleLabel(m_total, theme.text(AppTextStyle::headlineSmall), theme.colors.error);
    styleLabel(m_count, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
    rebuild();
}

} // namespace quorvane
