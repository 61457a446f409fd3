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
    QList<ProductEntity> products{withCode("a", " 4001 "), withCode("b", "4001234"),
                                  withCode("c", std::nullopt)};
    index.rebuild(products);
    EXPECT_EQ(index.positionsOf("4001"), QList<qsizetype>{0});
    EXPECT_TRUE(index.beginsLongerCode("4001"));

    const struct {
        const char* what;
        std::function<void(QList<ProductEntity>&)> change;
        QList<qsizetype> at4001;
        bool longer;
    } steps[] = {
        {"stock only", [](auto& list) { list[0].stockQty = 7; }, {0}, true},
        {"code edited", [](auto& list) { list[1].barcode = QStringLiteral("4001"); }, {0, 1}, false},
        {"switched off", [](auto& list) { list[0].isAvailable = false; }, {1}, false},
        {"code added", [](auto& list) { list[2].barcode = QStringLiteral("40015"); }, {1}, true},
        {"code removed", [](auto& list) { list[1].barcode.reset(); }, {}, true},
    };
    for (const auto& step : steps) {
        step.change(products);
        index.rebuild(products);
        QList<qsizetype> found = index.positionsOf("4001");
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, step.at4001) << step.what;
        EXPECT_EQ(index.beginsLongerCode("4001"), step.longer) << step.what;
    }
}

} // namespace
