/*
 * Follows the codes from creation to digest: generated pairing and recovery codes must have a
 * fixed shape and not repeat, typed input must normalise to one form, and the recovery digest must
 * agree for the shown and the typed code. Randomness is checked by sampling, without a seed. The
 * digest function hashes the text as it gets it, so normalising first is the caller's duty.
 */
#include "core/utils/sync_codes.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// Leaves out I, O, 0 and 1, so 24 letters and 8 digits make 32 characters.
const QString kAlphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");

TEST(SyncCodes, PairingCodesAreTenAlphabetCharactersAndDiffer) {
    QSet<QString> seen;
    QSet<QChar> used;
    for (int i = 0; i < 2000; ++i) {
        const QString code = generateSyncCode();
        ASSERT_EQ(code.size(), 10) << code.toStdString();
        for (const QChar c : code) {
            ASSERT_TRUE(kAlphabet.contains(c)) << code.toStdString();
            used.insert(c);
        }
        // With no 0 in the alphabet, a generated code cannot be the placeholder 000000.
        EXPECT_FALSE(isPlaceholderOrMissingSyncCode(code));
        seen.insert(code);
    }
    // 2,000 codes form about two million pairs, against 32^10 or about 1.1e15 possible codes, so
    // even draws would repeat in roughly two runs out of a billion.
    EXPECT_EQ(seen.size(), 2000);
    // 20,000 draws reach every one of the 32 characters.
    EXPECT_EQ(used.size(), 32);
}

TEST(SyncCodes, RecoveryCodeHasGroupsThenTheDigitsOfAVersion4Uuid) {
    static const QRegularExpression shape(QStringLiteral(
        "^[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}-[0-9A-F]{32}$"));
    QSet<QString> seen;
    for (int i = 0; i < 500; ++i) {
        const QString code = generateRecoveryCode();
        // Four groups of four, four dashes and 32 hex digits: 16 + 4 + 32 = 52. Normalising
        // removes just the dashes, which leaves the 48 checked below.
        ASSERT_EQ(code.size(), 52);
        ASSERT_TRUE(shape.match(code).hasMatch()) << code.toStdString();
        for (int dash : {4, 9, 14, 19})
            EXPECT_EQ(code.at(dash), QLatin1Char('-'));
        const QString uuidDigits = code.right(32);
        // In a UUID written without dashes, digit 12 holds the version and digit 16 the variant,
        // whose fixed top bits 10 allow only 8, 9, A or B.
        EXPECT_EQ(uuidDigits.at(12), QLatin1Char('4'));
        EXPECT_TRUE(QStringLiteral("89AB").contains(uuidDigits.at(16)));
        EXPECT_EQ(normalizeRecoveryCodeInput(code).size(), 48);
        seen.insert(code);
    }
    EXPECT_EQ(seen.size(), 500);
}

struct PairingCase {
    const char* name;
    std::optional<QString> input;
    const char* normalized;
    bool placeholderOrMissing;

    // Google Test prints a parameter through this; without it a failure message would show the raw
    // bytes of the struct.
    friend void PrintTo(const PairingCase& c, std::ostream* os) { *os << c.name; }
};

class PairingCodeInput : public ::testing::TestWithParam<PairingCase> {};

TEST_P(PairingCodeInput, NormalizesAndRecognisesThePlaceholder) {
    const PairingCase& c = GetParam();
    if (c.input) {
        EXPECT_EQ(normalizePairingCodeInput(*c.input), QString::fromUtf8(c.normalized));
    }
    // Gets the input as typed, not the normalised text, so the function has to ignore outer blanks
    // itself for PlaceholderWithBlanks to count as the placeholder.
    EXPECT_EQ(isPlaceholderOrMissingSyncCode(c.input), c.placeholderOrMissing);
}

INSTANTIATE_TEST_SUITE_P(
    , PairingCodeInput,
    ::testing::Values(PairingCase{"Null", std::nullopt, "", true},
                      PairingCase{"NullText", QString(), "", true},
                      PairingCase{"Empty", QStringLiteral(""), "", true},
                      PairingCase{"BlanksOnly", QStringLiteral(" \t\n "), "", true},
                      PairingCase{"Placeholder", QStringLiteral("000000"), "000000", true},
                      PairingCase{"PlaceholderWithBlanks", QStringLiteral("  000000 \n"), "000000", true},
                      PairingCase{"PlaceholderPlusOne", QStringLiteral("0000000"), "0000000", false},
                      PairingCase{"PlaceholderShort", QStringLiteral("00000"), "00000", false},
                      PairingCase{"PlaceholderPlusLetter", QStringLiteral("000000A"), "000000A", false},
                      PairingCase{"TypedLowerCase", QStringLiteral("  ab3k9mnpqr  "), "AB3K9MNPQR", false},
                      PairingCase{"InnerBlanksKept", QStringLiteral("ab3k 9mnpqr"), "AB3K 9MNPQR", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct RecoveryCase {
    const char* name;
    const char* input;
    const char* normalized;

    friend void PrintTo(const RecoveryCase& c, std::ostream* os) { *os << c.name; }
};

class RecoveryCodeInput : public ::testing::TestWithParam<RecoveryCase> {};

// Pairing input keeps its inner blanks, but here they go, as does é, which is outside A to Z in
// either case. 0 and 1 must stay although the group alphabet lacks them, because the UUID digits
// use them.
TEST_P(RecoveryCodeInput, KeepsOnlyUpperCaseLettersAndDigits) {
    EXPECT_EQ(normalizeRecoveryCodeInput(QString::fromUtf8(GetParam().input)),
              QString::fromUtf8(GetParam().normalized));
}

INSTANTIATE_TEST_SUITE_P(
    , RecoveryCodeInput,
    ::testing::Values(RecoveryCase{"AsShown", "ABCD-EFGH-JKLM-NPQR-0123456789ABCDEF4123456789ABCDEF",
                                   "ABCDEFGHJKLMNPQR0123456789ABCDEF4123456789ABCDEF"},
                      RecoveryCase{"TypedLowerCaseWithBlanksAndLineBreaks",
                                   "  abcd efgh\njklm-nprq\r\n0123456789abcdef 4123456789abcdef ",
                                   "ABCDEFGHJKLMNPRQ0123456789ABCDEF4123456789ABCDEF"},
                      RecoveryCase{"PunctuationAndAccentsDropped", "ab.c_d/é!1", "ABCD1"},
                      RecoveryCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SyncCodes, DigestIsOfTheNormalisedCode) {
    // The text is hashed as given: abc in lower case yields the known SHA-256 of those three
    // bytes, so no upper-casing happens inside.
    EXPECT_EQ(recoveryCodeSha256Hex(QStringLiteral("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(recoveryCodeSha256Hex(QString()),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    // The same code typed differently gives the same stored digest; the code
    // with its dashes does not.
    const QString code = generateRecoveryCode();
    // Lower case, blanks for dashes and a line feed at the end are all undone by normalising, so
    // the same 48 characters reach the digest.
    const QString typed = QStringLiteral(" ") + code.toLower().replace(QLatin1Char('-'), QLatin1Char(' ')) +
                          QStringLiteral("\n");
    const QString stored = recoveryCodeSha256Hex(normalizeRecoveryCodeInput(code));
    EXPECT_EQ(recoveryCodeSha256Hex(normalizeRecoveryCodeInput(typed)), stored);
    EXPECT_NE(recoveryCodeSha256Hex(code), stored);
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    EXPECT_TRUE(hex.match(stored).hasMatch());
}

} // namespace
