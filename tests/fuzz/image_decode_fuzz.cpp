// Picture bytes as they arrive from the user's disk or another terminal:
// decoded within the memory limit or refused, never thrown out of.
#include "fuzz_support.h"

#include "core/sync/sync_asset_preparation.h"
#include "core/utils/bounded_image_decode.h"
#include "core/utils/local_image_store.h"

using namespace quorvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ensureApplication();
    const QByteArray bytes = fuzz::bytesOf(data, size);
    imageHeaderSize(bytes);
    if (const std::optional<QImage> image = decodeImageBounded(bytes)) {
        if (image->isNull()) fuzz::fail("a decoded image is empty");
        // The decoder's own buffers count: a progressive JPEG's coefficients.
        const std::optional<qint64> peak = imageDecodePeakBytes(bytes);
        if (peak && *peak > qint64(kImageDecodeAllocationLimitMb) * 1024 * 1024)
            fuzz::fail("decoded beyond the memory limit", QString::number(*peak));
    }
    compressProductImage(bytes);
    try {
        compressBusinessLogoFile(bytes);
    } catch (const LogoTooLargeException&) {
        // A logo that cannot be made small enough is refused with a message.
    }
    try {
        prepareSyncAssetUploadBytes(bytes, QStringLiteral("picture.jpg"));
    } catch (const SyncAssetTooLargeException&) {
        // Too large for the server even after shrinking: refused with a message.
    }
    return 0;
}
