/*
 * Builds the device settings page and keeps it in step with the stored preferences. Controls call
 * the controller; the controller's and the notifiers' changed signals lead back to redraw, which
 * copies the current values and busy flags into the widgets. build creates the widgets without
 * texts, retranslate fills in the texts for the language and restyle applies fonts and colours
 * from the theme. m_redrawing separates values set by redraw from choices made by the user. The
 * wipe starts from a confirmation dialog and reports to the window, since the page may be gone
 * when it ends.
 */
#include "features/app_settings/presentation/app_settings_screen.h"

#include "core/providers/anonymous_usage_preference_notifier.h"
#include "core/providers/app_providers.h"
#include "core/providers/fullscreen_preference_notifier.h"
#include "core/providers/pos_feedback_preferences_notifier.h"
#include "core/providers/preference_providers.h"
#include "core/state/app_scope.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_combo_box.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_field_frame.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/app_scrolling_page.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/app_switch_row.h"
#include "core/widgets/app_title_bar.h"
#include "core/widgets/widget_style.h"
#include "features/app_settings/data/device_wipe.h"
#include "l10n/widget_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// With the padding on both sides, 1180 - 2 * 20 = 1140 pixels remain at most for the header card
// and the sections.
constexpr int kMaxWideWidth = 1180;
constexpr int kHeaderCardWidth = 320;
constexpr int kPadding = 20;

// Maps a segment's index to its theme. The names given to setSegments in retranslate must follow
// this order, light first and the device's choice last.
const AppThemeModePreference kThemeOrder[] = {AppThemeModePreference::light, AppThemeModePreference::dark,
                                              AppThemeModePreference::system};
// The order of the entries in the language box. localeNames in retranslate is filled in by
// position, so a new language goes into both lists at the same place and raises the count of 7
// there.
const AppLocalePreference kLocaleOrder[] = {AppLocalePreference::system,  AppLocalePreference::english,
                                            AppLocalePreference::french,  AppLocalePreference::portuguese,
                                            AppLocalePreference::spanish, AppLocalePreference::arabic,
                                            AppLocalePreference::german};

QLabel* wrapped(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The values fill the struct in the order of its members, most of which are references, so the
// scope must outlive the screen; the wipe lambda refers to it as well.
AppSettingsController::Dependencies dependenciesOf(AppScope& scope) {
    return {
        scope[appThemeModePreferenceProvider],
        scope[appLocalePreferenceProvider],
        scope[posFeedbackPreferencesProvider],
        scope[fullscreenPreferenceProvider],
        scope[anonymousUsagePreferenceProvider],
        scope[syncServiceProvider],
        [&scope] { return wipeQuorvaneUserDataStores(scope); },
        scope.appConfigProvider(),
    };
}

QString dangerOutlineSheet(const AppThemeData& theme) {
    return QStringLiteral(
               "QPushButton[appVariant] { color: %1; border: 1px solid %1; background: transparent; }"
               "QPushButton[appVariant]:hover { background: %2; }")
        .arg(cssColor(theme.colors.error), cssColor(withOpacity(theme.colors.error, 0.08)));
}

} // namespace

AppSettingsScreen::AppSettingsScreen(AppScope& scope, bool openWipeDialog, QWidget* parent)
    : AppSettingsScreen(dependenciesOf(scope), openWipeDialog, parent) {}

// m_deps is copied before deps is moved into the controller. The references in both point at the
// same notifiers, so a value the controller writes is the one redraw reads.
AppSettingsScreen::AppSettingsScreen(AppSettingsController::Dependencies deps, bool openWipeDialog,
                                     QWidget* parent)
    : AppScreen(parent)
    , m_deps(deps) {
    m_controller = new AppSettingsController(std::move(deps), textsFor(this), notifier(), this);
    build(openWipeDialog);
}

// Runs once, from the constructor. The widgets are created first and the signals connected after
// that; retranslate, restyle and redraw use the member pointers without checking them, so they
// must not run before the widgets exist.
void AppSettingsScreen::build(bool openWipeDialog) {
    setObjectName(QStringLiteral("appSettingsScreen"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    m_titleBar = new AppTitleBar(QStringLiteral("appSettings"), AppTitleBar::Back::shown, this);
    connect(m_titleBar, &AppTitleBar::backRequested, this, &AppSettingsScreen::closeRequested);
    page->addWidget(m_titleBar);

    auto* wide = new QWidget(this);
    wide->setMaximumWidth(kMaxWideWidth);
    auto* wideRow = new QHBoxLayout(wide);
    wideRow->setContentsMargins(kPadding, 0, kPadding, 0);
    wideRow->setSpacing(AppSpacing::lg);
    // The widget has the only stretch factor, so it grows first, up to its maximum; what is left
    // is split between the empty stretches. On a page 1400 wide the widget takes 1180 and 110 stay
    // free on each side.
    auto* centred = new QHBoxLayout;
    centred->addStretch(0);
    centred->addWidget(wide, 1);
    centred->addStretch(0);
    page->addLayout(centred, 1);

    m_headerCard = new AppCard(wide);
    m_headerCard->setObjectName(QStringLiteral("appSettingsHeaderCard"));
    m_headerCard->setFixedWidth(kHeaderCardWidth);
    auto* header = new QVBoxLayout(m_headerCard);
    header->setContentsMargins(AppSpacing::xl, AppSpacing::xl, AppSpacing::xl, AppSpacing::xl);
    header->setSpacing(AppSpacing::md);
    header->addWidget(new AppIconView(
        AppIconKind::tune, 32, [](const AppThemeData& t) { return t.colors.primary; }, m_headerCard));
    m_headerTitle = wrapped(m_headerCard, "appSettingsHeaderTitle");
    header->addWidget(m_headerTitle);
    m_headerText = wrapped(m_headerCard, "appSettingsHeaderText");
    header->addWidget(m_headerText);
    auto* headerColumn = new QVBoxLayout;
    headerColumn->setContentsMargins(0, kPadding, 0, 0);
    headerColumn->addWidget(m_headerCard);
    headerColumn->addStretch();
    wideRow->addLayout(headerColumn);

    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("appSettingsSections"));
    auto* sections = new QVBoxLayout(column);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(AppSpacing::sm);
    auto* scroll = new AppScrollingPage(column, QWIDGETSIZE_MAX, wide);
    scroll->setObjectName(QStringLiteral("appSettingsScroll"));
    scroll->setPadding(QMargins(0, kPadding, 0, kPadding));
    wideRow->addWidget(scroll, 1);

    // Adds a title, a description and a card to the page and returns the card's layout to be
    // filled. The labels are appended in call order, and retranslate pairs them with its texts by
    // that index, so moving a section means moving its entries there too.
    const auto section = [&](const char* name) {
        if (!m_sectionTitles.isEmpty()) sections->addSpacing(AppSpacing::lg);
        auto* title = wrapped(column, "appSettingsSectionTitle");
        auto* text = wrapped(column, "appSettingsSectionText");
        m_sectionTitles.append(title);
        m_sectionTexts.append(text);
        sections->addWidget(title);
        sections->addWidget(text);
        auto* card = new AppCard(column);
        card->setObjectName(QString::fromLatin1(name));
        auto* body = new QVBoxLayout(card);
        body->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::md);
        body->setSpacing(AppSpacing::sm);
        sections->addWidget(card);
        return body;
    };

    QVBoxLayout* appearance = section("appSettingsAppearance");
    m_theme = new AppSegmentedControl({QString(), QString(), QString()});
    m_theme->setObjectName(QStringLiteral("appSettingsTheme"));
    appearance->addWidget(m_theme);
    m_themeStatus = wrapped(column, "appSettingsThemeStatus");
    appearance->addWidget(m_themeStatus);

    QVBoxLayout* feedback = section("appSettingsFeedback");
    m_sounds = new AppSwitchRow(QString(), QString());
    m_sounds->setObjectName(QStringLiteral("appSettingsSounds"));
    feedback->addWidget(m_sounds);
    m_haptics = new AppSwitchRow(QString(), QString());
    m_haptics->setObjectName(QStringLiteral("appSettingsHaptics"));
    feedback->addWidget(m_haptics);

    QVBoxLayout* display = section("appSettingsDisplay");
    m_fullscreen = new AppSwitchRow(QString(), QString());
    m_fullscreen->setObjectName(QStringLiteral("appSettingsFullscreen"));
    display->addWidget(m_fullscreen);

    QVBoxLayout* language = section("appSettingsLanguage");
    m_language = new AppComboBox;
    m_language->setObjectName(QStringLiteral("appSettingsLanguageChoice"));
    m_language->setBare(true);
    // The enum value goes in as item data, so picking and selecting a language work by value and
    // not by row.
    for (AppLocalePreference choice : kLocaleOrder)
        m_language->addItem(QString(), int(choice));
    m_languageFrame = new AppFieldFrame(m_language, true);
    m_languageFrame->setFixedHeight(AppFieldFrame::kSingleLineHeight);
    language->addWidget(m_languageFrame);
    m_languageStatus = wrapped(column, "appSettingsLanguageStatus");
    language->addWidget(m_languageStatus);

    QVBoxLayout* privacy = section("appSettingsPrivacy");
    auto* usageRow = new QHBoxLayout;
    usageRow->setSpacing(AppSpacing::md);
    usageRow->addWidget(
        new AppIconView(AppIconKind::insights, 24, [](const AppThemeData& t) { return t.colors.primary; }), 0,
        Qt::AlignTop);
    m_anonymousUsage = new AppSwitchRow(QString(), QString());
    m_anonymousUsage->setObjectName(QStringLiteral("appSettingsAnonymousUsage"));
    usageRow->addWidget(m_anonymousUsage, 1);
    privacy->addLayout(usageRow);

    sections->addSpacing(AppSpacing::xl);
    m_wipeTitle = wrapped(column, "appSettingsWipeTitle");
    sections->addWidget(m_wipeTitle);
    m_wipeText = wrapped(column, "appSettingsWipeText");
    sections->addWidget(m_wipeText);
    m_wipe = new AppButton(QString(), AppButton::Variant::outlined, column);
    m_wipe->setObjectName(QStringLiteral("appSettingsWipe"));
    // Leading alignment keeps the button at its natural width, on the right on a right-to-left
    // page.
    sections->addWidget(m_wipe, 0, Qt::AlignLeading);

    sections->addSpacing(AppSpacing::lg);
    auto* about = new QWidget(column);
    about->setObjectName(QStringLiteral("appSettingsAbout"));
    auto* aboutRow = new QHBoxLayout(about);
    aboutRow->setContentsMargins(0, AppSpacing::sm, 0, AppSpacing::sm);
    aboutRow->setSpacing(AppSpacing::lg);
    aboutRow->addWidget(new AppIconView(AppIconKind::info, 24,
                                        [](const AppThemeData& t) { return t.colors.onSurfaceVariant; }),
                        0, Qt::AlignVCenter);
    auto* aboutTexts = new QVBoxLayout;
    aboutTexts->setSpacing(2);
    m_aboutTitle = wrapped(about, "appSettingsAboutTitle");
    m_aboutText = wrapped(about, "appSettingsAboutText");
    aboutTexts->addWidget(m_aboutTitle);
    aboutTexts->addWidget(m_aboutText);
    aboutRow->addLayout(aboutTexts, 1);
    sections->addWidget(about);
    sections->addStretch(1);

    AppSettingsController* c = m_controller;
    // redraw sets the index too, and without the m_redrawing check that could be saved as a new
    // choice. The range check keeps an index such as -1 from reading outside kThemeOrder.
    connect(m_theme, &AppSegmentedControl::currentIndexChanged, this, [this, c](int index) {
        if (!m_redrawing && index >= 0 && index < 3) c->setTheme(kThemeOrder[index]);
    });
    // activated comes from the user's pick, not from setCurrentIndex, so no m_redrawing check is
    // needed; picking the current language again saves it once more.
    connect(m_language, &QComboBox::activated, this,
            [this, c](int index) { c->setLocale(AppLocalePreference(m_language->itemData(index).toInt())); });
    connect(m_sounds, &AppSwitchRow::toggled, this, [this, c](bool on) {
        if (!m_redrawing) c->setSoundsEnabled(on);
    });
    connect(m_haptics, &AppSwitchRow::toggled, this, [this, c](bool on) {
        if (!m_redrawing) c->setHapticsEnabled(on);
    });
    connect(m_fullscreen, &AppSwitchRow::toggled, this, [this, c](bool on) {
        if (!m_redrawing) c->setFullscreen(on);
    });
    connect(m_anonymousUsage, &AppSwitchRow::toggled, this, [this, c](bool on) {
        if (!m_redrawing) c->setAnonymousUsage(on);
    });
    connect(m_wipe, &QAbstractButton::clicked, this, &AppSettingsScreen::startWipeFlow);
    // This signal reports the busy flags, those of the notifiers below report the values. One save
    // may thus redraw several times, each time copying the state afresh.
    connect(c, &AppSettingsController::changed, this, &AppSettingsScreen::redraw);
    for (NotifierBase* notifier : std::initializer_list<NotifierBase*>{
             &m_deps.theme, &m_deps.locale, &m_deps.feedback, &m_deps.fullscreen, &m_deps.anonymousUsage})
        connect(notifier, &NotifierBase::changed, this, &AppSettingsScreen::redraw);

    screenReady();
    redraw();
    applyWidth();

    if (openWipeDialog) {
        // Waits for the event loop, so that the constructor has returned and the page can be
        // placed in its window before the dialog opens over it.
        QTimer::singleShot(0, this, &AppSettingsScreen::startWipeFlow);
    }
}

// window() is read when this is called, not when a toast is shown. The QPointer turns null if that
// window is destroyed, and the message is then dropped.
AppSettingsController::Notify AppSettingsScreen::notifier() {
    // Toasts go to the window: a finished wipe may have taken this page away.
    QPointer<QWidget> window = this->window();
    return [window](AppSnackKind kind, const QString& message) {
        if (window) AppSnackBar::show(window, message, std::nullopt, kind);
    };
}

// Called by the button and, if the page was opened for it, by the timer in build; while a wipe is
// running it does nothing.
void AppSettingsScreen::startWipeFlow() {
    if (m_controller->wiping()) return;
    const AppLocalizations texts = textsFor(this);
    auto* dialog = new AppDialog(texts.wipeDeviceTitle(), this);
    dialog->setObjectName(QStringLiteral("wipeDeviceDialog"));
    // Each call makes a new dialog, so it frees itself on closing instead of piling up under the
    // page.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* message = new QLabel(texts.wipeDeviceMessage());
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    const AppThemeData& theme = appTheme();
    styleLabel(message, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(message);
    scroll->setMinimumWidth(360);
    scroll->setMaximumHeight(260);
    dialog->setContent(scroll);
    dialog->addAction(texts.cancel(), AppButton::Variant::text, QDialog::Rejected)
        ->setObjectName(QStringLiteral("wipeDeviceCancel"));
    AppButton* confirm =
        dialog->addAction(texts.wipeDeviceConfirm(), AppButton::Variant::filled, QDialog::Accepted);
    confirm->setObjectName(QStringLiteral("wipeDeviceConfirm"));
    confirm->setStyleSheet(
        QStringLiteral("QPushButton[appVariant] { background: %1; color: %2; border: none; }")
            .arg(cssColor(theme.colors.error), cssColor(theme.colors.onError)));
    QPointer<AppSettingsScreen> self(this);
    connect(dialog, &QDialog::finished, this, [self](int result) {
        if (result != QDialog::Accepted || !self) return;
        // The controller got its notify in the constructor, when the page may not yet have been
        // inside its final window; by now window() gives the one to show the outcome in.
        self->m_controller->setNotify(self->notifier());
        // The returned task is not kept: a QCoro task starts at once and runs on by itself, and
        // its outcome arrives through notify and changed.
        self->m_controller->wipe();
    });
    dialog->open();
}

// Brings the controls in line with the notifiers and the controller. It reads everything afresh,
// so it can be called at any time after build has made the widgets. m_redrawing must stay set for
// as long as setters are called, or their signals could write the values back.
void AppSettingsScreen::redraw() {
    m_redrawing = true;
    AppSettingsController& c = *m_controller;
    const AppLocalizations texts = textsFor(this);
    // Comes before the status lines below, which the controller words with these texts.
    c.setTexts(texts);

    const AppThemeModePreference theme = m_deps.theme.current();
    for (int i = 0; i < 3; ++i) {
        if (kThemeOrder[i] == theme) m_theme->setCurrentIndex(i);
    }
    m_theme->setEnabled(!c.themeSaving());
    m_themeStatus->setText(c.themeStatus());

    const PosFeedbackPreferences feedback = m_deps.feedback.current();
    // Both switches wait for loading to end and for a save of either one, as they share the
    // controller's flag.
    const bool feedbackIdle = !m_deps.feedback.state().isLoading() && !c.feedbackSaving();
    m_sounds->setChecked(feedback.soundsEnabled);
    m_haptics->setChecked(feedback.hapticsEnabled);
    m_sounds->setEnabled(feedbackIdle);
    m_haptics->setEnabled(feedbackIdle);

    m_fullscreen->setChecked(m_deps.fullscreen.current());
    m_fullscreen->setEnabled(!m_deps.fullscreen.state().isLoading() && !c.fullscreenSaving());

    m_language->setCurrentIndex(m_language->findData(int(m_deps.locale.current())));
    m_language->setEnabled(!c.localeSaving());
    m_languageStatus->setText(c.localeStatus());

    m_anonymousUsage->setChecked(m_deps.anonymousUsage.current());
    m_anonymousUsage->setEnabled(!m_deps.anonymousUsage.state().isLoading() && !c.anonymousUsageSaving());

    m_wipe->setBusy(c.wiping());
    m_wipe->setEnabled(!c.wiping());
    m_wipe->setText(c.wiping() ? texts.wipingDevice() : texts.wipeDevice());
    m_redrawing = false;
}

// A hidden card gives up its place in the row, so on a narrower page the sections take the full
// width. Called from build and on every resize.
void AppSettingsScreen::applyWidth() {
    m_headerCard->setVisible(width() >= kWideLayoutWidth);
}

void AppSettingsScreen::resizeEvent(QResizeEvent* event) {
    AppScreen::resizeEvent(event);
    applyWidth();
}

// Replaces whatever texts are already there, so it can run again after a language change. It ends
// in redraw, because the status lines and the wipe button's label depend on state as well as
// language.
void AppSettingsScreen::retranslate() {
    const AppLocalizations texts = textsFor(this);
    const AppConfig& config = m_deps.config;
    m_controller->setTexts(texts);
    m_titleBar->setTitle(texts.appSettings());
    m_headerTitle->setText(texts.appSettings());
    m_headerText->setText(texts.preferences());
    // Both arrays follow the order of the section calls in build: appearance, feedback, display,
    // language, privacy.
    const QString titles[] = {texts.preferences(), texts.soundsAndHaptics(), texts.display(),
                              texts.language(), texts.privacy()};
    const QString descriptions[] = {
        config.brandText(texts.chooseAppearanceDescription()), texts.posFeedbackDescription(),
        texts.windowAndDisplayOptionsForThisDevice(), texts.chooseLanguageDescription(),
        config.brandText(texts.anonymousUsageDescription())};
    // The loop runs over the labels and not the arrays, so a sixth section would need a sixth text
    // in each.
    for (int i = 0; i < m_sectionTitles.size(); ++i) {
        m_sectionTitles[i]->setText(titles[i]);
        m_sectionTexts[i]->setText(descriptions[i]);
    }
    m_theme->setSegments({texts.light(), texts.dark(), texts.device()});
    m_sounds->setTexts(texts.posFeedbackSounds(), texts.posFeedbackSoundsSubtitle());
    m_haptics->setTexts(texts.posFeedbackHaptics(), texts.posFeedbackHapticsSubtitle());
    m_fullscreen->setTexts(texts.autoFullscreenOnStartup(),
                           texts.launchTheAppInFullscreenModeAutomatically());
    m_anonymousUsage->setTexts(texts.anonymousUsageStatistics(), texts.anonymousUsageDetails());
    const QString localeNames[] = {
        texts.device(),          texts.languageEnglish(), texts.languageFrench(), texts.languagePortuguese(),
        texts.languageSpanish(), texts.languageArabic(),  texts.languageGerman()};
    for (int i = 0; i < 7; ++i)
        m_language->setItemText(i, localeNames[i]);
    m_languageFrame->setLabel(texts.language());
    m_wipeTitle->setText(texts.wipeDevice());
    m_wipeText->setText(texts.wipeDeviceMessage());
    m_aboutTitle->setText(config.brandText(texts.aboutQuorvane()));
    m_aboutText->setText(texts.offlineFirstPos());
    redraw();
}

// Covers the labels and the wipe button. The icon views need nothing here, as they look their
// colour up when they paint.
void AppSettingsScreen::restyle() {
    const AppThemeData& theme = appTheme();
    styleLabel(m_headerTitle, theme.text(AppTextStyle::titleLarge), theme.colors.onSurface);
    styleLabel(m_headerText, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
    // A copy, so the heavier weight stays out of the theme's own style.
    AppTextStyleSpec bold = theme.text(AppTextStyle::titleMedium);
    bold.weight = 700;
    for (QLabel* title : m_sectionTitles)
        styleLabel(title, bold, theme.colors.onSurface);
    for (QLabel* text : m_sectionTexts)
        styleLabel(text, theme.text(AppTextStyle::bodySmall), theme.colors.onSurfaceVariant);
    for (QLabel* status : {m_themeStatus, m_languageStatus})
        styleLabel(status, theme.text(AppTextStyle::bodySmall), theme.colors.onSurfaceVariant);
    styleLabel(m_wipeTitle, bold, theme.colors.error);
    styleLabel(m_wipeText, theme.text(AppTextStyle::bodySmall), theme.colors.onSurfaceVariant);
    // The icon is made in a fixed colour, unlike an AppIconView, so it has to be made again for
    // each theme.
    m_wipe->setIcon(appIcon(AppIconKind::deleteForever, theme.colors.error, layoutDirection()));
    m_wipe->setStyleSheet(dangerOutlineSheet(theme));
    styleLabel(m_aboutTitle, theme.text(AppTextStyle::titleSmall), theme.colors.onSurface);
    styleLabel(m_aboutText, theme.text(AppTextStyle::bodySmall), theme.colors.onSurfaceVariant);
}

} // namespace quorvane

#include "moc_app_settings_screen.cpp"
