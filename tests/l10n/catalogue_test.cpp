#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

TEST(Catalogue, HoldsEveryKeyWithATextInEveryLanguage) {
    // 931 keys of the screens plus "More" of the navigation bar and the business-limit warning.
    EXPECT_EQ(AppLocalizations::keyCount(), 933);
    EXPECT_EQ(AppLocalizations::keyName(0), u"aboutQuorvane");
    for (AppLanguage language : supportedLanguages()) {
        const AppLocalizations t(language);
        for (int key = 0; key < AppLocalizations::keyCount(); ++key)
            EXPECT_FALSE(t.pattern(key).trimmed().isEmpty())
                << languageCode(language).toStdString() << ' '
                << AppLocalizations::keyName(key).toString().toStdString();
    }
}

} // namespace
} // namespace quorvane::test
