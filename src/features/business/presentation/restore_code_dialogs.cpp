/*
 * Asks for a code in two dialogs that work differently. SyncCodeDialog has a single filtered line,
 * ends with one of its two actions and offers the text through code(). RecoveryCodeInputDialog
 * stays open on submit: it emits the trimmed text, and whoever handles that steers it through
 * setBusy and showFailure. Its error label doubles as the error state that restyle reads for the
 * border, and changes of text, width or style all end in fitHeight.
 */
#include "features/business/presentation/restore_code_dialogs.h"

#include "core/widgets/app_text_field.h"
#include "core/widgets/widget_style.h"
#include "features/business/presentation/filtered_input_validator.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {
constexpr int kMinLines = 2;
constexpr int kMaxLines = 4;
// Reaches the field through the style sheet in restyle; fitHeight does not use it directly but
// reads the resulting margins.
constexpr int kVerticalPadding = 6;
} // namespace

SyncCodeDialog::SyncCodeDialog(const AppLocalizations& texts, QWidget* parent)
    : AppDialog(texts.joinExistingBusiness(), parent) {
    setObjectName(QStringLiteral("syncCodeDialog"));
    m_field = new AppTextField(texts.pairingCode());
    m_field->setObjectName(QStringLiteral("syncCodeField"));
    m_field->setHint(texts.pairingCodeExample());
    QLineEdit* edit = m_field->lineEdit();
    edit->setValidator(
        new FilteredInputValidator(FilteredInputValidator::Allowed::asciiLettersAndDigits, kMaxLength, edit));
    // Only a request to an on-screen keyboard; the filtering is the validator's work.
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
    screenReady();
}

// Spaces at either end are dropped, and an empty field gives an empty string.
QString SyncCodeDialog::code() const {
    return m_field->text().trimmed();
}

RecoveryCodeInputDialog::RecoveryCodeInputDialog(const AppLocalizations& texts, QWidget* parent)
    : AppDialog(texts.recoveryCodeInputTitle(), parent)
    , m_texts(texts) {
    setObjectName(QStringLiteral("recoveryCodeDialog"));
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(AppSpacing::xs);
    auto* captionRow = new QHBoxLayout;
    captionRow->setContentsMargins(0, 0, 0, 0);
    captionRow->setSpacing(AppSpacing::sm);
    m_key = new AppIconView(AppIconKind::key, 18,
                            [](const AppThemeData& theme) { return theme.colors.onSurfaceVariant; });
    captionRow->addWidget(m_key);
    m_caption = new QLabel(texts.recoveryCodeFieldLabel());
    m_caption->setWordWrap(true);
    captionRow->addWidget(m_caption, 1);
    layout->addLayout(captionRow);

    m_edit = new QPlainTextEdit;
    m_edit->setObjectName(QStringLiteral("recoveryCodeField"));
    m_edit->setPlaceholderText(texts.recoveryCodePasteHint());
    // Tab moves on to the next control; otherwise it would put a tab character into the code.
    m_edit->setTabChangesFocus(true);
    m_edit->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText);
    m_edit->installEventFilter(this);
    layout->addWidget(m_edit);
    m_error = new QLabel;
    m_error->setObjectName(QStringLiteral("recoveryCodeError"));
    m_error->setWordWrap(true);
    m_error->hide();
    layout->addWidget(m_error);
    setContent(content);
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
        // isHidden() reports an explicit hide, whereas isVisible() would also be false while the
        // dialog itself is not on screen yet. The first edit after an error takes away the message
        // and, through restyle, the error border.
        if (!m_error->isHidden()) {
            m_error->clear();
            m_error->hide();
            restyle();
        }
        // Needed for edits without an error showing, where restyle does not run; typing or pasting
        // can change the number of lines.
        fitHeight();
    });

    m_cancel = addAction(texts.cancel(), AppButton::Variant::text, QDialog::Rejected);
    m_cancel->setObjectName(QStringLiteral("recoveryCodeCancelButton"));
    // Added without a dialog result, unlike cancel, so that a click goes through trySubmit and the
    // dialog stays open for a possible failure.
    m_restore = addButton(texts.restore(), AppButton::Variant::filled);
    m_restore->setObjectName(QStringLiteral("recoveryCodeRestoreButton"));
    connect(m_restore, &QPushButton::clicked, this, [this] { trySubmit(); });
    // Comes after the buttons have been added, since findChildren reaches only those that already
    // exist.
    for (auto* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);
    setMinimumWidth(420);
    m_edit->setFocus();
    screenReady();
}

void RecoveryCodeInputDialog::trySubmit() {
    // Trims the line breaks and spaces a paste may leave at the ends; those inside the code stay
    // and are passed on as they are.
    const QString code = m_edit->toPlainText().trimmed();
    if (code.isEmpty()) {
        showError(m_texts.enterRecoveryCode());
        return;
    }
    emit submitted(code);
}

// Read-only and not disabled, so the code stays selectable while the work runs. Each setBusy(true)
// needs a setBusy(false) later: showFailure does not release the dialog by itself.
void RecoveryCodeInputDialog::setBusy(bool busy) {
    m_edit->setReadOnly(busy);
    m_cancel->setEnabled(!busy);
    m_restore->setEnabled(!busy);
}

void RecoveryCodeInputDialog::showFailure(const QString& message) {
    showError(message);
    m_edit->setFocus();
}

void RecoveryCodeInputDialog::showError(const QString& message) {
    m_error->setText(message);
    m_error->show();
    // Must follow show(), because restyle picks the error border by asking whether the label is
    // hidden.
    restyle();
}

// Two to four lines of the code as the field lays it out at its width;
// longer codes scroll inside the field. Lines are as tall as the layout
// makes them (a fallback font may be taller than the field's own), and the
// box around the text (border and padding of the style sheet) comes from
// the field's margins.
void RecoveryCodeInputDialog::fitHeight() {
    // Makes sure the style sheet has been applied before the margins are read; without its border
    // and padding the height would come out too small.
    m_edit->ensurePolished();
    const QMargins box = m_edit->contentsMargins();
    const int margin = int(m_edit->document()->documentMargin());
    // What remains for text: a 420-pixel field with 13 of box and 4 of document margin on each
    // side leaves 420 - 26 - 8 = 386. The lower bound of 1 keeps the width positive for a field
    // still too narrow for its margins.
    const qreal width = std::max(1, m_edit->width() - box.left() - box.right() - 2 * margin);
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    int lines = 0;
    qreal lineHeight = 0;
    const QString text = m_edit->toPlainText();
    // An empty field is measured with sample letters, as the line height is needed even without
    // text.
    for (const QString& paragraph : (text.isEmpty() ? QStringList{QStringLiteral("Ag")} : text.split('\n'))) {
        QTextLayout layout(paragraph, m_edit->font());
        layout.setTextOption(wrap);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // The tallest line counts for all of them, so a single line in a taller fallback font
            // is not cut off.
            lineHeight = std::max(lineHeight, line.height());
            ++lines;
        }
        layout.endLayout();
    }
    // One line counts as two and seven as four. With 20-pixel lines, a document margin of 4 and a
    // box of 7 above and below, a short code gets 2 * 20 + 8 + 14 + 1 = 63 pixels.
    lines = std::clamp(lines, kMinLines, kMaxLines);
    // A pixel of slack: the field counts a line as shown only with one to spare.
    m_edit->setFixedHeight(int(std::ceil(lines * lineHeight)) + 2 * margin + box.top() + box.bottom() + 1);
}

// Setting the height in fitHeight causes a resize too, but the same width gives the same height
// again, so this settles at once.
bool RecoveryCodeInputDialog::eventFilter(QObject* watched, QEvent* event) {
    // A new width wraps the code into another number of lines.
    if (watched == m_edit && event->type() == QEvent::Resize) fitHeight();
    return AppDialog::eventFilter(watched, event);
}

void RecoveryCodeInputDialog::restyle() {
    AppDialog::restyle();
    const AppThemeData& theme = appTheme();
    AppTextStyleSpec caption = theme.text(AppTextStyle::bodySmall);
    caption.weight = 500;
    styleLabel(m_caption, caption, theme.colors.onSurfaceVariant);
    styleLabel(m_error, theme.text(AppTextStyle::bodySmall), theme.input.errorText.color);
    // Font and style sheet both come before fitHeight, which measures the text in this font and
    // takes the box from that sheet.
    m_edit->setFont(theme.text(AppTextStyle::bodyLarge).font());
    const AppInputState& state = theme.input.state(true, !m_error->isHidden());
    m_edit->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: %3px solid %4;"
                                         " border-radius: %5px; padding: %6px %7px; }")
                              .arg(cssColor(theme.input.fill), cssColor(theme.colors.onSurface))
                              .arg(state.borderWidth)
                              .arg(cssColor(state.borderColor))
                              .arg(theme.input.radius)
                              .arg(kVerticalPadding)
                              .arg(AppSpacing::md));
    fitHeight();
}

} // namespace quorvane

#include "moc_restore_code_dialogs.cpp"
