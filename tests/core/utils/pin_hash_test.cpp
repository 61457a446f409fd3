/*
 * Compares hashPin with digests fixed in advance, so a change to the separator, the order of the
 * parts, the encoding, the trimming or the letter case of the hex text makes a row fail.
 */
#include "core/utils/pin_hash.h"

#include <gtest/gtest.h>

namespace quorvane::test {

namespace {

// The fields follow hashPin's argument order, pin then salt, while the hashed text has the salt
// first; a swapped call gives another digest, as SwappedArgumentsDiffer shows.
struct PinHashCase {
    const char* name;
    QString pin;
    QString salt;
    QString digest; // sha256 of the UTF-8 bytes of salt ":" pin, worked out independently
};

const PinHashCase kPinHashes[] = {
    {"SaltColonPin", "1234", "7d9f0a1e-salt",
     "71b002339038b6cd1b4236a6ba83a202c828e9b23cb88dccd90c3da7ba0ad6c2"},
    {"SwappedArgumentsDiffer", "7d9f0a1e-salt", "1234",
     "0176326fe01ee7ee24fb430ca00bbc8d8e9f1230bad2d17033f4e9e45a0afaff"},
    {"BlanksAreKept", " 1234", "7d9f0a1e-salt",
     "39b18efcf0636bc803fbd3051147dbf406e96477ab94a27acfdc6117a4f57bd2"},
    {"NonAsciiDigitsAsUtf8", QString::fromUtf8("١٢٣٤"), "s",
     "f576d213ea8c31f03d9372fdea8eea196def923f57a7a669cd17483f2471a10e"},
    {"BothEmpty", "", "", "e7ac0786668e0ff0f02b62bd04f45ff636fd82db63b1104601c975dc005f3a67"},
};

class PinHash : public ::testing::TestWithParam<PinHashCase> {};

} // namespace

TEST_P(PinHash, IsTheLowerCaseHexSha256OfSaltColonPin) {
    EXPECT_EQ(hashPin(GetParam().pin, GetParam().salt), GetParam().digest);
}

INSTANTIATE_TEST_SUITE_P(, PinHash, ::testing::ValuesIn(kPinHashes),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace quorvane::test
