/*
 * Builds the scrolling add or edit form and hands its texts to a CustomerEditor that it does not
 * own. submit copies the fields and starts the save; the editor's changed signal and the end of
 * the save both lead to follow, which shows the editor's state on the widgets. A stored customer
 * ends in the saved signal, on which the list screen closes the sheet. Labels and colours come
 * later, from retranslate and restyle.
 */
#include "features/customers/presentation/customer_form_sheet.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/widget_style.h"
#include "features/customers/presentation/customer_editor.h"
#include "l10n/widget_texts.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvane {

CustomerFormSheet::CustomerFormSheet(CustomerEditor& editor, std::optional<CustomerEntity> editing,
                                     QWidget* parent)
    : AppScreen(parent)
    , m_editor(&editor)
    , m_editing(std::move(editing)) {
    setObjectName(QStringLiteral("customerFormSheet"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    m_content = content;
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 12, 24, 24);
    column->setSpacing(AppSpacing::md);

    m_title = new QLabel(content);
    m_title->setObjectName(QStringLiteral("customerFormTitle"));
    column->addWidget(m_title);

    const CustomerForm form = customerFormFor(m_editing);
    // Each call appends to the column, so the order of the calls is the order on screen. Labels
    // start empty and are filled by retranslate.
    auto field = [&](const char* name, const QString& text) {
        auto* f = new AppTextField(QString(), content);
        f->setObjectName(QString::fromLatin1(name));
        f->setText(text);
        // Enter in any field saves, as the button does.
        connect(f->lineEdit(), &QLineEdit::returnPressed, this, &CustomerFormSheet::submit);
        column->addWidget(f);
        return f;
    };
    m_name = field("customerName", form.name);
    m_nameIcon = m_name->lineEdit()->addAction(QIcon(), QLineEdit::LeadingPosition);
    m_phone = field("customerPhone", form.phone);
    // The hints steer an on-screen keyboard; text typed on a real one or pasted is not checked
    // here.
    m_phone->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_email = field("customerEmail", form.email);
    m_email->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_note = field("customerNote", form.note);

    m_save = new AppButton(QString(), AppButton::Variant::filled, content);
    m_save->setObjectName(QStringLiteral("customerSave"));
    m_save->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_save, &QAbstractButton::clicked, this, &CustomerFormSheet::submit);
    column->addSpacing(AppSpacing::sm);
    column->addWidget(m_save);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    connect(m_editor, &CustomerEditor::changed, this, &CustomerFormSheet::follow);
    // Comes last, once every widget pointer is set: retranslate, restyle and follow use them
    // without a check.
    screenReady();
}

int CustomerFormSheet::preferredHeight() const {
    // Measures the content, since a scroll area caps its own size hint.
    return m_content->sizeHint().height();
}

void CustomerFormSheet::focusName() {
    m_name->lineEdit()->setFocus(Qt::OtherFocusReason);
}

// Reads the state from the editor instead of being told it, so it can run at any moment and as
// often as needed.
void CustomerFormSheet::follow() {
    if (!m_editor) return;
    m_save->setBusy(m_editor->isSaving());
    m_save->setEnabled(!m_editor->isSaving());
    m_name->setErrorText(m_editor->nameError());
}

void CustomerFormSheet::submit() {
    // A disabled button does not stop Enter in a field, so a second save is refused here too.
    if (!m_editor || m_editor->isSaving()) return;
    const CustomerForm form{m_name->text(), m_phone->text(), m_email->text(), m_note->text()};
    QPointer<CustomerFormSheet> self = this;
    // Everything is passed as an argument, because a coroutine copies its parameters into its
    // frame, while captures would die with the lambda object at the end of this statement.
    spawnGuarded([](QPointer<CustomerFormSheet> self, QPointer<CustomerEditor> editor, CustomerForm form,
                    std::optional<CustomerEntity> editing) -> QCoro::Task<void> {
        const bool stored = co_await editor->save(std::move(form), std::move(editing));
        // The sheet may have been closed while the save was under way, so self is tested before it
        // is touched.
        if (!self) co_return;
        self->follow();
        // When nothing was stored the form stays open with its texts, ready for another try.
        if (stored) emit self->saved();
    }(self, m_editor, form, m_editing));
}

void CustomerFormSheet::retranslate() {
    const AppLocalizations texts = textsFor(this);
    m_title->setText(isEdit() ? texts.editCustomer() : texts.newCustomer());
    m_name->setLabel(texts.fullName());
    m_phone->setLabel(texts.phone());
    m_email->setLabel(texts.email());
    m_note->setLabel(texts.note());
    m_save->setText(isEdit() ? texts.saveChanges() : texts.addCustomer());
}

void CustomerFormSheet::restyle() {
    const AppThemeData& theme = appTheme();
    styleLabel(m_title, theme.text(AppTextStyle::titleLarge), theme.colors.onSurface);
    m_nameIcon->setIcon(appIcon(AppIconKind::person, theme.colors.onSurfaceVariant));
    follow();
}

} // namespace quorvane

#include "moc_customer_form_sheet.cpp"
