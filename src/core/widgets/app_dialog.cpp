#include "core/widgets/app_dialog.h"

#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/widget_style.h"
#include "l10n/widget_texts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include <utility>

namespace quorvane {
namespace {

// A title wraps between words only: a word joiner after each inner hyphen keeps a
// sale number such as "QV-T1-00001" on one line.
QString wrapBetweenWordsOnly(const QString& text) {
    QString out;
    out.reserve(text.size() + 4);
    for (qsizetype i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == u'-' && i > 0 && i + 1 < text.size() && !text[i - 1].isSpace() &&
            !text[i + 1].isSpace())
            out += QChar(0x2060);
    }
    return out;
}

} // namespace

AppDialog::AppDialog(const QString& title, QWidget* parent)
    : AppScreenHooks<QDialog>(parent)
    , m_header(new QHBoxLayout)
    , m_title(new QLabel(wrapBetweenWordsOnly(title), this))
    , m_subtitle(new QLabel(this))
    , m_body(new QVBoxLayout)
    , m_actions(new QHBoxLayout) {
    setWindowFlag(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    setMinimumWidth(280);
    m_title->setWordWrap(true);
    m_title->setObjectName(QStringLiteral("appDialogTitle"));
    m_subtitle->setObjectName(QStringLiteral("appDialogSubtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setWordWrap(true);
    m_subtitle->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(AppSpacing::xxl, AppSpacing::xxl, AppSpacing::xxl, AppSpacing::xxl);
    layout->setSpacing(AppSpacing::lg);
    m_header->setSpacing(AppSpacing::md);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    m_header->addLayout(titles, 1);
    layout->addLayout(m_header);
    layout->addLayout(m_body, 1);
    m_actions->setSpacing(AppSpacing::sm);
    m_actions->addStretch(1);
    layout->addLayout(m_actions);
    AppDialog::restyle();
}

void AppDialog::hideTitle() {
    m_title->hide();
}

void AppDialog::onDialogSurface(QScrollArea* scroll) {
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    if (scroll->widget()) scroll->widget()->setAutoFillBackground(false);
}

void AppDialog::setContent(QWidget* content) {
    if (auto* scroll = qobject_cast<QScrollArea*>(content)) onDialogSurface(scroll);
    m_body->addWidget(content);
}

void AppDialog::setTitle(const QString& title) {
    m_title->setText(wrapBetweenWordsOnly(title));
}

void AppDialog::followLocaleOf(const QWidget* opener) {
    if (opener && opener->locale() != locale()) setLocale(opener->locale());
}

void AppDialog::setLeading(QWidget* leading) {
    if (leading == m_leading) return;
    delete m_leading;
    m_leading = leading;
    if (!leading) return;
    leading->setParent(this);
    m_header->insertWidget(0, leading, 0, Qt::AlignTop);
}

void AppDialog::setSubtitle(const QString& subtitle) {
    m_subtitle->setText(wrapBetweenWordsOnly(subtitle));
    m_subtitle->setVisible(!subtitle.isEmpty());
    // Two lines at most: a long translation is cut rather than pushing the form down.
    m_subtitle->setMaximumHeight(2 * m_subtitle->fontMetrics().lineSpacing() + 2);
}

AppIconButton* AppDialog::addCloseButton() {
    auto* close = new AppIconButton(AppIconKind::close, this);
    close->setObjectName(QStringLiteral("appDialogClose"));
    close->setLabel(textsFor(this).close());
    // The first field, not the cross, takes the keyboard when the dialog opens; Escape closes.
    close->setFocusPolicy(Qt::ClickFocus);
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    m_header->addWidget(close, 0, Qt::AlignTop);
    return close;
}

AppButton* AppDialog::addAction(const QString& text, AppButton::Variant variant, QDialog::DialogCode result) {
    AppButton* button = addButton(text, variant);
    connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    return button;
}

AppButton* AppDialog::addButton(const QString& text, AppButton::Variant variant) {
    auto* button = new AppButton(text, variant, this);
    m_actions->addWidget(button);
    return button;
}

void AppDialog::setMainAction(AppButton* button, Scheduler& keys) {
    m_mainAction = button;
    // Return on the dialog presses the default button, and nothing while it
    // is disabled; a focused button presses itself.
    button->setDefault(true);
    m_keys = std::make_unique<KeyBurst>(keys);
}

bool AppDialog::refusesScannedReturn(QWidget* receiver, const QKeyEvent& key) {
    // Each key once, where it lands first, before anything in the dialog
    // acts on it; its way up through the parents is not a key of its own.
    if (receiver->window() != this || receiver != (focusWidget() ? focusWidget() : this)) return false;
    switch (key.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
        return false; // a scanner presses Shift for capitals inside its burst
    default:
        break;
    }
    const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
    const bool character = !enter && !key.text().isEmpty() && key.text().front().isPrint();
    const bool burst = m_keys->key(key.timestamp(), this);
    const bool afterCharacter = std::exchange(m_afterCharacter, character);
    if (!enter || !burst || !afterCharacter) return false;
    AppSnackBar::warning(this, textsFor(this).scanNotAddedCloseWindowFirst());
    return true;
}

void AppDialog::keysToMainAction() {
    if (m_mainAction && m_mainAction->isEnabled() && m_mainAction->isVisibleTo(this))
        m_mainAction->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

void AppDialog::resizeKeepingPlace(int height, int inset) {
    resize(width(), height);
    if (!m_middle) return;
    QRect area(QPoint(), size());
    area.moveCenter(*m_middle);
    if (const QWidget* host = parentWidget() ? parentWidget()->window() : nullptr) {
        const QRect bounds = host->geometry().adjusted(0, inset, 0, -inset);
        area.moveTop(std::max(bounds.top(), std::min(area.top(), bounds.bottom() + 1 - area.height())));
    }
    move(area.topLeft());
    setAttribute(Qt::WA_Moved, false); // not a position of the caller's choosing
}

void AppDialog::paintEvent(QPaintEvent*) {
    const AppThemeData& theme = appTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.colors.surfaceContainerHigh);
    p.drawRoundedRect(rect(), theme.dialogRadius, theme.dialogRadius);
}

void AppDialog::resizeEvent(QResizeEvent* event) {
    AppScreenHooks<QDialog>::resizeEvent(event);
    // Without a compositor the window's transparent corners come out black:
    // the window itself takes the card's rounded shape.
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), appTheme().dialogRadius, appTheme().dialogRadius);
    setMask(QRegion(card.toFillPolygon().toPolygon()));
}

void AppDialog::showEvent(QShowEvent* event) {
    const bool placed = testAttribute(Qt::WA_Moved);
    AppScreenHooks<QDialog>::showEvent(event);
    if (event->spontaneous()) return;
    if (m_mainAction) keysToMainAction();
    if (m_keys) {
        // Keys go to the focused part before the dialog hears them: only the
        // application sees every one of them first.
        m_keys->forget();
        m_afterCharacter = false;
        qApp->installEventFilter(this);
    }
    QWidget* host = parentWidget() ? parentWidget()->window() : nullptr;
    if (placed || !host) {
        m_middle = geometry().center();
        return;
    }
    // QDialog leaves room for a title bar and a frame this frameless dialog
    // does not have, which puts it up and to the left of the window's middle.
    QRect area(QPoint(), size());
    area.moveCenter(host->geometry().center());
    if (const QScreen* screen = host->screen()) {
        const QRect free = screen->availableGeometry();
        area.moveLeft(std::max(free.left(), std::min(area.left(), free.right() + 1 - area.width())));
        area.moveTop(std::max(free.top(), std::min(area.top(), free.bottom() + 1 - area.height())));
    }
    move(area.topLeft());
    setAttribute(Qt::WA_Moved, false); // not a position of the caller's choosing
    m_middle = area.center();
}

void AppDialog::hideEvent(QHideEvent* event) {
    AppScreenHooks<QDialog>::hideEvent(event);
    if (!event->spontaneous()) qApp->removeEventFilter(this);
    // Opened again, it is placed over its window as that is then.
    if (!event->spontaneous()) m_middle.reset();
}

bool AppDialog::eventFilter(QObject* watched, QEvent* event) {
    if (m_keys && event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        refusesScannedReturn(static_cast<QWidget*>(watched), *static_cast<QKeyEvent*>(event)))
        return true;
    return AppScreenHooks<QDialog>::eventFilter(watched, event);
}

void AppDialog::restyle() {
    styleLabel(m_title, appTheme().text(AppTextStyle::headlineSmall), appTheme().colors.onSurface);
    styleLabel(m_subtitle, appTheme().text(AppTextStyle::bodyMedium), appTheme().colors.onSurfaceVariant);
    if (!m_subtitle->text().isEmpty())
        m_subtitle->setMaximumHeight(2 * m_subtitle->fontMetrics().lineSpacing() + 2);
    update();
}

} // namespace quorvane

#include "moc_app_dialog.cpp"
