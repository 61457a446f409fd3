#include "core/widgets/app_date_edit.h"

#include "core/widgets/app_combo_box.h"
#include "core/widgets/widget_style.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QTextCharFormat>
#include <QToolButton>

namespace quorvane {

namespace {
constexpr int kChevronWidth = 20;
// The line edit keeps a margin of its own before the text; the field's
// text starts where a drop-down's does.
constexpr int kEditorMargin = 2;
} // namespace

AppDateEdit::AppDateEdit(QWidget* parent)
    : AppDateEdit(QDate::currentDate(), parent) {}

AppDateEdit::AppDateEdit(QDate date, QWidget* parent)
    : QDateEdit(date, parent) {
    setCalendarPopup(true);
    setFrame(false);
    setCursor(Qt::PointingHandCursor);
    setFont(appTheme().text(AppTextStyle::bodyLarge).font());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(AppComboBox::kHeight);
    lineEdit()->setCursor(Qt::IBeamCursor);
    // The box under it shows through: the editor must not paint over its outline.
    lineEdit()->setAutoFillBackground(false);
    QPalette clear = lineEdit()->palette();
    clear.setBrush(QPalette::Base, Qt::transparent);
    lineEdit()->setPalette(clear);
    lineEdit()->installEventFilter(this);
}

void AppDateEdit::setBare(bool bare) {
    m_bare = bare;
    setMinimumHeight(bare ? 0 : AppComboBox::kHeight);
    placeEditor();
    updateGeometry();
    update();
}

QSize AppDateEdit::sizeHint() const {
    const int padding = m_bare ? 0 : 2 * appTheme().input.padding;
    // The whole date, with room for the caret.
    const int text = fontMetrics().horizontalAdvance(lineEdit()->text()) + 2 * kEditorMargin + 4;
    return {text + padding + kChevronWidth + AppSpacing::xs,
            m_bare ? fontMetrics().height() : AppComboBox::kHeight};
}

QSize AppDateEdit::minimumSizeHint() const {
    // A date cut short reads as another date: never narrower than the whole of it.
    return sizeHint();
}

QRect AppDateEdit::chevronRect() const {
    const int inset = m_bare ? 0 : appTheme().input.padding;
    return QStyle::visualRect(layoutDirection(), rect(),
                              QRect(width() - inset - kChevronWidth + (m_bare ? 0 : 4),
                                    (height() - kChevronWidth) / 2, kChevronWidth, kChevronWidth));
}

QRect AppDateEdit::textRect() const {
    const int inset = m_bare ? 0 : appTheme().input.padding;
    const int chevronStart = width() - inset - kChevronWidth + (m_bare ? 0 : 4);
    const int left = inset - kEditorMargin;
    const int border = m_bare ? 0 : 2; // clear of the box's outline
    return QStyle::visualRect(
        layoutDirection(), rect(),
        QRect(left, border, std::max(0, chevronStart - AppSpacing::xs - left), height() - 2 * border));
}

void AppDateEdit::placeEditor() {
    lineEdit()->setGeometry(textRect());
}

void AppDateEdit::resizeEvent(QResizeEvent* event) {
    QDateEdit::resizeEvent(event);
    placeEditor();
}

void AppDateEdit::showEvent(QShowEvent* event) {
    QDateEdit::showEvent(event);
    placeEditor();
}

void AppDateEdit::changeEvent(QEvent* event) {
    QDateEdit::changeEvent(event);
    switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::LayoutDirectionChange:
        placeEditor();
        update();
        break;
    default:
        break;
    }
}

void AppDateEdit::paintEvent(QPaintEvent*) {
    const AppThemeData& theme = appTheme();
    const AppInputStyle& input = theme.input;
    const AppColorScheme& c = theme.colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!m_bare) {
        const AppInputState& state = input.state(hasFocus(), false);
        const qreal border = isEnabled() ? state.borderWidth : 1;
        const QRectF outline = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
        p.setPen(QPen(isEnabled() ? state.borderColor : withOpacity(c.onSurface, 0.12), border));
        p.setBrush(input.fill);
        p.drawRoundedRect(outline, input.radius, input.radius);
    }
    // The chevron points down: a turned forward chevron, as on a drop-down.
    const QRect chevron = chevronRect();
    p.translate(QRectF(chevron).center());
    p.rotate(90);
    p.translate(-QRectF(chevron).center());
    paintAppIcon(p, chevron, AppIconKind::chevron,
                 isEnabled() ? c.onSurfaceVariant : withOpacity(c.onSurface, 0.38));
}

void AppDateEdit::restylePicker() {
    // The month takes the theme and the field's language and reading direction
    // instead of the style's blue bar and red weekends.
    const AppThemeData& theme = appTheme();
    const AppColorScheme& c = theme.colors;
    QCalendarWidget* month = calendarWidget();
    month->setLocale(locale());
    month->setFirstDayOfWeek(locale().firstDayOfWeek());
    month->setLayoutDirection(layoutDirection());
    month->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    month->setFont(font());
    // Every day alike, weekends too; the day names above them follow it.
    QTextCharFormat days;
    days.setForeground(c.onSurface);
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        month->setWeekdayTextFormat(Qt::DayOfWeek(day), days);
    // Days outside the range cannot be picked; they look it.
    month->setDateTextFormat(QDate(), QTextCharFormat());
    QTextCharFormat unavailable;
    unavailable.setForeground(withOpacity(c.onSurface, 0.38));
    for (int i = 1; i <= 42; ++i) {
        for (const QDate day : {maximumDate().addDays(i), minimumDate().addDays(-i)})
            if (day.isValid()) month->setDateTextFormat(day, unavailable);
    }
    QTextCharFormat header;
    header.setFontWeight(QFont::DemiBold);
    month->setHeaderTextFormat(header);
    // Long day names (Arabic's) would make the month wider than a narrow window.
    month->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    if (month->sizeHint().width() > window()->width() - 2 * AppSpacing::lg)
        month->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    month->setStyleSheet(
        QStringLiteral("QCalendarWidget QWidget#qt_calendar_navigationbar { background: %1; }"
                       "QCalendarWidget QToolButton { color: %2; background: transparent; border: none;"
                       " border-radius: 8px; padding: 4px 8px; font-weight: 600; }"
                       "QCalendarWidget QToolButton:hover { background: %3; }"
                       "QCalendarWidget QToolButton::menu-indicator { image: none; width: 0; }"
                       "QCalendarWidget QMenu { background: %1; color: %2; }"
                       "QCalendarWidget QSpinBox { background: %1; color: %2; border: 1px solid %4; }"
                       "QCalendarWidget QAbstractItemView { background: %1; color: %2; outline: none;"
                       " selection-background-color: %5; selection-color: %6; }"
                       "QCalendarWidget QAbstractItemView:disabled { color: %7; }"
                       "QCalendarWidget { border: 1px solid %4; }")
            .arg(cssColor(c.surfaceContainerHigh), cssColor(c.onSurface),
                 cssColor(withOpacity(c.primary, 0.12)), cssColor(c.outlineVariant), cssColor(c.primary),
                 cssColor(c.onPrimary), cssColor(withOpacity(c.onSurface, 0.38))));
    const Qt::LayoutDirection back = layoutDirection() == Qt::RightToLeft ? Qt::LeftToRight : Qt::RightToLeft;
    if (auto* previous = month->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth")))
        previous->setIcon(appIcon(AppIconKind::chevron, c.onSurface, back));
    if (auto* next = month->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth")))
        next->setIcon(appIcon(AppIconKind::chevron, c.onSurface, layoutDirection()));
}

void AppDateEdit::showPicker() {
    if (!isEnabled() || isReadOnly()) return;
    restylePicker();
    // The base class opens its month on a press on the style's own arrow,
    // which this field does not draw.
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const QPoint arrow =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this).center();
    QMouseEvent press(QEvent::MouseButtonPress, arrow, mapToGlobal(arrow), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QDateEdit::mousePressEvent(&press);
    // The style places the month by the screen; keep it inside the window.
    QWidget* popup = calendarWidget()->window();
    if (popup == window() || !popup->isVisible()) return;
    const QRect area(window()->mapToGlobal(QPoint(0, 0)), window()->size());
    QRect g = popup->geometry();
    if (layoutDirection() == Qt::RightToLeft) g.moveRight(mapToGlobal(rect().topRight()).x());
    if (g.bottom() > area.bottom()) g.moveBottom(mapToGlobal(QPoint(0, 0)).y() - 1);
    if (g.right() > area.right()) g.moveRight(area.right());
    if (g.left() < area.left()) g.moveLeft(area.left());
    if (g.top() < area.top()) g.moveTop(area.top());
    if (g != popup->geometry()) popup->setGeometry(g);
}

void AppDateEdit::mousePressEvent(QMouseEvent* event) {
    // Outside the text: the chevron and the box's edges open the month.
    if (event->button() != Qt::LeftButton) {
        QDateEdit::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    showPicker();
    event->accept();
}

void AppDateEdit::wheelEvent(QWheelEvent* event) {
    // The wheel scrolls the page: passing over the field must not change the date.
    event->ignore();
}

bool AppDateEdit::eventFilter(QObject* watched, QEvent* event) {
    // A click puts the caret in a part without selecting it, and a digit
    // typed there would make the part invalid and be refused: select it.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !lineEdit()->hasSelectedText()) {
        const bool handled = QDateEdit::eventFilter(watched, event);
        setSelectedSection(currentSection());
        m_monthDigit = -1;
        return handled;
    }
    return QDateEdit::eventFilter(watched, event);
}

void AppDateEdit::focusInEvent(QFocusEvent* event) {
    QDateEdit::focusInEvent(event);
    // Tab lands on the day, the part a user most often types.
    const bool tabbed = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    if (tabbed && (displayedSections() & DaySection)) setSelectedSection(DaySection);
    m_monthDigit = -1;
}

bool AppDateEdit::focusNextPrevChild(bool next) {
    // Not from part to part: Tab and Shift+Tab go on to the next field.
    return QAbstractSpinBox::focusNextPrevChild(next);
}

void AppDateEdit::focusOutEvent(QFocusEvent* event) {
    m_monthDigit = -1;
    QDateEdit::focusOutEvent(event);
}

void AppDateEdit::keyPressEvent(QKeyEvent* event) {
    const bool altArrow = (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) &&
                          (event->modifiers() & Qt::AltModifier);
    if (event->key() == Qt::Key_F4 || altArrow) {
        showPicker();
        event->accept();
        return;
    }
    // Left and Right step from part to part, selecting it for the next digits;
    // Tab leaves the field as it leaves every other field of a form.
    const bool left = event->key() == Qt::Key_Left, right = event->key() == Qt::Key_Right;
    if ((left || right) && !(event->modifiers() & ~Qt::KeypadModifier)) {
        const bool forward = right != (layoutDirection() == Qt::RightToLeft);
        const int index = std::clamp(currentSectionIndex() + (forward ? 1 : -1), 0, sectionCount() - 1);
        setSelectedSection(sectionAt(index));
        m_monthDigit = -1;
        event->accept();
        return;
    }
    const QString text = event->text();
    const bool digit = text.size() == 1 && text.front().isDigit();
    // A month shown by name: its number is read from the digits instead.
    const QString monthShown = sectionText(MonthSection);
    if (digit && currentSection() == MonthSection && !monthShown.isEmpty() && !monthShown.front().isDigit()) {
        typeMonthDigit(text.front().digitValue());
        event->accept();
        return;
    }
    m_monthDigit = -1;
    // A Latin digit typed into a field of native digits is written as one of
    // them, so the text never mixes the two.
    const QString native = digit ? locale().toString(text.front().digitValue()) : text;
    if (native != text) {
        QKeyEvent translated(event->type(), event->key(), event->modifiers(), native, event->isAutoRepeat(),
                             ushort(event->count()));
        QDateEdit::keyPressEvent(&translated);
        event->setAccepted(translated.isAccepted());
        return;
    }
    QDateEdit::keyPressEvent(event);
}

bool AppDateEdit::typeMonthDigit(int digit) {
    // "1" picks January and a following "0"-"2" makes it October-December;
    // a leading "0" waits for the month's digit.
    int month = digit;
    if (m_monthDigit >= 0 && m_monthDigit * 10 + digit >= 1 && m_monthDigit * 10 + digit <= 12)
        month = m_monthDigit * 10 + digit;
    m_monthDigit = month <= 1 ? month : -1;
    if (month < 1 || month > 12) return false;
    const QDate current = date();
    const int days = QDate(current.year(), month, 1).daysInMonth();
    // Held within the field's range by setDate itself.
    setDate(QDate(current.year(), month, std::min(current.day(), days)));
    setSelectedSection(MonthSection);
    return true;
}

} // namespace quorvane

#include "moc_app_date_edit.cpp"
