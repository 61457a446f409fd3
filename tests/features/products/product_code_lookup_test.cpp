/*
 * Runs findProductByCode() over one small catalogue, once for each row of a table of codes, and
 * compares the id of the product found.
 */
#include "features/products/domain/product_code_lookup.h"

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

// The id repeats the name, so a case can state its expected product by name alone.
ProductEntity coded(const char* name, std::optional<QString> barcode,
                    std::optional<QString> sku = std::nullopt) {
    ProductEntity product;
    product.id = QString::fromLatin1(name);
    product.name = product.id;
    product.barcode = std::move(barcode);
    product.sku = std::move(sku);
    return product;
}

// The order counts: skuFirst and barcodeSecond both carry 555, and the earlier one has to win.
// noCodes stands first with an empty barcode and a blank SKU, so a blank search that matched blank
// codes would return it.
const QList<ProductEntity> kCatalogue = {
    coded("noCodes", QString(), QStringLiteral("  ")),
    coded("upper", QStringLiteral(" ABC-1 ")),
    coded("skuFirst", std::nullopt, QStringLiteral("555")),
    coded("barcodeSecond", QStringLiteral("555")),
    coded("bySku", QStringLiteral("999"), QStringLiteral("Sku-7")),
};

struct LookupCase {
    const char* name;
    const char* code;
    const char* found; // nullptr: none
};

const LookupCase kLookupCases[] = {
    {"blanksAndCaseIgnored", " abc-1 ", "upper"}, {"earlierSkuBeatsLaterBarcode", "555", "skuFirst"},
    {"skuInAnyCase", "SKU-7", "bySku"},           {"spacesOnlyFindNothing", "   ", nullptr},
    {"emptyFindsNothing", "", nullptr},           {"noPartialMatch", "55", nullptr},
};

class ProductCodeLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(ProductCodeLookup, FindsTheFirstMatchByBarcodeOrSku) {
    const LookupCase& c = GetParam();
    const ProductEntity* found = findProductByCode(kCatalogue, QString::fromLatin1(c.code));
    if (!c.found) {
        // The message is evaluated only when the check fails, and then found is not null.
        EXPECT_EQ(found, nullptr) << found->id.toStdString();
        return;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->id, QString::fromLatin1(c.found));
}

// The name becomes part of the test's name, so it has to be unique within the table.
INSTANTIATE_TEST_SUITE_P(, ProductCodeLookup, ::testing::ValuesIn(kLookupCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quorvane::test
