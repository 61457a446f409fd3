#pragma once

#include "core/utils/printer_settings.h"
#include "core/widgets/app_screen.h"
#include "features/business/domain/business_entity.h"
#include "features/sales/receipt/receipt_data.h"
#include "features/sales/receipt/receipt_print_actions.h"
#include "l10n/app_localizations.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;

namespace quorvane {

class AppButton;
class AppIconButton;
class ProductRepository;
class SalesReadRepository;
class StaffRepository;
struct AppConfig;

// The printer a direct print goes to, as the banner names it; a name that
// is present but blank does not fall back to the address.
QString selectedPrinterLabel(const AppLocalizations& texts, const PrinterSettings& settings);
// "receipt_sale_QV-T1-00025.pdf": the sale number as stored.
QString receiptShareFileName(const QString& saleNumber);
QString receiptShareSubject(const QString& businessName, const QString& saleNumber);

// The sheet after a sale: confirmation, the receipt on screen and its print
// and share actions, one at a time. It never changes data.
class SaleReceiptSheet : public AppScreen {
    Q_OBJECT
public:
    enum class Action { directPrint, systemPrint, share };
    enum class PrinterStatus { printing, succeeded, failed };

    SaleReceiptSheet(ReceiptData receipt, QString saleNumber, PrinterSettings settings,
                     ReceiptPrintServices services, QWidget* parent = nullptr);

    const ReceiptData& receipt() const { return m_receipt; }
    std::optional<Action> actionInProgress() const { return m_action; }
    // None before the first direct print and while one runs.
    std::optional<bool> lastDirectPrintSucceeded() const { return m_lastDirect; }
    std::optional<PrinterStatus> printerStatus() const;
    QString bannerText() const;

    void printSelectedPrinter();
    void printWithDialog();
    void share();

    AppButton* printButton() const { return m_print; }
    AppButton* systemPrintButton() const { return m_systemPrint; }
    AppButton* shareButton() const { return m_share; }
    AppButton* doneButton() const { return m_done; }

signals:
    void closeRequested();

protected:
    void retranslate() override;
    void restyle() override;

private:
    void rebuildPreview();
    void syncActions();
    void finishAction();

    ReceiptData m_receipt;
    QString m_saleNumber;
    PrinterSettings m_settings;
    ReceiptPrintServices m_services;
    std::optional<Action> m_action;
    std::optional<bool> m_lastDirect;

    QWidget* m_header;
    QLabel* m_title;
    QLabel* m_subtitle;
    QLabel* m_total;
    AppIconButton* m_close;
    QWidget* m_previewHolder;
    QWidget* m_preview = nullptr;
    // What the preview was made in: language, direction and theme.
    struct PreviewLook {
        QString language;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        quint64 theme = 0;
        bool operator==(const PreviewLook&) const = default;
    };
    PreviewLook m_previewLook;
    QLabel* m_banner;
    AppButton* m_print;
    AppButton* m_systemPrint;
    AppButton* m_share;
    AppButton* m_done;
};

// Reads the printer settings, opens the sheet over context's window and
// completes when it closes; nothing opens once context is gone.
QCoro::Task<void> showSaleReceiptSheet(QWidget* context, ReceiptData receipt, QString saleNumber,
                                       ReceiptPrintServices services = {});

// Where a stored sale's receipt is read from.
struct StoredReceiptSources {
    std::shared_ptr<SalesReadRepository> sales;
    std::shared_ptr<ProductRepository> products;
    std::shared_ptr<StaffRepository> staff;
    const AppConfig& config;
};

// The receipt of a stored sale exactly as it was stored: its time, amounts,
// service charge, tax and payment parts. Throws a StateException with
// `saleNotFound` for a missing sale or one of another business.
QCoro::Task<ReceiptData> buildStoredSaleReceipt(StoredReceiptSources sources, BusinessEntity business,
                                                QString saleId, AppLocalizations texts);

// The stored sale's receipt in the sheet; the error of a missing sale
// passes to the caller.
QCoro::Task<void> showSavedSaleReceipt(BusinessEntity business, QWidget* context,
                                       StoredReceiptSources sources, QString saleId,
                                       ReceiptPrintServices services = {});

} // namespace quorvane
