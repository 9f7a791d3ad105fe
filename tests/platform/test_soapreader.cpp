// The SOAP reader on small hand-written envelopes: references at any depth and in any order,
// the guards against cycles, fan-out and nesting, scalar conversions, texts in pieces and texts
// longer than the reader's input chunks, and what follows the envelope.
#include "platform/soap/SoapReader.h"
#include "platform/sys/Exception.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace soap;

namespace {

const RecordDesc kItem{QStringLiteral("urn:T"),
                       QStringLiteral("TItem"),
                       {{QStringLiteral("p_ID"), Type::Int()},
                        {QStringLiteral("p_NAME"), Type::String()},
                        {QStringLiteral("p_PRICE"), Type::Double()},
                        {QStringLiteral("p_OK"), Type::Bool()}}};
const ArrayDesc kItems{QStringLiteral("urn:T"), QStringLiteral("TArr_TItem"), Type::Record(kItem)};
const RecordDesc kCard{QStringLiteral("urn:T"),
                       QStringLiteral("TCard"),
                       {{QStringLiteral("p_ID"), Type::Int()},
                        {QStringLiteral("p_ITEMS"), Type::Array(kItems)},
                        {QStringLiteral("p_MAIN"), Type::Record(kItem)}}};
const ArrayDesc kInts{QStringLiteral("urn:T"), QStringLiteral("TArr_Int"), Type::Int()};
const ArrayDesc kNested{QStringLiteral("urn:T"), QStringLiteral("TArr_Arr"), Type::Array(kInts)};

QByteArray envelope(const QByteArray &body, const QByteArray &header = {})
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:t=\"urn:T\">" +
           (header.isEmpty() ? QByteArray() : "<e:Header>" + header + "</e:Header>") + "<e:Body>" + body +
           "</e:Body></e:Envelope>";
}

QByteArray response(const QByteArray &parts, const QByteArray &siblings = {})
{
    return envelope("<m:GetCardResponse xmlns:m=\"urn:S\">" + parts + "</m:GetCardResponse>" + siblings);
}

Value readCard(const Envelope &env, const QString &part = QStringLiteral("Card"))
{
    Value v = Value::defaultOf(Type::Record(kCard));
    EXPECT_TRUE(env.readPart(part, Type::Record(kCard), v));
    return v;
}

Value item(int id, const QString &name, double price, bool ok)
{
    Value v;
    v.kind = Kind::Record;
    v.items = {Value::ofInt(id), Value::ofString(name), Value::ofDouble(price), Value::ofBool(ok)};
    return v;
}

// Runs `f`, which must fail with a message that holds `fragment`.
template<class F> void expectFailure(F f, const char *fragment)
{
    try {
        f();
        ADD_FAILURE() << "no failure, expected: " << fragment;
    } catch (const zd::Exception &e) {
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(fragment))) << e.message().toStdString();
    }
}

// A card whose array and records come as references: forward, backward, chained (a reference
// to an element that is itself a reference), and an item inline.
TEST(SoapReader, ReferencesAtAnyDepthAndInAnyOrder)
{
    const QByteArray xml = response(
        "<Card href=\"#c\"/><Other href=\"#alias\"/>",
        "<t:TItem "
        "id=\"i2\"><p_NAME>Ячмень</p_NAME><p_ID>2</p_ID><p_PRICE>7.5</p_PRICE><p_OK>0</p_OK></t:TItem>"
        "<t:TCard id=\"c\"><p_ID>10</p_ID><p_ITEMS href=\"#a\"/><p_MAIN href=\"#alias\"/></t:TCard>"
        "<t:TArr_TItem id=\"a\">"
        "<item href=\"#i1\"/><item href=\"#i2\"/>"
        "<item><p_ID>3</p_ID><p_NAME>Овёс &amp; "
        "&lt;рожь&gt;</p_NAME><p_PRICE>-0.25</p_PRICE><p_OK>true</p_OK></item>"
        "</t:TArr_TItem>"
        "<x id=\"alias\" href=\"#i1\"/>"
        "<t:TItem "
        "id=\"i1\"><p_ID>1</p_ID><p_NAME>Пшеница</p_NAME><p_PRICE>1250.5</p_PRICE><p_OK>1</p_OK></t:TItem>");
    const Envelope env = Envelope::parse(xml);
    EXPECT_EQ(env.bodyName(), QStringLiteral("GetCardResponse"));
    EXPECT_EQ(env.bodyNs(), QStringLiteral("urn:S"));
    EXPECT_EQ(env.partNames(), QStringList({QStringLiteral("Card"), QStringLiteral("Other")}));

    const Value card = readCard(env);
    ASSERT_EQ(card.items.size(), 3u);
    EXPECT_EQ(card.items[0].i, 10);
    ASSERT_EQ(card.items[1].items.size(), 3u);
    EXPECT_EQ(card.items[1].items[0], item(1, QStringLiteral("Пшеница"), 1250.5, true));
    EXPECT_EQ(card.items[1].items[1], item(2, QStringLiteral("Ячмень"), 7.5, false));
    EXPECT_EQ(card.items[1].items[2], item(3, QStringLiteral("Овёс & <рожь>"), -0.25, true));
    EXPECT_EQ(card.items[2], item(1, QStringLiteral("Пшеница"), 1250.5, true));

    Value other = Value::defaultOf(Type::Record(kItem));
    ASSERT_TRUE(env.readPart(QStringLiteral("Other"), Type::Record(kItem), other));
    EXPECT_EQ(other, item(1, QStringLiteral("Пшеница"), 1250.5, true));
}

// Element names and namespaces are matched by their whole text, also where the reader expects
// the name that followed last time and another of the same length comes (p_ID and p_OK), and
// where a namespace as long as the envelope's precedes the body.
TEST(SoapReader, NamesOutOfTheirUsualOrderAreReadAsTheyAre)
{
    const QByteArray xml =
        envelope("<m:GetCardResponse xmlns:m=\"urn:S\"><Card><p_ID>10</p_ID><p_ITEMS>"
                 "<item><p_ID>1</p_ID><p_NAME>a</p_NAME><p_PRICE>1.5</p_PRICE><p_OK>1</p_OK></item>"
                 "<item><p_OK>0</p_OK><p_PRICE>2.5</p_PRICE><p_NAME>b</p_NAME><p_ID>2</p_ID></item>"
                 "<item><p_ID>3</p_ID><p_OK>1</p_OK><p_NAME>c</p_NAME><p_PRICE>3.5</p_PRICE></item>"
                 "</p_ITEMS></Card></m:GetCardResponse>",
                 "<h:Key xmlns:h=\"http://schemas.xmlsoap.org/soap/envelopX/\">k</h:Key>");
    const Envelope env = Envelope::parse(xml);
    EXPECT_EQ(env.bodyName(), QStringLiteral("GetCardResponse"));
    const Value card = readCard(env);
    ASSERT_EQ(card.items[1].items.size(), 3u);
    EXPECT_EQ(card.items[1].items[0], item(1, QStringLiteral("a"), 1.5, true));
    EXPECT_EQ(card.items[1].items[1], item(2, QStringLiteral("b"), 2.5, false));
    EXPECT_EQ(card.items[1].items[2], item(3, QStringLiteral("c"), 3.5, true));
}

// A record part updates only the fields it holds; nil gives the zero value; an absent part
// leaves the caller's value alone; the result part has three names.
TEST(SoapReader, PartialRecordsNilAndAbsentParts)
{
    const QByteArray xml = response("<return>1</return>"
                                    "<Main><p_PRICE>2.5</p_PRICE><p_NAME xsi:nil=\"true\"/></Main>"
                                    "<Count xsi:nil=\"1\">5</Count>");
    const Envelope env = Envelope::parse(xml);
    Value main = item(7, QStringLiteral("прежнее"), 1, true);
    ASSERT_TRUE(env.readPart(QStringLiteral("Main"), Type::Record(kItem), main));
    EXPECT_EQ(main, item(7, QString(), 2.5, true));

    Value count = Value::ofInt(9);
    ASSERT_TRUE(env.readPart(QStringLiteral("Count"), Type::Int(), count));
    EXPECT_EQ(count.i, 0);

    Value absent = Value::ofString(QStringLiteral("как было"));
    EXPECT_FALSE(env.readPart(QStringLiteral("Missing"), Type::String(), absent));
    EXPECT_EQ(absent.s, QStringLiteral("как было"));

    Value result = Value::ofBool(false);
    ASSERT_TRUE(env.readResult(Type::Bool(), result));
    EXPECT_TRUE(result.b);
    for (const char *name : {"Result", "Return"}) {
        const Envelope other = Envelope::parse(response("<" + QByteArray(name) + ">false</" + name + ">"));
        Value r = Value::ofBool(true);
        ASSERT_TRUE(other.readResult(Type::Bool(), r)) << name;
        EXPECT_FALSE(r.b) << name;
    }
}

TEST(SoapReader, ScalarConversions)
{
    struct Case
    {
        QByteArray text;
        Type type;
        bool ok;
        Value expected;
    };
    const Case cases[] = {
        {" 42 ", Type::Int(), true, Value::ofInt(42)},
        {"-2147483648", Type::Int(), true, Value::ofInt(INT32_MIN)},
        {"2147483648", Type::Int(), false, {}},
        {"4.5", Type::Int(), false, {}},
        {"", Type::Int(), false, {}},
        {"1e3", Type::Double(), true, Value::ofDouble(1000)},
        {"-INF", Type::Double(), true, Value::ofDouble(-INFINITY)},
        {"1,5", Type::Double(), false, {}},
        {"inf", Type::Double(), false, {}},
        {"true", Type::Bool(), true, Value::ofBool(true)},
        {"0", Type::Bool(), true, Value::ofBool(false)},
        {"yes", Type::Bool(), false, {}},
        {" текст\r\n", Type::String(), true, Value::ofString(QStringLiteral(" текст\n"))},
        {"a&#13;&#10;b", Type::String(), true, Value::ofString(QStringLiteral("a\r\nb"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const Envelope env = Envelope::parse(response("<V>" + c.text + "</V>"));
        Value v = Value::defaultOf(c.type);
        if (c.ok) {
            ASSERT_TRUE(env.readPart(QStringLiteral("V"), c.type, v));
            EXPECT_EQ(v, c.expected);
        } else {
            EXPECT_THROW(env.readPart(QStringLiteral("V"), c.type, v), zd::Exception);
        }
    }
    const Envelope nan = Envelope::parse(response("<V>NaN</V>"));
    Value v = Value::ofDouble(0);
    ASSERT_TRUE(nan.readPart(QStringLiteral("V"), Type::Double(), v));
    EXPECT_TRUE(std::isnan(v.d));
}

// Numbers in the forms the writers use are read without Qt's conversion; every text must still
// read as Qt reads it: the same double to the bit, the same integer, or a failure where Qt fails.
TEST(SoapReader, NumbersReadAsQtReadsThem)
{
    const char *const doubles[] = {"0",
                                   "-0",
                                   "0.0",
                                   "-0.0",
                                   "850.25",
                                   "-1.5",
                                   "0.1",
                                   "0.3",
                                   "2.675",
                                   "1.005",
                                   "123456789012345",
                                   "-99999999999999.9",
                                   "0.000000000000001",
                                   "1234567890123456",
                                   "9007199254740993",
                                   "0.1234567890123456789",
                                   "41.529671359590973",
                                   "76550321682.30567235",
                                   "1E-5",
                                   "2.5e3",
                                   "+1.5",
                                   "1.",
                                   ".5",
                                   "-",
                                   "",
                                   "1.2.3",
                                   "12a",
                                   " 7.25 ",
                                   "--1",
                                   "1e400",
                                   "0x10",
                                   "\u0661"};
    for (const char *text : doubles) {
        SCOPED_TRACE(text);
        const Envelope env = Envelope::parse(response(QByteArray("<V>") + text + "</V>"));
        bool ok = false;
        const double qt = QString::fromUtf8(text).trimmed().toDouble(&ok);
        Value v = Value::ofDouble(0);
        if (ok && std::isfinite(qt)) {
            ASSERT_TRUE(env.readPart(QStringLiteral("V"), Type::Double(), v));
            EXPECT_EQ(std::signbit(v.d), std::signbit(qt));
            EXPECT_EQ(v.d, qt);
        } else {
            EXPECT_THROW(env.readPart(QStringLiteral("V"), Type::Double(), v), zd::Exception);
        }
    }
    const char *const integers[] = {"0",
                                    "-0",
                                    "+7",
                                    "007",
                                    "2147483647",
                                    "-2147483648",
                                    "2147483648",
                                    "123456789012345678",
                                    "1234567890123456789",
                                    "99999999999999999999",
                                    "+",
                                    "-",
                                    "1 2",
                                    "0x10",
                                    "12a",
                                    " -3 ",
                                    "+-1",
                                    "\u0661"};
    for (const char *text : integers) {
        SCOPED_TRACE(text);
        const Envelope env = Envelope::parse(response(QByteArray("<V>") + text + "</V>"));
        bool ok = false;
        const qlonglong qt = QString::fromUtf8(text).trimmed().toLongLong(&ok, 10);
        Value v = Value::ofInt(0);
        if (ok && qt >= INT32_MIN && qt <= INT32_MAX) {
            ASSERT_TRUE(env.readPart(QStringLiteral("V"), Type::Int(), v));
            EXPECT_EQ(v.i, qt);
        } else {
            EXPECT_THROW(env.readPart(QStringLiteral("V"), Type::Int(), v), zd::Exception);
        }
    }
}

// A value's text may come in pieces (CDATA, comments between); only the text before an
// element's first child is its own.
TEST(SoapReader, TextInPieces)
{
    const Envelope env = Envelope::parse(
        response("<A>раз<![CDATA[<два>]]><!-- примечание -->три</A><B>до<c>внутри</c>после</B>"));
    Value a = Value::ofString({});
    ASSERT_TRUE(env.readPart(QStringLiteral("A"), Type::String(), a));
    EXPECT_EQ(a.s, QStringLiteral("раз<два>три"));
    Value b = Value::ofString({});
    ASSERT_TRUE(env.readPart(QStringLiteral("B"), Type::String(), b));
    EXPECT_EQ(b.s, QStringLiteral("до"));
}

// Texts and answers far larger than any input buffer, with two-byte characters at every
// offset, read back exactly.
TEST(SoapReader, LongTextsReadExactly)
{
    QString longText;
    for (int k = 0; longText.size() < 300'000; ++k)
        longText += QStringLiteral("Поле %1\tзначение;").arg(k) + QString(k % 7, u'ж');
    QByteArray items;
    for (int k = 0; k < 3000; ++k)
        items += "<item><p_ID>" + QByteArray::number(k) + "</p_ID><p_NAME>Товар №" + QByteArray::number(k) +
                 " — ёлка</p_NAME></item>";
    const Envelope env = Envelope::parse(
        response("<Text>" + longText.toUtf8() + "</Text><Card><p_ITEMS>" + items + "</p_ITEMS></Card>"));
    Value text = Value::ofString({});
    ASSERT_TRUE(env.readPart(QStringLiteral("Text"), Type::String(), text));
    EXPECT_EQ(text.s, longText);
    const Value card = readCard(env);
    ASSERT_EQ(card.items[1].items.size(), 3000u);
    for (int k = 0; k < 3000; ++k) {
        ASSERT_EQ(card.items[1].items[size_t(k)].items[1].s, QStringLiteral("Товар №%1 — ёлка").arg(k));
        ASSERT_EQ(card.items[1].items[size_t(k)].items[0].i, k);
    }
}

// Hostile shapes end in zd::Exception, never in a crash, a hang or unbounded memory.
TEST(SoapReader, CyclesFanOutAndNestingAreRefused)
{
    // Data that refers to itself ends where the type does; references that only go round in a
    // circle are refused.
    const Value self = readCard(Envelope::parse(
        response("<Card href=\"#c\"/>", "<t:TCard id=\"c\"><p_MAIN href=\"#c\"/><p_ID>1</p_ID></t:TCard>")));
    EXPECT_EQ(self.items[2].items[0].i, 1);
    const Envelope circle = Envelope::parse(
        response("<Card href=\"#x\"/>", "<a id=\"x\" href=\"#y\"/><b id=\"y\" href=\"#x\"/>"));
    expectFailure([&] { readCard(circle); }, "зацикленные ссылки");

    // Nine levels of ten references each would be a billion values from a few hundred bytes.
    QByteArray levels;
    for (int level = 0; level < 9; ++level) {
        levels += "<t:A id=\"l" + QByteArray::number(level) + "\">";
        for (int k = 0; k < 10; ++k)
            levels += level == 8 ? QByteArray("<item>1</item>")
                                 : "<item href=\"#l" + QByteArray::number(level + 1) + "\"/>";
        levels += "</t:A>";
    }
    ArrayDesc deepest = kInts;
    std::vector<std::unique_ptr<ArrayDesc>> chain;
    Type type = Type::Array(deepest);
    for (int level = 0; level < 8; ++level) {
        chain.push_back(
            std::make_unique<ArrayDesc>(ArrayDesc{QStringLiteral("urn:T"), QStringLiteral("A"), type}));
        type = Type::Array(*chain.back());
    }
    const Envelope fan = Envelope::parse(response("<Deep href=\"#l0\"/>", levels));
    Value v = Value::defaultOf(type);
    expectFailure([&] { fan.readPart(QStringLiteral("Deep"), type, v); }, "слишком много ссылок");

    // Sharing within reason is fine: the same item referenced from every slot of a small array.
    const Envelope shared = Envelope::parse(
        response("<Rows href=\"#r\"/>",
                 "<t:TArr_Arr id=\"r\"><item href=\"#i\"/><item href=\"#i\"/><item href=\"#i\"/></t:TArr_Arr>"
                 "<t:TArr_Int id=\"i\"><item>4</item><item>5</item></t:TArr_Int>"));
    Value rows = Value::defaultOf(Type::Array(kNested));
    ASSERT_TRUE(shared.readPart(QStringLiteral("Rows"), Type::Array(kNested), rows));
    ASSERT_EQ(rows.items.size(), 3u);
    EXPECT_EQ(rows.items[2].items[1].i, 5);

    // Nesting deeper than any answer.
    const QByteArray deep =
        QByteArray(300, '<').replace("<", "<a>") + QByteArray(300, '>').replace(">", "</a>");
    expectFailure([&] { Envelope::parse(response(deep)); }, "слишком глубокая вложенность");
    // A reference to nothing fails when it is read, not before.
    const Envelope dangling = Envelope::parse(response("<Card href=\"#none\"/><Ok>1</Ok>"));
    Value ok = Value::ofInt(0);
    EXPECT_TRUE(dangling.readPart(QStringLiteral("Ok"), Type::Int(), ok));
    expectFailure([&] { readCard(dangling); }, "ссылка на отсутствующий элемент \"#none\"");
    // Only references inside the document are followed.
    expectFailure([&] { Envelope::parse(response("<Card href=\"http://example.invalid/c\"/>")); },
                  "неподдерживаемая ссылка");
}

TEST(SoapReader, NotSoapOrNotWellFormed)
{
    const QByteArray cases[] = {
        "",
        "<html><body>Service Unavailable</body></html>",
        "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Header/></e:Envelope>",
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one document on two lines
        "<?xml version=\"1.0\"?><!DOCTYPE e [<!ENTITY x \"xx\">]>"
        "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body>&x;</e:Body></e:Envelope>",
        response("<A>1</A>").chopped(5),
        response("<A>&unknown;</A>"),
    };
    for (const QByteArray &xml : cases) {
        SCOPED_TRACE(xml.toStdString());
        EXPECT_THROW(Envelope::parse(xml), zd::Exception);
    }
}

// By default nothing but blanks and comments may follow the envelope; a failure answer is read
// only up to the envelope's end.
TEST(SoapReader, WhatFollowsTheEnvelope)
{
    const QByteArray fault =
        envelope("<e:Fault><faultcode>e:Server</faultcode><faultstring>Отказ</faultstring></e:Fault>");
    EXPECT_NO_THROW(Envelope::parse(fault + "\r\n<!-- served by a proxy -->\n"));
    for (const QByteArray &tail :
         {QByteArray("<html/>"), QByteArray("\xff\xfe junk"), QByteArray("</e:Envelope>")}) {
        SCOPED_TRACE(tail.toStdString());
        EXPECT_THROW(Envelope::parse(fault + tail), zd::Exception);
        const Envelope lenient = Envelope::parse(fault + tail, Envelope::Trailing::Ignored);
        EXPECT_EQ(lenient.faultString(), QStringLiteral("Отказ"));
    }
    // What comes before the envelope's end is checked as ever.
    EXPECT_THROW(Envelope::parse(fault.chopped(3), Envelope::Trailing::Ignored), zd::Exception);
    EXPECT_THROW(Envelope::parse("<html>" + fault, Envelope::Trailing::Ignored), zd::Exception);
}

TEST(SoapReader, FaultAndHeaders)
{
    const Envelope fault = Envelope::parse(envelope(
        "<e:Fault><faultcode> e:Server </faultcode><faultstring>Сессия не найдена</faultstring></e:Fault>"));
    EXPECT_TRUE(fault.isFault());
    EXPECT_EQ(fault.faultCode(), QStringLiteral("e:Server"));
    EXPECT_EQ(fault.faultString(), QStringLiteral("Сессия не найдена"));

    // A header is found by its element name or by its xsi:type.
    const Envelope env = Envelope::parse(
        envelope("<m:R xmlns:m=\"urn:S\"/>",
                 "<H1 xsi:type=\"t:TItem\"><p_ID>5</p_ID></H1><t:TItem><p_ID>6</p_ID></t:TItem>"));
    EXPECT_FALSE(env.isFault());
    Value h = item(0, QStringLiteral("без изменений"), 0, false);
    ASSERT_TRUE(env.readHeader(QStringLiteral("TItem"), Type::Record(kItem), h));
    EXPECT_EQ(h, item(5, QStringLiteral("без изменений"), 0, false));
    EXPECT_FALSE(env.readHeader(QStringLiteral("TOther"), Type::Record(kItem), h));
}

} // namespace
