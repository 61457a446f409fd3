/*
 * Shows a recovery code in a dialog that ignores reject and closes through its confirming button,
 * with a copy button that leaves it open. The unbroken code stays in m_plainCode; layOutCode
 * derives the label's text from it, both on restyle and whenever the label is resized.
 * showRecoveryCodeDialog ties this together: it opens the dialog, waits for finished and then
 * schedules the deletion.
 */
#include "features/business/presentation/recovery_code_dialog.h"

#include "core/state/next_emission.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/plain_widgets.h"
#include "core/widgets/secret_clipboard.h"
#include "core/widgets/widget_style.h"
#include "l10n/widget_texts.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvane {

namespace {

// The smallest the code gets to keep its longest group on one line.
constexpr qreal kMinCodePixels = 11;

// The code's groups, each with the dash that follows it: a line ends only
// after a dash, so no group is ever cut in two.
QStringList groupsOf(const QString& code) {
    // "AB-CD-EF" gives "AB-", "CD-" and "EF". Joined again, the groups are exactly the code.
    QStringList groups;
    qsizetype start = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        if (code.at(i) != QLatin1Char('-')) continue;
        groups.append(code.mid(start, i - start + 1));
        start = i + 1;
    }
    // The rest after the last dash. A code that ends in a dash adds no empty group, and an empty
    // code gives an empty list.
    if (start < code.size()) groups.append(code.mid(start));
    return groups;
}

} // namespace

RecoveryCodeDialog::RecoveryCodeDialog(const QString& code, const AppLocalizations& texts, QWidget* parent)
    : AppDialog(texts.recoveryCodeDialogTitle(), parent) {
    setObjectName(QStringLiteral("recoveryCodeDialog"));
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppSpacing::lg);
    m_body = plainLabel(texts.recoveryCodeDialogBody(), content);
    m_body->setWordWrap(true);
    m_body->setMinimumWidth(360);
    column->addWidget(m_body);
    m_plainCode = code;
    m_code = plainLabel(code, content);
    m_code->setObjectName(QStringLiteral("recoveryCode"));
    m_code->setAlignment(Qt::AlignCenter);
    // The dialog's width decides the lines, not the code's length.
    m_code->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A new width changes how many groups fit on a line.
    m_code->installEventFilter(this);
    m_code->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A code reads left to right on an Arabic page too.
    m_code->setLayoutDirection(Qt::LeftToRight);
    column->addWidget(m_code);
    setContent(content);

    AppButton* copy = addButton(texts.recoveryCodeCopy(), AppButton::Variant::text);
    copy->setObjectName(QStringLiteral("recoveryCodeCopy"));
    // Copies the captured code and not the label's text, which may contain line breaks.
    connect(copy, &QPushButton::clicked, this, [this, code] {
        copySecretToClipboard(code);
        // Over the page below, not over this dialog's own buttons.
        AppSnackBar::success(parentWidget() ? parentWidget() : this, textsFor(this).copiedToClipboard());
    });
    addAction(texts.recoveryCodeConfirmSaved(), AppButton::Variant::filled, QDialog::Accepted)
        ->setObjectName(QStringLiteral("recoveryCodeConfirmSaved"));
    // Needs both labels in place. A virtual call from a constructor would not reach a subclass
    // anyway, and the qualified name makes that plain.
    RecoveryCodeDialog::restyle();
}

void RecoveryCodeDialog::restyle() {
    AppDialog::restyle();
    const AppThemeData& theme = appTheme();
    styleLabel(m_body, theme.text(AppTextStyle::bodyMedium), theme.colors.onSurfaceVariant);
    styleLabel(m_code, theme.text(AppTextStyle::headlineSmall), theme.colors.onSurface);
    // Bold and letter spacing go on top of the font styleLabel has left, and layOutCode comes last
    // because both make the groups wider.
    QFont font = m_code->font();
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    m_code->setFont(font);
    layOutCode();
}

QString RecoveryCodeDialog::shownCode() const {
    return m_code->text().remove(QLatin1Char('\n'));
}

bool RecoveryCodeDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_code && event->type() == QEvent::Resize) layOutCode();
    return AppDialog::eventFilter(watched, event);
}

// Whole groups per line, as many as the width holds; the font shrinks until
// the longest group fits on a line of its own.
void RecoveryCodeDialog::layOutCode() {
    const int width =
        m_code->contentsRect().width() > 0 ? m_code->contentsRect().width() : m_body->minimumWidth();
    const QStringList groups = groupsOf(m_plainCode);
    QFont font = m_code->font();
    const auto widest = [&groups](const QFontMetricsF& metrics) {
        qreal most = 0;
        for (const QString& group : groups)
            most = std::max(most, metrics.horizontalAdvance(group));
        return most;
    };
    // A QFont is sized in pixels or in points, and the getter of the other unit returns -1, so the
    // size is read and written in the unit in use.
    const bool inPixels = font.pixelSize() > 0;
    qreal size = inPixels ? font.pixelSize() : font.pointSizeF();
    // Starting from 13, the sizes tried are 13, 12 and 11; at 11 the loop stops even if a group is
    // still too wide.
    while (widest(QFontMetricsF(font)) > width && size > kMinCodePixels) {
        size -= 1;
        if (inPixels)
            font.setPixelSize(int(size));
        else
            font.setPointSizeF(size);
    }
    // Font and text are set only when they differ, since either can cause another layout and
    // resize, which leads back here through eventFilter.
    if (font != m_code->font()) m_code->setFont(font);
    const QFontMetricsF metrics(font);
    QStringList lines;
    QString line;
    for (const QString& group : groups) {
        // With groups 40 wide and a width of 100, two share a line and the third, which would make
        // 120, starts the next. The check for an empty line keeps an oversized first group from
        // leaving a blank line above it.
        if (!line.isEmpty() && metrics.horizontalAdvance(line + group) > width) {
            lines.append(line);
            line.clear();
        }
        line += group;
    }
    if (!line.isEmpty()) lines.append(line);
    const QString text = lines.join(QLatin1Char('\n'));
    if (text != m_code->text()) m_code->setText(text);
}

// The code is taken by value because a coroutine can outlive its caller's string. Without a parent
// it completes at once and shows nothing.
QCoro::Task<void> showRecoveryCodeDialog(QWidget* parent, QString code) {
    if (!parent) co_return;
    auto* dialog = new RecoveryCodeDialog(code, textsFor(parent), parent->window());
    // Turns null if the dialog is destroyed along with its parent window during the wait.
    QPointer<RecoveryCodeDialog> open = dialog;
    // The parameter lives in the coroutine's frame until the end, so it is emptied before the
    // wait.
    code.clear();
    dialog->open();
    co_await nextEmission(dialog, &QDialog::finished);
    // Deferred, because this may still be running inside the dialog's own finished signal.
    if (open) open->deleteLater();
}

} // namespace quorvane

#include "moc_recovery_code_dialog.cpp"
