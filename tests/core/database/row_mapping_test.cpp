/*
 * Checks that a mapping declared as a list of member pairs copies a database row into an entity,
 * pairing fields by declaration and not by position. The sample row and entity order their texts
 * differently, and one field passes through a conversion function on its way.
 */
#include "core/database/sql/row_mapping.h"

#include <QString>

#include <gtest/gtest.h>

#include <optional>

using namespace quorvane;

namespace {

// The row keeps its texts in another order than the entity, as tables do
// where a column was added late.
struct SampleRow {
    QString sku;
    QString name;
    QString barcode;
    std::optional<QString> note;
    QString level;
    qint64 stock = 0;
};

struct SampleEntity {
    QString name;
    QString barcode;
    QString sku;
    std::optional<QString> note;
    // Starts at -1, a value levelOf never returns, so a skipped conversion would show.
    int level = -1;
    qint64 stock = 0;
};

// The match is exact and case-sensitive; anything unknown, including an empty text, becomes 0.
int levelOf(const QString& stored) {
    return stored == QLatin1String("high") ? 2 : stored == QLatin1String("low") ? 1 : 0;
}

struct SampleMapping : RowMapping<SampleMapping, SampleEntity, SampleRow> {
    static constexpr std::tuple fields{
        mapField(&SampleEntity::name, &SampleRow::name),
        mapField(&SampleEntity::barcode, &SampleRow::barcode),
        mapField(&SampleEntity::sku, &SampleRow::sku),
        mapField(&SampleEntity::note, &SampleRow::note),
        mapField(&SampleEntity::level, &SampleRow::level, &levelOf),
        mapField(&SampleEntity::stock, &SampleRow::stock),
    };
};

TEST(RowMappingTest, FieldsMeetByNameWhateverTheirOrder) {
    // Filled in the row's order, SKU first. Copying by position would put "SKU-1" into the name,
    // and the compiler would not object, as all three are QString.
    const SampleRow row{"SKU-1", "Tea", "4000", std::nullopt, "high", 12};
    const SampleEntity entity = SampleMapping::toEntity(row);
    EXPECT_EQ(entity.name, "Tea");
    EXPECT_EQ(entity.barcode, "4000");
    EXPECT_EQ(entity.sku, "SKU-1");
    EXPECT_FALSE(entity.note.has_value());
    EXPECT_EQ(entity.stock, 12);
}

TEST(RowMappingTest, ConvertedFieldsTakeTheConversionsResult) {
    const struct {
        const char* stored;
        int level;
    } cases[] = {{"high", 2}, {"low", 1}, {"", 0}, {"HIGH", 0}};
    for (const auto& c : cases) {
        SampleRow row;
        row.level = QString::fromLatin1(c.stored);
        EXPECT_EQ(SampleMapping::toEntity(row).level, c.level) << c.stored;
    }
}

} // namespace
