// The server's answer about a business's public menu: whatever it holds, a
// status is read or refused, and what is read can be drawn as the menu's QR
// code.
#include "fuzz_support.h"

#include "features/restaurant/public_menu/domain/restaurant_public_menu_status.h"
#include "features/restaurant/public_menu/presentation/public_menu_qr.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

using namespace quorvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ensureApplication();
    const QJsonDocument document = QJsonDocument::fromJson(fuzz::bytesOf(data, size));
    if (!document.isObject()) return 0;
    const std::optional<RestaurantPublicMenuStatus> status =
        RestaurantPublicMenuStatus::fromJson(document.object().value(QLatin1String("menu")));
    if (!status || status->url.isEmpty()) return 0;
    // The tile draws what it can; the code it draws must hold the address.
    publicMenuQrTile(status->url, 1);
    try {
        ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
            .setEccLevel(8)
            .setEncoding(ZXing::CharacterSet::UTF8)
            .setMargin(0)
            .encode(status->url.toStdWString(), 0, 0);
    } catch (const std::exception& e) {
        fuzz::fail("an accepted menu address does not fit a QR code", QString::fromUtf8(e.what()));
    }
    return 0;
}
