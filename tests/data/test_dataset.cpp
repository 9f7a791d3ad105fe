#include "platform/data/DataSet.h"
#include "platform/sys/Exception.h"
#include "platform/sys/Formats.h"

#include <QSignalSpy>
#include <QThread>
#include <future>
#include <gtest/gtest.h>

using namespace data;

namespace {

// A small list of lots as the screens keep them.
struct Lots
{
    DataSet ds{QStringLiteral("cdsLots")};
    Field &numLot = ds.addField(QStringLiteral("NumLot"), FieldType::Integer);
    Field &idGood = ds.addField(QStringLiteral("IdGood"), FieldType::Integer);
    Field &name = ds.addField(QStringLiteral("NameGood"), FieldType::String, 5);
    Field &price = ds.addField(QStringLiteral("Price"), FieldType::Float);

    void add(int lot, int good, const QString &goodName = QString(), QVariant priceValue = QVariant())
    {
        ds.append();
        numLot.setAsInteger(lot);
        idGood.setAsInteger(good);
        name.setAsString(goodName);
        price.setValue(priceValue);
        ds.post();
    }

    // NumLot of every visible record, in order, walking the cursor as the screens do.
    QList<int> lotsInOrder()
    {
        QList<int> out;
        for (ds.first(); !ds.eof(); ds.next())
            out << numLot.asInteger();
        return out;
    }
};

// Pins the regional formats of a Russian desktop for the test's lifetime.
struct RussianFormats
{
    RussianFormats()
    {
        zd::Formats f;
        f.decimalSeparator = u',';
        f.thousandSeparator = QChar(0xA0);
        f.dateSeparator = u'.';
        f.shortDateFormat = QStringLiteral("dd.MM.yyyy");
        f.longTimeFormat = QStringLiteral("H:mm:ss");
        previous = zd::setRegionalFormats(f);
    }
    ~RussianFormats() { zd::setRegionalFormats(previous); }
    zd::Formats previous;
};

QString failureOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const zd::Exception &e) {
        return e.message();
    }
    return QStringLiteral("<no failure>");
}

TEST(DataSetFields, NamesAreCaseInsensitiveAndUnknownOnesFailClearly)
{
    Lots l;
    EXPECT_EQ(&l.ds.fieldByName(QStringLiteral("idgood")), &l.idGood);
    EXPECT_EQ(l.ds.findField(QStringLiteral("Missing")), nullptr);
    const QString msg = failureOf([&] { l.ds.fieldByName(QStringLiteral("Idgoods")); });
    EXPECT_TRUE(msg.contains(QStringLiteral("Idgoods")) && msg.contains(QStringLiteral("cdsLots")))
        << msg.toStdString();
    EXPECT_THROW(l.ds.addField(QStringLiteral("NUMLOT"), FieldType::Integer), zd::Exception);
    l.add(1, 1);
    EXPECT_THROW(l.ds.addField(QStringLiteral("Late"), FieldType::Integer), zd::Exception);
    EXPECT_THROW(l.ds.locate(QStringLiteral("NoSuch"), {1}), zd::Exception);
    EXPECT_THROW(l.ds.setIndexFieldNames(QStringLiteral("NumLot;NoSuch")), zd::Exception);
    EXPECT_THROW(l.ds.field(4), zd::Exception);
    EXPECT_THROW(l.ds.recordAt(1), zd::Exception);
    EXPECT_THROW(l.ds.recordAt(0).value(QStringLiteral("NoSuch")), zd::Exception);
    EXPECT_FALSE(l.ds.valueAt(5, 0).isValid());
}

// What each kind of field accepts, and what it reads back as text.
TEST(DataSetFields, ConversionsOnWriteAndAsText)
{
    RussianFormats formats;
    struct Case
    {
        FieldType type;
        QVariant input;
        QVariant stored; // invalid: null
        QString text;    // asString afterwards
        bool throws = false;
    };
    const Case cases[] = {
        {FieldType::Integer, QStringLiteral("42"), 42, QStringLiteral("42")},
        {FieldType::Integer, QStringLiteral("  -7"), -7, QStringLiteral("-7")},
        {FieldType::Integer, QStringLiteral("$1F"), 31, QStringLiteral("31")},
        {FieldType::Integer, QStringLiteral(""), QVariant(), QString()}, // empty text: null
        {FieldType::Integer, QStringLiteral("abc"), {}, {}, true},
        {FieldType::Integer, QStringLiteral("1,5"), {}, {}, true},
        {FieldType::Integer, QStringLiteral("2147483648"), {}, {}, true}, // beyond 32 bits
        {FieldType::Integer, 3.0, 3, QStringLiteral("3")},
        {FieldType::Integer, 3.5, {}, {}, true},
        {FieldType::Integer, qlonglong(1) << 40, {}, {}, true},
        {FieldType::Integer, true, {}, {}, true},
        {FieldType::Float, QStringLiteral("1,5"), 1.5, QStringLiteral("1,5")},
        {FieldType::Float, QStringLiteral(" -2,25 "), -2.25, QStringLiteral("-2,25")},
        {FieldType::Float, QStringLiteral("1.5"), {}, {}, true},     // not the regional separator
        {FieldType::Float, QStringLiteral("1 234,5"), {}, {}, true}, // no group separators
        {FieldType::Float, 7, 7.0, QStringLiteral("7")},
        {FieldType::Float, 0.1 + 0.2, 0.1 + 0.2, QStringLiteral("0,3")}, // 15 significant digits
        {FieldType::String, QStringLiteral(""), QVariant(), QString()},
        {FieldType::String, 12, QStringLiteral("12"), QStringLiteral("12")},
        {FieldType::String, 2.5, QStringLiteral("2,5"), QStringLiteral("2,5")},
        {FieldType::String, QStringLiteral("длинный текст сверх размера"),
         QStringLiteral("длинный текст сверх размера"),
         QStringLiteral("длинный текст сверх размера")}, // the declared size (5) cuts nothing
        {FieldType::DateTime, 36526.5, 36526.5, QStringLiteral("01.01.2000 12:00:00")},
        {FieldType::DateTime, QDateTime(QDate(2000, 1, 2), QTime(0, 0)), 36527.0,
         QStringLiteral("02.01.2000")},
        {FieldType::DateTime, QStringLiteral("01.01.2000"), {}, {}, true},
    };
    for (const Case &c : cases) {
        DataSet ds;
        Field &f = ds.addField(QStringLiteral("F"), c.type, 5);
        ds.append();
        SCOPED_TRACE(c.input.toString().toStdString());
        if (c.throws) {
            EXPECT_THROW(f.setValue(c.input), zd::Exception);
            EXPECT_TRUE(f.isNull()) << "a rejected write leaves the value as it was";
            continue;
        }
        f.setValue(c.input);
        EXPECT_EQ(f.value(), c.stored);
        EXPECT_EQ(f.isNull(), !c.stored.isValid());
        EXPECT_EQ(f.asString(), c.text);
    }
}

TEST(DataSetFields, TypedReads)
{
    RussianFormats formats;
    Lots l;
    EXPECT_EQ(l.numLot.asInteger(), 0) << "an empty dataset reads as null";
    EXPECT_EQ(l.name.asString(), QString());
    l.add(5, 9, QStringLiteral("12"), 2.5);
    EXPECT_EQ(l.name.asInteger(), 12);
    EXPECT_EQ(l.numLot.asString(), QStringLiteral("5"));
    EXPECT_EQ(l.numLot.asFloat(), 5.0);
    EXPECT_THROW(l.price.asInteger(), zd::Exception) << "2.5 is no integer";
    l.ds.edit();
    l.name.setAsString(QStringLiteral("x"));
    l.price.clear();
    l.ds.post();
    EXPECT_THROW(l.name.asInteger(), zd::Exception);
    EXPECT_EQ(l.price.asFloat(), 0.0);
    EXPECT_TRUE(l.price.isNull());
}

TEST(DataSetEditing, WritesNeedEditStateAndCancelRestores)
{
    Lots l;
    EXPECT_THROW(l.numLot.setAsInteger(1), zd::Exception);
    l.ds.edit(); // on an empty dataset: appends
    EXPECT_EQ(l.ds.state(), DataSet::State::Insert);
    EXPECT_EQ(l.ds.recordCount(), 1);
    l.numLot.setAsInteger(3);
    l.ds.post();
    EXPECT_EQ(l.ds.state(), DataSet::State::Browse);
    EXPECT_THROW(l.numLot.setAsInteger(4), zd::Exception);

    l.ds.edit();
    l.numLot.setAsInteger(4);
    l.ds.cancel();
    EXPECT_EQ(l.numLot.asInteger(), 3);

    // Several writes, one field twice: cancel brings back the record as it was before edit().
    l.ds.edit();
    l.numLot.setAsInteger(5);
    l.name.setAsString(QStringLiteral("b"));
    l.numLot.setAsInteger(6);
    l.ds.cancel();
    EXPECT_EQ(l.numLot.asInteger(), 3);
    EXPECT_TRUE(l.name.isNull());

    l.ds.append();
    l.numLot.setAsInteger(9);
    l.ds.cancel();
    EXPECT_EQ(l.ds.recordCount(), 1);
    EXPECT_EQ(l.numLot.asInteger(), 3);

    // Moving posts a pending edit.
    l.add(7, 7);
    l.ds.first();
    l.ds.edit();
    l.numLot.setAsInteger(30);
    l.ds.next();
    EXPECT_EQ(l.ds.state(), DataSet::State::Browse);
    EXPECT_EQ(l.lotsInOrder(), (QList<int>{30, 7}));
}

TEST(DataSetCursor, BofEofAndRecNo)
{
    Lots l;
    EXPECT_TRUE(l.ds.bof() && l.ds.eof());
    EXPECT_EQ(l.ds.recNo(), 0);
    l.ds.next();
    EXPECT_TRUE(l.ds.eof());
    for (int lot : {1, 2, 3})
        l.add(lot, lot);

    l.ds.first();
    EXPECT_TRUE(l.ds.bof());
    EXPECT_FALSE(l.ds.eof());
    l.ds.prior();
    EXPECT_TRUE(l.ds.bof());
    EXPECT_EQ(l.ds.recNo(), 1);

    // A walk to the end leaves the cursor on the last record with eof set (column totals rely
    // on reading the last record after their loop).
    EXPECT_EQ(l.lotsInOrder(), (QList<int>{1, 2, 3}));
    EXPECT_TRUE(l.ds.eof());
    EXPECT_EQ(l.numLot.asInteger(), 3);
    EXPECT_EQ(l.ds.recNo(), 3);

    l.ds.last();
    EXPECT_TRUE(l.ds.eof());
    EXPECT_FALSE(l.ds.bof());
    l.ds.setRecNo(2);
    EXPECT_EQ(l.numLot.asInteger(), 2);
    EXPECT_FALSE(l.ds.bof() || l.ds.eof());
    l.ds.setRecNo(9);
    EXPECT_EQ(l.ds.recNo(), 2) << "out of range: no move";

    l.ds.empty();
    EXPECT_TRUE(l.ds.isEmpty());
    EXPECT_TRUE(l.ds.bof() && l.ds.eof());
    EXPECT_EQ(l.ds.recNo(), 0);
}

// setRecNo(n) with an edit pending goes to the record numbered n before the edit is posted, also
// when the post moves a record by the index or hides one by the filter.
TEST(DataSetCursor, SetRecNoMeansTheRecordNumberedSoBeforeAPendingPost)
{
    Lots l;
    for (int lot : {1, 2, 3, 4})
        l.add(lot, lot);
    l.ds.setIndexFieldNames(QStringLiteral("NumLot"));
    l.ds.setRecNo(1);
    l.ds.edit();
    l.numLot.setAsInteger(9); // posted, it goes last: 2 3 4 9
    l.ds.setRecNo(3);
    EXPECT_EQ(l.numLot.asInteger(), 3);
    EXPECT_EQ(l.ds.recNo(), 2);

    l.ds.setFilter([](const Record &r) { return r.asInteger(QStringLiteral("NumLot")) < 100; });
    l.ds.setFiltered(true);
    l.ds.setRecNo(1);
    l.ds.edit();
    l.numLot.setAsInteger(200); // posted, it leaves the view: 3 4 9
    l.ds.setRecNo(2);
    EXPECT_EQ(l.numLot.asInteger(), 3);
    EXPECT_EQ(l.ds.recNo(), 1);

    l.ds.edit();
    l.idGood.setAsInteger(30); // moves nothing
    l.ds.setRecNo(3);
    EXPECT_EQ(l.numLot.asInteger(), 9);
    EXPECT_EQ(l.lotsInOrder(), (QList<int>{3, 4, 9}));
}

TEST(DataSetIndex, OrdersByFieldsWithNullsFirstAndStableTies)
{
    Lots l;
    l.add(3, 2, QStringLiteral("c"));
    l.add(1, 5, QStringLiteral("a"));
    l.add(3, 1, QStringLiteral("b"));
    l.add(1, 5, QStringLiteral("a2")); // same key as "a": stays after it
    l.ds.append();
    l.ds.post(); // all null: first
    l.ds.setIndexFieldNames(QStringLiteral("NumLot; IdGood"));
    QStringList names;
    for (l.ds.first(); !l.ds.eof(); l.ds.next())
        names << l.name.asString();
    EXPECT_EQ(names, (QStringList{QString(), QStringLiteral("a"), QStringLiteral("a2"), QStringLiteral("b"),
                                  QStringLiteral("c")}));
    EXPECT_EQ(l.ds.indexFieldNames(), QStringLiteral("NumLot; IdGood"));

    // The cursor stays on its record when the index changes.
    ASSERT_TRUE(l.ds.locate(QStringLiteral("NameGood"), {QStringLiteral("b")}));
    l.ds.setIndexFieldNames(QString());
    EXPECT_EQ(l.name.asString(), QStringLiteral("b"));
    EXPECT_EQ(l.ds.recNo(), 3) << "insertion order again";
}

TEST(DataSetIndex, PostPutsTheRecordInPlaceAndTheCursorFollows)
{
    Lots l;
    l.ds.addIndex(QStringLiteral("ByLot"), QStringLiteral("NumLot"));
    l.ds.setIndexName(QStringLiteral("ByLot"));
    EXPECT_EQ(l.ds.indexName(), QStringLiteral("ByLot"));
    for (int lot : {5, 1, 3})
        l.add(lot, lot);
    EXPECT_EQ(l.numLot.asInteger(), 3) << "the posted record stays current";
    EXPECT_EQ(l.ds.recNo(), 2);
    EXPECT_EQ(l.lotsInOrder(), (QList<int>{1, 3, 5}));

    ASSERT_TRUE(l.ds.findKey({1}));
    l.ds.edit();
    l.numLot.setAsInteger(9);
    EXPECT_EQ(l.ds.recNo(), 1) << "no move before post";
    l.ds.post();
    EXPECT_EQ(l.ds.recNo(), 3);
    EXPECT_EQ(l.numLot.asInteger(), 9);
    EXPECT_EQ(l.lotsInOrder(), (QList<int>{3, 5, 9}));
    EXPECT_THROW(l.ds.setIndexName(QStringLiteral("ByName")), zd::Exception);
    EXPECT_THROW(l.ds.addIndex(QStringLiteral("bylot"), QStringLiteral("IdGood")), zd::Exception);
}

TEST(DataSetIndex, FindKeyMatchesExactlyOnTheLeadingFields)
{
    Lots l;
    EXPECT_THROW(l.ds.findKey({1}), zd::Exception) << "no active index";
    l.ds.setIndexFieldNames(QStringLiteral("NumLot;IdGood"));
    l.add(2, 20, QStringLiteral("x"));
    l.add(1, 11, QStringLiteral("y"));
    l.add(2, 10, QStringLiteral("z"));
    l.add(1, 10, QStringLiteral("w"));

    EXPECT_TRUE(l.ds.findKey({2, 20}));
    EXPECT_EQ(l.name.asString(), QStringLiteral("x"));
    EXPECT_TRUE(l.ds.findKey({2})) << "a partial key finds the first record of the range";
    EXPECT_EQ(l.name.asString(), QStringLiteral("z"));
    EXPECT_FALSE(l.ds.findKey({2, 15}));
    EXPECT_FALSE(l.ds.findKey({QStringLiteral("abc")})) << "a key that is no integer finds nothing";
    EXPECT_EQ(l.name.asString(), QStringLiteral("z")) << "a miss leaves the cursor";
    EXPECT_THROW(l.ds.findKey({1, 2, 3}), zd::Exception);
}

TEST(DataSetLocate, FieldsValuesAndCase)
{
    Lots l;
    l.add(1, 10, QStringLiteral("USD"));
    l.add(2, 20, QStringLiteral("byn"));
    l.add(2, 21, QStringLiteral("BYN"));
    EXPECT_TRUE(l.ds.locate(QStringLiteral("NumLot;IdGood"), {2, 21}));
    EXPECT_EQ(l.ds.recNo(), 3);
    EXPECT_FALSE(l.ds.locate(QStringLiteral("NameGood"), {QStringLiteral("Byn")}));
    EXPECT_EQ(l.ds.recNo(), 3) << "a miss leaves the cursor";
    EXPECT_TRUE(l.ds.locate(QStringLiteral("namegood"), {QStringLiteral("Byn")}, Qt::CaseInsensitive));
    EXPECT_EQ(l.ds.recNo(), 2) << "the first match";
    EXPECT_TRUE(l.ds.locate(QStringLiteral("NumLot"), {QStringLiteral("1")}));
    EXPECT_EQ(l.ds.find(QStringLiteral("NumLot"), {QStringLiteral("x")}), -1);
    EXPECT_EQ(l.ds.find(QStringLiteral("Price"), {QVariant()}), 0) << "null finds null";
    EXPECT_THROW(l.ds.locate(QStringLiteral("NumLot;IdGood"), {2}), zd::Exception);
}

TEST(DataSetFilter, HidesRecordsAndPostRespectsIt)
{
    Lots l;
    for (int lot : {1, 2, 3, 4})
        l.add(lot, lot % 2);
    l.ds.setFilter([](const Record &r) { return r.asInteger(QStringLiteral("IdGood")) == 0; });
    l.ds.last();
    EXPECT_EQ(l.ds.recordCount(), 4) << "not filtered until switched on";
    l.ds.setFiltered(true);
    EXPECT_EQ(l.ds.recNo(), 1) << "filtering goes to the first record";
    EXPECT_EQ(l.lotsInOrder(), (QList<int>{2, 4}));
    EXPECT_FALSE(l.ds.locate(QStringLiteral("NumLot"), {1})) << "hidden records are not found";

    // A posted record that the filter rejects leaves the view; the cursor takes its place.
    l.ds.first();
    l.ds.edit();
    l.idGood.setAsInteger(1);
    l.ds.post();
    EXPECT_EQ(l.ds.recordCount(), 1);
    EXPECT_EQ(l.numLot.asInteger(), 4);

    // An appended record shows until it is posted.
    l.ds.append();
    l.idGood.setAsInteger(7);
    EXPECT_EQ(l.ds.recordCount(), 2);
    l.ds.post();
    EXPECT_EQ(l.ds.recordCount(), 1);

    l.ds.setFiltered(false);
    EXPECT_EQ(l.ds.recordCount(), 5);

    // A predicate that fails leaves the view as it was.
    l.ds.setFilter([](const Record &r) { return r.asInteger(QStringLiteral("NoSuchField")) == 0; });
    EXPECT_THROW(l.ds.setFiltered(true), zd::Exception);
    EXPECT_FALSE(l.ds.filtered());
    EXPECT_EQ(l.ds.recordCount(), 5);
}

TEST(DataSetCopy, CopiesEveryRecordByFieldNameWithoutHandlers)
{
    // The worker's dataset: another field order, an extra field, a hidden record.
    DataSet worker(QStringLiteral("cdsLotsThread"));
    worker.addField(QStringLiteral("Extra"), FieldType::String);
    Field &wName = worker.addField(QStringLiteral("namegood"), FieldType::String, 400);
    Field &wLot = worker.addField(QStringLiteral("NUMLOT"), FieldType::Integer);
    worker.addField(QStringLiteral("IdGood"), FieldType::Integer);
    worker.addField(QStringLiteral("Price"), FieldType::Float);
    const QString longName(300, QChar(u'ж'));
    for (int lot : {3, 1, 2}) {
        worker.append();
        wLot.setAsInteger(lot);
        wName.setAsString(lot == 1 ? longName : QStringLiteral("n%1").arg(lot));
        worker.post();
    }
    worker.setFilter([](const Record &r) { return r.asInteger(QStringLiteral("NumLot")) != 2; });
    worker.setFiltered(true);

    Lots l;
    l.ds.setIndexFieldNames(QStringLiteral("NumLot"));
    int handlerRuns = 0;
    l.numLot.setOnChange([&](Field &) { ++handlerRuns; });
    l.add(9, 9);
    handlerRuns = 0;
    l.ds.edit(); // a pending edit is dropped by the copy
    l.numLot.setAsInteger(8);
    handlerRuns = 0;

    l.ds.copyFrom(worker);
    EXPECT_EQ(handlerRuns, 0);
    EXPECT_EQ(l.ds.state(), DataSet::State::Browse);
    EXPECT_EQ(l.ds.recNo(), 1) << "the copy leaves the cursor on the first record";
    EXPECT_EQ(l.lotsInOrder(), (QList<int>{1, 2, 3})) << "hidden source records too, in our own order";
    ASSERT_TRUE(l.ds.locate(QStringLiteral("NumLot"), {1}));
    EXPECT_EQ(l.name.asString(), longName) << "the declared size (5) cuts nothing";

    // The copy is independent of the source.
    worker.empty();
    EXPECT_EQ(l.ds.recordCount(), 3);
    l.ds.edit();
    l.name.setAsString(QStringLiteral("mine"));
    l.ds.post();

    // A field of ours that the source lacks, or has with another type: nothing changes.
    DataSet noPrice;
    noPrice.addField(QStringLiteral("NumLot"), FieldType::Integer);
    noPrice.addField(QStringLiteral("IdGood"), FieldType::Integer);
    noPrice.addField(QStringLiteral("NameGood"), FieldType::String);
    EXPECT_TRUE(failureOf([&] { l.ds.copyFrom(noPrice); }).contains(QStringLiteral("Price")));
    DataSet wrongType;
    wrongType.addField(QStringLiteral("NumLot"), FieldType::Float);
    wrongType.addField(QStringLiteral("IdGood"), FieldType::Integer);
    wrongType.addField(QStringLiteral("NameGood"), FieldType::String);
    wrongType.addField(QStringLiteral("Price"), FieldType::Float);
    EXPECT_THROW(l.ds.copyFrom(wrongType), zd::Exception);
    EXPECT_EQ(l.ds.recordCount(), 3);
    EXPECT_EQ(l.name.asString(), QStringLiteral("mine"));
}

// The thread rule: a worker fills its own dataset, the main thread copies it during a blocking
// hand-over, then the worker refills while the main thread reads and writes its copy.
TEST(DataSetCopy, CopyTakenDuringHandOverSurvivesTheWorkersRefill)
{
    Lots mine;
    std::promise<DataSet *> filled;
    std::promise<void> copied;
    std::shared_future<void> copiedFuture = copied.get_future().share();
    std::atomic<bool> refilled{false};

    QThread *worker = QThread::create([&] {
        Lots own;
        for (int i = 0; i < 500; ++i)
            own.add(i, i, QStringLiteral("good %1").arg(i), i * 0.5);
        filled.set_value(&own.ds);
        copiedFuture.wait();
        for (int round = 0; round < 20; ++round) {
            own.ds.empty();
            for (int i = 0; i < 200; ++i)
                own.add(-i, i, QStringLiteral("other %1").arg(i));
        }
        refilled = true;
    });
    worker->start();
    DataSet *theirs = filled.get_future().get();
    mine.ds.copyFrom(*theirs);
    copied.set_value();
    double sum = 0;
    for (int round = 0; round < 20; ++round) {
        for (mine.ds.first(); !mine.ds.eof(); mine.ds.next())
            sum += mine.price.asFloat() + mine.name.asString().size();
        mine.ds.first();
        mine.ds.edit();
        mine.name.setAsString(QStringLiteral("edited"));
        mine.ds.post();
    }
    worker->wait();
    delete worker;
    EXPECT_TRUE(refilled);
    EXPECT_GT(sum, 0);
    EXPECT_EQ(mine.ds.recordCount(), 500);
    ASSERT_TRUE(mine.ds.locate(QStringLiteral("NumLot"), {499}));
    EXPECT_EQ(mine.name.asString(), QStringLiteral("good 499"));
}

TEST(DataSetHandlers, FireOnEveryAssignmentAndDetachByScope)
{
    Lots l;
    QList<int> seen;
    l.price.setOnChange([&](Field &f) { seen << int(f.asFloat()); });
    l.add(1, 1, QString(), 5);
    l.ds.edit();
    l.price.setAsFloat(5); // the same value fires again
    EXPECT_EQ(seen, (QList<int>{5, 5}));

    {
        HandlerDetach outer = l.price.detachOnChange();
        {
            HandlerDetach inner = l.price.detachOnChange();
            l.price.setAsFloat(6);
        }
        l.price.setAsFloat(7); // still detached by the outer guard
        HandlerDetach moved = std::move(outer);
        l.price.setAsFloat(8);
    }
    l.price.setAsFloat(9);
    EXPECT_EQ(seen, (QList<int>{5, 5, 9}));

    // A guard detaches also when its scope is left by a failure.
    try {
        HandlerDetach guard = l.price.detachOnChange(); // NOLINT(clang-analyzer-deadcode.DeadStores): held
        l.price.setAsFloat(10);
        throw zd::Exception(QStringLiteral("boom"));
    } catch (const zd::Exception &) {
    }
    l.price.setAsFloat(11);
    EXPECT_EQ(seen, (QList<int>{5, 5, 9, 11}));

    // A handler that fails: the value stays, the failure reaches the writer.
    l.price.setOnChange([](Field &) { throw zd::Exception(QStringLiteral("handler")); });
    EXPECT_THROW(l.price.setAsFloat(12), zd::Exception);
    EXPECT_EQ(l.price.asFloat(), 12.0);

    // A handler that replaces itself and writes another field of the record.
    int secondRuns = 0;
    l.price.setOnChange([&](Field &f) {
        l.name.setAsString(QStringLiteral("p%1").arg(f.asFloat()));
        f.setOnChange([&](Field &) { ++secondRuns; });
    });
    l.price.setAsFloat(13);
    l.price.setAsFloat(14);
    EXPECT_EQ(l.name.asString(), QStringLiteral("p13"));
    EXPECT_EQ(secondRuns, 1);
    l.ds.post();

    // No handler on copy or empty.
    seen.clear();
    l.price.setOnChange([&](Field &f) { seen << int(f.asFloat()); });
    DataSet other;
    other.addField(QStringLiteral("NumLot"), FieldType::Integer);
    other.addField(QStringLiteral("IdGood"), FieldType::Integer);
    other.addField(QStringLiteral("NameGood"), FieldType::String);
    Field &otherPrice = other.addField(QStringLiteral("Price"), FieldType::Float);
    other.append();
    otherPrice.setAsFloat(1);
    other.post();
    l.ds.copyFrom(other);
    l.ds.empty();
    EXPECT_TRUE(seen.isEmpty());
}

TEST(DataSetControls, NestedDisableGivesOneNotificationAtTheEnd)
{
    Lots l;
    for (int lot : {1, 2, 3})
        l.add(lot, lot);
    l.ds.first();
    QSignalSpy resets(&l.ds, &DataSet::reset);
    QSignalSpy moves(&l.ds, &DataSet::cursorMoved);
    QSignalSpy values(&l.ds, &DataSet::valueChanged);
    QSignalSpy inserts(&l.ds, &DataSet::rowInserted);

    // Nothing changed: nothing at the end.
    l.ds.disableControls();
    l.ds.enableControls();
    EXPECT_EQ(resets.count() + moves.count(), 0);

    // Only the cursor moved: one cursor notification from the first to the last position.
    {
        ControlsDisabled outer(l.ds);
        l.ds.next();
        l.ds.next();
    }
    ASSERT_EQ(moves.count(), 1);
    EXPECT_EQ(moves.at(0), (QList<QVariant>{0, 2}));
    EXPECT_EQ(resets.count(), 0);
    moves.clear();

    // Changes under nested disabling: one reset when the outer level ends, also on failure.
    try {
        ControlsDisabled outer(l.ds);
        l.ds.disableControls();
        l.add(4, 4);
        l.ds.edit();
        l.numLot.setAsInteger(40);
        l.ds.post();
        l.ds.enableControls();
        EXPECT_EQ(resets.count(), 0) << "still disabled by the outer level";
        throw zd::Exception(QStringLiteral("copy failed"));
    } catch (const zd::Exception &) {
    }
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(moves.count() + values.count() + inserts.count(), 0);
    EXPECT_FALSE(l.ds.controlsDisabled());
    l.ds.enableControls(); // unbalanced: ignored
    EXPECT_EQ(resets.count(), 1);

    // With controls enabled each change is told as it happens.
    l.ds.edit();
    l.numLot.setAsInteger(41);
    l.ds.post();
    l.ds.append();
    EXPECT_EQ(values.count(), 1);
    EXPECT_EQ(inserts.count(), 1);
    EXPECT_EQ(moves.count(), 1);
}

// A per-second rewrite of one column walks the cursor over the page and back with controls
// disabled: the views hear which records changed, once each, and nothing of the walk.
TEST(DataSetControls, ValueOnlyStretchReportsItsRecordsAndHidesACursorWalkThatComesBack)
{
    Lots l;
    for (int lot = 1; lot <= 6; ++lot)
        l.add(lot, lot, QString(), 1.0);
    l.ds.setRecNo(3);
    QSignalSpy resets(&l.ds, &DataSet::reset);
    QSignalSpy moves(&l.ds, &DataSet::cursorMoved);
    QSignalSpy values(&l.ds, &DataSet::valueChanged);
    QSignalSpy records(&l.ds, &DataSet::recordsChanged);
    const auto rewrite = [&](int pos, double price) {
        l.ds.setRecNo(pos + 1);
        l.ds.edit();
        l.price.setAsFloat(price);
        l.ds.post();
    };

    {
        ControlsDisabled quiet(l.ds);
        for (int pos : {4, 1, 2, 4})
            rewrite(pos, 2.0);
        // Two records written over and over: reported once each all the same.
        for (int i = 0; i < 100; ++i)
            rewrite(i % 2 == 0 ? 5 : 0, 3.0 + i);
        // A cancelled edit is a change of the record too.
        l.ds.setRecNo(4);
        l.ds.edit();
        l.ds.cancel();
        l.ds.locate(QStringLiteral("NumLot"), {3});
    }
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(moves.count(), 0) << "the cursor came back to where it stood";
    EXPECT_EQ(values.count(), 0);
    ASSERT_EQ(records.count(), 1);
    EXPECT_EQ(records.at(0).at(0).value<std::vector<int>>(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(l.ds.recNo(), 3);
    records.clear();

    // Ending on another record: its values first, then one cursor move.
    {
        ControlsDisabled quiet(l.ds);
        rewrite(5, 9.0);
    }
    ASSERT_EQ(records.count(), 1);
    EXPECT_EQ(records.at(0).at(0).value<std::vector<int>>(), std::vector<int>{5});
    ASSERT_EQ(moves.count(), 1);
    EXPECT_EQ(moves.at(0), (QList<QVariant>{2, 5}));
    EXPECT_EQ(resets.count(), 0);
    records.clear();
    moves.clear();

    // Values written and then the records changed as a whole: one reset, no record list.
    {
        ControlsDisabled quiet(l.ds);
        rewrite(1, 4.0);
        l.add(7, 7);
        rewrite(2, 4.0);
    }
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(records.count() + moves.count(), 0);
}

} // namespace
