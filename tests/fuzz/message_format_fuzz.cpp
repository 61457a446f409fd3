// Any pattern, in every language and with a number of either form: the
// formatter ends (libFuzzer's time-out catches a loop) and stays in bounds.
#include "fuzz_support.h"

#include "l10n/message_format.h"

using namespace quorvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString pattern = QString::fromUtf8(fuzz::bytesOf(data, size));
    for (const AppLanguage language : supportedLanguages()) {
        for (const qint64 n : {qint64(1), qint64(2)}) {
            const MessageArg args[] = {{u"n", QString::number(n), n},
                                       {u"count", QStringLiteral("3"), 3},
                                       {u"name", QStringLiteral("Ann"), 0}};
            formatMessage(pattern, args, language);
        }
    }
    return 0;
}
