/*
 * Shows an error in two forms: a centred card with an icon, the message and, when a handler is
 * given, a retry button; and an inline row of icon and text. Each constructor builds its layout
 * once and ends in restyle(), which takes the message's font and colour from the current theme.
 * changeEvent() runs restyle() again on a palette change, so the label does not keep the old
 * theme's colours.
 */
#include "core/widgets/app_error_panel.h"

#include "core/widgets/app_button.h"
#include "core/widgets/widget_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quorvane {

namespace {
// The same word in every language, by design.
const QString kRetry = QStringLiteral("Retry");
// A function of the theme, not a colour: a colour read here would be fixed at program start.
const ThemeColor kErrorColor = [](const AppThemeData& t) { return t.colors.error; };
} // namespace

class AppErrorPanel::Card : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        const AppColorScheme& c = appTheme().colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(withOpacity(c.error, 0.35), 1));
        p.setBrush(withOpacity(c.errorContainer, 0.55));
        // A pen is centred on its path, so half a pixel of inset keeps the 1 px outline inside the
        // widget: at width 400 the path runs from 0.5 to 399.5 and the stroke covers 0 to 400.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }
};

AppErrorPanel::AppErrorPanel(const QString& message, std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent)
    , m_message(new QLabel(message)) {
    setObjectName(QStringLiteral("appErrorPanel"));
    auto* card = new Card(this);
    // An upper limit only: with the outer margins of 24, a panel 360 wide leaves the card at most
    // 312.
    card->setMaximumWidth(400);
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);
    column->addWidget(new AppIconView(AppIconKind::errorCircle, 40, kErrorColor), 0, Qt::AlignHCenter);
    column->addSpacing(12);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setObjectName(QStringLiteral("appErrorPanelMessage"));
    // The label was created without a parent; adding it to the card's layout makes the card its
    // owner.
    column->addWidget(m_message);
    if (onRetry) {
        column->addSpacing(16);
        m_retry = new AppButton(kRetry, AppButton::Variant::tonal);
        m_retry->setObjectName(QStringLiteral("appErrorPanelRetry"));
        // The handler is moved into the connection, so the parameter must not be used after this.
        connect(m_retry, &QPushButton::clicked, this, [onRetry = std::move(onRetry)] { onRetry(); });
        column->addWidget(m_retry, 0, Qt::AlignHCenter);
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    restyle();
}

QString AppErrorPanel::message() const {
    return m_message->text();
}

void AppErrorPanel::restyle() {
    styleLabel(m_message, appTheme().text(AppTextStyle::bodyLarge).withLineHeight(1.4),
               appTheme().colors.onErrorContainer);
}

void AppErrorPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) restyle();
}

AppInlineErrorText::AppInlineErrorText(const QString& message, QWidget* parent)
    : QWidget(parent)
    , m_message(new QLabel(message, this)) {
    setObjectName(QStringLiteral("appInlineErrorText"));
    m_message->setWordWrap(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new AppIconView(AppIconKind::errorCircle, 20, kErrorColor, this), 0, Qt::AlignTop);
    row->addWidget(m_message, 1, Qt::AlignTop);
    restyle();
}

QString AppInlineErrorText::message() const {
    return m_message->text();
}

void AppInlineErrorText::restyle() {
    AppTextStyleSpec style = appTheme().text(AppTextStyle::bodyMedium).withLineHeight(1.35);
    // Changes a local copy; the theme's own bodyMedium keeps its weight.
    style.weight = 600;
    styleLabel(m_message, style, appTheme().colors.error);
}

void AppInlineErrorText::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) restyle();
}

} // namespace quorvane

#include "moc_app_error_panel.cpp"
