/*
 * Builds and paints the parts of the set-up wizard: factory functions that return rows, buttons
 * and fields, and small widgets that draw themselves from appTheme() in paintEvent. A page change
 * enters through setPage on the sidebar or the header, which passes the zero-based index on to its
 * step rows or dots; these store what they need and repaint. Colours read while painting follow
 * the theme at the next repaint, whereas label colours and icons set in constructors keep the
 * values of that moment. FadeVeil lies over its parent, follows its size through an event filter
 * and clears as its animation runs.
 */
#include "features/business/presentation/onboarding_widgets.h"

#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_page_parts.h"
#include "core/widgets/app_text_field.h"
#include "features/business/presentation/filtered_input_validator.h"

#include <QAction>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

namespace quorvane::onboarding {

namespace {
// Shared by the page header and the feature row, which differ only in tile size and title style.
// The row is returned without a parent, so the caller has to put it in a layout or own it.
QWidget* makeIconTextRow(AppIconKind icon, const QColor& accent, int tileSize, const QString& title,
                         AppTextStyle titleStyle, int titleWeight, const QString& subtitle) {
    const AppThemeData& theme = appTheme();
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(AppSpacing::lg);
    layout->addWidget(new IconTile(icon, accent, tileSize), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    for (QLabel* label : {plainLabel(title, titleStyle, theme.colors.onSurface, nullptr, titleWeight),
                          plainLabel(subtitle, AppTextStyle::bodyMedium, theme.colors.onSurfaceVariant)}) {
        label->setWordWrap(true);
        texts->addWidget(label);
    }
    // Attaching the column to the row's layout also makes both labels children of row. The stretch
    // of 1 gives them all the width the tile leaves, and the word wrap works within that.
    layout->addLayout(texts, 1);
    return row;
}
} // namespace

QWidget* makePageHeader(AppIconKind icon, const QColor& accent, const QString& title,
                        const QString& subtitle) {
    return makeIconTextRow(icon, accent, 48, title, AppTextStyle::headlineSmall, 800, subtitle);
}

QWidget* makeFeatureRow(AppIconKind icon, const QColor& accent, const QString& title,
                        const QString& description) {
    return makeIconTextRow(icon, accent, 40, title, AppTextStyle::titleSmall, 600, description);
}

QWidget* makeLabelledRule(const QString& label) {
    auto* rule = new QWidget;
    auto* row = new QHBoxLayout(rule);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(AppSpacing::md);
    // Makes a new frame at each call, since one widget cannot stand at two places in a layout.
    // Both frames get the same stretch, which keeps the label in the middle.
    auto line = [] {
        auto* frame = new QFrame;
        frame->setFrameShape(QFrame::HLine);
        return frame;
    };
    row->addWidget(line(), 1);
    QLabel* text = plainLabel(label, AppTextStyle::labelLarge, appTheme().colors.onSurfaceVariant);
    row->addWidget(text);
    row->addWidget(line(), 1);
    return rule;
}

// The button fills the width it is given at a fixed height. A caller that wants it narrower
// changes the size policy afterwards, as the sidebar does for its back button.
AppButton* makeButton(const QString& text, AppButton::Variant variant, int height,
                      const QString& objectName) {
    auto* button = new AppButton(text, variant);
    button->setObjectName(objectName);
    button->setFixedHeight(height);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setIconSize(QSize(20, 20));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // one of them.
    button->setAutoDefault(false);
    return button;
}

AppTextField* makeTextField(const QString& label, const QString& hint, const QString& objectName) {
    auto* field = new AppTextField(label);
    field->setObjectName(objectName);
    field->setHint(hint);
    return field;
}

AppTextField* makePinField(const QString& label, const QString& hint, const QString& objectName,
                           int maxLength) {
    AppTextField* field = makeTextField(label, hint, objectName);
    QLineEdit* edit = field->lineEdit();
    // QLineEdit does not take ownership of a validator, so making edit its parent is what deletes
    // it together with the field.
    edit->setValidator(new FilteredInputValidator(FilteredInputValidator::Allowed::digits, maxLength, edit));
    edit->setEchoMode(QLineEdit::Password);
    // Hints only steer an on-screen keyboard; it is the validator that filters what gets into the
    // field.
    edit->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData);
    auto* eye = new QAction(appIcon(AppIconKind::eye, appTheme().colors.onSurfaceVariant), QString(), edit);
    eye->setObjectName(objectName + QStringLiteral("Visibility"));
    // The echo mode is itself the state, so there is no separate flag to keep in step. A press
    // while the text is hidden shows it and switches to the eyeOff icon; the next press reverses
    // both. With edit as the context object, the connection ends when the field is destroyed.
    QObject::connect(eye, &QAction::triggered, edit, [edit, eye] {
        const bool show = edit->echoMode() == QLineEdit::Password;
        edit->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
        eye->setIcon(
            appIcon(show ? AppIconKind::eyeOff : AppIconKind::eye, appTheme().colors.onSurfaceVariant));
    });
    edit->addAction(eye, QLineEdit::TrailingPosition);
    return field;
}

IconTile::IconTile(AppIconKind icon, QColor accent, int size, QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_accent(std::move(accent)) {
    setFixedSize(size, size);
}

void IconTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(m_accent, 0.14));
    p.drawRoundedRect(rect(), width() / 4.0, width() / 4.0);
    // The tile is square, so its width sets everything: 48 pixels give a corner radius of 12, an
    // inset of 12 and a 24-pixel glyph, while 40 give 10, 10 and 20.
    const int inset = width() / 4;
    paintAppIcon(p, rect().adjusted(inset, inset, -inset, -inset), m_icon, m_accent, layoutDirection());
}

// Tries the asset as a Qt resource first and then as a plain file path, and stops at the first
// that exists and loads. When neither does, m_image stays null, hasImage() is false and paintEvent
// draws the name instead.
LogoView::LogoView(const QString& asset, QString appName, int size, bool onColour, QWidget* parent)
    : QWidget(parent)
    , m_name(std::move(appName))
    , m_onColour(onColour) {
    setFixedSize(size, size);
    for (const QString& path : {QStringLiteral(":/") + asset, asset}) {
        if (QFile::exists(path) && m_image.load(path)) break;
    }
}

void LogoView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (hasImage()) {
        p.drawPixmap(rect(), m_image);
        return;
    }
    const AppThemeData& theme = appTheme();
    const qreal radius = width() * 0.22;
    p.setPen(Qt::NoPen);
    // Tile and text swap the same two colours, here and at the pen below. On a primary-coloured
    // panel a primary tile would vanish, so there the tile takes onPrimary and the name primary.
    p.setBrush(m_onColour ? theme.colors.onPrimary : theme.colors.primary);
    p.drawRoundedRect(rect(), radius, radius);
    // The largest bold size at which the name fits the tile.
    const QRect area = rect().adjusted(width() / 10, width() / 10, -width() / 10, -width() / 10);
    QFont font = theme.text(AppTextStyle::titleLarge).font();
    font.setWeight(QFont::ExtraBold);
    // For a 56-pixel logo the area is 46 pixels square and the sizes tried run from 14 down to 7.
    // Wrapping breaks only between words, so one long word can force a small size. If not even 7
    // fits, the loop ends with 7 set and the name is drawn at that size.
    for (int px = std::max(10, height() / 4); px >= 7; --px) {
        font.setPixelSize(px);
        const QRect needed =
            QFontMetrics(font).boundingRect(area, Qt::AlignCenter | Qt::TextWordWrap, m_name);
        if (area.contains(needed)) break;
    }
    p.setFont(font);
    p.setPen(m_onColour ? theme.colors.primary : theme.colors.onPrimary);
    p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, m_name);
}

NoticeBox::NoticeBox(AppIconKind icon, QColor tint, const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_tint(std::move(tint)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::md);
    layout->setSpacing(AppSpacing::md);
    // The icon view asks a function for its colour on a given theme. This one ignores the theme
    // and returns its own copy of the tint, so the icon keeps matching the box.
    layout->addWidget(new AppIconView(
                          icon, 20, [tint = m_tint](const AppThemeData&) { return tint; }, this),
                      0, Qt::AlignTop);
    QLabel* label = plainLabel(text, AppTextStyle::bodyMedium, appTheme().colors.onSurface);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
}

void NoticeBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withOpacity(m_tint, 0.35), 1));
    p.setBrush(withOpacity(m_tint, 0.10));
    // A one-pixel pen is centred on its path. Moving the path in by half a pixel puts the outline
    // on whole pixels and keeps its outer half from being cut off at the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

StepDots::StepDots(int count, QWidget* parent)
    : QWidget(parent)
    , m_count(count) {
    setObjectName(QStringLiteral("onboardingStepDots"));
    // One long mark of 28, the other marks of 8 and a gap of 6 between neighbours: four steps give
    // 28 + 24 + 18 = 70 pixels. As just one mark is long on a valid page, the width stays the same
    // from page to page.
    setFixedSize(28 + (count - 1) * 8 + (count - 1) * 6, 8);
}

void StepDots::setPage(int page) {
    m_page = page;
    update();
}

void StepDots::paintEvent(QPaintEvent*) {
    const AppColorScheme& c = appTheme().colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    qreal x = 0;
    for (int i = 0; i < m_count; ++i) {
        const qreal w = i == m_page ? 28 : 8;
        // x runs in reading order and visualRect mirrors it for right-to-left layouts. In a
        // 70-pixel row the first mark, 28 wide at x = 0, then lands at x = 42.
        const QRectF mark = QStyle::visualRect(layoutDirection(), rect(), QRect(int(x), 0, int(w), 8));
        p.setBrush(i == m_page ? c.primary : i < m_page ? withOpacity(c.primary, 0.5) : c.outline);
        p.drawRoundedRect(mark, 4, 4);
        // The tick is drawn over the mark just filled, in the 6-pixel square left inside its 8
        // pixels.
        if (i < m_page) paintAppIcon(p, mark.adjusted(1, 1, -1, -1), AppIconKind::check, c.onPrimary);
        x += w + 6;
    }
}

void SidebarPanel::paintEvent(QPaintEvent*) {
    const AppColorScheme& c = appTheme().colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Built from the current rect at each paint, so the gradient runs from corner to corner
    // whatever the panel's height.
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, c.primary);
    gradient.setColorAt(1, c.tertiary);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawRoundedRect(rect(), 20, 20);
}

StepRow::StepRow(AppIconKind icon, const QString& label, QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_label(plainLabel(label, AppTextStyle::bodyLarge, appTheme().colors.onPrimary)) {
    m_label->setWordWrap(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
    layout->setSpacing(AppSpacing::md);
    m_circle = new QWidget;
    m_circle->setFixedSize(28, 28);
    // The circle is a plain QWidget without a paintEvent of its own; the row catches its paint
    // events in eventFilter and draws it from m_state.
    m_circle->installEventFilter(this);
    layout->addWidget(m_circle);
    layout->addWidget(m_label, 1);
    // Has to come last: setState styles m_label and updates m_circle, so both must exist by now.
    setState(StepState::upcoming);
}

// The label paints itself, so its weight and colour are set here, while the row's background and
// the circle read m_state when they paint. They are two widgets, hence the two updates. Calling
// this again with the same state also refreshes the label's colours from the theme.
void StepRow::setState(StepState state) {
    m_state = state;
    const AppThemeData& theme = appTheme();
    AppTextStyleSpec spec = theme.text(AppTextStyle::bodyLarge);
    spec.weight = state == StepState::current ? 700 : 400;
    styleLabel(m_label, spec,
               state == StepState::upcoming ? withOpacity(theme.colors.onPrimary, 0.5)
                                            : theme.colors.onPrimary);
    update();
    m_circle->update();
}

void StepRow::paintEvent(QPaintEvent*) {
    // Finished and upcoming rows have no background and let the panel's gradient show through.
    if (m_state != StepState::current) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(appTheme().colors.onPrimary, 0.16));
    p.drawRoundedRect(rect(), 12, 12);
}

// The paint event is passed on synchronously while the circle is being painted, so a QPainter may
// be opened on m_circle from here. Returning true ends the event, and the circle's own handling
// does not run afterwards.
bool StepRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_circle && event->type() == QEvent::Paint) {
        paintCircle();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void StepRow::paintCircle() {
    const AppColorScheme& c = appTheme().colors;
    QPainter p(m_circle);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF circle = QRectF(m_circle->rect());
    // An inset of 6 on each side leaves a 16-pixel glyph in the 28-pixel circle.
    const QRectF glyph = circle.adjusted(6, 6, -6, -6);
    switch (m_state) {
    case StepState::done:
        p.setBrush(c.onPrimary);
        p.drawEllipse(circle);
        paintAppIcon(p, glyph, AppIconKind::check, c.primary);
        break;
    case StepState::current:
        p.setBrush(withOpacity(c.onPrimary, 0.25));
        p.drawEllipse(circle);
        paintAppIcon(p, glyph, m_icon, c.onPrimary, layoutDirection());
        break;
    case StepState::upcoming:
        p.setBrush(withOpacity(c.onPrimary, 0.10));
        p.drawEllipse(circle);
        paintAppIcon(p, glyph, m_icon, withOpacity(c.onPrimary, 0.5), layoutDirection());
        break;
    }
}

// Leaves each step as upcoming and the back button unhidden, so setPage has to be called once
// before the sidebar shows a current step.
OnboardingSidebar::OnboardingSidebar(const AppConfig& config, const AppLocalizations& texts, bool restaurant,
                                     int width, QWidget* parent)
    : SidebarPanel(parent) {
    const AppColorScheme& c = appTheme().colors;
    setObjectName(QStringLiteral("onboardingSidebar"));
    setFixedWidth(width);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(AppSpacing::xl, AppSpacing::xxl, AppSpacing::xl, AppSpacing::xl);
    layout->setSpacing(AppSpacing::sm);

    auto* logo = new LogoView(config.logoAsset(), config.appName, 56, true);
    logo->setObjectName(QStringLiteral("onboardingSidebarLogo"));
    layout->addWidget(logo);
    layout->addSpacing(AppSpacing::sm);
    QLabel* name = plainLabel(config.appName, AppTextStyle::titleLarge, c.onPrimary, nullptr, 800);
    name->setObjectName(QStringLiteral("onboardingSidebarAppName"));
    QLabel* quickSetup =
        plainLabel(texts.quickSetup(), AppTextStyle::bodyMedium, withOpacity(c.onPrimary, 0.8));
    for (QLabel* label : {name, quickSetup}) {
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    layout->addSpacing(AppSpacing::xl);

    // The order is the page order: setPage compares a row's index in this list with the page
    // number. The restaurant flag changes only the icon and name of the second step.
    const std::pair<AppIconKind, QString> steps[] = {
        {AppIconKind::wave, texts.welcome()},
        {restaurant ? AppIconKind::restaurant : AppIconKind::storefront,
         restaurant ? texts.restaurant() : texts.business()},
        {AppIconKind::contactPhone, texts.details()},
        {AppIconKind::adminBadge, texts.administrator()},
    };
    for (const auto& [icon, label] : steps) {
        auto* row = new StepRow(icon, label);
        // The size is read before the row is appended, so the names run from onboardingStep0 to
        // onboardingStep3.
        row->setObjectName(QStringLiteral("onboardingStep%1").arg(m_steps.size()));
        layout->addWidget(row);
        m_steps << row;
    }
    // Takes up the spare height, which keeps the back button at the bottom and the steps in place
    // when that button is hidden.
    layout->addStretch(1);

    m_back = makeButton(texts.back(), AppButton::Variant::text, 40, QStringLiteral("onboardingSidebarBack"));
    m_back->setIcon(appIcon(AppIconKind::arrowBack, c.onPrimary, layoutDirection()));
    m_back->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }")
                              .arg(cssColor(c.onPrimary)));
    // Replaces the expanding policy from makeButton, so the button is no wider than its content
    // and can sit at the leading edge.
    m_back->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    layout->addWidget(m_back, 0, Qt::AlignLeading);
}

// With page 2, rows 0 and 1 become done, row 2 current and row 3 upcoming. Each row is set anew
// every time, so going back works the same way as going forward.
void OnboardingSidebar::setPage(int page) {
    for (int i = 0; i < m_steps.size(); ++i)
        m_steps.at(i)->setState(i < page    ? StepState::done
                                : i == page ? StepState::current
                                            : StepState::upcoming);
    m_back->setVisible(page > 0);
}

// The child widgets are made without a parent and get this one when the row layout takes them. The
// counter stays empty until the first setPage, and m_texts is kept to word it then.
OnboardingHeader::OnboardingHeader(const AppLocalizations& texts, int pageCount, QWidget* parent)
    : QWidget(parent)
    , m_texts(texts)
    , m_pageCount(pageCount)
    , m_back(new AppIconButton(AppIconKind::arrowBack))
    , m_dots(new StepDots(pageCount))
    , m_counter(plainLabel(QString(), AppTextStyle::labelMedium, appTheme().colors.onSurfaceVariant)) {
    m_counter->setWordWrap(true);
    setObjectName(QStringLiteral("onboardingHeader"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(AppSpacing::sm, AppSpacing::sm, AppSpacing::lg, AppSpacing::sm);
    row->setSpacing(AppSpacing::sm);
    m_back->setObjectName(QStringLiteral("onboardingHeaderBack"));
    m_back->setLabel(texts.back());
    // Hidden on the first page without moving the dots.
    QSizePolicy keep = m_back->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_back->setSizePolicy(keep);
    row->addWidget(m_back);
    auto* progress = new QVBoxLayout;
    progress->setSpacing(AppSpacing::xs);
    progress->addWidget(m_dots, 0, Qt::AlignLeading);
    m_counter->setObjectName(QStringLiteral("onboardingStepCounter"));
    progress->addWidget(m_counter);
    row->addLayout(progress, 1);
}

// Pages count from zero and the counter from one: page 0 of 4 is worded by stepOf(1, 4).
void OnboardingHeader::setPage(int page) {
    m_back->setVisible(page > 0);
    m_back->setEnabled(page > 0);
    m_dots->setPage(page);
    m_counter->setText(m_texts.stepOf(page + 1, m_pageCount));
}

// The parent must not be null: it is watched for resizes here and measured in covered().
FadeVeil::FadeVeil(QWidget* parent, QColor color, int radius)
    : QWidget(parent)
    , m_color(std::move(color))
    , m_radius(radius)
    , m_animation(new AppAnimation(kFade, this)) {
    setObjectName(QStringLiteral("onboardingFadeVeil"));
    // Clicks pass through to the page below, which can be used while the veil is still clearing.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    parent->installEventFilter(this);
    m_animation->setEasing(QEasingCurve::OutCubic);
    connect(m_animation, &AppAnimation::valueChanged, this, [this](qreal v) {
        // The animation's value rises as the cover falls: at 0.25 the veil still has an opacity of
        // 0.75.
        m_cover = 1 - v;
        update();
    });
    connect(m_animation, &AppAnimation::finished, this, &QWidget::hide);
    // An explicit hide keeps the veil from appearing along with its parent; only play() shows it.
    hide();
}

// Raising puts the veil above siblings that were added or raised since the last time. Full cover
// is set before show(), so the first frame hides the page completely and does not flash it.
void FadeVeil::play() {
    setGeometry(covered());
    raise();
    m_cover = 1;
    show();
    m_animation->start();
}

void FadeVeil::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(m_color, m_cover));
    p.drawRoundedRect(rect(), m_radius, m_radius);
}

bool FadeVeil::eventFilter(QObject* watched, QEvent* event) {
    // Keeps the whole parent covered if it is resized during a fade. The event is only observed
    // and still reaches the parent.
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(covered());
    return QWidget::eventFilter(watched, event);
}

QRect FadeVeil::covered() const {
    // A radius above zero stands for a card and leaves one pixel free on each side: a 400 by 300
    // parent gets a veil of 398 by 298. A radius of zero covers the parent entirely.
    const int inset = m_radius > 0 ? 1 : 0;
    return parentWidget()->rect().adjusted(inset, inset, -inset, -inset);
}

} // namespace quorvane::onboarding
