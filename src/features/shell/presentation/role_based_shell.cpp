/*
 * Keeps a stack of pages whose bottom entry is the base: the shell, the kitchen display or a
 * message page. The controller's changed() signal leads to sync(), which either rebuilds the base
 * or just passes fresh destinations to the existing shell. Pushed pages lie above the base and go
 * away with popPage() or with the next rebuild. m_builtKind and m_builtKey record what the base
 * was built for, and sync() compares them with the controller's present state.
 */
#include "features/shell/presentation/role_based_shell.h"

#include "core/utils/freed_memory.h"
#include "core/widgets/app_error_panel.h"
#include "features/shell/presentation/app_shell.h"
#include "features/shell/presentation/shell_placeholder_screen.h"
#include "l10n/widget_texts.h"

#include <QEvent>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvane {

RoleBasedShell::RoleBasedShell(AppConfig config, ShellSession& session, ShellCountFeeds feeds,
                               ScreenFactory factory, BaseWrapper wrapper, QWidget* parent)
    : AppScreen(parent)
    , m_factory(std::move(factory))
    , m_baseWrapper(std::move(wrapper)) {
    setObjectName(QStringLiteral("roleBasedShell"));
    m_controller =
        new RoleBasedShellController(std::move(config), session, std::move(feeds), textsFor(this), this);
    m_stack = new QStackedWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    connect(m_controller, &RoleBasedShellController::changed, this, &RoleBasedShell::sync);
    // The controller has already loaded in its constructor, before the connection above existed,
    // so the first build is started by hand.
    sync();
    screenReady();
}

QWidget* RoleBasedShell::currentPage() const {
    return m_stack->currentWidget();
}

// A factory may return null to decline a screen; the placeholder then takes its place, as it does
// with no factory at all.
QWidget* RoleBasedShell::buildScreen(ShellScreen screen, const QString& title) {
    if (m_factory) {
        if (QWidget* built = m_factory(screen, title, m_controller->session())) return built;
    }
    return new ShellPlaceholderScreen(title, m_controller->session());
}

void RoleBasedShell::sync() {
    const ShellPageKind kind = m_controller->pageKind();
    // A badge or label change leaves kind and key alone and so skips the rebuild, which would lose
    // the selected destination and the pushed pages.
    if (!m_built || kind != m_builtKind || m_controller->identityKey() != m_builtKey) {
        rebuildBase();
        return;
    }
    if (m_shell) m_shell->setDestinations(m_controller->destinations(), m_controller->texts().more());
}

void RoleBasedShell::rebuildBase() {
    // A new member or business starts from the first destination, without
    // pages left open by the previous one.
    while (m_stack->count() > 0) {
        QWidget* page = m_stack->widget(0);
        m_stack->removeWidget(page);
        // removeWidget() takes the page out of the stack without deleting it. Deletion waits for
        // the event loop because the rebuild may have been set off by code still running inside
        // that page.
        page->deleteLater();
    }
    m_shell = nullptr;
    m_built = true;
    m_builtKind = m_controller->pageKind();
    m_builtKey = m_controller->identityKey();

    const AppLocalizations& texts = m_controller->texts();
    const AppConfig& config = m_controller->config();
    switch (m_builtKind) {
    case ShellPageKind::sessionError:
        m_base = new AppErrorPanel(texts.sessionErrorSignInAgain());
        break;
    case ShellPageKind::waiterRestaurantOnly:
        m_base = new AppErrorPanel(texts.waiterRestaurantOnly());
        break;
    case ShellPageKind::kitchenRestaurantOnly:
        m_base = new AppErrorPanel(texts.kitchenRestaurantOnly());
        break;
    case ShellPageKind::kitchenDisplay:
        m_base = buildScreen(ShellScreen::kitchenDisplay, texts.kitchen());
        break;
    case ShellPageKind::shell: {
        const bool restaurant = config.flavor == AppFlavor::restaurant;
        m_shell = new AppShell(
            m_controller->destinations(),
            [this](const AppDestination& d) { return buildScreen(d.screen, d.label); }, texts.more(),
            config.shortName, restaurant ? AppIconKind::restaurant : AppIconKind::storefront);
        m_base = m_shell;
        break;
    }
    }
    if (m_builtKind != ShellPageKind::shell && m_builtKind != ShellPageKind::kitchenDisplay)
        m_base->setObjectName(QStringLiteral("shellMessagePage"));
    const std::optional<StaffEntity> staff = m_controller->session().currentStaff();
    const std::optional<QString> businessId = m_controller->session().effectiveBusinessId();
    // The wrapper's result takes the stack slot while m_shell still points at the shell itself, so
    // sync() goes on updating its destinations. Message pages are never wrapped.
    if (m_baseWrapper && (m_shell || m_builtKind == ShellPageKind::kitchenDisplay) && staff && businessId &&
        !businessId->isEmpty())
        m_base = m_baseWrapper(m_base, *staff, *businessId);
    m_stack->addWidget(m_base);
    m_stack->setCurrentWidget(m_base);
}

void RoleBasedShell::setBaseWrapper(BaseWrapper wrapper) {
    m_baseWrapper = std::move(wrapper);
    // The rebuild also drops pushed pages and returns the shell to its first destination.
    rebuildBase();
}

void RoleBasedShell::pushPage(QWidget* page) {
    m_stack->addWidget(page);
    // addWidget() appends, which keeps the newest page last for popPage(), but it does not show
    // the page when the stack already holds one.
    m_stack->setCurrentWidget(page);
}

void RoleBasedShell::popPage() {
    // The base is never popped. With the base and one page, the first call leaves a count of 1 and
    // a repeated back press does nothing.
    if (m_stack->count() <= 1) return;
    QWidget* top = m_stack->widget(m_stack->count() - 1);
    m_stack->removeWidget(top);
    // Once the page and its children are gone (destroyed() comes before the
    // children are), what they held goes back to the system too.
    connect(top, &QObject::destroyed, this,
            [this] { QTimer::singleShot(0, this, [] { releaseFreedMemory(); }); });
    top->deleteLater();
    m_stack->setCurrentIndex(m_stack->count() - 1);
}

void RoleBasedShell::openProfileFrom(QWidget* origin) {
    for (QWidget* w = origin; w; w = w->parentWidget()) {
        auto* shell = qobject_cast<RoleBasedShell*>(w);
        if (!shell) continue;
        // The back action is handed to the page and may be called after the shell is gone; the
        // guard then turns it into a no-op.
        QPointer<RoleBasedShell> guard(shell);
        auto back = [guard] {
            if (guard) guard->popPage();
        };
        QWidget* page = shell->m_profileFactory
                            ? shell->m_profileFactory(shell->m_controller->session(), back)
                            : new ShellPlaceholderScreen(shell->m_controller->texts().profile(),
                                                         shell->m_controller->session(), back);
        page->setObjectName(QStringLiteral("staffProfilePage"));
        shell->pushPage(page);
        return;
    }
}

RoleBasedShell* RoleBasedShell::of(QWidget* origin) {
    for (QWidget* w = origin; w; w = w->parentWidget()) {
        if (auto* shell = qobject_cast<RoleBasedShell*>(w)) return shell;
    }
    return nullptr;
}

void RoleBasedShell::retranslate() {
    const AppLocalizations texts = textsFor(this);
    if (texts.appLanguage() == m_controller->texts().appLanguage()) return;
    // setTexts() emits changed(), so an open shell gets its new labels through sync() during this
    // call.
    m_controller->setTexts(texts);
    // A message page holds its text; it is built again in the new language.
    if (m_builtKind != ShellPageKind::shell && m_builtKind != ShellPageKind::kitchenDisplay) rebuildBase();
}

} // namespace quorvane

#include "moc_role_based_shell.cpp"
