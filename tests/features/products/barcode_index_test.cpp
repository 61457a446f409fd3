#include "features/products/domain/barcode_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace quorvane;

namespace {

ProductEntity withCode(const QString& id, std::optional<QString> barcode, bool available = true) {
    ProductEntity entity;
    entity.id = id;
    entity.name = id;
    entity.barcode = std::move(barcode);
    entity.isAvailable = available;
    return entity;
}

// Each new list must be seen for its codes, also when only a code or an
// availability changed in place and the list kept its length.
TEST(BarcodeIndex, FollowsCodesChangedInPlace) {
    BarcodeIndex index;
    ProductList products{withCode("a", " 4001 "), withCode("b", "4001234"), withCode("c", std::nullopt)};
    index.rebuild(products);
    EXPECT_EQ(index.positionsOf("4001"), QList<qsizetype>{0});

    const struct {
        const char* what;
        std::function<void(ProductEntity&)> change;
        qsizetype row;
        QList<qsizetype> at4001;
    } steps[] = {
        {"stock only", [](auto& p) { p.stockQty = 7; }, 0, {0}},
        {"code edited", [](auto& p) { p.barcode = QStringLiteral("4001"); }, 1, {0, 1}},
        {"switched off", [](auto& p) { p.isAvailable = false; }, 0, {1}},
        {"code added", [](auto& p) { p.barcode = QStringLiteral("40015"); }, 2, {1}},
        {"code removed", [](auto& p) { p.barcode.reset(); }, 1, {}},
    };
    for (const auto& step : steps) {
        ProductEntity changed = products.at(step.row);
        step.change(changed);
        products.replace(step.row, changed);
        index.rebuild(products);
        QList<qsizetype> found = index.positionsOf("4001");
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, step.at4001) << step.what;
    }
}

// A catalogue of several chunks patched as the live list patches it: chunks
// the change left alone are shared with the indexed list, but a row added
// or removed before them moves their positions.
TEST(BarcodeIndex, FollowsPatchesOfAChunkedCatalogue) {
    ProductList products;
    for (int i = 0; i < 1200; ++i)
        products.append(withCode(QString::number(i), QStringLiteral("C%1").arg(i)));
    BarcodeIndex index;
    index.rebuild(products);
    ASSERT_GT(products.chunkCount(), 2);

    const struct {
        const char* what;
        std::function<void(ProductList&)> change;
        QList<std::pair<const char*, QList<qsizetype>>> expected; // code -> positions
    } steps[] = {
        {"stock only in the middle",
         [](auto& list) {
             ProductEntity p = list.at(700);
             p.stockQty = 3;
             list.replace(700, p);
         },
         {{"C700", {700}}, {"C1199", {1199}}}},
        {"code edited in the last chunk",
         [](auto& list) { list.replace(1100, withCode("1100", "X1")); },
         {{"X1", {1100}}, {"C1100", {}}, {"C700", {700}}}},
        {"a row added in the first chunk and one removed from the last, same length",
         [](auto& list) {
             list.insert(10, withCode("n", "N1"));
             list.remove(1150);
         },
         {{"N1", {10}}, {"C700", {701}}, {"C9", {9}}, {"C10", {11}}, {"C1150", {1150}}, {"C1149", {}}}},
    };
    for (const auto& step : steps) {
        step.change(products);
        index.rebuild(products);
        for (const auto& [code, positions] : step.expected)
            EXPECT_EQ(index.positionsOf(QString::fromLatin1(code)), positions) << step.what << ": " << code;
    }
}

} // namespace
