/*
 * Builds a text field from a painted box, a transparent line edit inside it and a message label
 * below. The setters store their text and call refresh(), which derives the hint, the message and
 * its style from the stored state; typing, focus and palette changes lead there too. The box
 * paints the border and the label straight from the field's state, so it has to be repainted
 * whenever that state changes.
 */
#include "core/widgets/app_text_field.h"

#include "core/widgets/app_field_frame.h"
#include "core/widgets/widget_style.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// The line edit draws its actions as small buttons of its own; those on the
// leading half push the text along the line.
int leadingIconRoom(const QLineEdit* edit) {
    // The result is how far the icons reach in from the leading edge, 0 without any. In an edit
    // 200 px wide, a 22 px icon at x = 4 has right() 25 and gives 26; its mirror image at x = 178
    // - 4 = 174 gives 200 - 174 = 26 as well.
    const bool rtl = edit->layoutDirection() == Qt::RightToLeft;
    const int middle = edit->width() / 2;
    int room = 0;
    for (const QToolButton* icon : edit->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        // Visibility is asked relative to the edit, so a shown icon counts even while the window
        // itself is still hidden.
        if (!icon->isVisibleTo(edit)) continue;
        const QRect g = icon->geometry();
        if (rtl && g.center().x() > middle) room = std::max(room, edit->width() - g.left());
        if (!rtl && g.center().x() < middle) room = std::max(room, g.right() + 1);
    }
    return room;
}

} // namespace

// The filled, outlined box with the label; the line edit sits inside it.
class AppTextField::Box : public QWidget {
public:
    // The field creates its box before its line edit, so this constructor may store the pointer
    // but must not use m_edit through it.
    explicit Box(AppTextField* field)
        : QWidget(field)
        , m_field(field) {
        setFixedHeight(AppFieldFrame::kSingleLineHeight);
        setCursor(Qt::IBeamCursor);
    }

protected:
    // The box is larger than the edit; a press on the padding around it should still start typing.
    void mousePressEvent(QMouseEvent*) override { m_field->m_edit->setFocus(Qt::MouseFocusReason); }

    void paintEvent(QPaintEvent*) override {
        const AppThemeData& theme = appTheme();
        const AppInputStyle& input = theme.input;
        const AppInputState& state = input.state(m_field->m_edit->hasFocus(), m_field->hasError());
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on its path, so half the border's width is taken off each side: a 2 px
        // border needs an inset of 1 or its outer half would be clipped.
        const qreal half = state.borderWidth / 2;
        p.setPen(QPen(state.borderColor, state.borderWidth));
        p.setBrush(input.fill);
        p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), input.radius, input.radius);

        if (m_field->m_label.isEmpty()) return;
        const bool floating = m_field->isLabelFloating();
        AppTextStyleSpec style = theme.text(floating ? AppTextStyle::bodySmall : AppTextStyle::bodyLarge);
        style.weight = floating ? state.labelWeight : 400;
        p.setFont(style.font());
        p.setPen(floating ? state.labelColor : theme.colors.onSurfaceVariant);
        QRect area = rect().adjusted(input.padding, 0, -input.padding, 0);
        // The label starts where the text starts: after a leading icon of the line edit.
        const int room = leadingIconRoom(m_field->m_edit);
        if (layoutDirection() == Qt::RightToLeft)
            area.setRight(area.right() - room);
        else
            area.setLeft(area.left() + room);
        // A floating label gets a band one line high near the top; a resting one gets the full
        // height and is centred in it.
        const QRect labelRect =
            floating ? QRect(area.left(), AppFieldFrame::kFloatingLabelTop, area.width(), style.lineHeight)
                     : area;
        const Qt::Alignment align = Qt::AlignAbsolute | Qt::AlignVCenter |
                                    (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
        p.drawText(labelRect, int(align), m_field->m_label);
    }

private:
    AppTextField* m_field;
};

// Members are initialised in the order the class declares them. m_box has to stay ahead of m_edit
// there, because the edit takes the box as its parent.
AppTextField::AppTextField(const QString& label, QWidget* parent)
    : QWidget(parent)
    , m_label(label)
    , m_box(new Box(this))
    , m_edit(new QLineEdit(m_box))
    , m_message(new QLabel(this)) {
    // The same padding is used for the edit, the message and the painted label, so their text
    // starts on one line.
    const int padding = appTheme().input.padding;
    auto* boxLayout = new QVBoxLayout(m_box);
    boxLayout->setContentsMargins(padding, AppFieldFrame::kTopPadding, padding,
                                  AppFieldFrame::kBottomPadding);
    boxLayout->addWidget(m_edit);
    m_edit->setFrame(false);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The box paints the fill; an opaque edit would cover the resting label
    // (under the application style sheet a palette colour is not enough).
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // Focus events go to the edit, not to this widget, so a filter is needed to notice them.
    m_edit->installEventFilter(this);
    m_edit->setObjectName(QStringLiteral("appTextFieldEdit"));

    m_message->setWordWrap(true);
    m_message->setContentsMargins(padding, 0, padding, 0);
    m_message->setObjectName(QStringLiteral("appTextFieldMessage"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(AppSpacing::xs);
    layout->addWidget(m_box);
    layout->addWidget(m_message);
    setFocusProxy(m_edit);
    alignToLayout();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // The field is refreshed before the signal goes out, so listeners find the label and hint
    // already in step with the new text. setText() comes through here as well.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        refresh();
        emit textChanged(text);
    });
    refresh();
}

QString AppTextField::text() const {
    return m_edit->text();
}

void AppTextField::setText(const QString& text) {
    m_edit->setText(text);
}

void AppTextField::setLabel(const QString& label) {
    m_label = label;
    refresh();
}

void AppTextField::setHint(const QString& hint) {
    m_hint = hint;
    refresh();
}

void AppTextField::setHelperText(const QString& text) {
    m_helper = text;
    refresh();
}

void AppTextField::setErrorText(const QString& text) {
    m_error = text;
    refresh();
}

// Box::paintEvent() and refresh() both ask this, which keeps the hint from being drawn over a
// resting label.
bool AppTextField::isLabelFloating() const {
    return m_edit->hasFocus() || !m_edit->text().isEmpty();
}

// Safe to repeat, since it works only from stored state and does not touch the edit's text, so it
// cannot set off textChanged again.
void AppTextField::refresh() {
    const AppThemeData& theme = appTheme();
    m_edit->setFont(theme.text(AppTextStyle::bodyLarge).font());
    // The hint shows only once the label has moved out of the way.
    m_edit->setPlaceholderText(isLabelFloating() || m_label.isEmpty() ? m_hint : QString());
    const bool error = hasError();
    const AppTextStyleSpec& style = error ? theme.input.errorText : theme.input.helper;
    styleLabel(m_message, style, style.color);
    // An error takes the helper's place but does not overwrite it; clearing the error brings the
    // helper back.
    m_message->setText(error ? m_error : m_helper);
    m_message->setVisible(!m_message->text().isEmpty());
    m_box->update();
}

bool AppTextField::eventFilter(QObject* watched, QEvent* event) {
    // Qt has already moved the focus when these events arrive, so hasFocus() gives the new state.
    // The event is passed on, so the edit still handles it.
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        refresh();
    return QWidget::eventFilter(watched, event);
}

void AppTextField::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) refresh();
    if (event->type() == QEvent::LayoutDirectionChange) alignToLayout();
}

void AppTextField::alignToLayout() {
    // QLineEdit aligns by the text's own direction; digits typed into an
    // Arabic form must still start at the right like the label does.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    m_edit->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft));
}

} // namespace quorvane

#include "moc_app_text_field.cpp"
