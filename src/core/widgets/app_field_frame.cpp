#include "core/widgets/app_field_frame.h"

#include "core/widgets/app_date_edit.h"
#include "core/widgets/widget_style.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvane {

AppFieldFrame::AppFieldFrame(QWidget* editor, bool labelAlwaysUp, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_labelAlwaysUp(labelAlwaysUp) {
    const int padding = appTheme().input.padding;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, kTopPadding, padding, kBottomPadding);
    editor->setParent(this);
    layout->addWidget(editor);
    editor->installEventFilter(this);
    setFocusProxy(editor);
    const bool picks = qobject_cast<QComboBox*>(editor) || qobject_cast<AppDateEdit*>(editor);
    setCursor(picks ? Qt::PointingHandCursor : Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    alignToLayout();
}

int AppFieldFrame::heightForTextLines(int lines) {
    const AppTextStyleSpec& style = appTheme().text(AppTextStyle::bodyLarge);
    // A line is as tall as the tallest font it may fall back to: Arabic text
    // takes a font with far more line spacing than the Latin one.
    int lineHeight = style.lineHeight;
    const QFont font = style.font();
    for (const QString& family : font.families()) {
        QFont single(font);
        single.setFamilies({family});
        lineHeight = std::max(lineHeight, QFontMetrics(single).lineSpacing());
    }
    // A little slack below the last line so its descenders and the caret
    // are not clipped.
    return kTopPadding + lines * lineHeight + kBottomPadding + 4;
}

void AppFieldFrame::setLabel(const QString& label) {
    m_label = label;
    update();
}

void AppFieldFrame::setHint(const QString& hint) {
    m_hint = hint;
    refresh();
}

void AppFieldFrame::setHasContent(bool hasContent) {
    m_hasContent = hasContent;
    refresh();
}

bool AppFieldFrame::isLabelFloating() const {
    return m_labelAlwaysUp || m_hasContent || editorHasFocus();
}

bool AppFieldFrame::editorHasFocus() const {
    // Not focusWidget(): it keeps naming the editor after focus has moved on.
    return m_editor->hasFocus() || m_editor->isAncestorOf(QApplication::focusWidget());
}

void AppFieldFrame::refresh() {
    // Over the resting label a hint would be unreadable.
    if (!m_hint.isEmpty())
        m_editor->setProperty("placeholderText", isLabelFloating() || m_label.isEmpty() ? m_hint : QString());
    update();
}

bool AppFieldFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        refresh();
    return QWidget::eventFilter(watched, event);
}

void AppFieldFrame::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) alignToLayout();
}

void AppFieldFrame::alignToLayout() {
    // A text editor aligns each line by its own script; like the label, the
    // lines of an Arabic form start at the right whatever is typed.
    auto* text = qobject_cast<QPlainTextEdit*>(m_editor);
    if (!text) return;
    QTextOption option = text->document()->defaultTextOption();
    option.setAlignment(Qt::AlignAbsolute |
                        (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    text->document()->setDefaultTextOption(option);
}

void AppFieldFrame::mousePressEvent(QMouseEvent*) {
    m_editor->setFocus(Qt::MouseFocusReason);
    if (auto* combo = qobject_cast<QComboBox*>(m_editor)) combo->showPopup();
    if (auto* date = qobject_cast<AppDateEdit*>(m_editor)) date->showPicker();
}

void AppFieldFrame::paintEvent(QPaintEvent*) {
    const AppThemeData& theme = appTheme();
    const AppInputStyle& input = theme.input;
    const AppInputState& state = input.state(editorHasFocus(), false);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal half = state.borderWidth / 2;
    p.setPen(QPen(state.borderColor, state.borderWidth));
    p.setBrush(input.fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), input.radius, input.radius);

    const bool floating = isLabelFloating();
    AppTextStyleSpec style = theme.text(floating ? AppTextStyle::bodySmall : AppTextStyle::bodyLarge);
    style.weight = floating ? state.labelWeight : 400;
    p.setFont(style.font());
    p.setPen(floating ? state.labelColor : theme.colors.onSurfaceVariant);
    const QRect area = rect().adjusted(input.padding, 0, -input.padding, 0);
    // Unfocused and empty, the label sits where the first line of text goes.
    const QRect labelRect = floating ? QRect(area.left(), kFloatingLabelTop, area.width(), style.lineHeight)
                                     : QRect(area.left(), kTopPadding, area.width(), style.lineHeight);
    const Qt::Alignment align = Qt::AlignAbsolute | Qt::AlignVCenter |
                                (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    p.drawText(labelRect, int(align), m_label);
}

QPlainTextEdit* newFramedTextArea(const QString& objectName, const QString& text) {
    auto* edit = new QPlainTextEdit;
    edit->setObjectName(objectName);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setTabChangesFocus(true);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->viewport()->setAutoFillBackground(false);
    edit->document()->setDocumentMargin(0);
    // The body text of a one-line field, so the frame's line count holds.
    edit->setFont(appTheme().text(AppTextStyle::bodyLarge).font());
    edit->setPlainText(text);
    return edit;
}

} // namespace quorvane
