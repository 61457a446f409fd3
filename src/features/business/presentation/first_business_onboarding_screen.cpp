#include "features/business/presentation/first_business_onboarding_screen.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/state/app_scope.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_field_frame.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_switch_row.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/widget_style.h"
#include "features/business/domain/currency_codes.h"
#include "features/business/presentation/filtered_input_validator.h"
#include "features/business/presentation/onboarding_icons.h"
#include "l10n/widget_texts.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <array>

namespace quorvane {

namespace {

constexpr int kPrimaryButtonHeight = 54;
constexpr int kSecondaryButtonHeight = 48;
constexpr int kContentMaxWidth = 560;
constexpr int kGap = 24;
constexpr int kFadeMs = 400;
constexpr int kSpinnerTurnMs = 900;
constexpr int kPairingCodeMaxLength = 16;

// Shown in this wording in every language.
const QString kAdminPageSubtitle =
    QStringLiteral("You'll use this name and PIN to sign in. Add more staff later.");
const QString kPhoneHint = QStringLiteral("+1 555 000 1234");

bool isRtl(const QWidget* widget) {
    return widget->layoutDirection() == Qt::RightToLeft;
}

QLabel* makeLabel(const QString& text, AppTextStyle style, const QColor& color, int weight = 0) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    AppTextStyleSpec spec = appTheme().text(style);
    if (weight > 0) spec.weight = weight;
    styleLabel(label, spec, color);
    return label;
}

// An icon on a rounded tile tinted with its accent colour.
class IconTile : public QWidget {
public:
    IconTile(OnboardingIcon icon, QColor accent, int size, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_icon(icon)
        , m_accent(std::move(accent)) {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(m_accent, 0.14));
        p.drawRoundedRect(rect(), width() / 4.0, width() / 4.0);
        const int inset = width() / 4;
        paintOnboardingIcon(p, rect().adjusted(inset, inset, -inset, -inset), m_icon, m_accent, isRtl(this));
    }

private:
    OnboardingIcon m_icon;
    QColor m_accent;
};

// The edition's logo; without its image file the application name stands in.
class LogoView : public QWidget {
public:
    // onColour: drawn on a primary-coloured panel, so the stand-in inverts.
    LogoView(const QString& asset, QString appName, int size, bool onColour = false,
             QWidget* parent = nullptr)
        : QWidget(parent)
        , m_name(std::move(appName))
        , m_onColour(onColour) {
        setFixedSize(size, size);
        for (const QString& path : {QStringLiteral(":/") + asset, asset}) {
            if (QFile::exists(path) && m_image.load(path)) break;
        }
    }
    bool hasImage() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override {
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
        p.setBrush(m_onColour ? theme.colors.onPrimary : theme.colors.primary);
        p.drawRoundedRect(rect(), radius, radius);
        // The largest bold size at which the name fits the tile.
        const QRect area = rect().adjusted(width() / 10, width() / 10, -width() / 10, -width() / 10);
        QFont font = theme.text(AppTextStyle::titleLarge).font();
        font.setWeight(QFont::ExtraBold);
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

private:
    QString m_name;
    bool m_onColour;
    QPixmap m_image;
};

// A title with a muted line under it beside a tinted icon tile.
QWidget* makeIconTextRow(OnboardingIcon icon, const QColor& accent, int tileSize, const QString& title,
                         AppTextStyle titleStyle, int titleWeight, const QString& subtitle) {
    const AppThemeData& theme = appTheme();
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(AppSpacing::lg);
    layout->addWidget(new IconTile(icon, accent, tileSize), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(makeLabel(title, titleStyle, theme.colors.onSurface, titleWeight));
    texts->addWidget(makeLabel(subtitle, AppTextStyle::bodyMedium, theme.colors.onSurfaceVariant));
    layout->addLayout(texts, 1);
    return row;
}

QWidget* makePageHeader(OnboardingIcon icon, const QColor& accent, const QString& title,
                        const QString& subtitle) {
    return makeIconTextRow(icon, accent, 48, title, AppTextStyle::headlineSmall, 800, subtitle);
}

QWidget* makeFeatureRow(OnboardingIcon icon, const QColor& accent, const QString& title,
                        const QString& description) {
    return makeIconTextRow(icon, accent, 40, title, AppTextStyle::titleSmall, 600, description);
}

// A rounded tinted box with an icon and a line of text.
class NoticeBox : public QWidget {
public:
    NoticeBox(OnboardingIcon icon, QColor tint, const QString& text, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_tint(std::move(tint)) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::md);
        layout->setSpacing(AppSpacing::md);
        auto* glyph = new QLabel;
        glyph->setPixmap(onboardingIcon(icon, m_tint).pixmap(20, 20));
        layout->addWidget(glyph, 0, Qt::AlignTop);
        layout->addWidget(makeLabel(text, AppTextStyle::bodyMedium, appTheme().colors.onSurface), 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(withOpacity(m_tint, 0.35), 1));
        p.setBrush(withOpacity(m_tint, 0.10));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

private:
    QColor m_tint;
};

// Lays a column out centred, as wide as the space up to kContentMaxWidth.
QHBoxLayout* centredColumn(QWidget* column) {
    auto* row = new QHBoxLayout;
    column->setMaximumWidth(kContentMaxWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addStretch(1);
    row->addWidget(column, 1000);
    row->addStretch(1);
    return row;
}

// A page's column: centred, at most kContentMaxWidth wide, scrolling when tall.
QScrollArea* makeScrollingPage(QWidget* column, const QString& objectName) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(objectName);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* holder = new QWidget;
    scroll->setWidget(holder);
    // The page shows whatever it sits on: the card or the window.
    holder->setAutoFillBackground(false);
    holder->setLayout(centredColumn(column));
    holder->layout()->setContentsMargins(kGap, kGap, kGap, kGap);
    return scroll;
}

// The step marks of the narrow header: the current one long, finished ones
// ticked.
class StepDots : public QWidget {
public:
    explicit StepDots(QWidget* parent = nullptr)
        : QWidget(parent) {
        setObjectName(QStringLiteral("onboardingStepDots"));
        setFixedSize(28 + 3 * 8 + 3 * 6, 8);
    }
    void setPage(int page) {
        m_page = page;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppColorScheme& c = appTheme().colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        qreal x = 0;
        for (int i = 0; i < FirstBusinessOnboardingController::kPageCount; ++i) {
            const qreal w = i == m_page ? 28 : 8;
            const QRectF mark = QStyle::visualRect(layoutDirection(), rect(), QRect(int(x), 0, int(w), 8));
            p.setBrush(i == m_page ? c.primary : i < m_page ? withOpacity(c.primary, 0.5) : c.outline);
            p.drawRoundedRect(mark, 4, 4);
            if (i < m_page)
                paintOnboardingIcon(p, mark.adjusted(1, 1, -1, -1), OnboardingIcon::check, c.onPrimary);
            x += w + 6;
        }
    }

private:
    int m_page = 0;
};

// The side bar's panel: a diagonal gradient from primary to tertiary.
class SidebarPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        const AppColorScheme& c = appTheme().colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, c.primary);
        gradient.setColorAt(1, c.tertiary);
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawRoundedRect(rect(), 20, 20);
    }
};

enum class StepState { done, current, upcoming };

// One step of the side bar: a circle with the step's icon (a tick once done)
// and its name.
class StepRow : public QWidget {
public:
    StepRow(OnboardingIcon icon, const QString& label, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_icon(icon)
        , m_label(makeLabel(label, AppTextStyle::bodyLarge, appTheme().colors.onPrimary)) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
        layout->setSpacing(AppSpacing::md);
        m_circle = new QWidget;
        m_circle->setFixedSize(28, 28);
        m_circle->installEventFilter(this);
        layout->addWidget(m_circle);
        layout->addWidget(m_label, 1);
        setState(StepState::upcoming);
    }
    StepState state() const { return m_state; }
    void setState(StepState state) {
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

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_state != StepState::current) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(appTheme().colors.onPrimary, 0.16));
        p.drawRoundedRect(rect(), 12, 12);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_circle && event->type() == QEvent::Paint) {
            paintCircle();
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    void paintCircle() {
        const AppColorScheme& c = appTheme().colors;
        QPainter p(m_circle);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF circle = QRectF(m_circle->rect());
        const QRectF glyph = circle.adjusted(6, 6, -6, -6);
        switch (m_state) {
        case StepState::done:
            p.setBrush(c.onPrimary);
            p.drawEllipse(circle);
            paintOnboardingIcon(p, glyph, OnboardingIcon::check, c.primary);
            break;
        case StepState::current:
            p.setBrush(withOpacity(c.onPrimary, 0.25));
            p.drawEllipse(circle);
            paintOnboardingIcon(p, glyph, m_icon, c.onPrimary, isRtl(this));
            break;
        case StepState::upcoming:
            p.setBrush(withOpacity(c.onPrimary, 0.10));
            p.drawEllipse(circle);
            paintOnboardingIcon(p, glyph, m_icon, withOpacity(c.onPrimary, 0.5), isRtl(this));
            break;
        }
    }

    OnboardingIcon m_icon;
    QLabel* m_label;
    QWidget* m_circle;
    StepState m_state = StepState::upcoming;
};

// Covers what it sits on with the background colour, clearing over the fade.
class FadeVeil : public QWidget {
public:
    FadeVeil(QWidget* parent, QColor color, int radius)
        : QWidget(parent)
        , m_color(std::move(color))
        , m_radius(radius) {
        setObjectName(QStringLiteral("onboardingFadeVeil"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        parent->installEventFilter(this);
        m_animation = new QVariantAnimation(this);
        m_animation->setDuration(kFadeMs);
        m_animation->setStartValue(1.0);
        m_animation->setEndValue(0.0);
        m_animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_cover = v.toReal();
            update();
        });
        connect(m_animation, &QVariantAnimation::finished, this, &QWidget::hide);
        hide();
    }
    void play() {
        setGeometry(covered());
        raise();
        m_cover = 1;
        show();
        m_animation->stop();
        m_animation->start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(m_color, m_cover));
        p.drawRoundedRect(rect(), m_radius, m_radius);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(covered());
        return QWidget::eventFilter(watched, event);
    }

private:
    // Inside a card's outline, so the outline stays while the page fades.
    QRect covered() const {
        const int inset = m_radius > 0 ? 1 : 0;
        return parentWidget()->rect().adjusted(inset, inset, -inset, -inset);
    }

    QColor m_color;
    int m_radius;
    QVariantAnimation* m_animation;
    qreal m_cover = 0;
};

// A button with its icon before or after the text in reading order, the
// pair centred. The style's own icon placement breaks in right-to-left.
class IconTextButton : public AppButton {
public:
    using AppButton::AppButton;
    // While busy a turning spinner takes the icon's place.
    void setBusy(bool busy) {
        if (busy == property("busy").toBool()) return;
        setProperty("busy", busy);
        if (busy && !m_spin) {
            m_spin = new QVariantAnimation(this);
            m_spin->setStartValue(0.0);
            m_spin->setEndValue(360.0);
            m_spin->setDuration(kSpinnerTurnMs);
            m_spin->setLoopCount(-1);
            connect(m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
        }
        if (busy)
            m_spin->start();
        else if (m_spin)
            m_spin->stop();
        update();
    }
    void setIconAfterText(bool after) {
        m_iconAfterText = after;
        update();
    }

    QSize sizeHint() const override {
        const int iconRoom = icon().isNull() ? 0 : iconSize().width() + AppSpacing::sm;
        const int needed = 2 * AppSpacing::lg + iconRoom + fontMetrics().horizontalAdvance(text()) + 1;
        const QSize base = AppButton::sizeHint();
        return {std::max(base.width(), needed), base.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QString label = option.text;
        const QIcon glyph = option.icon;
        option.text.clear();
        option.icon = QIcon();
        p.drawControl(QStyle::CE_PushButton, option);

        const QFontMetrics metrics(font());
        const int iconSide = glyph.isNull() ? 0 : iconSize().width();
        const int gap = glyph.isNull() ? 0 : AppSpacing::sm;
        const int room = std::max(0, width() - 2 * AppSpacing::lg);
        // A pixel of slack: the advance is rounded, and a full-width text must not elide.
        const int textWidth =
            std::min(metrics.horizontalAdvance(label) + 1, std::max(0, room - iconSide - gap));
        const int left = (width() - (iconSide + gap + textWidth)) / 2;
        const bool iconOnLeft = m_iconAfterText == (layoutDirection() == Qt::RightToLeft);
        const QRect iconRect(iconOnLeft ? left : left + textWidth + gap, (height() - iconSide) / 2, iconSide,
                             iconSide);
        const QRect textRect(iconOnLeft ? left + iconSide + gap : left, 0, textWidth, height());
        const QColor ink =
            option.palette.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
        if (property("busy").toBool() && m_spin) {
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
            const QRectF arc = QRectF(iconRect).adjusted(2, 2, -2, -2);
            p.drawArc(arc, int(-m_spin->currentValue().toReal() * 16), 270 * 16);
            p.restore();
        } else if (!glyph.isNull()) {
            glyph.paint(&p, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        }
        p.setPen(ink);
        p.drawText(textRect, int(Qt::AlignCenter),
                   metrics.elidedText(label, Qt::ElideRight, textRect.width()));
    }

private:
    bool m_iconAfterText = false;
    QVariantAnimation* m_spin = nullptr;
};

IconTextButton* makeButton(const QString& text, AppButton::Variant variant, int height,
                           const QString& objectName) {
    auto* button = new IconTextButton(text, variant);
    button->setObjectName(objectName);
    button->setFixedHeight(height);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setIconSize(QSize(20, 20));
    button->setAutoDefault(false);
    return button;
}

// Asks for a pairing code; returns it trimmed, maybe empty.
class SyncCodeDialog : public AppDialog {
public:
    SyncCodeDialog(const AppLocalizations& texts, QWidget* parent)
        : AppDialog(texts.joinExistingBusiness(), parent) {
        setObjectName(QStringLiteral("syncCodeDialog"));
        m_field = new AppTextField(texts.pairingCode());
        m_field->setObjectName(QStringLiteral("syncCodeField"));
        m_field->setHint(texts.pairingCodeExample());
        QLineEdit* edit = m_field->lineEdit();
        edit->setValidator(new FilteredInputValidator(FilteredInputValidator::Allowed::asciiLettersAndDigits,
                                                      kPairingCodeMaxLength, edit));
        edit->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText);
        setContent(m_field);
        addAction(texts.cancel(), AppButton::Variant::text, QDialog::Rejected)
            ->setObjectName(QStringLiteral("syncCodeCancelButton"));
        addAction(texts.restore(), AppButton::Variant::filled, QDialog::Accepted)
            ->setObjectName(QStringLiteral("syncCodeRestoreButton"));
        // Enter in the field does not restore.
        for (auto* button : findChildren<QPushButton*>())
            button->setAutoDefault(false);
        setMinimumWidth(360);
        m_field->setFocus();
    }
    QString code() const { return m_field->text().trimmed(); }

private:
    AppTextField* m_field;
};

// Asks for a recovery code; Restore on a blank field keeps the dialog open
// with a message under the field until the next edit.
class RecoveryCodeInputDialog : public AppDialog {
public:
    RecoveryCodeInputDialog(const AppLocalizations& texts, QWidget* parent)
        : AppDialog(texts.recoveryCodeInputTitle(), parent)
        , m_texts(texts) {
        setObjectName(QStringLiteral("recoveryCodeDialog"));
        const AppThemeData& theme = appTheme();
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(AppSpacing::xs);
        auto* caption = new QWidget;
        auto* captionRow = new QHBoxLayout(caption);
        captionRow->setContentsMargins(0, 0, 0, 0);
        captionRow->setSpacing(AppSpacing::sm);
        auto* key = new QLabel;
        key->setPixmap(onboardingIcon(OnboardingIcon::key, theme.colors.onSurfaceVariant).pixmap(18, 18));
        captionRow->addWidget(key);
        captionRow->addWidget(makeLabel(texts.recoveryCodeFieldLabel(), AppTextStyle::bodySmall,
                                        theme.colors.onSurfaceVariant, 500),
                              1);
        layout->addWidget(caption);

        m_edit = new QPlainTextEdit;
        m_edit->setObjectName(QStringLiteral("recoveryCodeField"));
        m_edit->setPlaceholderText(texts.recoveryCodePasteHint());
        m_edit->setTabChangesFocus(true);
        m_edit->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText);
        m_edit->setFont(theme.text(AppTextStyle::bodyLarge).font());
        layout->addWidget(m_edit);
        m_error = makeLabel(QString(), AppTextStyle::bodySmall, theme.input.errorText.color);
        m_error->setObjectName(QStringLiteral("recoveryCodeError"));
        m_error->hide();
        layout->addWidget(m_error);
        setContent(content);
        restyleEdit();
        fitHeight();
        connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
            if (!m_error->isHidden()) {
                m_error->clear();
                m_error->hide();
                restyleEdit();
            }
            fitHeight();
        });

        addAction(texts.cancel(), AppButton::Variant::text, QDialog::Rejected)
            ->setObjectName(QStringLiteral("recoveryCodeCancelButton"));
        AppButton* restore = addAction(texts.restore(), AppButton::Variant::filled, QDialog::Accepted);
        restore->setObjectName(QStringLiteral("recoveryCodeRestoreButton"));
        // Restore checks the field first instead of closing at once.
        disconnect(restore, &QPushButton::clicked, this, nullptr);
        connect(restore, &QPushButton::clicked, this, [this] { trySubmit(); });
        for (auto* button : findChildren<QPushButton*>())
            button->setAutoDefault(false);
        setMinimumWidth(420);
        m_edit->setFocus();
    }
    QString code() const { return m_code; }

private:
    void trySubmit() {
        const QString code = m_edit->toPlainText().trimmed();
        if (code.isEmpty()) {
            m_error->setText(m_texts.enterRecoveryCode());
            m_error->show();
            restyleEdit();
            return;
        }
        m_code = code;
        accept();
    }
    // Two to four lines; longer codes scroll inside the field.
    void fitHeight() {
        const int lines = std::clamp(int(m_edit->document()->size().height()), 2, 4);
        const int lineHeight = QFontMetrics(m_edit->font()).lineSpacing();
        m_edit->setFixedHeight(lines * lineHeight + 2 * (int(m_edit->document()->documentMargin()) + 6));
    }
    void restyleEdit() {
        const AppThemeData& theme = appTheme();
        const AppInputState& state = theme.input.state(true, !m_error->isHidden());
        m_edit->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: %2px solid %3;"
                                             " border-radius: %4px; padding: 6px %5px; }")
                                  .arg(theme.input.fill.name(QColor::HexArgb))
                                  .arg(state.borderWidth)
                                  .arg(state.borderColor.name(QColor::HexArgb))
                                  .arg(theme.input.radius)
                                  .arg(AppSpacing::md));
    }

    AppLocalizations m_texts;
    QPlainTextEdit* m_edit;
    QLabel* m_error;
    QString m_code;
};

// A PIN field: digits only, at most eight, hidden behind bullets until its
// eye is pressed.
AppTextField* makePinField(const QString& label, const QString& hint, const QString& objectName) {
    const AppThemeData& theme = appTheme();
    auto* field = new AppTextField(label);
    field->setObjectName(objectName);
    field->setHint(hint);
    QLineEdit* edit = field->lineEdit();
    edit->setValidator(new FilteredInputValidator(FilteredInputValidator::Allowed::digits,
                                                  FirstBusinessOnboardingController::kMaxPinLength, edit));
    edit->setEchoMode(QLineEdit::Password);
    edit->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData);
    auto* eye =
        new QAction(onboardingIcon(OnboardingIcon::eye, theme.colors.onSurfaceVariant), QString(), edit);
    eye->setObjectName(objectName + QStringLiteral("Visibility"));
    QObject::connect(eye, &QAction::triggered, edit, [edit, eye] {
        const bool show = edit->echoMode() == QLineEdit::Password;
        edit->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
        eye->setIcon(onboardingIcon(show ? OnboardingIcon::eyeOff : OnboardingIcon::eye,
                                    appTheme().colors.onSurfaceVariant));
    });
    edit->addAction(eye, QLineEdit::TrailingPosition);
    return field;
}

AppTextField* makeTextField(const QString& label, const QString& hint, const QString& objectName) {
    auto* field = new AppTextField(label);
    field->setObjectName(objectName);
    field->setHint(hint);
    return field;
}

// The currency drop-down with a chevron of the theme's own on its trailing end.
class CurrencyPicker : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent* event) override {
        QComboBox::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(appTheme().colors.onSurfaceVariant, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QRect box =
            QStyle::visualRect(layoutDirection(), rect(), QRect(width() - 36, (height() - 20) / 2, 20, 20));
        const QPointF c = QRectF(box).center();
        p.drawPolyline(QPolygonF{c + QPointF(-5, -2.5), c + QPointF(0, 2.5), c + QPointF(5, -2.5)});
    }
};

QString currencyPickerStyle() {
    const AppThemeData& theme = appTheme();
    const AppInputStyle& input = theme.input;
    return QStringLiteral("QComboBox { background: %1; border: %2px solid %3; border-radius: %4px;"
                          " padding: 0 %5px; min-height: 52px; color: %6; }"
                          "QComboBox:focus { border: %7px solid %8; }"
                          "QComboBox::drop-down { border: none; width: 40px; }"
                          "QComboBox::down-arrow { width: 0; height: 0; }")
        .arg(input.fill.name(QColor::HexArgb))
        .arg(input.idle.borderWidth)
        .arg(input.idle.borderColor.name(QColor::HexArgb))
        .arg(input.radius)
        .arg(input.padding)
        .arg(theme.colors.onSurface.name(QColor::HexArgb))
        .arg(input.focused.borderWidth)
        .arg(input.focused.borderColor.name(QColor::HexArgb));
}

} // namespace

struct FirstBusinessOnboardingScreen::Parts {
    QStackedWidget* pages = nullptr;
    FadeVeil* veil = nullptr;
    // Wide layout.
    std::array<StepRow*, FirstBusinessOnboardingController::kPageCount> steps{};
    IconTextButton* sidebarBack = nullptr;
    IconTextButton* welcomeJoin = nullptr;
    IconTextButton* welcomeRecover = nullptr;
    // Narrow layout.
    QWidget* headerBack = nullptr;
    StepDots* dots = nullptr;
    QLabel* stepCounter = nullptr;
    IconTextButton* barJoin = nullptr;
    IconTextButton* barRecover = nullptr;
    // Both.
    IconTextButton* primary = nullptr;
    AppTextField* businessName = nullptr;
    QComboBox* currency = nullptr;
    AppTextField* phone = nullptr;
    AppSwitchRow* blockSale = nullptr;
    AppTextField* adminName = nullptr;
};

FirstBusinessOnboardingScreen::FirstBusinessOnboardingScreen(AppScope& scope, QWidget* parent)
    : QWidget(parent)
    , m_config(scope.appConfigProvider())
    , m_controller(new FirstBusinessOnboardingController(scope, this))
    , m_texts(textsFor(this)) {
    setObjectName(QStringLiteral("firstBusinessOnboardingScreen"));
    m_controller->setTexts(m_texts);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    connect(m_controller, &FirstBusinessOnboardingController::changed, this,
            &FirstBusinessOnboardingScreen::sync);
    connect(m_controller, &FirstBusinessOnboardingController::pageChanged, this,
            &FirstBusinessOnboardingScreen::onPageChanged);
    connect(m_controller, &FirstBusinessOnboardingController::warning, this,
            [this](const QString& message) { AppSnackBar::warning(this, message); });
    connect(m_controller, &FirstBusinessOnboardingController::error, this,
            [this](const QString& message) { AppSnackBar::error(this, message); });
    connect(m_controller, &FirstBusinessOnboardingController::success, this,
            [this](const QString& message) { AppSnackBar::success(this, message); });

    m_wide = window()->width() >= kWideMinWidth;
    rebuild();
    m_parts->veil->play();
}

FirstBusinessOnboardingScreen::~FirstBusinessOnboardingScreen() = default;

void FirstBusinessOnboardingScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wide = window()->width() >= kWideMinWidth;
    if (wide == m_wide) return;
    m_wide = wide;
    rebuild();
}

void FirstBusinessOnboardingScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (!m_parts) return;
    if (event->type() == QEvent::LocaleChange) {
        m_texts = textsFor(this);
        m_controller->setTexts(m_texts);
        rebuild();
    } else if (event->type() == QEvent::LayoutDirectionChange) {
        rebuild();
    }
}

void FirstBusinessOnboardingScreen::rebuild() {
    delete m_root;
    m_parts = std::make_unique<Parts>();
    const AppThemeData& theme = appTheme();

    m_root = new QWidget(this);
    m_root->setObjectName(m_wide ? QStringLiteral("onboardingWideLayout")
                                 : QStringLiteral("onboardingNarrowLayout"));
    layout()->addWidget(m_root);
    QWidget* pages = buildPages();
    if (m_wide) {
        auto* row = new QHBoxLayout(m_root);
        row->setContentsMargins(kGap, kGap, kGap, kGap);
        row->setSpacing(kGap);
        row->addWidget(buildSidebar());
        auto* card = new AppCard;
        card->setObjectName(QStringLiteral("onboardingStepCard"));
        card->setContentsMargins(0, 0, 0, 0);
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(0, AppSpacing::sm, 0, 0);
        column->setSpacing(0);
        column->addWidget(pages, 1);
        column->addWidget(buildBottomActions(false));
        row->addWidget(card, 1);
        m_parts->veil = new FadeVeil(card, theme.card.color, theme.card.radius);
    } else {
        auto* column = new QVBoxLayout(m_root);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(buildHeader());
        column->addWidget(pages, 1);
        column->addWidget(buildBottomActions(true));
        m_parts->veil = new FadeVeil(m_root, theme.pageBackground, 0);
    }
    m_root->show();
    sync();
}

QWidget* FirstBusinessOnboardingScreen::buildPages() {
    auto* pages = new QStackedWidget;
    pages->setObjectName(QStringLiteral("onboardingPages"));
    pages->addWidget(buildWelcomePage());
    pages->addWidget(buildBusinessNamePage());
    pages->addWidget(buildDetailsPage());
    pages->addWidget(buildAdminPinPage());
    m_parts->pages = pages;
    return pages;
}

QWidget* FirstBusinessOnboardingScreen::buildWelcomePage() {
    const AppThemeData& theme = appTheme();
    const AppColorScheme& c = theme.colors;
    const bool restaurant = m_controller->isRestaurant();
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(AppSpacing::lg);

    auto* logo = new LogoView(m_config.logoAsset(), m_config.appName, 96);
    logo->setObjectName(QStringLiteral("onboardingLogo"));
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    auto* title = makeLabel(restaurant ? m_texts.welcomeToQuorvaneRestaurant() : m_texts.welcomeToQuorvane(),
                            AppTextStyle::headlineMedium, c.onSurface, 800);
    title->setObjectName(QStringLiteral("onboardingWelcomeTitle"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* intro = makeLabel(restaurant ? m_texts.restaurantOnboardingIntro() : m_texts.onboardingIntro(),
                            AppTextStyle::bodyLarge, c.onSurfaceVariant);
    intro->setAlignment(Qt::AlignCenter);
    layout->addWidget(intro);
    layout->addSpacing(AppSpacing::sm);

    layout->addWidget(makeFeatureRow(OnboardingIcon::offline, c.secondary, m_texts.worksOffline(),
                                     m_texts.allDataIsStoredOnDeviceNoInternetRequired()));
    if (restaurant) {
        layout->addWidget(makeFeatureRow(OnboardingIcon::kitchen, c.tertiary,
                                         m_texts.restaurantKitchenWorkflow(),
                                         m_texts.restaurantKitchenWorkflowDescription()));
        layout->addWidget(makeFeatureRow(OnboardingIcon::table, AppStatusColors::success,
                                         m_texts.restaurantOpenOrderPayments(),
                                         m_texts.restaurantOpenOrderPaymentsDescription()));
    } else {
        layout->addWidget(makeFeatureRow(OnboardingIcon::inventory, c.tertiary, m_texts.inventoryTracking(),
                                         m_texts.addProductsAndCategoriesRightAfterThisStep()));
        layout->addWidget(makeFeatureRow(OnboardingIcon::receipt, AppStatusColors::success,
                                         m_texts.receiptPrinting(),
                                         m_texts.bluetoothThermalPrinterSupportedOutOfTheBox()));
    }

    // On wide windows the restore buttons live here; on narrow ones in the bar.
    if (m_wide) {
        layout->addSpacing(AppSpacing::sm);
        auto* divider = new QWidget;
        auto* dividerRow = new QHBoxLayout(divider);
        dividerRow->setContentsMargins(0, 0, 0, 0);
        dividerRow->setSpacing(AppSpacing::md);
        auto line = [] {
            auto* rule = new QFrame;
            rule->setFrameShape(QFrame::HLine);
            return rule;
        };
        dividerRow->addWidget(line(), 1);
        QLabel* already =
            makeLabel(m_texts.alreadyHaveABusiness(), AppTextStyle::labelLarge, c.onSurfaceVariant);
        already->setWordWrap(false);
        dividerRow->addWidget(already);
        dividerRow->addWidget(line(), 1);
        layout->addWidget(divider);

        m_parts->welcomeJoin =
            makeButton(m_texts.joinExistingBusiness(), AppButton::Variant::outlined, kSecondaryButtonHeight,
                       QStringLiteral("onboardingWelcomeJoinButton"));
        m_parts->welcomeJoin->setIcon(onboardingIcon(OnboardingIcon::devices, c.primary));
        connect(m_parts->welcomeJoin, &QPushButton::clicked, this,
                &FirstBusinessOnboardingScreen::askSyncCode);
        layout->addWidget(m_parts->welcomeJoin);
        m_parts->welcomeRecover =
            makeButton(m_texts.recoverWithRecoveryCode(), AppButton::Variant::outlined,
                       kSecondaryButtonHeight, QStringLiteral("onboardingWelcomeRecoverButton"));
        m_parts->welcomeRecover->setIcon(onboardingIcon(OnboardingIcon::key, c.primary));
        connect(m_parts->welcomeRecover, &QPushButton::clicked, this,
                &FirstBusinessOnboardingScreen::askRecoveryCode);
        layout->addWidget(m_parts->welcomeRecover);
    }
    layout->addStretch(1);
    return makeScrollingPage(column, QStringLiteral("onboardingWelcomePage"));
}

QWidget* FirstBusinessOnboardingScreen::buildBusinessNamePage() {
    const AppThemeData& theme = appTheme();
    const AppColorScheme& c = theme.colors;
    const bool restaurant = m_controller->isRestaurant();
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(AppSpacing::lg);
    const OnboardingIcon icon = restaurant ? OnboardingIcon::restaurant : OnboardingIcon::storefront;
    layout->addWidget(makePageHeader(icon, c.secondary,
                                     restaurant ? m_texts.yourRestaurant() : m_texts.yourBusiness(),
                                     restaurant ? m_texts.restaurantNameAppearsOnOrdersAndReceipts()
                                                : m_texts.thisNameAppearsOnReceiptsAndTheAppHeader()));

    auto* name =
        makeTextField(restaurant ? m_texts.restaurantName() : m_texts.businessName(),
                      restaurant ? m_texts.restaurantNameExample() : m_texts.businessNameExampleSunriseCafe(),
                      QStringLiteral("onboardingBusinessNameField"));
    name->setText(m_controller->businessName());
    connect(name, &AppTextField::textChanged, m_controller,
            &FirstBusinessOnboardingController::setBusinessName);
    // Enter moves on to the currency, like the keyboard's next action.
    connect(name->lineEdit(), &QLineEdit::returnPressed, this, [this] { m_parts->currency->setFocus(); });
    layout->addWidget(name);
    m_parts->businessName = name;

    auto* currencyBlock = new QWidget;
    auto* currencyLayout = new QVBoxLayout(currencyBlock);
    currencyLayout->setContentsMargins(0, 0, 0, 0);
    currencyLayout->setSpacing(AppSpacing::xs);
    auto* caption = new QWidget;
    auto* captionRow = new QHBoxLayout(caption);
    captionRow->setContentsMargins(AppSpacing::xs, 0, 0, 0);
    captionRow->setSpacing(AppSpacing::sm);
    auto* moneyIcon = new QLabel;
    moneyIcon->setPixmap(onboardingIcon(OnboardingIcon::money, c.onSurfaceVariant).pixmap(18, 18));
    captionRow->addWidget(moneyIcon);
    captionRow->addWidget(makeLabel(m_texts.currency(), AppTextStyle::bodySmall, c.onSurfaceVariant, 500), 1);
    currencyLayout->addWidget(caption);
    auto* currency = new CurrencyPicker;
    currency->setObjectName(QStringLiteral("onboardingCurrencyPicker"));
    currency->addItems(supportedCurrencyCodes());
    currency->setCurrentText(m_controller->currency());
    currency->setStyleSheet(currencyPickerStyle());
    currency->setFont(theme.text(AppTextStyle::bodyLarge).font());
    connect(currency, &QComboBox::currentTextChanged, m_controller,
            &FirstBusinessOnboardingController::setCurrency);
    currencyLayout->addWidget(currency);
    layout->addWidget(currencyBlock);
    m_parts->currency = currency;

    layout->addWidget(
        new NoticeBox(OnboardingIcon::info, c.primary, m_texts.youCanChangeYourBusinessNameAndCurrencyIn()));
    layout->addStretch(1);
    return makeScrollingPage(column, QStringLiteral("onboardingBusinessNamePage"));
}

QWidget* FirstBusinessOnboardingScreen::buildDetailsPage() {
    const AppThemeData& theme = appTheme();
    const AppColorScheme& c = theme.colors;
    const bool restaurant = m_controller->isRestaurant();
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(AppSpacing::lg);
    layout->addWidget(makePageHeader(restaurant ? OnboardingIcon::restaurant : OnboardingIcon::contactPhone,
                                     c.tertiary,
                                     restaurant ? m_texts.restaurantDetails() : m_texts.contactInventory(),
                                     restaurant ? m_texts.restaurantDetailsDescription()
                                                : m_texts.optionalTheseAppearOnReceiptsEditAnytime()));

    auto* phone = makeTextField(m_texts.phone(), kPhoneHint, QStringLiteral("onboardingPhoneField"));
    phone->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    phone->setText(m_controller->phone());
    connect(phone, &AppTextField::textChanged, m_controller, &FirstBusinessOnboardingController::setPhone);
    layout->addWidget(phone);
    m_parts->phone = phone;

    // Two lines, as an address is written on a receipt; Tab still moves on.
    // The input-method hints are left alone so on-screen keyboards start
    // each sentence with a capital.
    auto* address = new QPlainTextEdit;
    address->setObjectName(QStringLiteral("onboardingAddressField"));
    address->setFrameShape(QFrame::NoFrame);
    address->setTabChangesFocus(true);
    address->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    address->setFont(theme.text(AppTextStyle::bodyLarge).font());
    address->viewport()->setAutoFillBackground(false);
    address->document()->setDocumentMargin(0);
    address->setPlainText(m_controller->address());
    auto* addressFrame = new AppFieldFrame(address, false);
    addressFrame->setFixedHeight(AppFieldFrame::heightForTextLines(2));
    addressFrame->setLabel(m_texts.address());
    addressFrame->setHint(m_texts.addressExample());
    addressFrame->setHasContent(!address->document()->isEmpty());
    connect(address, &QPlainTextEdit::textChanged, this, [this, address, addressFrame] {
        addressFrame->setHasContent(!address->document()->isEmpty());
        m_controller->setAddress(address->toPlainText());
    });
    layout->addWidget(addressFrame);

    auto* box = new AppCard;
    box->setContentsMargins(0, 0, 0, 0);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    auto* blockSale = new AppSwitchRow(restaurant ? m_texts.blockTrackedItemsWhenOutOfStock()
                                                  : m_texts.blockSaleWhenOutOfStock(),
                                       restaurant ? m_texts.blockTrackedItemsWhenOutOfStockDescription()
                                                  : m_texts.checkoutStopsIfALineItemExceedsAvailableStock());
    blockSale->setObjectName(QStringLiteral("onboardingBlockSaleSwitch"));
    blockSale->setChecked(m_controller->blockSaleWhenOutOfStock());
    connect(blockSale, &AppSwitchRow::toggled, m_controller,
            &FirstBusinessOnboardingController::setBlockSaleWhenOutOfStock);
    boxLayout->addWidget(blockSale);
    layout->addWidget(box);
    m_parts->blockSale = blockSale;
    layout->addStretch(1);
    return makeScrollingPage(column, QStringLiteral("onboardingDetailsPage"));
}

QWidget* FirstBusinessOnboardingScreen::buildAdminPinPage() {
    const AppColorScheme& c = appTheme().colors;
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(AppSpacing::lg);
    QWidget* header =
        makePageHeader(OnboardingIcon::adminBadge, c.primary, m_texts.administrator(), kAdminPageSubtitle);
    // The English line still starts on the reading side of the page.
    for (QLabel* label : header->findChildren<QLabel*>())
        label->setAlignment(Qt::AlignAbsolute | Qt::AlignTop |
                            (isRtl(this) ? Qt::AlignRight : Qt::AlignLeft));
    layout->addWidget(header);

    auto* name =
        makeTextField(m_texts.yourName(), m_texts.eGJohnSmith(), QStringLiteral("onboardingAdminNameField"));
    name->setText(m_controller->adminName());
    connect(name, &AppTextField::textChanged, m_controller, &FirstBusinessOnboardingController::setAdminName);
    layout->addWidget(name);
    m_parts->adminName = name;

    auto* pin =
        makePinField(m_texts.pin4To8Digits(), m_texts.pinLengthHint(), QStringLiteral("onboardingPinField"));
    pin->setText(m_controller->pin());
    connect(pin, &AppTextField::textChanged, m_controller, &FirstBusinessOnboardingController::setPin);
    layout->addWidget(pin);
    auto* confirm =
        makePinField(m_texts.confirmPin(), m_texts.reEnterPin(), QStringLiteral("onboardingConfirmPinField"));
    confirm->setText(m_controller->confirmPin());
    connect(confirm, &AppTextField::textChanged, m_controller,
            &FirstBusinessOnboardingController::setConfirmPin);
    layout->addWidget(confirm);
    // Enter moves on like the keyboard's next action, then submits.
    connect(name->lineEdit(), &QLineEdit::returnPressed, pin, [pin] { pin->setFocus(); });
    connect(pin->lineEdit(), &QLineEdit::returnPressed, confirm, [confirm] { confirm->setFocus(); });

    layout->addWidget(new NoticeBox(OnboardingIcon::shield, AppStatusColors::warning,
                                    m_texts.rememberYourPinItCannotBeRecoveredWithoutYour()));
    layout->addStretch(1);
    return makeScrollingPage(column, QStringLiteral("onboardingAdminPinPage"));
}

QWidget* FirstBusinessOnboardingScreen::buildSidebar() {
    const AppThemeData& theme = appTheme();
    const AppColorScheme& c = theme.colors;
    const bool restaurant = m_controller->isRestaurant();
    auto* panel = new SidebarPanel;
    panel->setObjectName(QStringLiteral("onboardingSidebar"));
    panel->setFixedWidth(kSidebarWidth);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(AppSpacing::xl, AppSpacing::xxl, AppSpacing::xl, AppSpacing::xl);
    layout->setSpacing(AppSpacing::sm);

    auto* logo = new LogoView(m_config.logoAsset(), m_config.appName, 56, true);
    logo->setObjectName(QStringLiteral("onboardingSidebarLogo"));
    layout->addWidget(logo);
    layout->addSpacing(AppSpacing::sm);
    auto* name = makeLabel(m_config.appName, AppTextStyle::titleLarge, c.onPrimary, 800);
    name->setObjectName(QStringLiteral("onboardingSidebarAppName"));
    layout->addWidget(name);
    layout->addWidget(
        makeLabel(m_texts.quickSetup(), AppTextStyle::bodyMedium, withOpacity(c.onPrimary, 0.8)));
    layout->addSpacing(AppSpacing::xl);

    const std::array<std::pair<OnboardingIcon, QString>, FirstBusinessOnboardingController::kPageCount> steps{
        {
            {OnboardingIcon::wave, m_texts.welcome()},
            {restaurant ? OnboardingIcon::restaurant : OnboardingIcon::storefront,
             restaurant ? m_texts.restaurant() : m_texts.business()},
            {OnboardingIcon::contactPhone, m_texts.details()},
            {OnboardingIcon::adminBadge, m_texts.administrator()},
        }};
    for (size_t i = 0; i < steps.size(); ++i) {
        auto* row = new StepRow(steps[i].first, steps[i].second);
        row->setObjectName(QStringLiteral("onboardingStep%1").arg(i));
        layout->addWidget(row);
        m_parts->steps[i] = row;
    }
    layout->addStretch(1);

    auto* back =
        makeButton(m_texts.back(), AppButton::Variant::text, 40, QStringLiteral("onboardingSidebarBack"));
    back->setIcon(onboardingIcon(OnboardingIcon::arrowBack, c.onPrimary, isRtl(this)));
    back->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }")
                            .arg(c.onPrimary.name(QColor::HexArgb)));
    back->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(back, &QPushButton::clicked, m_controller, &FirstBusinessOnboardingController::back);
    layout->addWidget(back, 0, Qt::AlignLeading);
    m_parts->sidebarBack = back;
    return panel;
}

QWidget* FirstBusinessOnboardingScreen::buildHeader() {
    const AppColorScheme& c = appTheme().colors;
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("onboardingHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(AppSpacing::sm, AppSpacing::sm, AppSpacing::lg, AppSpacing::sm);
    row->setSpacing(AppSpacing::sm);

    auto* back = new QPushButton;
    back->setObjectName(QStringLiteral("onboardingHeaderBack"));
    back->setFlat(true);
    back->setFixedSize(48, 48);
    back->setIconSize(QSize(24, 24));
    back->setIcon(onboardingIcon(OnboardingIcon::arrowBack, c.onSurface, isRtl(this)));
    back->setToolTip(m_texts.back());
    back->setCursor(Qt::PointingHandCursor);
    back->setStyleSheet(
        QStringLiteral("QPushButton { border: none; border-radius: 24px; background: transparent; }"
                       "QPushButton:hover { background: %1; }")
            .arg(withOpacity(c.onSurface, 0.08).name(QColor::HexArgb)));
    // Hidden on the first page without moving the dots.
    QSizePolicy keep = back->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    back->setSizePolicy(keep);
    connect(back, &QPushButton::clicked, m_controller, &FirstBusinessOnboardingController::back);
    row->addWidget(back);
    m_parts->headerBack = back;

    auto* progress = new QVBoxLayout;
    progress->setSpacing(AppSpacing::xs);
    m_parts->dots = new StepDots;
    progress->addWidget(m_parts->dots, 0, Qt::AlignLeading);
    m_parts->stepCounter = makeLabel(QString(), AppTextStyle::labelMedium, c.onSurfaceVariant);
    m_parts->stepCounter->setObjectName(QStringLiteral("onboardingStepCounter"));
    progress->addWidget(m_parts->stepCounter);
    row->addLayout(progress, 1);
    return header;
}

QWidget* FirstBusinessOnboardingScreen::buildBottomActions(bool withRestoreActions) {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("onboardingBottomActions"));
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    column->addWidget(rule);

    auto* buttons = new QWidget;
    auto* buttonsLayout = new QVBoxLayout(buttons);
    // The narrow bar sits tighter to the window's edge.
    const int bottom = withRestoreActions ? AppSpacing::md : kGap;
    buttonsLayout->setContentsMargins(kGap, AppSpacing::lg, kGap, bottom);
    buttonsLayout->setSpacing(AppSpacing::sm);
    auto* inner = new QWidget;
    auto* innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(0, 0, 0, 0);
    innerLayout->setSpacing(AppSpacing::sm);
    buttonsLayout->addLayout(centredColumn(inner));

    m_parts->primary = makeButton(QString(), AppButton::Variant::filled, kPrimaryButtonHeight,
                                  QStringLiteral("onboardingPrimaryButton"));
    connect(m_parts->primary, &QPushButton::clicked, this, [this] {
        if (m_controller->pageIndex() == FirstBusinessOnboardingController::kPageCount - 1)
            spawnGuarded(m_controller->submit());
        else
            m_controller->next();
    });
    innerLayout->addWidget(m_parts->primary);

    if (withRestoreActions) {
        const AppColorScheme& c = appTheme().colors;
        m_parts->barJoin = makeButton(m_texts.joinExistingBusiness(), AppButton::Variant::outlined,
                                      kSecondaryButtonHeight, QStringLiteral("onboardingJoinButton"));
        m_parts->barJoin->setIcon(onboardingIcon(OnboardingIcon::devices, c.primary));
        connect(m_parts->barJoin, &QPushButton::clicked, this, &FirstBusinessOnboardingScreen::askSyncCode);
        innerLayout->addWidget(m_parts->barJoin);
        m_parts->barRecover = makeButton(m_texts.recoverWithRecoveryCode(), AppButton::Variant::text,
                                         kSecondaryButtonHeight, QStringLiteral("onboardingRecoverButton"));
        m_parts->barRecover->setIcon(onboardingIcon(OnboardingIcon::key, c.primary));
        connect(m_parts->barRecover, &QPushButton::clicked, this,
                &FirstBusinessOnboardingScreen::askRecoveryCode);
        innerLayout->addWidget(m_parts->barRecover);
    }
    column->addWidget(buttons);
    return bar;
}

void FirstBusinessOnboardingScreen::sync() {
    if (!m_parts) return;
    const FirstBusinessOnboardingController& c = *m_controller;
    const AppColorScheme& colors = appTheme().colors;
    const int page = c.pageIndex();
    const bool lastPage = page == FirstBusinessOnboardingController::kPageCount - 1;
    Parts& parts = *m_parts;
    parts.pages->setCurrentIndex(page);

    for (int i = 0; i < FirstBusinessOnboardingController::kPageCount; ++i) {
        if (!parts.steps[size_t(i)]) continue;
        parts.steps[size_t(i)]->setState(i < page    ? StepState::done
                                         : i == page ? StepState::current
                                                     : StepState::upcoming);
    }
    if (parts.sidebarBack) parts.sidebarBack->setVisible(page > 0);
    if (parts.headerBack) {
        parts.headerBack->setVisible(page > 0);
        parts.headerBack->setEnabled(page > 0);
    }
    if (parts.dots) parts.dots->setPage(page);
    if (parts.stepCounter)
        parts.stepCounter->setText(m_texts.stepOf(page + 1, FirstBusinessOnboardingController::kPageCount));

    const bool rtl = isRtl(this);
    if (lastPage) {
        parts.primary->setText(c.isSubmitting() ? m_texts.creating() : m_texts.createBusinessAndSignIn());
        parts.primary->setBusy(c.isSubmitting());
        parts.primary->setIcon(onboardingIcon(OnboardingIcon::storefront, colors.onPrimary));
        parts.primary->setIconAfterText(false);
        parts.primary->setEnabled(!c.isSubmitting());
    } else {
        parts.primary->setText(page == 0 ? m_texts.getStarted() : m_texts.continueAction());
        parts.primary->setBusy(false);
        parts.primary->setIcon(onboardingIcon(OnboardingIcon::arrowForward, colors.onPrimary, rtl));
        parts.primary->setIconAfterText(true);
        // Only the narrow bar carries the restore buttons, so only it waits for them.
        parts.primary->setEnabled(m_wide || !c.isRestoring());
    }

    const QString joinText = c.isJoining() ? m_texts.connecting() : m_texts.joinExistingBusiness();
    const QString recoverText = c.isRecovering() ? m_texts.restoring() : m_texts.recoverWithRecoveryCode();
    for (IconTextButton* join : {parts.welcomeJoin, parts.barJoin}) {
        if (!join) continue;
        join->setText(joinText);
        join->setBusy(c.isJoining());
        join->setEnabled(!c.isRestoring());
    }
    for (IconTextButton* recover : {parts.welcomeRecover, parts.barRecover}) {
        if (!recover) continue;
        recover->setText(recoverText);
        recover->setBusy(c.isRecovering());
        recover->setEnabled(!c.isRestoring());
    }
    if (parts.barJoin) parts.barJoin->setVisible(page == 0);
    if (parts.barRecover) parts.barRecover->setVisible(page == 0);

    parts.businessName->setErrorText(c.businessNameError());
    if (parts.currency->currentText() != c.currency()) parts.currency->setCurrentText(c.currency());
    if (parts.blockSale->isChecked() != c.blockSaleWhenOutOfStock())
        parts.blockSale->setChecked(c.blockSaleWhenOutOfStock());
}

void FirstBusinessOnboardingScreen::onPageChanged(int pageIndex) {
    playFade();
    // The new page's first field takes the keyboard.
    QWidget* first = nullptr;
    switch (pageIndex) {
    case 1:
        first = m_parts->businessName;
        break;
    case 2:
        first = m_parts->phone;
        break;
    case 3:
        first = m_parts->adminName;
        break;
    default:
        break;
    }
    if (first) first->setFocus(Qt::OtherFocusReason);
}

void FirstBusinessOnboardingScreen::playFade() {
    if (m_parts && m_parts->veil) m_parts->veil->play();
}

void FirstBusinessOnboardingScreen::askSyncCode() {
    if (m_controller->isRestoring()) return;
    auto* dialog = new SyncCodeDialog(m_texts, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        std::optional<QString> code;
        if (result == QDialog::Accepted) code = dialog->code();
        spawnGuarded(m_controller->restoreFromSyncCode(code));
    });
    dialog->open();
}

void FirstBusinessOnboardingScreen::askRecoveryCode() {
    if (m_controller->isRestoring()) return;
    auto* dialog = new RecoveryCodeInputDialog(m_texts, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        std::optional<QString> code;
        if (result == QDialog::Accepted) code = dialog->code();
        spawnGuarded(m_controller->restoreFromRecoveryCode(code));
    });
    dialog->open();
}

} // namespace quorvane
