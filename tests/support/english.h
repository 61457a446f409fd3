#pragma once

#include "l10n/app_localizations.h"

namespace quorvane::test {

// The texts in English, as most tests read them.
inline const AppLocalizations kEnglish(AppLanguage::en);

} // namespace quorvane::test
