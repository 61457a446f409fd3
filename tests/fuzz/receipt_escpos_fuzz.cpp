// Receipt texts from anywhere (a business or product name, an address, a
// payment method, a cashier, the currency) as the thermal printer gets them:
// the bytes read back as the few commands the builder writes, and no text
// carries a control byte, so no name can send the printer a command.
#include "fuzz_support.h"

#include "features/sales/receipt/receipt_esc_pos_builder.h"
#include "support/esc_pos_decoder.h"

#include <QTimeZone>

using namespace quorvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Texts separated by the unit separator, in the order of the fields below.
    const QStringList parts = QString::fromUtf8(fuzz::bytesOf(data, size)).split(QChar(0x1f));
    const auto part = [&](qsizetype i) { return parts.value(i); };

    ReceiptData receipt;
    receipt.business.name = part(0);
    receipt.business.address = part(1);
    receipt.business.phone = part(2);
    receipt.business.currency = part(3);
    receipt.saleNumber = part(4);
    receipt.cashierName = part(5);
    receipt.paymentMethodLabel = part(6);
    receipt.date = QDateTime::fromSecsSinceEpoch(1'772'719'620, QTimeZone::utc());
    receipt.lines = {{part(7), 2, 1.99, 3.98}, {part(8), 1, 12.5, 12.5}};
    receipt.subtotal = 16.48;
    receipt.discount = 1;
    receipt.serviceCharge = 0.5;
    receipt.tax = 1.2;
    receipt.total = 17.18;
    if (parts.size() > 9) receipt.paymentLines = QList<ReceiptPaymentLine>{{part(9), 10}, {part(10), 7.18}};
    if (parts.size() > 11) {
        receipt.refundedAt = receipt.date.addDays(1);
        receipt.paidAmount = 10;
        receipt.balanceDue = 7.18;
    }
    receipt.labels = {part(11),
                      part(12),
                      QStringLiteral("Subtotal"),
                      QStringLiteral("Discount"),
                      QStringLiteral("Service"),
                      QStringLiteral("Tax"),
                      QStringLiteral("Total"),
                      QStringLiteral("Paid"),
                      QStringLiteral("Balance due"),
                      QStringLiteral("Payment"),
                      QStringLiteral("Refunded"),
                      part(13),
                      QStringLiteral("Powered by Quorvane")};

    const bool wide = size % 2 == 0;
    const ReceiptTemplate look = size % 3 == 0 ? ReceiptTemplate::minimal : ReceiptTemplate::classic;
    const QByteArray bytes = buildReceiptEscPosBytes(
        receipt, std::nullopt, wide ? PrinterPaperSize::mm80 : PrinterPaperSize::mm58, look);
    std::vector<test::EscPosCommand> commands;
    try {
        commands = test::decodeEscPos(bytes);
    } catch (const std::exception& e) {
        fuzz::fail("the receipt holds a byte that is no command of ours", QString::fromUtf8(e.what()));
    }
    for (const test::EscPosCommand& command : commands) {
        if (command.kind != test::EscPosCommand::Kind::text) continue;
        for (const char byte : command.data) {
            const auto code = static_cast<unsigned char>(byte);
            if (code < 0x20 || code == 0x7f)
                fuzz::fail("a text carries a control byte", QString::fromLatin1(command.data.toHex()));
        }
    }
    return 0;
}
