#include "platform/data/DataSet.h"
#include "platform/sys/Exception.h"

#include <gtest/gtest.h>

using namespace data;

namespace {

namespace lot {
inline const Shape kShape{"Lot"};
DATA_FIELD_KEY(kShape, NumLot);
DATA_FIELD_KEY(kShape, marka);
DATA_FIELD_KEY(kShape, Price);
DATA_FIELD_KEY(kShape, Time);
} // namespace lot

namespace good {
inline const Shape kShape{"Good"};
DATA_FIELD_KEY(kShape, NumLot);
} // namespace good

// Two variants of one shape with the fields in other orders, one without Time, as the demands
// and corrections screens declare theirs.
void defineLots(DataSet &ds, bool withTime)
{
    if (withTime)
        ds.addField(lot::Time, FieldType::String, 20);
    ds.addField(lot::Price, FieldType::Float);
    ds.addField(lot::marka, FieldType::String, 100);
    ds.addField(lot::NumLot, FieldType::Integer);
}

} // namespace

TEST(FieldKey, FindsTheFieldTheNameFindsInEveryVariantOfTheShape)
{
    DataSet a(QStringLiteral("cdsA"));
    DataSet b(QStringLiteral("cdsB"));
    defineLots(a, true);
    defineLots(b, false);
    for (DataSet *ds : {&a, &b}) {
        EXPECT_EQ(&ds->field(lot::NumLot), &ds->fieldByName(QStringLiteral("NumLot")));
        EXPECT_EQ(&ds->field(lot::marka), &ds->fieldByName(QStringLiteral("Marka")));
        EXPECT_EQ(&ds->field(lot::Price), &ds->fieldByName(QStringLiteral("PRICE")));
        EXPECT_EQ(ds->shape(), &lot::kShape);
    }
    EXPECT_EQ(&a.field(lot::Time), &a.fieldByName(QStringLiteral("Time")));

    // Reads and searches by key see the record the name sees.
    b.append();
    b.field(lot::NumLot).setAsInteger(7);
    b.field(lot::Price).setAsFloat(2.5);
    b.post();
    b.append();
    b.field(lot::NumLot).setAsInteger(9);
    b.post();
    EXPECT_EQ(b.find(lot::NumLot, 7), 0);
    EXPECT_TRUE(b.locate(lot::NumLot, 7));
    EXPECT_EQ(b.fieldByName(QStringLiteral("NumLot")).asInteger(), 7);
    EXPECT_FALSE(b.locate(lot::NumLot, 8));
    EXPECT_EQ(b.recNo(), 1);
    EXPECT_EQ(b.recordAt(0).asFloat(lot::Price), 2.5);
    EXPECT_EQ(b.recordAt(1).asInteger(lot::NumLot), 9);
}

TEST(FieldKey, AKeyOfAnotherShapeOrOfAMissingFieldIsRefused)
{
    DataSet lots(QStringLiteral("cdsLots"));
    defineLots(lots, false);
    // Same name, other shape: never the lot's NumLot.
    EXPECT_THROW(lots.field(good::NumLot), zd::Exception);
    EXPECT_THROW(lots.addField(good::NumLot, FieldType::Integer), zd::Exception);
    // A field this variant of the shape lacks.
    EXPECT_THROW(lots.field(lot::Time), zd::Exception);

    // A dataset defined by name has no shape and takes no key.
    DataSet plain(QStringLiteral("cdsPlain"));
    plain.addField(QStringLiteral("NumLot"), FieldType::Integer);
    EXPECT_THROW(plain.field(lot::NumLot), zd::Exception);
}
