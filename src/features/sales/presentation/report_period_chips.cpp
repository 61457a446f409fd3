/*
 * Builds a wrapping row of period chips and the dialog for picking a custom date range. A tap on a
 * fixed chip goes straight to setPeriod, which stores the period, updates the chips and then emits
 * periodChanged. The custom chip opens the picker first, and only a picked range reaches
 * setPeriod. Listeners ask bounds for the dates, which are worked out from the clock at that
 * moment rather than stored. The constructor runs build before refresh, because refresh writes to
 * the chips that build creates.
 */
#include "features/sales/presentation/report_period_chips.h"

#include "core/state/clock.h"
#include "core/widgets/app_date_edit.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_flow_layout.h"
#include "core/widgets/widget_style.h"
#include "l10n/widget_texts.h"
#include "shared/widgets/list_chip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace quorvane {

ReportPeriodChips::ReportPeriodChips(const Clock& clock, QWidget* parent)
    : ReportPeriodChips(clock, Options{}, parent) {}

// The first period is read from m_options because the options argument has been moved from by
// then. This relies on m_options being declared before m_period in the class.
ReportPeriodChips::ReportPeriodChips(const Clock& clock, Options options, QWidget* parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_options(std::move(options))
    , m_period(m_options.initial)
    , m_picker(&showReportRangeDialog)
    // Chips wrap onto a second line in a narrow filter pane.
    , m_row(new AppFlowLayout(this, 8)) {
    setObjectName(QStringLiteral("reportPeriodChips"));
    m_row->setContentsMargins(0, 0, 0, 0);
    build();
    refresh();
}

ReportPeriodBounds ReportPeriodChips::bounds() const {
    return reportPeriodBounds(m_period, m_custom, m_clock.now());
}

void ReportPeriodChips::setPeriod(ReportPeriod period) {
    m_period = period;
    refresh();
    // Emitted last, so a listener that calls period or bounds already sees the new choice.
    emit periodChanged();
}

void ReportPeriodChips::pickCustomRange() {
    // One clock reading serves both the opening range and the last date, so the two agree even
    // around midnight.
    const QDateTime now = m_clock.now();
    // The picker may answer after this widget is gone; the guarded pointer is null by then and the
    // answer is dropped.
    QPointer<ReportPeriodChips> self = this;
    m_picker(this, initialPickerRange(m_custom, now), pickerFirstDate(), pickerLastDate(now),
             [self](std::optional<ReportDateRange> picked) {
                 if (!self || !picked) return;
                 ReportDateRange range = *picked;
                 // The two ends may arrive in either order: 9 June to 3 June is stored as 3 June
                 // to 9 June.
                 if (range.end < range.start) std::swap(range.start, range.end);
                 self->m_custom = range;
                 self->setPeriod(ReportPeriod::custom);
             });
}

void ReportPeriodChips::retranslate() {
    refresh();
}

void ReportPeriodChips::build() {
    struct Chip {
        ReportPeriod period;
        const char* name;
    };
    QList<Chip> chips{
        {ReportPeriod::today, "periodToday"},
        {ReportPeriod::week, "periodWeek"},
        {ReportPeriod::month, "periodMonth"},
    };
    if (m_options.allDates) chips.prepend({ReportPeriod::all, "periodAll"});
    for (const Chip& c : chips) {
        auto* chip = new ListChip(QString(), std::nullopt, false, this);
        chip->setObjectName(QLatin1String(c.name));
        // Copied for the handler, which outlives both the loop and the local list that c refers
        // to.
        const ReportPeriod period = c.period;
        connect(chip, &QAbstractButton::clicked, this, [this, period] { setPeriod(period); });
        m_row->addWidget(chip);
        m_chips.append({period, chip});
    }
    m_customChip = new ListChip(QString(), AppIconKind::dateRange, false, this);
    m_customChip->setObjectName(QStringLiteral("periodCustom"));
    connect(m_customChip, &QAbstractButton::clicked, this, [this] {
        // The chip stays as it was until a range is picked.
        m_customChip->setChecked(m_period == ReportPeriod::custom);
        // Queued so that the picker opens from the event loop, after the click has been handled.
        // If this widget is destroyed first, the call is dropped.
        QMetaObject::invokeMethod(
            this, [this] { pickCustomRange(); }, Qt::QueuedConnection);
    });
    m_row->addWidget(m_customChip);
}

// The buttons stay the same widgets so that focus and the Tab order stay put.
void ReportPeriodChips::refresh() {
    const AppLocalizations texts = textsFor(this);
    for (const auto& [period, chip] : m_chips) {
        switch (period) {
        case ReportPeriod::all:
            chip->setText(texts.allDates());
            break;
        case ReportPeriod::today:
            chip->setText(texts.today());
            break;
        case ReportPeriod::week:
            chip->setText(texts.sevenDays());
            break;
        case ReportPeriod::month:
            chip->setText(texts.thirtyDays());
            break;
        // The custom chip is not in m_chips; its caption depends on the picked range and is set
        // after the loop.
        case ReportPeriod::custom:
            break;
        }
        chip->setChecked(m_period == period);
    }
    m_customChip->setText(customChipLabel(m_custom, m_options.rangeSeparator));
    m_customChip->setChecked(m_period == ReportPeriod::custom);
}

// Returns without waiting for an answer: the dialog is opened without blocking, and done is called
// later, when it finishes.
void showReportRangeDialog(QWidget* parent, ReportDateRange initial, QDate first, QDate last,
                           std::function<void(std::optional<ReportDateRange>)> done) {
    const AppLocalizations texts = textsFor(parent);
    auto* dialog = new AppDialog(texts.selectCustomDateRange(), parent);
    dialog->setObjectName(QStringLiteral("reportRangeDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* content = new QWidget(dialog);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto makeEdit = [&](const QDate& date, const char* name) {
        auto* edit = new AppDateEdit(date, content);
        edit->setObjectName(QLatin1String(name));
        edit->setDateRange(first, last);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return edit;
    };
    AppDateEdit* start = makeEdit(initial.start, "rangeStart");
    AppDateEdit* end = makeEdit(initial.end, "rangeEnd");
    auto* row = new QHBoxLayout;
    row->addWidget(start, 1);
    row->addWidget(new QLabel(QStringLiteral("\u2013"), content));
    row->addWidget(end, 1);
    column->addLayout(row);
    dialog->setContent(content);
    dialog->addAction(texts.cancel(), AppButton::Variant::text, QDialog::Rejected);
    dialog->addAction(texts.apply(), AppButton::Variant::filled, QDialog::Accepted)
        ->setObjectName(QStringLiteral("rangeApply"));
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, start, end, done](int result) {
        Q_UNUSED(dialog);
        if (result != QDialog::Accepted) {
            done(std::nullopt);
            return;
        }
        // The dates are passed on as they stand in the two fields, without ordering them;
        // pickCustomRange does that for its own use.
        done(ReportDateRange{start->date(), end->date()});
    });
    dialog->open();
}

} // namespace quorvane

#include "moc_report_period_chips.cpp"
