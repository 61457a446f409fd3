/*
 * Builds the page on which a business deletes its account, and binds the deletion controller to
 * the app's database, session, server and wipe functions. Typing feeds the controller, whose
 * changed() signal leads back to redraw(), so the enabled and busy states of the widgets are
 * derived from the controller alone. The button and the Enter key both start deleteAccount(), each
 * handing over a fresh toast callback first. Texts and colours are set apart from construction, in
 * retranslate() and restyle(), so both can be applied again to the same widgets.
 */
#include "features/app_settings/presentation/delete_account_screen.h"

#include "core/config/app_config.h"
#include "core/database/app_database.h"
#include "core/database/daos/business_dao.h"
#include "core/providers/app_providers.h"
#include "core/providers/database_providers.h"
#include "core/state/app_scope.h"
#include "core/state/next_emission.h"
#include "core/sync/account_deletion.h"
#include "core/sync/sync_server_url.h"
#include "core/sync/sync_service.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/app_scrolling_page.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/app_title_bar.h"
#include "core/widgets/widget_style.h"
#include "features/app_settings/data/device_wipe.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "l10n/widget_texts.h"

#include <QFrame>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// Upper limit handed to the scrolling page for the width of the content column.
constexpr int kMaxWidth = 640;

// Plain text format makes any markup in a translated string show as typed characters. The object
// name is also what style sheet selectors such as the warning box's match on.
QLabel* wrappedLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Looks up the row without blocking the event loop. The id is taken by value so that it lives in
// the coroutine frame across the wait, while the scope is only referenced and must outlive the
// lookup. The local shared pointer keeps the database open until the result is in.
QCoro::Task<std::optional<QString>> storedSyncCodeOf(AppScope& scope, QString businessId) {
    const std::shared_ptr<AppDatabase> db = scope[databaseProvider].read();
    QFutureWatcher<std::optional<BusinessesData>> watcher;
    watcher.setFuture(db->async(&BusinessDao::getById, businessId));
    // The wait is skipped when the query has already finished.
    if (!watcher.isFinished()) co_await nextEmission(&watcher, &QFutureWatcherBase::finished);
    // An exception stored in the future is thrown again here and so reaches the catch in the
    // controller's deleteAccount().
    const std::optional<BusinessesData> row = watcher.future().result();
    if (!row) co_return std::nullopt;
    co_return row->syncCode;
}

// The lambdas hold the scope by reference, so it must outlive the controller and a deletion still
// running. Each value is looked up at the time of the call, which means a session or configuration
// that changed after the page opened is seen as it is now.
DeleteAccountController::Dependencies deleteAccountDependencies(AppScope& scope) {
    return {
        .sync = [&scope]() -> SyncService& { return scope[syncServiceProvider]; },
        .signedInBusinessId = [&scope]() -> std::optional<QString> {
            const auto& staff = scope[authSessionProvider].currentStaff();
            if (!staff) return std::nullopt;
            return staff->businessId;
        },
        .storedSyncCode =
            [&scope](QString businessId) { return storedSyncCodeOf(scope, std::move(businessId)); },
        .serverUrl = &readSyncServerUrl,
        .deleteOnServer =
            [&scope](QString businessId, QString baseUrl, QString syncCode) {
                return deleteAccount(scope.appConfigProvider().appType, std::move(businessId),
                                     std::move(baseUrl), std::move(syncCode), scope.scheduler());
            },
        .wipe = [&scope] { return wipeQuorvaneUserDataStores(scope); },
    };
}

} // namespace

DeleteAccountScreen::DeleteAccountScreen(AppScope& scope, QWidget* parent)
    : DeleteAccountScreen(deleteAccountDependencies(scope), parent) {}

DeleteAccountScreen::DeleteAccountScreen(DeleteAccountController::Dependencies deps, QWidget* parent)
    : AppScreen(parent) {
    // The controller must exist before build(), which connects widgets to it. As a child of this
    // screen it is destroyed along with it.
    m_controller = new DeleteAccountController(std::move(deps), textsFor(this), notifier(), this);
    build();
}

void DeleteAccountScreen::build() {
    setObjectName(QStringLiteral("deleteAccountScreen"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    m_titleBar = new AppTitleBar(QStringLiteral("deleteAccount"), AppTitleBar::Back::shown, this);
    connect(m_titleBar, &AppTitleBar::backRequested, this, &DeleteAccountScreen::closeRequested);
    page->addWidget(m_titleBar);

    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("deleteAccountColumn"));
    auto* content = new QVBoxLayout(column);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(AppSpacing::lg);
    auto* scroll = new AppScrollingPage(column, kMaxWidth, this);
    scroll->setPadding(QMargins(AppSpacing::xl, AppSpacing::xl, AppSpacing::xl, AppSpacing::xl));
    page->addWidget(scroll, 1);

    m_warning = new QFrame(column);
    m_warning->setObjectName(QStringLiteral("deleteAccountWarningBox"));
    auto* warning = new QVBoxLayout(m_warning);
    warning->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
    warning->setSpacing(AppSpacing::sm);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(AppSpacing::sm);
    // The icon gets its colour as a function of the theme, not as a fixed value, and is therefore
    // left out of restyle().
    m_warningIcon = new AppIconView(
        AppIconKind::deleteForever, 24, [](const AppThemeData& t) { return t.colors.onErrorContainer; },
        m_warning);
    heading->addWidget(m_warningIcon, 0, Qt::AlignTop);
    m_warningTitle = wrappedLabel(m_warning, "deleteAccountWarningTitle");
    heading->addWidget(m_warningTitle, 1);
    warning->addLayout(heading);
    m_items = wrappedLabel(m_warning, "deleteAccountItems");
    warning->addWidget(m_items);
    m_warningText = wrappedLabel(m_warning, "deleteAccountWarningText");
    warning->addWidget(m_warningText);
    content->addWidget(m_warning);

    m_confirmLabel = wrappedLabel(column, "deleteAccountConfirmLabel");
    content->addWidget(m_confirmLabel);
    m_confirmField = new AppTextField(QString(), column);
    m_confirmField->setObjectName(QStringLiteral("deleteAccountConfirmField"));
    // Only a hint for on-screen keyboards. Lower case still works, because setConfirmationText()
    // converts the text before comparing.
    m_confirmField->lineEdit()->setInputMethodHints(Qt::ImhUppercaseOnly);
    content->addWidget(m_confirmField);

    m_delete = new AppButton(QString(), AppButton::Variant::filled, column);
    m_delete->setObjectName(QStringLiteral("deleteAccountConfirm"));
    content->addWidget(m_delete);
    // Takes up the spare height, so the controls stay together at the top of a tall window.
    content->addStretch(1);

    DeleteAccountController* c = m_controller;
    connect(m_confirmField, &AppTextField::textChanged, c, &DeleteAccountController::setConfirmationText);
    // Enter in the field does not pass through the button, so its disabled state gives no cover
    // here and the same two conditions are tested by hand.
    connect(m_confirmField->lineEdit(), &QLineEdit::returnPressed, this, [this, c] {
        if (!c->confirmed() || c->busy()) return;
        c->setNotify(notifier());
        c->deleteAccount();
    });
    connect(m_delete, &QAbstractButton::clicked, this, [this, c] {
        // The callback made in the constructor may hold the wrong window, because window() returns
        // the screen itself while it has no parent. By the time of a click the page is in its real
        // window, so the callback is made anew.
        c->setNotify(notifier());
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
        // its handle. Errors thrown by the server request or the wipe are caught inside and end as
        // a toast.
        c->deleteAccount();
    });
    connect(c, &DeleteAccountController::changed, this, &DeleteAccountScreen::redraw);

    // Labels, field and button have to exist by this point, since retranslate(), restyle() and
    // redraw() use their pointers unchecked. The first redraw() leaves the button disabled, as no
    // word has been typed yet.
    screenReady();
    redraw();
}

// The callback holds the window through a guarded pointer and nothing of this screen. If the
// window is gone too, the message is dropped.
DeleteAccountController::Notify DeleteAccountScreen::notifier() {
    // Toasts go to the window: after the wipe this page is gone.
    QPointer<QWidget> window = this->window();
    return [window](AppSnackKind kind, const QString& message) {
        if (window) AppSnackBar::show(window, message, std::nullopt, kind);
    };
}

// While a run is going, both field and button are locked, so the word cannot change under it.
// After a failed run the word is still confirmed, and the button comes back enabled for another
// try.
void DeleteAccountScreen::redraw() {
    const DeleteAccountController& c = *m_controller;
    m_confirmField->setEnabled(!c.busy());
    m_delete->setBusy(c.busy());
    m_delete->setEnabled(c.confirmed() && !c.busy());
}

void DeleteAccountScreen::retranslate() {
    const AppLocalizations texts = textsFor(this);
    // Used from the next deletion on; one already running keeps the texts it copied at its start.
    m_controller->setTexts(texts);
    m_titleBar->setTitle(texts.deleteAccount());
    m_warningTitle->setText(texts.thisPermanentlyDeletes());
    m_items->setText(texts.deleteAccountItems());
    m_warningText->setText(texts.deleteAccountWarning());
    // The prompt shows the very constant the controller compares with, so the word to type is the
    // same in every language.
    m_confirmLabel->setText(texts.typeWordToConfirm(DeleteAccountController::kConfirmationWord));
    m_confirmField->setHint(texts.deleteAction());
    m_delete->setText(texts.deleteAccountPermanently());
}

void DeleteAccountScreen::restyle() {
    const AppThemeData& theme = appTheme();
    // QLabel derives from QFrame, so a selector without the object name would draw the border and
    // background around the labels inside as well. The name must stay the same as the one set in
    // build().
    m_warning->setStyleSheet(
        QStringLiteral("QFrame#deleteAccountWarningBox { background: %1; border: 1px solid %2;"
                       " border-radius: %3px; }")
            .arg(cssColor(theme.colors.errorContainer), cssColor(theme.colors.error))
            .arg(theme.card.radius));
    AppTextStyleSpec bold = theme.text(AppTextStyle::titleSmall);
    bold.weight = 700;
    styleLabel(m_warningTitle, bold, theme.colors.onErrorContainer);
    styleLabel(m_items, theme.text(AppTextStyle::bodyMedium), theme.colors.onErrorContainer);
    styleLabel(m_warningText, theme.text(AppTextStyle::bodySmall), theme.colors.onErrorContainer);
    // Italic is added to the font the label has after styleLabel(), so this must come after that
    // call.
    QFont italic = m_warningText->font();
    italic.setItalic(true);
    m_warningText->setFont(italic);
    styleLabel(m_confirmLabel, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurface);
    // Colour and direction are fixed when the icon is made, so a theme change needs a new one.
    m_delete->setIcon(appIcon(AppIconKind::deleteForever, theme.colors.onError, layoutDirection()));
    // The :disabled rule is the more specific of the two and wins while the button is locked,
    // replacing the error colours with faded surface tones.
    m_delete->setStyleSheet(
        QStringLiteral("QPushButton[appVariant] { background: %1; color: %2; border: none; }"
                       "QPushButton[appVariant]:disabled { background: %3; color: %4; }")
            .arg(cssColor(theme.colors.error), cssColor(theme.colors.onError),
                 cssColor(withOpacity(theme.colors.onSurface, 0.12)),
                 cssColor(withOpacity(theme.colors.onSurface, 0.38))));
}

} // namespace quorvane

#include "moc_delete_account_screen.cpp"
