/*
 * Lets a sale be tied to a customer: a selector row opens a bottom sheet that lists, filters and
 * quickly adds customers. The row watches the customers of one business and hands the sheet a list
 * taken at opening. In the sheet, a query change rebuilds the tiles through the filter, and a
 * tapped or newly saved customer leaves by the same chosen() signal. The row then closes the
 * sheet, stores the choice and reports it to its callback. The row holds the walk-in customer as
 * no selection, and the sheet turns that back into a mark on the walk-in tile.
 */
#include "features/sales/presentation/customer_picker.h"

#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_button.h"
#include "core/widgets/widget_style.h"
#include "features/customers/domain/customer_repository.h"
#include "l10n/widget_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvane {

// The query is not trimmed and the phone is matched literally: "AN" finds "Jordan", but "55501"
// does not find a phone stored as "555 01".
QList<CustomerEntity> filterCustomers(const QList<CustomerEntity>& customers, const QString& query) {
    if (query.isEmpty()) return customers;
    const QString needle = query.toLower();
    QList<CustomerEntity> found;
    for (const CustomerEntity& customer : customers) {
        // The phone is optional, so it is tested before it is dereferenced; a customer without one
        // can match by name only.
        if (customer.name.toLower().contains(needle) || (customer.phone && customer.phone->contains(needle)))
            found << customer;
    }
    return found;
}

namespace {

// One customer in the sheet's list.
class CustomerTile : public QAbstractButton {
public:
    // The height is fixed here, 60 for a name and phone line or 52 for the name alone, and
    // sizeHint() reads it back through height(). The tile keeps its own copy of the customer, so
    // it does not depend on the list it was built from.
    CustomerTile(const CustomerEntity& customer, bool marked, QWidget* parent)
        : QAbstractButton(parent)
        , m_customer(customer)
        , m_marked(marked) {
        setObjectName(QStringLiteral("customerTile"));
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(customer.name);
        setFixedHeight(customer.phone ? 60 : 52);
    }
    QSize sizeHint() const override { return {280, height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppThemeData& theme = appTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || hasFocus()) p.fillRect(rect(), withOpacity(theme.colors.primary, 0.06));
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const int avatar = 36;
        // Positions are absolute, so right-to-left is mirrored by hand: the circle spans x 12 to
        // 48 from the left, or the same distance from the right edge.
        const QRect circle(rtl ? width() - 12 - avatar : 12, (height() - avatar) / 2, avatar, avatar);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.secondaryContainer);
        p.drawEllipse(circle);
        paintAppIcon(p, circle.adjusted(8, 8, -8, -8),
                     m_customer.isWalkIn ? AppIconKind::storefront : AppIconKind::person,
                     theme.colors.onSecondaryContainer);
        // Leaves 60 pixels on the avatar side (12 + 36 + 12) and 12 on the other, or 44 when
        // marked, so a long name is elided before it reaches the check mark.
        QRect text = rect().adjusted(12 + avatar + 12, 6, -(12 + (m_marked ? 32 : 0)), -6);
        if (rtl) text = rect().adjusted(12 + (m_marked ? 32 : 0), 6, -(12 + avatar + 12), -6);
        // AlignAbsolute stops Qt from swapping left and right again in a right-to-left layout; rtl
        // has already chosen the side.
        const int align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;
        QFont nameFont = theme.text(AppTextStyle::bodyLarge).font();
        nameFont.setWeight(QFont::DemiBold);
        p.setFont(nameFont);
        p.setPen(theme.colors.onSurface);
        const QFontMetrics nameMetrics(nameFont);
        if (m_customer.phone) {
            p.drawText(QRect(text.left(), text.top(), text.width(), text.height() / 2), align,
                       nameMetrics.elidedText(m_customer.name, Qt::ElideRight, text.width()));
            p.setFont(theme.text(AppTextStyle::bodySmall).font());
            p.setPen(theme.colors.onSurfaceVariant);
            p.drawText(QRect(text.left(), text.center().y(), text.width(), text.height() / 2), align,
                       *m_customer.phone);
        } else {
            p.drawText(text, align, nameMetrics.elidedText(m_customer.name, Qt::ElideRight, text.width()));
        }
        if (m_marked) {
            const QRect check(rtl ? 12 : width() - 12 - 22, (height() - 22) / 2, 22, 22);
            paintAppIcon(p, check, AppIconKind::check, theme.colors.primary);
        }
    }

private:
    CustomerEntity m_customer;
    bool m_marked;
};

QLineEdit* field(const QString& name, AppIconKind icon, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMinimumHeight(44);
    edit->addAction(appIcon(icon, appTheme().colors.onSurfaceVariant), QLineEdit::LeadingPosition);
    return edit;
}

} // namespace

// Builds the widgets with empty captions, which retranslate() fills. The list and selection are
// kept as given at opening; no method replaces them later.
CustomerPickerSheet::CustomerPickerSheet(QList<CustomerEntity> customers,
                                         std::optional<CustomerEntity> selected, QString businessId,
                                         std::shared_ptr<CustomerRepository> repository, Clock& clock,
                                         QWidget* parent)
    : AppScreen(parent)
    , m_customers(std::move(customers))
    , m_selected(std::move(selected))
    , m_businessId(std::move(businessId))
    , m_repository(std::move(repository))
    , m_clock(clock) {
    setObjectName(QStringLiteral("customerPickerSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(AppSpacing::lg, 0, AppSpacing::lg, AppSpacing::lg);
    column->setSpacing(AppSpacing::md);

    auto* titleRow = new QHBoxLayout;
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("customerPickerTitle"));
    titleRow->addWidget(m_title, 1);
    m_toggle = new AppButton(QString(), AppButton::Variant::text, this);
    m_toggle->setObjectName(QStringLiteral("customerQuickAddToggle"));
    connect(m_toggle, &QAbstractButton::clicked, this, [this] { setQuickAddOpen(!m_quickAddOpen); });
    titleRow->addWidget(m_toggle);
    column->addLayout(titleRow);

    m_search = field(QStringLiteral("customerSearch"), AppIconKind::search, this);
    connect(m_search, &QLineEdit::textChanged, this, &CustomerPickerSheet::setQuery);
    column->addWidget(m_search);

    m_form = new QWidget(this);
    m_form->setObjectName(QStringLiteral("customerQuickAddForm"));
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(AppSpacing::sm);
    m_name = field(QStringLiteral("customerQuickAddName"), AppIconKind::person, m_form);
    m_name->setInputMethodHints(Qt::ImhNoPredictiveText);
    m_phone = field(QStringLiteral("customerQuickAddPhone"), AppIconKind::phone, m_form);
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_add = new AppButton(QString(), AppButton::Variant::filled, m_form);
    m_add->setObjectName(QStringLiteral("customerQuickAddSave"));
    connect(m_add, &QAbstractButton::clicked, this, &CustomerPickerSheet::quickAdd);
    // Enter in either field saves as the button does. Disabling the button does not block this
    // route, so quickAdd() checks m_saving itself.
    connect(m_name, &QLineEdit::returnPressed, this, &CustomerPickerSheet::quickAdd);
    connect(m_phone, &QLineEdit::returnPressed, this, &CustomerPickerSheet::quickAdd);
    form->addWidget(m_name);
    form->addWidget(m_phone);
    form->addWidget(m_add);
    auto* divider = new QFrame(m_form);
    divider->setFrameShape(QFrame::HLine);
    form->addWidget(divider);
    // Matches the initial m_quickAddOpen of false: the search field shows and the form does not.
    m_form->hide();
    column->addWidget(m_form);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("customerList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(320);
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    // The scroll area takes ownership of m_list, which is why it was made without a parent. Its
    // layout is set beforehand, as QScrollArea needs it in place at this call.
    scroll->setWidget(m_list);
    column->addWidget(scroll, 1);
    rebuildList();
    // Stays last: retranslate() and restyle() use the widgets made above through plain pointers,
    // so neither may run before they all exist.
    screenReady();
}

void CustomerPickerSheet::setQuery(const QString& query) {
    m_query = query;
    rebuildList();
}

// Swaps the search field for the form. The query is left alone, so the list stays filtered by it
// while the form is open, and typed form text survives closing. retranslate() is called because
// the toggle's caption and icon depend on the new state.
void CustomerPickerSheet::setQuickAddOpen(bool open) {
    m_quickAddOpen = open;
    m_search->setVisible(!open);
    m_form->setVisible(open);
    if (open) m_name->setFocus();
    retranslate();
}

QStringList CustomerPickerSheet::listedNames() const {
    QStringList names;
    // Runs the same filter as rebuildList() rather than reading the tiles, so both must keep using
    // the same list and query.
    for (const CustomerEntity& customer : filterCustomers(m_customers, m_query))
        names << customer.name;
    return names;
}

void CustomerPickerSheet::rebuildList() {
    // takeAt() hands over the layout item but not its widget, so each is disposed of separately.
    // The trailing stretch has no widget, hence the null check.
    while (QLayoutItem* item = m_listLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // deleteLater() leaves the tile alive until the event loop runs, so it is hidden now
            // to keep it from showing among the new ones. Deferring also keeps a tile valid if a
            // rebuild starts from its own click.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (const CustomerEntity& customer : filterCustomers(m_customers, m_query)) {
        // With a selection, the tile with the same id is marked; with none, the walk-in tile is,
        // since no selection means walk-in.
        const bool marked = m_selected ? customer.id == m_selected->id : customer.isWalkIn;
        auto* tile = new CustomerTile(customer, marked, m_list);
        // The customer is captured by value because the loop runs over a temporary list that is
        // gone before any click.
        connect(tile, &QAbstractButton::clicked, this, [this, customer] { emit chosen(customer); });
        m_listLayout->addWidget(tile);
        // A child created under a parent that is already visible starts hidden.
        tile->show();
    }
    m_listLayout->addStretch();
}

// Saves in two steps: create() yields an id, then getById() reads the customer back, and that
// stored entity is what chosen() carries. A failure in either step releases the form for another
// try with its text intact. After success m_saving stays set, so this sheet accepts no second
// save.
void CustomerPickerSheet::quickAdd() {
    const QString name = m_name->text().trimmed();
    // A name of spaces alone counts as empty and does nothing; "  Ana " is saved as "Ana". The
    // m_saving check keeps a repeated Enter from creating the customer twice.
    if (name.isEmpty() || m_saving) return;
    m_saving = true;
    m_add->setBusy(true);
    m_add->setEnabled(false);
    const QString phone = m_phone->text().trimmed();
    CustomerEntity customer;
    customer.businessId = m_businessId;
    customer.name = name;
    // An empty phone stays unset rather than becoming an empty string, so the tile uses its
    // one-line form.
    if (!phone.isEmpty()) customer.phone = phone;
    customer.isWalkIn = false;
    customer.createdAt = m_clock.now();
    // The sheet may be closed while the save is running, so the callbacks check this pointer
    // before touching any member.
    QPointer<CustomerPickerSheet> self = this;
    auto failed = [self] {
        if (!self) return;
        self->m_saving = false;
        self->m_add->setBusy(false);
        self->m_add->setEnabled(true);
    };
    // Held by the first callback as well, so the repository outlives the sheet's own reference
    // until the read-back has been started.
    const std::shared_ptr<CustomerRepository> repository = m_repository;
    try {
        repository->create(customer)
            .then(this,
                  [self, repository, failed](const QString& id) {
                      if (!self) return;
                      // The outer callback returns without waiting for this inner chain, so the
                      // chain needs its own onFailed(); the outer one would not see its failure.
                      repository->getById(id)
                          .then(self.data(),
                                [self, failed](const std::optional<CustomerEntity>& added) {
                                    if (!self) return;
                                    // An id that reads back as no customer is treated as a failed
                                    // save.
                                    if (!added) return failed();
                                    // Nothing follows the signal, since a receiver may close the
                                    // sheet in response.
                                    emit self->chosen(*added);
                                })
                          .onFailed(self.data(), [failed] { failed(); });
                  })
            .onFailed(this, [failed] { failed(); });
    } catch (...) {
        // Covers an exception thrown by the call itself, before there is a result to attach
        // onFailed() to.
        failed();
    }
}

void CustomerPickerSheet::retranslate() {
    const AppLocalizations texts = textsFor(this);
    m_title->setText(texts.selectCustomer());
    m_toggle->setText(m_quickAddOpen ? texts.cancel() : texts.quickAdd());
    m_toggle->setIcon(
        appIcon(m_quickAddOpen ? AppIconKind::close : AppIconKind::personAdd, appTheme().colors.primary));
    m_search->setPlaceholderText(texts.searchCustomers());
    m_name->setPlaceholderText(texts.name());
    m_phone->setPlaceholderText(texts.phoneOptional());
    m_add->setText(texts.addSelect());
    m_add->setIcon(appIcon(AppIconKind::check, appTheme().filledButton.foreground));
}

void CustomerPickerSheet::restyle() {
    const AppThemeData& theme = appTheme();
    styleLabel(m_title, theme.text(AppTextStyle::titleMedium), theme.colors.onSurface);
    // The icons are drawn in theme colours and are set in retranslate(), so a theme change has to
    // run it too.
    retranslate();
}

// The repository comes as a function and is called at each opening of the sheet, not here.
CustomerSelectorRow::CustomerSelectorRow(Family<QString, QList<CustomerEntity>>& customers,
                                         std::function<std::shared_ptr<CustomerRepository>()> repository,
                                         Clock& clock, QString businessId,
                                         std::optional<CustomerEntity> selected, OnChanged onChanged,
                                         QWidget* parent)
    : QAbstractButton(parent)
    , m_repository(std::move(repository))
    , m_clock(clock)
    , m_businessId(std::move(businessId))
    , m_selected(std::move(selected))
    , m_onChanged(std::move(onChanged)) {
    setObjectName(QStringLiteral("customerSelectorRow"));
    // Keeps the rule that m_selected never holds the walk-in customer; setSelected() does the
    // same, and painting relies on it.
    if (m_selected && m_selected->isWalkIn) m_selected.reset();
    setCursor(Qt::PointingHandCursor);
    m_customers = customers.watch(m_businessId, [this](const auto&) { update(); });
    connect(this, &QAbstractButton::clicked, this, [this] { openPicker(); });
}

// Changes the row without calling m_onChanged, so a caller can set the selection without being
// notified of its own change.
void CustomerSelectorRow::setSelected(const std::optional<CustomerEntity>& selected) {
    m_selected = selected && !selected->isWalkIn ? selected : std::nullopt;
    update();
}

CustomerPickerSheet* CustomerSelectorRow::openPicker() {
    // When the watch has no usable value the sheet opens with an empty list, and quick-add still
    // works.
    const auto* list = m_customers.value().usableValue();
    auto* sheet = new CustomerPickerSheet(list ? *list : QList<CustomerEntity>{}, m_selected, m_businessId,
                                          m_repository(), m_clock);
    // Passes the window height less 48, but at least 360: a window of 800 gives 752, one of 400
    // gives 360.
    AppBottomSheet* host = AppBottomSheet::open(this, sheet, std::max(360, window()->height() - 48));
    QPointer<CustomerSelectorRow> self = this;
    connect(sheet, &CustomerPickerSheet::chosen, this, [self, host](const CustomerEntity& customer) {
        if (host) host->close();
        if (!self) return;
        self->setSelected(customer);
        // Reports m_selected rather than the tapped customer, so it must follow setSelected():
        // picking walk-in arrives at the callback as no value.
        if (self->m_onChanged) self->m_onChanged(self->m_selected);
    });
    return sheet;
}

QSize CustomerSelectorRow::sizeHint() const {
    return {320, 64};
}

void CustomerSelectorRow::paintEvent(QPaintEvent*) {
    const AppThemeData& theme = appTheme();
    const AppLocalizations texts = textsFor(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool named = m_selected.has_value();
    // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(named ? theme.colors.primary : theme.colors.outlineVariant, named ? 1.5 : 1));
    p.setBrush(named ? withOpacity(theme.colors.primary, 0.06) : theme.colors.surfaceContainerLow);
    p.drawRoundedRect(box, 14, 14);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRect square(rtl ? width() - 12 - 36 : 12, (height() - 36) / 2, 36, 36);
    p.setPen(Qt::NoPen);
    p.setBrush(named ? withOpacity(theme.colors.primary, 0.12) : theme.colors.surfaceContainerHigh);
    p.drawRoundedRect(square, 10, 10);
    paintAppIcon(p, square.adjusted(8, 8, -8, -8), named ? AppIconKind::person : AppIconKind::storefront,
                 named ? theme.colors.primary : theme.colors.onSurfaceVariant);
    // Reserves 60 for the icon square (12 + 36 + 12) and 44 for the arrow (12 + 24 + 8); a row 320
    // wide leaves 216 for text. Right-to-left swaps the two.
    QRect text = rect().adjusted(60, 10, -44, -10);
    if (rtl) text = rect().adjusted(44, 10, -60, -10);
    const int align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;
    p.setFont(theme.text(AppTextStyle::labelSmall).font());
    p.setPen(theme.colors.onSurfaceVariant);
    p.drawText(QRect(text.left(), text.top(), text.width(), text.height() / 2), align, texts.customer());
    QFont nameFont = theme.text(AppTextStyle::bodyLarge).font();
    nameFont.setWeight(QFont::DemiBold);
    p.setFont(nameFont);
    p.setPen(named ? theme.colors.primary : theme.colors.onSurface);
    // The name is read only when named is true, so the empty optional is never dereferenced;
    // otherwise the walk-in caption takes its place.
    p.drawText(QRect(text.left(), text.center().y(), text.width(), text.height() / 2), align,
               QFontMetrics(nameFont).elidedText(named ? m_selected->name : texts.walkInCustomer(),
                                                 Qt::ElideRight, text.width()));
    const QRect arrow(rtl ? 12 : width() - 12 - 24, (height() - 24) / 2, 24, 24);
    paintAppIcon(p, arrow, AppIconKind::arrowDropDown, theme.colors.onSurfaceVariant);
}

} // namespace quorvane

#include "moc_customer_picker.cpp"
