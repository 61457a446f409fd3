#include "core/utils/uuid.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace quorvane;

TEST(GenerateUuid, HasVersion4ShapeAndDiffersEachCall) {
    static const QRegularExpression shape(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 1000; ++i) {
        const QString id = generateUuid();
        ASSERT_EQ(id.size(), 36);
        ASSERT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
        ASSERT_EQ(id.at(14), QLatin1Char('4'));
        ASSERT_TRUE(QStringLiteral("89ab").contains(id.at(19)));
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000);
}
