/*
 * Keeps four stacked pages, a busy bar, an error text, a blank and the drop-down with its add
 * button, and shows one at a time. The constructor builds them once; present() then picks the page
 * from the state of the business list and refills the drop-down if its entries differ. Choices by
 * the user leave only as signals, and each present() call that reaches the drop-down sets the
 * selection again from the id it is given.
 */
#include "features/dashboard/presentation/dashboard_business_bar.h"

#include "core/widgets/app_button.h"
#include "core/widgets/app_combo_box.h"
#include "core/widgets/app_error_panel.h"
#include "core/widgets/app_field_frame.h"
#include "core/widgets/widget_style.h"
#include "features/dashboard/presentation/dashboard_model.h"
#include "l10n/widget_texts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStackedLayout>

namespace quorvane {

DashboardBusinessBar::DashboardBusinessBar(QWidget* parent)
    : AppScreen(parent) {
    setObjectName(QStringLiteral("dashboardBusinessBar"));
    m_states = new QStackedLayout(this);

    auto* loading = new QWidget(this);
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->setContentsMargins(0, AppSpacing::sm, 0, AppSpacing::sm);
    m_progress = new QProgressBar(loading);
    m_progress->setObjectName(QStringLiteral("businessBarProgress"));
    // A range of 0 to 0 makes Qt draw a moving busy bar instead of a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    loadingColumn->addWidget(m_progress);
    // Has to be added first: present() reaches this page by index 0, the others by their widget.
    m_states->addWidget(loading);

    m_errorHolder = new QWidget(this);
    auto* errorColumn = new QVBoxLayout(m_errorHolder);
    errorColumn->setContentsMargins(0, 0, 0, 0);
    m_states->addWidget(m_errorHolder);

    m_empty = new QWidget(this);
    m_states->addWidget(m_empty);

    m_picker = new QWidget(this);
    m_row = new QBoxLayout(QBoxLayout::LeftToRight, m_picker);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(AppSpacing::md);
    m_dropDown = new AppComboBox;
    m_dropDown->setObjectName(QStringLiteral("activeBusinessDropDown"));
    m_dropDown->setBare(true);
    m_frame = new AppFieldFrame(m_dropDown, true, m_picker);
    m_frame->setFixedHeight(AppFieldFrame::kSingleLineHeight);
    m_row->addWidget(m_frame, 1);
    m_add = new AppButton(QString(), AppButton::Variant::tonal, m_picker);
    m_add->setObjectName(QStringLiteral("addBusinessButton"));
    m_add->setIcon(appIcon(AppIconKind::addBusiness, appTheme().colors.onSecondaryContainer));
    m_row->addWidget(m_add, 0, Qt::AlignBottom);
    m_states->addWidget(m_picker);

    // activated is sent only when the user picks an entry, so the index set by present() never
    // comes back as businessChosen.
    connect(m_dropDown, &QComboBox::activated, this, [this](int index) {
        const QString id = m_dropDown->itemData(index).toString();
        if (!id.isEmpty()) emit businessChosen(id);
    });
    connect(m_add, &QPushButton::clicked, this, [this] { emit addBusinessPressed(m_count); });
    // A stack's size hint is that of its largest page, and Maximum stops the bar from growing past
    // it when there is height to spare.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    screenReady();
}

void DashboardBusinessBar::present(const AsyncValue<BusinessList>& businesses,
                                   const std::optional<QString>& effectiveId, bool admin) {
    if (const AsyncError* error = businesses.error()) {
        // The same message again keeps the existing widget. The raw message is stored, not the
        // finished sentence, so that retranslate() can word it anew.
        if (!m_error || m_errorText != error->message) {
            m_errorText = error->message;
            delete m_error;
            m_error =
                new AppInlineErrorText(textsFor(this).couldNotLoadBusinesses(error->message), m_errorHolder);
            m_error->setObjectName(QStringLiteral("businessBarError"));
            m_errorHolder->layout()->addWidget(m_error);
        }
        m_states->setCurrentWidget(m_errorHolder);
        return;
    }
    const BusinessList* list = businesses.valueOrNull();
    // A reload shows the busy bar even while an earlier list is still held.
    if (!list || businesses.isReloading()) {
        m_states->setCurrentIndex(0);
        return;
    }
    if (list->isEmpty()) {
        m_states->setCurrentWidget(m_empty);
        return;
    }
    m_count = int(list->size());
    {
        const QSignalBlocker blocker(m_dropDown);
        // Refills only on a difference in length, order, id or name. With two businesses and the
        // second renamed, row 0 matches, row 1 does not, and both are entered again.
        bool same = m_dropDown->count() == list->size();
        for (int i = 0; same && i < list->size(); ++i)
            same = m_dropDown->itemData(i).toString() == (*list)[i].id &&
                   m_dropDown->itemText(i) == (*list)[i].name;
        if (!same) {
            m_dropDown->clear();
            for (const BusinessEntity& business : *list)
                m_dropDown->addItem(business.name, business.id);
        }
        // No effective business, or one that is not in the list, gives -1, which clears the
        // selection.
        m_dropDown->setCurrentIndex(effectiveId ? m_dropDown->findData(*effectiveId) : -1);
    }
    m_frame->setHasContent(m_dropDown->currentIndex() >= 0);
    m_dropDown->setEnabled(admin);
    m_add->setVisible(admin);
    m_states->setCurrentWidget(m_picker);
}

void DashboardBusinessBar::setWindowWidth(int windowWidth) {
    const bool beside = windowWidth >= kAddBusinessBesideMinWindowWidth;
    // m_beside starts true to match the row built in the constructor. At 520 the button stands
    // beside the drop-down, at 519 under it.
    if (beside == m_beside) return;
    m_beside = beside;
    m_row->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_row->setAlignment(m_add, beside ? Qt::AlignBottom : Qt::Alignment());
}

void DashboardBusinessBar::retranslate() {
    const AppLocalizations texts = textsFor(this);
    m_frame->setLabel(texts.activeBusiness());
    m_frame->setHint(texts.select());
    m_dropDown->setPlaceholderText(texts.select());
    m_add->setText(texts.addBusiness());
    if (m_error) m_error->label()->setText(texts.couldNotLoadBusinesses(m_errorText));
}

} // namespace quorvane

#include "moc_dashboard_business_bar.cpp"
