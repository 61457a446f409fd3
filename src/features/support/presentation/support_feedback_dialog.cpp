/*
 * Builds the feedback form and keeps it in step with its controller. The user's choices and text
 * go to the controller, and its changed signal comes back to redraw, which derives labels,
 * visibility and enabled state from the category and the busy flag. Texts that don't depend on the
 * category are set in retranslate, which ends with redraw for the rest. showSupportFeedbackDialog
 * collects the dependencies from the scope and runs the dialog modally.
 */
#include "features/support/presentation/support_feedback_dialog.h"

#include "core/state/app_scope.h"
#include "core/utils/sync_codes.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_combo_box.h"
#include "core/widgets/app_field_frame.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/widget_style.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "features/business/business_providers.h"
#include "features/business/domain/business_repository.h"
#include "features/support/support_providers.h"
#include "l10n/widget_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

namespace quorvane {

namespace {

// The order must match the names array in retranslate, which labels rows by position: row 3 is
// dataDeletion and gets the fourth name. A new category needs an entry in both and a higher loop
// bound there.
const SupportFeedbackCategory kCategories[] = {
    SupportFeedbackCategory::bug, SupportFeedbackCategory::feature, SupportFeedbackCategory::question,
    SupportFeedbackCategory::dataDeletion, SupportFeedbackCategory::other};

// Tinted box behind the deletion texts. It reads the theme on each paint, so new colours show at
// the next repaint.
class DeletionNotice : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        const AppThemeData& theme = appTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(withOpacity(theme.colors.errorContainer, 0.45));
        p.setPen(QPen(withOpacity(theme.colors.error, 0.35), 1));
        // A 1-pixel pen is centred on its path, so the half-pixel inset keeps the border inside
        // the widget: at a width of 100 the path runs from 0.5 to 99.5 and the stroke covers 0 to
        // 100.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

// Plain text format keeps characters such as "<" in a translation from being read as markup.
QLabel* plain(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The title and most texts start empty and are filled in by retranslate. The controller is a child
// of the dialog, so destroying the dialog during a submission destroys it too, and submit then
// stops at its next pointer check.
SupportFeedbackDialog::SupportFeedbackDialog(SupportFeedbackController::Dependencies deps, QWidget* parent)
    : AppDialog(QString(), parent)
    , m_controller(new SupportFeedbackController(std::move(deps), textsFor(this), this)) {
    setObjectName(QStringLiteral("supportFeedbackDialog"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppSpacing::md);

    m_category = new AppComboBox;
    m_category->setObjectName(QStringLiteral("supportFeedbackCategory"));
    m_category->setBare(true);
    // Each row carries its enum value as data, so selection works by value and not by row number.
    for (SupportFeedbackCategory category : kCategories)
        m_category->addItem(QString(), int(category));
    m_categoryFrame = new AppFieldFrame(m_category, true, content);
    m_categoryFrame->setFixedHeight(AppFieldFrame::kSingleLineHeight);
    column->addWidget(m_categoryFrame);

    m_notice = new DeletionNotice(content);
    m_notice->setObjectName(QStringLiteral("supportDeletionNotice"));
    auto* notice = new QVBoxLayout(m_notice);
    notice->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
    notice->setSpacing(AppSpacing::sm);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(AppSpacing::sm);
    heading->addWidget(new AppIconView(
        AppIconKind::deleteForever, 20, [](const AppThemeData& t) { return t.colors.error; }, m_notice));
    m_noticeTitle = plain(m_notice, "supportDeletionTitle");
    heading->addWidget(m_noticeTitle, 1);
    notice->addLayout(heading);
    m_noticeItems = plain(m_notice, "supportDeletionItems");
    m_noticeLocal = plain(m_notice, "supportDeletionLocal");
    m_noticeTiming = plain(m_notice, "supportDeletionTiming");
    notice->addWidget(m_noticeItems);
    notice->addWidget(m_noticeLocal);
    notice->addWidget(m_noticeTiming);
    column->addWidget(m_notice);

    m_message = new QPlainTextEdit;
    m_message->setObjectName(QStringLiteral("supportFeedbackMessage"));
    // Tab moves on to the contact field instead of typing a tab character.
    m_message->setTabChangesFocus(true);
    m_messageFrame = new AppFieldFrame(m_message, false, content);
    m_messageFrame->setMinimumHeight(AppFieldFrame::heightForTextLines(3));
    m_messageFrame->setMaximumHeight(AppFieldFrame::heightForTextLines(5));
    column->addWidget(m_messageFrame);

    m_contact = new AppTextField(QString(), content);
    m_contact->setObjectName(QStringLiteral("supportFeedbackContact"));
    m_contact->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    column->addWidget(m_contact);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The scroll area takes ownership of content, which was created without a parent.
    scroll->setWidget(content);
    scroll->setMinimumWidth(420);
    scroll->setMinimumHeight(360);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    setContent(scroll);

    m_cancel = addAction(QString(), AppButton::Variant::text, QDialog::Rejected);
    m_cancel->setObjectName(QStringLiteral("supportFeedbackCancel"));
    // Submitting keeps the dialog open until the answer; addAction would close it.
    m_submit = addAction(QString(), AppButton::Variant::filled, QDialog::Accepted);
    // This drops every connection from the button to the dialog, so it has to come before the
    // clicked handler is connected below, or that one would be lost as well.
    m_submit->disconnect(this);
    m_submit->setObjectName(QStringLiteral("supportFeedbackSubmit"));

    SupportFeedbackController* c = m_controller;
    // activated fires only when the user picks a row, not on setCurrentIndex, so the selection
    // made in redraw does not come back here.
    connect(m_category, &QComboBox::activated, this, [this, c](int index) {
        c->setCategory(SupportFeedbackCategory(m_category->itemData(index).toInt()));
    });
    connect(m_message, &QPlainTextEdit::textChanged, this,
            [this] { m_messageFrame->setHasContent(!m_message->toPlainText().isEmpty()); });
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle, and the outcome arrives through the controller's signals.
    connect(m_submit, &QPushButton::clicked, this,
            [this, c] { c->submit(m_message->toPlainText(), m_contact->text()); });
    connect(c, &SupportFeedbackController::changed, this, &SupportFeedbackDialog::redraw);
    // Errors appear on the dialog, where the entered text can still be corrected; without a parent
    // window a success appears there too.
    connect(c, &SupportFeedbackController::notice, this, [this](AppSnackKind kind, const QString& message) {
        // A success outlives the dialog: shown on the window beneath.
        QWidget* over = kind == AppSnackKind::success && parentWidget() ? parentWidget() : this;
        AppSnackBar::show(over, message, std::nullopt, kind);
    });
    connect(c, &SupportFeedbackController::sent, this, &QDialog::accept);

    screenReady();
    // Every control must exist by now, since redraw touches the whole form.
    redraw();
}

// Sets everything from the controller's current state instead of tracking what changed, so it can
// be called at any time after construction.
void SupportFeedbackDialog::redraw() {
    const AppLocalizations texts = textsFor(this);
    const bool deletion = m_controller->category() == SupportFeedbackCategory::dataDeletion;
    const bool busy = m_controller->isBusy();
    m_category->setCurrentIndex(m_category->findData(int(m_controller->category())));
    m_notice->setVisible(deletion);
    // The same field serves both cases: the controller accepts an empty message for a deletion
    // request, where the contact is required instead.
    m_messageFrame->setLabel(deletion ? texts.additionalDetailsOptional()
                                      : texts.supportFeedbackMessageLabel());
    m_messageFrame->setHint(deletion ? texts.dataDeletionEmailHint() : texts.supportFeedbackMessageHint());
    m_contact->setLabel(deletion ? texts.contactEmailRequired() : texts.supportFeedbackContactOptional());
    m_submit->setText(deletion ? texts.submitDeletionRequest() : texts.supportFeedbackSubmit());
    m_submit->setBusy(busy);
    // Cancel is disabled as well while a request is on its way; the changed signal after the
    // answer enables all five again.
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_category, m_message, m_contact, m_cancel, m_submit})
        control->setEnabled(!busy);
}

void SupportFeedbackDialog::retranslate() {
    const AppLocalizations texts = textsFor(this);
    // The controller keeps its own copy of the texts, so it needs the new ones for later notices
    // to match the form's language.
    m_controller->setTexts(texts);
    setWindowTitle(texts.supportFeedbackDialogTitle());
    // The title label is looked up by object name, and the step is skipped when there is none.
    if (auto* title = findChild<QLabel*>(QStringLiteral("appDialogTitle")))
        title->setText(texts.supportFeedbackDialogTitle());
    const QString names[] = {texts.supportFeedbackCategoryBug(), texts.supportFeedbackCategoryFeature(),
                             texts.supportFeedbackCategoryQuestion(),
                             texts.supportFeedbackCategoryDataDeletion(),
                             texts.supportFeedbackCategoryOther()};
    for (int i = 0; i < 5; ++i)
        m_category->setItemText(i, names[i]);
    m_categoryFrame->setLabel(texts.supportFeedbackCategoryLabel());
    m_noticeTitle->setText(texts.whatGetsDeleted());
    m_noticeItems->setText(texts.supportDeletionItems());
    m_noticeLocal->setText(texts.localDataOnThisDeviceIsNotAffectedUse());
    m_noticeTiming->setText(texts.requestsAreProcessedWithin30DaysYourEmailIs());
    m_cancel->setText(texts.cancel());
    redraw();
}

void SupportFeedbackDialog::restyle() {
    AppDialog::restyle();
    const AppThemeData& theme = appTheme();
    AppTextStyleSpec bold = theme.text(AppTextStyle::titleSmall);
    bold.weight = 700;
    styleLabel(m_noticeTitle, bold, theme.colors.onErrorContainer);
    for (QLabel* label : {m_noticeItems, m_noticeTiming})
        styleLabel(label, theme.text(AppTextStyle::bodySmall), theme.colors.onErrorContainer);
    styleLabel(m_noticeLocal, theme.text(AppTextStyle::bodySmall), theme.colors.onErrorContainer);
    // Read back after styleLabel, so the italic goes on top of the font the label has by then and
    // is applied anew on each restyle.
    QFont italic = m_noticeLocal->font();
    italic.setItalic(true);
    m_noticeLocal->setFont(italic);
}

// Blocks in a nested event loop until the dialog closes. The dependencies hold references into the
// scope, so the scope must outlive the call.
void showSupportFeedbackDialog(QWidget* context, AppScope& scope) {
    AuthSessionNotifier& session = scope[authSessionProvider];
    auto& businesses = scope[businessRepositoryProvider];
    SupportFeedbackController::Dependencies deps{
        scope[supportClientProvider],
        scope.appConfigProvider().flavor,
        [&session, &businesses]() -> QCoro::Task<std::optional<QString>> {
            // A copy, so a change of session during the await below cannot alter it.
            const std::optional<StaffEntity> staff = session.currentStaff();
            if (!staff) co_return std::nullopt;
            const auto repository = businesses.read();
            const std::optional<BusinessEntity> business = co_await repository->getById(staff->businessId);
            if (!business || isPlaceholderOrMissingSyncCode(business->syncCode)) co_return std::nullopt;
            co_return business->syncCode;
        },
    };
    // A null context gives a dialog without a parent.
    SupportFeedbackDialog dialog(std::move(deps), context ? context->window() : nullptr);
    dialog.exec();
}

} // namespace quorvane

#include "moc_support_feedback_dialog.cpp"
