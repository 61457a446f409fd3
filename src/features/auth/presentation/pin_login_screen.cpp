#include "features/auth/presentation/pin_login_screen.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/state/app_scope.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_error_panel.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_spinner.h"
#include "core/widgets/widget_style.h"
#include "features/shell/presentation/shell_icons.h"
#include "l10n/widget_texts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace quorvane {

namespace pin_login {

namespace {

constexpr int kWideMaxWidth = 1100;
constexpr int kWideCardMaxWidth = 480;
constexpr int kNarrowCardMaxWidth = 420;
constexpr int kWideMargin = 32;
constexpr int kNarrowMargin = 20;
constexpr int kTwoColumnGridWidth = 340;

QString wordMarkHtml(int pixelSize, const QColor& color) {
    // "POS" heavy right after the light product word, one Latin run in every language.
    return QStringLiteral("<span style=\"font-size:%1px; font-weight:300; color:%2;\">Quorvane</span>"
                          "<span style=\"font-size:%1px; font-weight:800; color:%2;\">POS</span>")
        .arg(pixelSize)
        .arg(color.name(QColor::HexRgb));
}

void paintBackArrow(QPainter& p, const QRectF& r, const QColor& color, bool rightToLeft) {
    p.save();
    p.translate(r.topLeft());
    p.scale(r.width() / 24.0, r.height() / 24.0);
    if (rightToLeft) {
        p.translate(24, 0);
        p.scale(-1, 1);
    }
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(5, 12), QPointF(19, 12));
    p.drawPolyline(QPolygonF({QPointF(11, 6), QPointF(5, 12), QPointF(11, 18)}));
    p.restore();
}

void paintChevron(QPainter& p, const QRectF& r, const QColor& color, bool rightToLeft) {
    p.save();
    if (rightToLeft) {
        p.translate(r.center());
        p.scale(-1, 1);
        p.translate(-r.center());
    }
    paintShellIcon(p, r, ShellGlyph{ShellIcon::chevron, false}, color);
    p.restore();
}

void paintBackspace(QPainter& p, const QRectF& r, const QColor& color) {
    p.save();
    p.translate(r.topLeft());
    p.scale(r.width() / 24.0, r.height() / 24.0);
    p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath outline;
    outline.moveTo(8, 5);
    outline.lineTo(20, 5);
    outline.quadTo(22, 5, 22, 7);
    outline.lineTo(22, 17);
    outline.quadTo(22, 19, 20, 19);
    outline.lineTo(8, 19);
    outline.lineTo(2, 12);
    outline.closeSubpath();
    p.drawPath(outline);
    p.drawLine(QPointF(11, 9), QPointF(17, 15));
    p.drawLine(QPointF(17, 9), QPointF(11, 15));
    p.restore();
}

QPixmap iconPixmap(ShellIcon icon, const QColor& color, int size, qreal dpr) {
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    paintShellIcon(p, QRectF(0, 0, size, size), ShellGlyph{icon, false}, color);
    return pixmap;
}

void paintBadge(QPainter& p, const QRectF& r, const QString& initials) {
    const AppThemeData& theme = appTheme();
    p.setPen(Qt::NoPen);
    p.setBrush(theme.colors.primaryContainer);
    p.drawEllipse(r);
    AppTextStyleSpec style =
        theme.text(r.height() >= 48 ? AppTextStyle::titleMedium : AppTextStyle::titleSmall);
    style.weight = 700;
    p.setFont(style.font());
    p.setPen(theme.colors.onPrimaryContainer);
    p.drawText(r, Qt::AlignCenter, initials);
}

} // namespace

// One line that ends in an ellipsis when it does not fit; text() stays whole.
class ElidedLabel : public QLabel {
public:
    // Names are shown as typed, never read as markup.
    explicit ElidedLabel(QWidget* parent)
        : QLabel(parent) {
        setTextFormat(Qt::PlainText);
    }
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(foregroundRole()));
        const QRect box = contentsRect();
        const Qt::Alignment horizontal =
            QStyle::visualAlignment(layoutDirection(), alignment() & Qt::AlignHorizontal_Mask);
        p.drawText(box, int(horizontal | Qt::AlignVCenter),
                   fontMetrics().elidedText(text(), Qt::ElideRight, box.width()));
    }
};

class InitialsBadge : public QWidget {
public:
    InitialsBadge(int size, QWidget* parent)
        : QWidget(parent) {
        setFixedSize(size, size);
    }
    QString text() const { return m_text; }
    void setText(const QString& text) {
        if (text == m_text) return;
        m_text = text;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintBadge(p, QRectF(rect()), m_text);
    }

private:
    QString m_text;
};

// One staff member to pick: initials, name, role and an arrow.
class StaffTile : public QAbstractButton {
public:
    StaffTile(const StaffEntity& staff, QWidget* parent)
        : QAbstractButton(parent)
        , m_staff(staff) {
        setObjectName(QStringLiteral("pinLoginStaffTile"));
        setAccessibleName(staff.displayName);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAttribute(Qt::WA_Hover);
    }
    const StaffEntity& staff() const { return m_staff; }
    QSize sizeHint() const override { return QSize(180, 64); }
    QSize minimumSizeHint() const override { return QSize(120, 64); }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppThemeData& theme = appTheme();
        const AppColorScheme& c = theme.colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(m_focusRing ? QPen(c.primary, 2) : QPen(c.outlineVariant, 1));
        p.setBrush(isDown()       ? c.surfaceContainerHigh
                   : underMouse() ? c.surfaceContainer
                                  : c.surfaceContainerLow);
        p.drawRoundedRect(box, 14, 14);

        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const int pad = AppSpacing::md;
        const int badge = 40;
        const int arrow = 20;
        QRectF badgeRect(rtl ? width() - pad - badge : pad, (height() - badge) / 2.0, badge, badge);
        paintBadge(p, badgeRect, initialsForDisplayName(m_staff.displayName));
        QRectF arrowRect(rtl ? pad : width() - pad - arrow, (height() - arrow) / 2.0, arrow, arrow);
        paintChevron(p, arrowRect, c.onSurfaceVariant, rtl);

        const int textStart = pad + badge + AppSpacing::md;
        const int textEnd = pad + arrow + AppSpacing::sm;
        const int textWidth = qMax(0, width() - textStart - textEnd);
        const int textX = rtl ? textEnd : textStart;
        const Qt::Alignment align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        const QFont nameFont = theme.text(AppTextStyle::titleSmall).font();
        const QFont roleFont = theme.text(AppTextStyle::bodySmall).font();
        const int nameHeight = QFontMetrics(nameFont).height();
        const int roleHeight = QFontMetrics(roleFont).height();
        const int top = (height() - nameHeight - roleHeight) / 2;
        p.setFont(nameFont);
        p.setPen(c.onSurface);
        p.drawText(QRect(textX, top, textWidth, nameHeight), align,
                   QFontMetrics(nameFont).elidedText(m_staff.displayName, Qt::ElideRight, textWidth));
        p.setFont(roleFont);
        p.setPen(c.onSurfaceVariant);
        p.drawText(
            QRect(textX, top + nameHeight, textWidth, roleHeight), align,
            QFontMetrics(roleFont).elidedText(staffRoleLabel(m_staff.role), Qt::ElideRight, textWidth));
    }

    void focusInEvent(QFocusEvent* event) override {
        QAbstractButton::focusInEvent(event);
        m_focusRing = isKeyboardFocusReason(event->reason());
        update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QAbstractButton::focusOutEvent(event);
        m_focusRing = false;
        update();
    }

private:
    StaffEntity m_staff;
    bool m_focusRing = false;
};

// The tiles in two columns when there is room, else one.
class StaffGrid : public QWidget {
public:
    explicit StaffGrid(QWidget* parent)
        : QWidget(parent)
        , m_grid(new QGridLayout(this)) {
        setObjectName(QStringLiteral("pinLoginStaffGrid"));
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setSpacing(AppSpacing::md);
    }

    std::function<void(const QString&)> onChoose;
    int columns() const { return m_columns; }

    void setStaff(const QList<StaffEntity>& staff) {
        if (sameStaff(staff)) return;
        for (StaffTile* tile : std::as_const(m_tiles))
            delete tile;
        m_tiles.clear();
        for (const StaffEntity& member : staff) {
            auto* tile = new StaffTile(member, this);
            connect(tile, &QAbstractButton::clicked, this, [this, id = member.id] {
                if (onChoose) onChoose(id);
            });
            m_tiles << tile;
        }
        place();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const int columns = width() >= kTwoColumnGridWidth ? 2 : 1;
        if (columns != m_columns) {
            m_columns = columns;
            place();
        }
    }

private:
    bool sameStaff(const QList<StaffEntity>& staff) const {
        if (staff.size() != m_tiles.size()) return false;
        for (qsizetype i = 0; i < staff.size(); ++i) {
            const StaffEntity& shown = m_tiles.at(i)->staff();
            if (shown.id != staff.at(i).id || shown.displayName != staff.at(i).displayName ||
                shown.role != staff.at(i).role)
                return false;
        }
        return true;
    }

    void place() {
        for (StaffTile* tile : std::as_const(m_tiles))
            m_grid->removeWidget(tile);
        for (int column = 0; column < 2; ++column)
            m_grid->setColumnStretch(column, column < m_columns ? 1 : 0);
        for (qsizetype i = 0; i < m_tiles.size(); ++i) {
            m_grid->addWidget(m_tiles.at(i), int(i / m_columns), int(i % m_columns));
            // Tiles added to a grid on screen would otherwise show a turn later.
            m_tiles.at(i)->show();
        }
    }

    QGridLayout* m_grid;
    QList<StaffTile*> m_tiles;
    int m_columns = 1;
};

// The eight PIN dots; while focused it takes the keyboard's digits.
class PinDotsRow : public QWidget {
public:
    explicit PinDotsRow(QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("pinLoginPinDots"));
        setFocusPolicy(Qt::StrongFocus);
        setFixedHeight(44);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Returns whether the key was one of the PIN keys.
    std::function<bool(QKeyEvent*)> onKey;
    int count() const { return m_count; }
    void setState(int count, bool busy) {
        m_busy = busy;
        if (count == m_count) return;
        m_count = count;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppColorScheme& c = appTheme().colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        constexpr int dot = 14;
        constexpr int ringPadding = 14;
        constexpr int count = PinLoginController::kMaxPinLength;
        // The gaps give way first on a narrow card, so the focus ring fits.
        const int gap = qBound(6, (width() - 2 * ringPadding - 2 - count * dot) / (count - 1), 14);
        const int total = count * dot + (count - 1) * gap;
        const qreal left = (width() - total) / 2.0;
        if (hasFocus()) {
            p.setPen(QPen(withOpacity(c.primary, 0.6), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(left - ringPadding, 3, total + 2 * ringPadding, height() - 6), 12, 12);
        }
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        for (int i = 0; i < count; ++i) {
            const int slot = rtl ? count - 1 - i : i;
            const QRectF r(left + slot * (dot + gap), (height() - dot) / 2.0, dot, dot);
            if (i < m_count) {
                p.setPen(Qt::NoPen);
                p.setBrush(c.primary);
            } else {
                p.setPen(QPen(c.outline, 1.5));
                p.setBrush(Qt::NoBrush);
            }
            p.drawEllipse(r.adjusted(0.75, 0.75, -0.75, -0.75));
        }
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Other keys go on to the window (its shortcuts).
        event->setAccepted(onKey && onKey(event));
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (!m_busy) setFocus(Qt::MouseFocusReason);
        QWidget::mousePressEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override {
        QWidget::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QWidget::focusOutEvent(event);
        update();
    }

private:
    int m_count = 0;
    bool m_busy = false;
};

// A key of the on-screen keypad: a digit or backspace. It never takes the
// focus, so the PIN row keeps the keyboard.
class PinKey : public QAbstractButton {
public:
    PinKey(int digit, QWidget* parent)
        : QAbstractButton(parent)
        , m_digit(digit) {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(56);
        if (isBackspace()) {
            setObjectName(QStringLiteral("pinKeyBackspace"));
            setAccessibleName(QKeySequence(Qt::Key_Backspace).toString(QKeySequence::NativeText));
        } else {
            setObjectName(QStringLiteral("pinKey%1").arg(digit));
            setText(QString::number(digit));
            setAccessibleName(text());
        }
    }
    static constexpr int kBackspace = -1;
    bool isBackspace() const { return m_digit == kBackspace; }
    int digit() const { return m_digit; }
    QSize sizeHint() const override { return QSize(72, 56); }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppThemeData& theme = appTheme();
        const AppColorScheme& c = theme.colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled()) p.setOpacity(0.38);
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() ? c.surfaceContainerHighest : c.surfaceContainerHigh);
        p.drawRoundedRect(QRectF(rect()), 14, 14);
        if (isBackspace()) {
            const qreal size = 24;
            paintBackspace(p, QRectF((width() - size) / 2, (height() - size) / 2, size, size), c.onSurface);
            return;
        }
        AppTextStyleSpec style = theme.text(AppTextStyle::headlineSmall);
        style.weight = 600;
        p.setFont(style.font());
        p.setPen(c.onSurface);
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    int m_digit;
};

// A small turning arc for a button whose action runs.
// The business drop-down, drawn like a text field with its own arrow.
class BusinessDropdown : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent* event) override {
        QComboBox::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QRectF arrow(rtl ? 10 : width() - 30, (height() - 20) / 2.0, 20, 20);
        p.translate(arrow.center());
        p.rotate(90);
        p.translate(-arrow.center());
        const AppColorScheme& c = appTheme().colors;
        paintShellIcon(p, arrow, ShellGlyph{ShellIcon::chevron, false},
                       isEnabled() ? c.onSurfaceVariant : withOpacity(c.onSurface, 0.38));
    }
};

// The one business, read-only: shop icon, caption and name.
class BusinessChip : public QWidget {
public:
    explicit BusinessChip(QWidget* parent)
        : QWidget(parent)
        , m_icon(new QLabel(this))
        , m_caption(new QLabel(this))
        , m_name(new ElidedLabel(this)) {
        setObjectName(QStringLiteral("pinLoginBusinessChip"));
        m_caption->setObjectName(QStringLiteral("pinLoginBusinessCaption"));
        m_name->setObjectName(QStringLiteral("pinLoginBusinessName"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::lg, AppSpacing::sm);
        row->setSpacing(AppSpacing::md);
        row->addWidget(m_icon, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(m_caption);
        texts->addWidget(m_name);
        row->addLayout(texts, 1);
        m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        restyle();
    }

    void setTexts(const QString& caption, const QString& name) {
        m_caption->setText(caption);
        m_name->setText(name);
        m_name->setToolTip(name);
    }
    void restyle() {
        const AppThemeData& theme = appTheme();
        styleLabel(m_caption, theme.text(AppTextStyle::labelSmall), theme.colors.onSurfaceVariant);
        styleLabel(m_name, theme.text(AppTextStyle::titleSmall), theme.colors.onSurface);
        m_icon->setPixmap(iconPixmap(ShellIcon::storefront, theme.colors.primary, 22, devicePixelRatioF()));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppThemeData& theme = appTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.surfaceContainerHigh);
        p.drawRoundedRect(QRectF(rect()), 12, 12);
    }

private:
    QLabel* m_icon;
    QLabel* m_caption;
    QLabel* m_name;
};

// The panel beside the card on a wide window.
class BrandPanel : public QWidget {
public:
    explicit BrandPanel(QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("pinLoginBrandPanel"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppColorScheme& c = appTheme().colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, c.primary);
        gradient.setColorAt(1, c.primary.darker(125));
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawRoundedRect(QRectF(rect()), 24, 24);
    }
};

} // namespace pin_login

using namespace pin_login;

PinLoginScreen::PinLoginScreen(AppScope& scope, QList<BusinessEntity> businesses, QWidget* parent)
    : QWidget(parent)
    , m_controller(new PinLoginController(scope, std::move(businesses), this))
    , m_config(scope.appConfigProvider()) {
    setObjectName(QStringLiteral("pinLoginScreen"));
    setAutoFillBackground(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("pinLoginScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    m_page = new QWidget;
    m_page->setObjectName(QStringLiteral("pinLoginPage"));
    m_page->setAutoFillBackground(false);
    auto* pageColumn = new QVBoxLayout(m_page);
    pageColumn->addStretch(1);
    auto* pageRow = new QHBoxLayout;
    pageRow->setSpacing(0);
    pageColumn->addLayout(pageRow);
    pageColumn->addStretch(1);

    m_brand = buildBrandPanel();
    m_card = new AppCard(m_page);
    m_card->setObjectName(QStringLiteral("pinLoginCard"));
    m_card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_brandGap = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    pageRow->addStretch(0);
    pageRow->addWidget(m_brand, 1);
    pageRow->addSpacerItem(m_brandGap);
    pageRow->addWidget(m_card, 0);
    pageRow->addStretch(0);

    auto* card = new QVBoxLayout(m_card);
    card->setContentsMargins(AppSpacing::xxl, AppSpacing::xxl, AppSpacing::xxl, AppSpacing::xl);
    card->setSpacing(AppSpacing::lg);
    card->addWidget(buildHeader());
    card->addWidget(buildPinStepHeader());
    card->addWidget(buildBusinessPicker());

    m_staffLoading = new QProgressBar(m_card);
    m_staffLoading->setObjectName(QStringLiteral("pinLoginStaffLoading"));
    m_staffLoading->setRange(0, 0);
    m_staffLoading->setTextVisible(false);
    m_staffLoading->setFixedHeight(4);
    card->addWidget(m_staffLoading);

    m_staffError = new AppInlineErrorText(QString(), m_card);
    m_staffError->setObjectName(QStringLiteral("pinLoginStaffError"));
    card->addWidget(m_staffError);

    m_noActiveStaff = new QLabel(m_card);
    m_noActiveStaff->setObjectName(QStringLiteral("pinLoginNoActiveStaff"));
    m_noActiveStaff->setWordWrap(true);
    card->addWidget(m_noActiveStaff);

    m_staffPicker = new QWidget(m_card);
    auto* picker = new QVBoxLayout(m_staffPicker);
    picker->setContentsMargins(0, 0, 0, 0);
    picker->setSpacing(AppSpacing::md);
    m_whoIsSigningIn = new QLabel(m_staffPicker);
    m_whoIsSigningIn->setObjectName(QStringLiteral("pinLoginWhoIsSigningIn"));
    m_staffGrid = new StaffGrid(m_staffPicker);
    m_staffGrid->onChoose = [this](const QString& id) { m_controller->chooseStaff(id); };
    picker->addWidget(m_whoIsSigningIn);
    picker->addWidget(m_staffGrid);
    card->addWidget(m_staffPicker);

    card->addWidget(buildPinStep());

    m_footer = new QLabel(m_card);
    m_footer->setObjectName(QStringLiteral("pinLoginFooter"));
    m_footer->setWordWrap(true);
    m_footer->setAlignment(Qt::AlignCenter);
    card->addSpacing(AppSpacing::xs);
    card->addWidget(m_footer);

    m_scroll->setWidget(m_page);

    connect(m_controller, &PinLoginController::changed, this, &PinLoginScreen::sync);
    connect(m_controller, &PinLoginController::warned, this,
            [this](const QString& message) { AppSnackBar::warning(this, message); });
    connect(m_controller, &PinLoginController::failed, this,
            [this](const QString& message) { AppSnackBar::error(this, message); });

    restyle();
    retranslate();
    applyWidth();
    sync();
}

QWidget* PinLoginScreen::buildBrandPanel() {
    auto* panel = new BrandPanel(m_page);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(AppSpacing::md);
    column->addStretch(1);

    // No logo image ships with the application; the word mark stands for it.
    m_brandWordMark = new QLabel(panel);
    m_brandWordMark->setObjectName(QStringLiteral("pinLoginBrandWordMark"));
    m_brandWordMark->setTextFormat(Qt::RichText);
    column->addWidget(m_brandWordMark);
    if (m_config.flavor == AppFlavor::restaurant) {
        m_brandEdition = new QLabel(QStringLiteral("Restaurant"), panel);
        m_brandEdition->setObjectName(QStringLiteral("pinLoginBrandEdition"));
        column->addWidget(m_brandEdition);
    }
    column->addSpacing(AppSpacing::sm);
    m_brandTagline = new QLabel(panel);
    m_brandTagline->setObjectName(QStringLiteral("pinLoginBrandTagline"));
    m_brandTagline->setWordWrap(true);
    column->addWidget(m_brandTagline);
    column->addSpacing(AppSpacing::xl);

    for (int i = 0; i < 4; ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(AppSpacing::md);
        auto* icon = new QLabel(panel);
        icon->setFixedSize(40, 40);
        icon->setAlignment(Qt::AlignCenter);
        auto* text = new QLabel(panel);
        text->setObjectName(QStringLiteral("pinLoginFeature%1").arg(i));
        text->setWordWrap(true);
        row->addWidget(icon);
        row->addWidget(text, 1);
        column->addLayout(row);
        m_featureIcons << icon;
        m_featureTexts << text;
    }
    column->addStretch(1);
    return panel;
}

QWidget* PinLoginScreen::buildHeader() {
    m_header = new QWidget(m_card);
    m_header->setObjectName(QStringLiteral("pinLoginHeader"));
    auto* column = new QVBoxLayout(m_header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppSpacing::xs);
    m_headerWordMark = new QLabel(m_header);
    m_headerWordMark->setObjectName(QStringLiteral("pinLoginHeaderWordMark"));
    m_headerWordMark->setTextFormat(Qt::RichText);
    m_headerWordMark->setAlignment(Qt::AlignCenter);
    column->addWidget(m_headerWordMark);
    if (m_config.flavor == AppFlavor::restaurant) {
        m_headerAppName = new QLabel(m_config.appName, m_header);
        m_headerAppName->setObjectName(QStringLiteral("pinLoginAppName"));
        m_headerAppName->setAlignment(Qt::AlignCenter);
        column->addWidget(m_headerAppName);
    }
    column->addSpacing(AppSpacing::md);
    m_welcome = new QLabel(m_header);
    m_welcome->setObjectName(QStringLiteral("pinLoginWelcome"));
    m_welcome->setAlignment(Qt::AlignCenter);
    m_welcome->setWordWrap(true);
    column->addWidget(m_welcome);
    m_instructions = new QLabel(m_header);
    m_instructions->setObjectName(QStringLiteral("pinLoginInstructions"));
    m_instructions->setAlignment(Qt::AlignCenter);
    m_instructions->setWordWrap(true);
    column->addWidget(m_instructions);
    return m_header;
}

QWidget* PinLoginScreen::buildPinStepHeader() {
    m_pinHeader = new QWidget(m_card);
    m_pinHeader->setObjectName(QStringLiteral("pinLoginStepHeader"));
    auto* row = new QHBoxLayout(m_pinHeader);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(AppSpacing::md);
    m_back = new QToolButton(m_pinHeader);
    m_back->setObjectName(QStringLiteral("pinLoginBack"));
    m_back->setAutoRaise(true);
    m_back->setIconSize(QSize(24, 24));
    m_back->setFixedSize(40, 40);
    m_back->setCursor(Qt::PointingHandCursor);
    connect(m_back, &QToolButton::clicked, this, [this] { m_controller->clearStaff(); });
    row->addWidget(m_back);
    m_badge = new InitialsBadge(48, m_pinHeader);
    m_badge->setObjectName(QStringLiteral("pinLoginStepInitials"));
    row->addWidget(m_badge);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_staffName = new ElidedLabel(m_pinHeader);
    m_staffName->setObjectName(QStringLiteral("pinLoginStepName"));
    m_staffName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_staffRole = new ElidedLabel(m_pinHeader);
    m_staffRole->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_staffRole->setObjectName(QStringLiteral("pinLoginStepRole"));
    texts->addStretch(1);
    texts->addWidget(m_staffName);
    texts->addWidget(m_staffRole);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    return m_pinHeader;
}

QWidget* PinLoginScreen::buildBusinessPicker() {
    auto* holder = new QWidget(m_card);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_businessChip = new BusinessChip(holder);
    column->addWidget(m_businessChip);

    m_businessField = new QWidget(holder);
    m_businessField->setObjectName(QStringLiteral("pinLoginBusinessField"));
    auto* field = new QVBoxLayout(m_businessField);
    field->setContentsMargins(0, 0, 0, 0);
    field->setSpacing(AppSpacing::xs);
    m_businessCaption = new QLabel(m_businessField);
    m_businessCaption->setObjectName(QStringLiteral("pinLoginBusinessLabel"));
    m_businessCombo = new BusinessDropdown(m_businessField);
    m_businessCombo->setObjectName(QStringLiteral("pinLoginBusinessDropdown"));
    m_businessCombo->setMinimumHeight(48);
    m_businessCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_businessCombo->setMinimumContentsLength(8);
    connect(m_businessCombo, &QComboBox::activated, this, [this](int index) {
        const QString id = m_businessCombo->itemData(index).toString();
        m_controller->chooseBusiness(id);
        if (m_dots->hasFocus()) m_dots->clearFocus();
        sync(); // shows the chosen entry again if the choice was refused
    });
    field->addWidget(m_businessCaption);
    field->addWidget(m_businessCombo);
    column->addWidget(m_businessField);
    return holder;
}

QWidget* PinLoginScreen::buildPinStep() {
    m_pinStep = new QWidget(m_card);
    m_pinStep->setObjectName(QStringLiteral("pinLoginPinStep"));
    auto* column = new QVBoxLayout(m_pinStep);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppSpacing::md);
    m_enterPin = new QLabel(m_pinStep);
    m_enterPin->setObjectName(QStringLiteral("pinLoginEnterPin"));
    m_enterPin->setAlignment(Qt::AlignCenter);
    column->addWidget(m_enterPin);

    m_dots = new PinDotsRow(m_pinStep);
    m_dots->onKey = [this](QKeyEvent* event) { return m_controller->pressKey(event->key(), event->text()); };
    column->addWidget(m_dots);

    // Digits keep the phone-pad order in every reading direction.
    auto* keypad = new QWidget(m_pinStep);
    keypad->setObjectName(QStringLiteral("pinLoginKeypad"));
    keypad->setLayoutDirection(Qt::LeftToRight);
    auto* grid = new QGridLayout(keypad);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(AppSpacing::sm);
    const int layout[4][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {-2, 0, PinKey::kBackspace}};
    for (int r = 0; r < 4; ++r) {
        for (int col = 0; col < 3; ++col) {
            const int value = layout[r][col];
            if (value == -2) continue; // the empty place
            auto* key = new PinKey(value, keypad);
            connect(key, &QAbstractButton::clicked, this, [this, key] {
                if (key->isBackspace())
                    m_controller->backspace();
                else
                    m_controller->appendDigit(key->digit());
                if (!m_controller->isBusy()) m_dots->setFocus(Qt::OtherFocusReason);
            });
            grid->addWidget(key, r, col);
            m_keys << key;
        }
    }
    for (int col = 0; col < 3; ++col)
        grid->setColumnStretch(col, 1);
    column->addWidget(keypad);

    m_unlock = new AppButton(QString(), AppButton::Variant::filled, m_pinStep);
    m_unlock->setObjectName(QStringLiteral("pinLoginUnlock"));
    m_unlock->setMinimumHeight(52);
    // Clicking it leaves the keyboard on the PIN row.
    m_unlock->setFocusPolicy(Qt::TabFocus);
    auto* inside = new QHBoxLayout(m_unlock);
    inside->setContentsMargins(0, 0, 0, 0);
    m_unlockSpinner = new AppSpinner(
        20, [](const AppThemeData& theme) { return withOpacity(theme.colors.onSurface, 0.6); }, m_unlock);
    m_unlockSpinner->setObjectName(QStringLiteral("pinLoginUnlockSpinner"));
    m_unlockSpinner->hide();
    inside->addWidget(m_unlockSpinner, 0, Qt::AlignCenter);
    connect(m_unlock, &QPushButton::clicked, this, [this] { spawnGuarded(m_controller->login()); });
    column->addSpacing(AppSpacing::xs);
    column->addWidget(m_unlock);
    return m_pinStep;
}

void PinLoginScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyWidth();
}

void PinLoginScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::LocaleChange:
        retranslate();
        sync();
        break;
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
        restyle();
        break;
    default:
        break;
    }
}

void PinLoginScreen::applyWidth() {
    const bool wide = width() >= kWideBreakpoint;
    if (!m_layoutKnown || wide != m_wide) {
        m_layoutKnown = true;
        m_wide = wide;
        m_brand->setVisible(wide);
        const int margin = wide ? kWideMargin : kNarrowMargin;
        m_page->layout()->setContentsMargins(margin, margin, margin, margin);
        m_card->setMaximumWidth(wide ? kWideCardMaxWidth : kNarrowCardMaxWidth);
        m_brand->setMaximumWidth(kWideMaxWidth - kWideCardMaxWidth - kWideMargin);
        m_brandGap->changeSize(wide ? kWideMargin : 0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    }
    // Wide: the card at its full width as far as the brand panel leaves room
    // (just above the breakpoint it cannot), the panel takes the rest.
    // Narrow: the card alone, centred.
    int cardWidth = 0;
    if (wide) {
        const int room = width() - 3 * kWideMargin - m_brand->minimumSizeHint().width();
        cardWidth = qBound(0, room, kWideCardMaxWidth);
    }
    if (m_card->minimumWidth() != cardWidth) m_card->setMinimumWidth(cardWidth);
    m_page->layout()->invalidate();
}

void PinLoginScreen::retranslate() {
    const AppLocalizations texts = textsFor(this);
    m_controller->setTexts(texts);
    m_brandTagline->setText(texts.yourAllInOnePointOfSaleSystem());
    const QString features[] = {texts.fastOfflineCheckout(), texts.staffRoleManagement(),
                                texts.liveStockTracking(), texts.reportsAnalytics()};
    for (int i = 0; i < 4; ++i)
        m_featureTexts[i]->setText(features[i]);
    m_welcome->setText(texts.welcomeBack());
    m_instructions->setText(texts.chooseBusinessThenTapNameForPin());
    m_back->setToolTip(texts.changeUser());
    m_back->setAccessibleName(texts.changeUser());
    m_businessCaption->setText(texts.business());
    m_businessCombo->setPlaceholderText(texts.selectBusiness());
    m_noActiveStaff->setText(texts.noActiveStaffForBusiness());
    m_whoIsSigningIn->setText(texts.whoIsSigningIn());
    m_enterPin->setText(texts.enterPin());
    m_footer->setText(texts.resetPinContactOwner());
}

void PinLoginScreen::restyle() {
    const AppThemeData& theme = appTheme();
    const AppColorScheme& c = theme.colors;
    const qreal dpr = devicePixelRatioF();

    m_brandWordMark->setText(wordMarkHtml(44, c.onPrimary));
    // The Latin word mark would otherwise start at the left in a right-to-left page.
    const Qt::Alignment leading = (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) |
                                  Qt::AlignAbsolute | Qt::AlignVCenter;
    m_brandWordMark->setAlignment(leading);
    if (m_brandEdition) m_brandEdition->setAlignment(leading);
    if (m_brandEdition) {
        AppTextStyleSpec edition = theme.text(AppTextStyle::titleLarge);
        edition.weight = 500;
        styleLabel(m_brandEdition, edition, withOpacity(c.onPrimary, 0.85));
    }
    styleLabel(m_brandTagline, theme.text(AppTextStyle::titleMedium), withOpacity(c.onPrimary, 0.9));
    const ShellIcon icons[] = {ShellIcon::pointOfSale, ShellIcon::manageAccount, ShellIcon::inventory,
                               ShellIcon::dashboard};
    for (int i = 0; i < 4; ++i) {
        styleLabel(m_featureTexts[i], theme.text(AppTextStyle::bodyLarge), c.onPrimary);
        m_featureIcons[i]->setPixmap(iconPixmap(icons[i], c.onPrimary, 22, dpr));
        m_featureIcons[i]->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;")
                                             .arg(cssColor(withOpacity(c.onPrimary, 0.14))));
    }

    m_headerWordMark->setText(wordMarkHtml(30, c.primary));
    if (m_headerAppName)
        styleLabel(m_headerAppName, theme.text(AppTextStyle::titleSmall), c.onSurfaceVariant);
    AppTextStyleSpec welcome = theme.text(AppTextStyle::headlineSmall);
    welcome.weight = 700;
    styleLabel(m_welcome, welcome, c.onSurface);
    styleLabel(m_instructions, theme.text(AppTextStyle::bodyMedium), c.onSurfaceVariant);

    styleLabel(m_staffName, theme.text(AppTextStyle::titleMedium), c.onSurface);
    styleLabel(m_staffRole, theme.text(AppTextStyle::bodySmall), c.onSurfaceVariant);
    QPixmap back(QSize(24, 24) * dpr);
    back.setDevicePixelRatio(dpr);
    back.fill(Qt::transparent);
    {
        QPainter p(&back);
        p.setRenderHint(QPainter::Antialiasing);
        paintBackArrow(p, QRectF(0, 0, 24, 24), c.onSurface, layoutDirection() == Qt::RightToLeft);
    }
    m_back->setIcon(QIcon(back));

    m_businessChip->restyle();
    styleLabel(m_businessCaption, theme.text(AppTextStyle::labelMedium), c.onSurfaceVariant);
    // Drawn like the application's text fields.
    const AppInputStyle& input = theme.input;
    m_businessCombo->setFont(theme.text(AppTextStyle::bodyLarge).font());
    m_businessCombo->setStyleSheet(
        QStringLiteral(
            "QComboBox { background: %1; color: %2; border: %3px solid %4; border-radius: %5px;"
            " padding: 0 12px 0 14px; }"
            "QComboBox:focus, QComboBox:on { border: %6px solid %7; }"
            "QComboBox:disabled { color: %8; }"
            "QComboBox[empty=\"true\"] { color: %12; }"
            "QComboBox::drop-down { border: none; width: 28px; }"
            "QComboBox QAbstractItemView { background: %9; color: %2; selection-background-color: %10;"
            " selection-color: %2; border: 1px solid %11; padding: 4px; outline: none; }")
            .arg(cssColor(input.fill), cssColor(c.onSurface))
            .arg(input.idle.borderWidth)
            .arg(cssColor(input.idle.borderColor))
            .arg(input.radius)
            .arg(input.focused.borderWidth)
            .arg(cssColor(input.focused.borderColor), cssColor(withOpacity(c.onSurface, 0.38)),
                 cssColor(c.surfaceContainer), cssColor(withOpacity(c.primary, 0.12)),
                 cssColor(c.outlineVariant))
            .arg(cssColor(input.hintColor)));
    AppTextStyleSpec errorText = theme.text(AppTextStyle::bodyMedium);
    errorText.weight = 600;
    styleLabel(m_noActiveStaff, errorText, c.error);
    styleLabel(m_whoIsSigningIn, theme.text(AppTextStyle::titleSmall), c.onSurface);
    styleLabel(m_enterPin, theme.text(AppTextStyle::titleSmall), c.onSurface);
    styleLabel(m_footer, theme.text(AppTextStyle::bodySmall), c.onSurfaceVariant);
    update();
}

void PinLoginScreen::sync() {
    const PinLoginController& state = *m_controller;
    const AppLocalizations texts = textsFor(this);
    const bool busy = state.isBusy();
    const bool pinStep = state.staffId().has_value();

    m_header->setVisible(!pinStep);
    m_pinHeader->setVisible(pinStep);
    if (pinStep) {
        const std::optional<StaffEntity> staff = state.resolvedStaff();
        const QString name = staff ? staff->displayName : QStringLiteral("\u2026");
        m_badge->setText(initialsForDisplayName(name));
        m_staffName->setText(name);
        m_staffName->setToolTip(name);
        m_staffRole->setVisible(staff.has_value());
        m_staffRole->setText(staff ? staffRoleLabel(staff->role) : QString());
        m_back->setEnabled(!busy);
    }

    const QList<BusinessEntity>& businesses = state.businesses();
    const bool single = businesses.size() == 1;
    m_businessChip->setVisible(single);
    m_businessField->setVisible(!single);
    if (single) {
        m_businessChip->setTexts(texts.business(), businesses.first().name);
    } else {
        const QSignalBlocker blocker(m_businessCombo);
        bool same = m_businessCombo->count() == businesses.size();
        for (qsizetype i = 0; same && i < businesses.size(); ++i)
            same = m_businessCombo->itemData(int(i)).toString() == businesses.at(i).id &&
                   m_businessCombo->itemText(int(i)) == businesses.at(i).name;
        if (!same) {
            m_businessCombo->clear();
            for (const BusinessEntity& business : businesses)
                m_businessCombo->addItem(business.name, business.id);
        }
        m_businessCombo->setCurrentIndex(state.businessId() ? m_businessCombo->findData(*state.businessId())
                                                            : -1);
        // The hint is drawn in the hint colour.
        const bool empty = m_businessCombo->currentIndex() < 0;
        if (m_businessCombo->property("empty").toBool() != empty) {
            m_businessCombo->setProperty("empty", empty);
            m_businessCombo->style()->unpolish(m_businessCombo);
            m_businessCombo->style()->polish(m_businessCombo);
        }
        m_businessCombo->setEnabled(!busy);
    }

    const auto section = state.staffSection();
    using Section = PinLoginController::StaffSection;
    m_staffLoading->setVisible(section == Section::loading);
    m_staffError->setVisible(section == Section::error);
    if (section == Section::error) m_staffError->label()->setText(texts.staffError(state.staffErrorText()));
    m_noActiveStaff->setVisible(section == Section::noActiveStaff);
    const bool grid = section == Section::staff && !pinStep;
    m_staffPicker->setVisible(grid);
    if (grid) m_staffGrid->setStaff(state.activeStaff());
    const bool showPin = section == Section::staff && pinStep;
    // Leaving the PIN step lets go of the keyboard rather than handing it on.
    if (!showPin && m_dots->hasFocus()) m_dots->clearFocus();
    m_pinStep->setVisible(showPin);

    const int entered = int(state.pin().size());
    m_dots->setState(entered, busy);
    m_dots->setAccessibleName(texts.pinEnteredProgress(entered, PinLoginController::kMaxPinLength));
    for (PinKey* key : std::as_const(m_keys))
        key->setEnabled(!busy);
    m_unlock->setEnabled(!busy);
    m_unlock->setText(busy ? QString() : texts.unlock());
    m_unlockSpinner->setVisible(busy);

    // The PIN row takes the keyboard when it appears.
    if (showPin && !m_pinStepShown) focusPinRowSoon();
    m_pinStepShown = showPin;
}

void PinLoginScreen::focusPinRowSoon() {
    QPointer<PinLoginScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->m_dots->isVisible() && !self->m_controller->isBusy())
            self->m_dots->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace quorvane
