// The CryptoService protocol: request packets, signing-time texts, reply documents and the
// reply packet reader, without a network.
#include "components/login/services/ctcBase64Converter.h"
#include "components/login/services/ctcRequestsCreator.h"
#include "components/login/services/ctcResponseManager.h"
#include "components/login/services/ctcTimeManager.h"
#include "components/login/services/ctcWinsockNetworkManager.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/DayCount.h"
#include "platform/sys/Exception.h"
#include "platform/sys/Formats.h"
#include "tests/components/SigningTestSupport.h"
#include "tests/support/DayCountAt.h"

#include <QDomDocument>
#include <QDomElement>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using testsupport::at;

// A request packet taken apart by open() so that tests can check its header and its document
// separately. The parsed document is held beside its root element, so the tree the root belongs to
// stays alive as long as the packet is used.
struct Packet
{
    std::uint8_t type = 0;
    // The length as the header states it. It is not compared with the size of xml in open(); the
    // tests do that where it matters.
    std::uint32_t length = 0;
    QByteArray xml;
    QDomElement root;
    QDomDocument doc;
};

// Splits a packet into one type byte, four length bytes with the least significant first, and the
// document in the rest. A failed check in here is reported against the test that called it, and
// the function still returns what it has read.
Packet open(const QByteArray &packet)
{
    Packet p;
    // Five bytes are the whole header, so this is the least a packet can have. It has to be EXPECT
    // because the ASSERT macros return without a value and do not compile in a function that
    // returns a Packet.
    EXPECT_GE(packet.size(), 5);
    p.type = std::uint8_t(packet[0]);
    // The cast to an unsigned byte comes before the widening: a plain char may be signed, and 0xFF
    // would then spread ones over the higher bytes. A length of 300 arrives as 2C 01 00 00 and is
    // put together as 0x2C | 0x01 << 8.
    for (int k = 0; k < 4; ++k)
        p.length |= std::uint32_t(std::uint8_t(packet[1 + k])) << (8 * k);
    p.xml = packet.mid(5);
    // Parsing is itself a check: a special character left unescaped in a value, or a broken
    // encoding, makes setContent fail here before a test looks at an element.
    EXPECT_TRUE(p.doc.setContent(p.xml));
    p.root = p.doc.documentElement();
    return p;
}

// Gives the tag names of the direct children in document order. Texts and comments between them
// are skipped, and because the result is a list, comparing it checks the order and the number of
// elements as well as their names.
QStringList childNames(const QDomElement &root)
{
    QStringList names;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        names << e.tagName();
    return names;
}

TEST(CryptoServiceRequest, SignPacketBytesAndDocument)
{
    TRequestsCreatorForCS creator;
    const QString content(300, u'A'); // a document longer than 255 bytes shows the byte order
    // The password is handed over as windows-1251 bytes while the document is UTF-8, so it must be
    // converted on the way. Its &, < and > must also be escaped, or the document would not parse
    // in open().
    ASSERT_TRUE(creator.CreateBufForSignString(QStringLiteral("7F01AB"), zd::toWindows1251(u"пароль&<1>"),
                                               at(2024, 3, 5, 9, 7, 2), content));
    const QByteArray bytes = creator.BufferForPackage();
    EXPECT_EQ(creator.SizeBufferForPackage(), bytes.size());
    // A size above 261 means a document of more than 256 bytes, so the second length byte cannot
    // be zero. With a shorter document a mistake in the higher bytes could go unseen.
    ASSERT_GT(bytes.size(), 5 + 256);
    EXPECT_EQ(std::uint8_t(bytes[0]), 0x62);
    // The stated length covers the document alone, without the five header bytes. The expected
    // bytes are worked out from the real size, so the test does not depend on how long the markup
    // around the content is.
    const std::uint32_t n = bytes.size() - 5;
    EXPECT_EQ(std::uint8_t(bytes[1]), n & 0xFF);
    EXPECT_EQ(std::uint8_t(bytes[2]), (n >> 8) & 0xFF);
    // The document is well below 65536 bytes, so the two upper length bytes are zero. If the
    // length were written with its most significant byte first, these two would hold the value
    // instead.
    EXPECT_EQ(std::uint8_t(bytes[3]), 0);
    EXPECT_EQ(std::uint8_t(bytes[4]), 0);

    const Packet p = open(bytes);
    EXPECT_TRUE(p.xml.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
    EXPECT_EQ(p.root.tagName(), QStringLiteral("OperationRequest"));
    EXPECT_EQ(p.root.attribute(QStringLiteral("Type")), QStringLiteral("sign"));
    EXPECT_EQ(childNames(p.root), (QStringList{QStringLiteral("CertificateId"), QStringLiteral("Password"),
                                               QStringLiteral("SigningTime"), QStringLiteral("Content"),
                                               QStringLiteral("ReturnCertType")}));
    EXPECT_EQ(p.root.firstChildElement(QStringLiteral("CertificateId")).text(), QStringLiteral("7F01AB"));
    EXPECT_EQ(p.root.firstChildElement(QStringLiteral("Password")).text(), QStringLiteral("пароль&<1>"));
    // Month, day, hour, minute and second are written without leading zeros, so 09:07:02 on 5
    // March becomes 3-5T9:7:2.
    EXPECT_EQ(p.root.firstChildElement(QStringLiteral("SigningTime")).text(),
              QStringLiteral("2024-3-5T9:7:2Z"));
    EXPECT_EQ(p.root.firstChildElement(QStringLiteral("Content")).text(), content);
    EXPECT_EQ(p.root.firstChildElement(QStringLiteral("ReturnCertType")).text(), QStringLiteral("xml"));
}

// Runs the other operations through one table. The three certificate lists share type byte,
// operation name and children and differ only in the key usage mask, so the mask is the text that
// tells them apart.
TEST(CryptoServiceRequest, EveryOperationHasItsTypeByteAndChildren)
{
    // One operation: how to build it and what its packet must hold. The texts may be fewer than
    // the children; those that are given are matched from the first child on.
    struct Case
    {
        const char *what;
        std::function<void(TRequestsCreatorForCS &)> build;
        std::uint8_t type;
        QString operation;
        QStringList children;
        QStringList texts; // of the first children, as far as given
    };
    // A time whose parts all have two digits, so the expected text here does not depend on the
    // missing leading zeros that the sign packet test covers.
    const double now = at(2025, 12, 31, 23, 59, 59);
    const Case cases[] = {
        {"signing certificates",
         [](auto &c) { c.CreateBufForSignCertificateList(); },
         'a',
         QStringLiteral("privateKeysEnumeration"),
         {QStringLiteral("KeyUsageMask"), QStringLiteral("Restrictions"), QStringLiteral("ReturnCertType")},
         {QStringLiteral("0x80"), QStringLiteral("valid"), QStringLiteral("xml")}},
        {"all certificates",
         [](auto &c) { c.CreateBufForAllCertificateList(); },
         'a',
         QStringLiteral("privateKeysEnumeration"),
         {QStringLiteral("KeyUsageMask"), QStringLiteral("Restrictions"), QStringLiteral("ReturnCertType")},
         {QStringLiteral("0xFF")}},
        {"encryption certificates",
         [](auto &c) { c.CreateBufForCryptCertificateList(); },
         'a',
         QStringLiteral("privateKeysEnumeration"),
         {QStringLiteral("KeyUsageMask"), QStringLiteral("Restrictions"), QStringLiteral("ReturnCertType")},
         {QStringLiteral("0x08")}},
        {"verify",
         [](auto &c) { c.CreateBufForVerifySignature(QStringLiteral("YWJj"), QByteArray("MIIB+/=")); },
         'c',
         QStringLiteral("verify"),
         {QStringLiteral("Content"), QStringLiteral("Signature"), QStringLiteral("ReturnCertType")},
         {QStringLiteral("YWJj"), QStringLiteral("MIIB+/="), QStringLiteral("xml")}},
        {"envelope",
         [now](auto &c) {
             c.CreateBufForEnvelopSubscriberString(QStringLiteral("ID"), "pw", now, QStringLiteral("c3Vi"));
         },
         'd',
         QStringLiteral("envelopSubscriber"),
         {QStringLiteral("CertificateId"), QStringLiteral("Password"), QStringLiteral("SigningTime"),
          QStringLiteral("Subscriber")},
         {QStringLiteral("ID"), QStringLiteral("pw"), QStringLiteral("2025-12-31T23:59:59Z"),
          QStringLiteral("c3Vi")}},
        {"IAP",
         [](auto &c) { c.CreateBufForCreateIapString(QStringLiteral("c29hcA==")); },
         'e',
         QStringLiteral("createIAP"),
         {QStringLiteral("SOAP")},
         {QStringLiteral("c29hcA==")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new creator for each case keeps the buffer of one operation out of the next one's
        // result.
        TRequestsCreatorForCS creator;
        c.build(creator);
        const Packet p = open(creator.BufferForPackage());
        EXPECT_EQ(p.type, c.type);
        // Compares the header with the bytes that really follow it, so a length counted in
        // characters instead of UTF-8 bytes would show for a text that is not plain ASCII.
        EXPECT_EQ(p.length, std::uint32_t(p.xml.size()));
        EXPECT_EQ(p.root.attribute(QStringLiteral("Type")), c.operation);
        EXPECT_EQ(childNames(p.root), c.children);
        QDomElement e = p.root.firstChildElement();
        // Walks texts and elements in step. The list of all certificates gives a single text, so
        // there only the mask is compared and the loop ends before the other two children.
        for (const QString &text : c.texts) {
            EXPECT_EQ(e.text(), text);
            e = e.nextSiblingElement();
        }
    }
    // The Base64 contents say so.
    TRequestsCreatorForCS creator;
    creator.CreateBufForCreateIapString(QStringLiteral("eA=="));
    EXPECT_EQ(open(creator.BufferForPackage()).root.firstChildElement().attribute(QStringLiteral("Encoding")),
              QStringLiteral("Base64"));
}

// The signature may arrive as Base64 text or as raw bytes. The "verify" case above passes text in
// Base64 characters and finds it unchanged; raw bytes must be encoded first, since several of them
// may not stand in an XML document.
TEST(CryptoServiceRequest, BinarySignatureTravelsAsBase64)
{
    // The size is given because the sixth byte is zero: without it the array would end there and
    // hold five bytes instead of ten.
    const QByteArray der("\x30\x82\x01\x0a\x02\x00\x06\x09\x2a\x86", 10);
    TRequestsCreatorForCS creator;
    creator.CreateBufForVerifySignature(QStringLiteral("YWJj"), der);
    const Packet p = open(creator.BufferForPackage()); // still a well-formed document
    EXPECT_EQ(p.root.firstChildElement(QStringLiteral("Signature")).text(),
              QString::fromLatin1(der.toBase64()));
}

// Covers the range that a signing time is held to, from the start of 2000 to the last second of
// 2127. Values outside are moved to the nearer end instead of being refused, so the service is
// given a time inside the range whatever the input.
TEST(CryptoServiceTime, SigningTimeTextAndItsLimits)
{
    const TTimeManager tm;
    // Both sides of each limit are listed: 1999-12-31T23:59:59 moves up to 2000-1-1 and 2128-1-1
    // moves down to 2127-12-31T23:59:59. The huge and infinite values must be caught before they
    // are split into date parts, and NaN, which fails ordinary comparisons, has to land on the
    // lower limit.
    const std::pair<double, const char *> cases[] = {
        {at(2024, 3, 5, 9, 7, 2), "2024-3-5T9:7:2Z"},
        {at(2024, 3, 5, 9, 7, 2, 999), "2024-3-5T9:7:2Z"}, // milliseconds are dropped, not rounded
        {at(2024, 12, 31, 23, 59, 59), "2024-12-31T23:59:59Z"},
        {at(2000, 1, 1), "2000-1-1T0:0:0Z"},
        {at(1999, 12, 31, 23, 59, 59), "2000-1-1T0:0:0Z"},
        {at(1999, 6, 1), "2000-1-1T0:0:0Z"},
        {0, "2000-1-1T0:0:0Z"},
        {-700000, "2000-1-1T0:0:0Z"},
        {at(2127, 12, 31, 23, 59, 59), "2127-12-31T23:59:59Z"},
        {at(2128, 1, 1), "2127-12-31T23:59:59Z"},
        {at(2200, 7, 1, 12), "2127-12-31T23:59:59Z"},
        {1e300, "2127-12-31T23:59:59Z"},
        {std::numeric_limits<double>::infinity(), "2127-12-31T23:59:59Z"},
        {std::nan(""), "2000-1-1T0:0:0Z"},
    };
    for (const auto &[value, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(tm.FormattedTimeForCS(value), QString::fromLatin1(text));
    }
    // The form without colons puts underscores between the time parts and otherwise follows the
    // same pattern.
    EXPECT_EQ(tm.ConvertWithoutColon(at(2024, 3, 5, 9, 7, 2)), QStringLiteral("2024-3-5T9_7_2Z"));
    // The limits do not apply to this form: a date in 1999 keeps its year here, while
    // FormattedTimeForCS turns the same value into 2000-1-1.
    EXPECT_EQ(tm.ConvertWithoutColon(at(1999, 6, 1)), QStringLiteral("1999-6-1T0_0_0Z"));
}

// Reads dates whose format the caller names. An empty text is no error and gives 0, while a text
// that does not fit the format throws, so callers must be ready for both.
TEST(CryptoServiceTime, ServiceDatesRead)
{
    const TTimeManager tm;
    EXPECT_EQ(tm.ConvertDateTimeStringToTDateTime(QString(), QStringLiteral("yyyy-mm-dd")), 0);
    EXPECT_EQ(tm.ConvertDateTimeStringToTDateTime(QStringLiteral("2024-03-05"), QStringLiteral("yyyy-mm-dd")),
              at(2024, 3, 5));
    EXPECT_EQ(tm.ConvertDateTimeStringToTDateTime(QStringLiteral("05-03-2024"), QStringLiteral("dd-mm-yyyy")),
              at(2024, 3, 5));
    // The service may name its format in capitals.
    EXPECT_EQ(tm.ConvertDateTimeStringToTDateTime(QStringLiteral("05-03-2024"), QStringLiteral("DD-MM-YYYY")),
              at(2024, 3, 5));
    // A time after the date is read too, although the format names only the date. Cutting the text
    // off at the length of the format would lose the 09:07:02.
    EXPECT_EQ(tm.ConvertDateTimeStringToTDateTime(QStringLiteral("2024-03-05T09:07:02Z"),
                                                  QStringLiteral("yyyy-mm-dd")),
              at(2024, 3, 5, 9, 7, 2));
    // The separators must match the format: dots are not accepted where it has hyphens, and the
    // order of the parts is not guessed from the text.
    EXPECT_THROW(
        tm.ConvertDateTimeStringToTDateTime(QStringLiteral("05.03.2024"), QStringLiteral("yyyy-mm-dd")),
        zd::Exception);
    // The date itself is correct here; what follows it must be a readable time, so the stray
    // letters make the whole text fail instead of being ignored.
    EXPECT_THROW(
        tm.ConvertDateTimeStringToTDateTime(QStringLiteral("2024-03-05ZZ"), QStringLiteral("yyyy-mm-dd")),
        zd::Exception);
}

// Reply documents -------------------------------------------------------------------------

const QByteArray kDecl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// Reads a certificate list with a new TResponseManager, so no state passes from one document to
// the next. The size is handed over separately and is here the full size of the buffer.
bool readList(const QByteArray &xml, TArrayCertificateInfo &list, QString &error)
{
    return TResponseManager().XmlBufWithCertificatesToCertificateList(xml, xml.size(), list, error);
}

// For documents that must be refused: checks that the reader returned false and left no
// certificates behind, then gives the message for the caller to compare.
QString listError(const QByteArray &xml)
{
    TArrayCertificateInfo list;
    QString error;
    EXPECT_FALSE(readList(xml, list, error));
    EXPECT_TRUE(list.empty());
    return error;
}

// Wraps certificates in a complete list reply. ValidAmount is a text and goes in as given, so
// tests can pass a negative amount or one that is no number.
QByteArray certificates(const QByteArray &validAmount, const QByteArray &inner)
{
    return kDecl + "<OperationResponse Type=\"privateKeysEnumeration\"><Certificates ValidAmount=\"" +
           validAmount + "\">" + inner + "</Certificates></OperationResponse>";
}

// The smallest certificate that can be told from another: a subject with only its common name,
// which lands in SubjectCommonName.
QByteArray namedCertificate(const QByteArray &cn)
{
    return "<Certificate><Subject><A Oid=\"2.5.4.3\">" + cn + "</A></Subject></Certificate>";
}

// Shows the checks that come before a reader looks for its own elements, in their order: the root
// directly after the declaration, its tag name, its Type attribute, then an error report. The
// first check that fails decides the message.
TEST(CryptoServiceReply, EveryReplyIsCheckedFirst)
{
    const QString noRoot = QStringLiteral("НЕ удалось получить корневой элемент из xml: ");
    // Even a comment or a DOCTYPE between the declaration and the root counts as a missing root.
    // Names are case-sensitive, so "type" is not "Type". The text of an error report loses line
    // feeds and tabs at its ends but keeps its blank, which is why one expected message ends with
    // a blank.
    const std::pair<QByteArray, QString> cases[] = {
        {"<OperationResponse Type=\"x\"/>", noRoot},
        {kDecl + "<!-- before --><OperationResponse Type=\"x\"/>", noRoot},
        {kDecl + "<!DOCTYPE OperationResponse><OperationResponse Type=\"x\"/>", noRoot},
        {kDecl + "<Response Type=\"x\"/>", QStringLiteral("НЕ удалось найти тэг: OperationResponse")},
        {kDecl + "<OperationResponse type=\"x\"/>",
         QStringLiteral("НЕ удалось определить тип ответа от CryptoService")},
        {kDecl + "<OperationResponse Type=\"errorReport\"/>",
         QStringLiteral("НЕ удалось прочесть ошибку от CryptoService")},
        {kDecl + "<OperationResponse Type=\"errorReport\"><Error>\n\tКлюч не найден "
                 "\t\n</Error><X>y</X></OperationResponse>",
         QStringLiteral("Ключ не найден ")},
        {kDecl + "<OperationResponse Type=\"errorReport\">Нет ключа</OperationResponse>",
         QStringLiteral("Нет ключа")},
        // not a document at all, and bytes that are not UTF-8
        {"garbage", QStringLiteral("Ошибка при получении списка сертификатов из xml-буфера. ")},
        {kDecl + "<OperationResponse Type=\"x\">\xff\xfe</OperationResponse>",
         QStringLiteral("Ошибка при получении списка сертификатов из xml-буфера. ")},
        {QByteArray(), QStringLiteral("Ошибка при получении списка сертификатов из xml-буфера. ")},
    };
    for (const auto &[xml, message] : cases) {
        SCOPED_TRACE(xml.toStdString());
        EXPECT_EQ(listError(xml), message);
    }

    // The same checks hold for every reader; an error report of a sign reply gives the service's text.
    QByteArray signature("old");
    TCertificateInfo info;
    QString error;
    const QByteArray report =
        kDecl + "<OperationResponse Type=\"errorReport\"><Error>Неверный пароль</Error></OperationResponse>";
    EXPECT_FALSE(TResponseManager().GetSignatureAndCertificateInfoFromXmlBuff(report, report.size(),
                                                                              signature, info, error));
    EXPECT_EQ(error, QStringLiteral("Неверный пароль"));
    EXPECT_EQ(signature, QByteArray("old"));
}

TEST(CryptoServiceReply, DocumentsAreReadAsUtf8WhateverTheirDeclarationSays)
{
    // certificates() brings its own declaration, so mid() cuts that off and another one naming
    // windows-1251 takes its place. The bytes themselves stay UTF-8.
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>" +
                           certificates("1", namedCertificate("Иванов")).mid(kDecl.size());
    TArrayCertificateInfo list;
    QString error;
    ASSERT_TRUE(readList(xml, list, error)) << error.toStdString();
    ASSERT_EQ(list.size(), 1u);
    // Obeying the declaration would turn the twelve UTF-8 bytes of the name into twelve wrong
    // characters. Read as UTF-8 they are six letters, which are then stored as six windows-1251
    // bytes.
    EXPECT_EQ(list[0].SubjectCommonName, zd::toWindows1251(u"Иванов"));
}

// The amount is an upper limit and not a promise: the list ends at the amount or at the last
// certificate, whichever comes first. Zero and negative amounts give an empty list, and that still
// counts as success.
TEST(CryptoServiceReply, ValidAmountLimitsTheList)
{
    // The element and the text between the certificates must not use up the amount. With "2" the
    // result is A and B; if <Other/> were counted, B would be missing.
    const QByteArray three =
        namedCertificate("A") + "<Other/>" + namedCertificate("B") + "text" + namedCertificate("C");
    const struct
    {
        QByteArray amount;
        QByteArray inner;
        QList<QByteArray> names;
    } cases[] = {
        {"2", three, {"A", "B"}},
        {"3", namedCertificate("A") + namedCertificate("B"), {"A", "B"}},
        {"0", three, {}},
        {"-1", three, {}},
        {"5", three, {"A", "B", "C"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.amount.toStdString());
        TArrayCertificateInfo list;
        QString error;
        ASSERT_TRUE(readList(certificates(c.amount, c.inner), list, error)) << error.toStdString();
        QList<QByteArray> names;
        for (const auto &info : list)
            names << info.SubjectCommonName;
        EXPECT_EQ(names, c.names);
        EXPECT_TRUE(error.isEmpty());
    }
}

TEST(CryptoServiceReply, CertificateListFailures)
{
    // The message has no blank between the attribute name and the word after it. Comparisons are
    // exact, so the text has to be kept as it stands.
    const QString missingAttribute =
        QStringLiteral("НЕ удалось найти aтрибут: ValidAmountв тэге: Certificates");
    EXPECT_EQ(missingAttribute[17], QLatin1Char('a')); // a Latin letter in the service's text
    const std::pair<QByteArray, QString> cases[] = {
        {kDecl + "<OperationResponse Type=\"x\"/>", QStringLiteral("НЕ удалось найти тэг: Certificates")},
        {kDecl + "<OperationResponse Type=\"x\"><Certificates/></OperationResponse>", missingAttribute},
        {kDecl + "<OperationResponse Type=\"x\">text<Certificates ValidAmount=\"1\"/></OperationResponse>",
         missingAttribute},
        {certificates("two", namedCertificate("A")),
         QStringLiteral("Ошибка при получении списка сертификатов из xml-буфера. ")},
        // a date that does not read empties the whole list
        {certificates(
             "2",
             namedCertificate("A") +
                 "<Certificate><CertificateValidity><NotBefore>31.12.2024</NotBefore></CertificateValidity>"
                 "</Certificate>"),
         QStringLiteral("Ошибка при заполнении списка сертификатов")},
    };
    // In the last case certificate A has been read correctly before the date of the second one
    // fails. listError() still demands an empty list, so a caller never gets part of a list
    // together with an error.
    for (const auto &[xml, message] : cases) {
        SCOPED_TRACE(xml.toStdString());
        EXPECT_EQ(listError(xml), message);
    }
}

// One certificate with every part, written as the service would.
const QByteArray kFullCertificate = R"(<Certificate>
  <CertificateValidity><NotBefore>2024-01-15</NotBefore><NotAfter>2026-01-14</NotAfter></CertificateValidity>
  <Subject>
    <Attr OID="2.5.4.3">
	Петров Пётр	
</Attr>
    <Attr Oid="2.5.4.30">not a wanted OID</Attr>
    <Attr oid="2.5.4.10"> ООО «Зерно» </Attr>
    <Attr Oid="2.5.4.6">BY</Attr>
    <Attr Oid="2.5.4.8">Минская</Attr>
    <Attr Oid="1.3.6.1.4.1.12156.2.2.5">Минский р-н</Attr>
    <Attr Oid="2.5.4.7">Минск</Attr>
    <Attr Oid="2.5.4.9">ул. Полевая, 1</Attr>
    <Attr Oid="2.5.4.17">220000</Attr>
    <Attr Oid="2.5.4.12">директор</Attr>
    <Attr Oid="2.5.4.11">отдел</Attr>
    <Attr Oid="2.5.4.4">Петров</Attr>
    <Attr Oid="2.5.4.41">Пётр Петрович</Attr>
    <Attr Oid="1.3.6.1.4.1.12156.2.2.17">паспорт</Attr>
    <Attr Oid="2.5.4.3">second common name</Attr>
  </Subject>
  <Issuer>
    <Attr Oid="2.5.4.3">УЦ</Attr><Attr Oid="2.5.4.10">РУП</Attr><Attr Oid="2.5.4.6">BY</Attr>
    <Attr Oid="2.5.4.8">Минская</Attr><Attr Oid="2.5.4.7">Минск</Attr><Attr Oid="2.5.4.9">пр. 1</Attr>
    <Attr Oid="1.2.840.113549.1.9.1">ca@example</Attr>
  </Issuer>
  <Extensions>
    <Ext Oid="2.5.29.14">AB12CD</Ext>
    <Ext Oid="2.5.29.35">keyid:01</Ext><Ext Oid="2.5.29.19">CA:FALSE</Ext><Ext Oid="2.5.29.15">Digital Signature</Ext>
    <Ext Oid="2.5.29.37">TLS Web Client</Ext>
    <Ext Oid="1.3.6.1.4.1.12656.104.3"></Ext>
    <Ext Oid="1.2.112.1.3.1.1.1.4.1">190000001</Ext>
    <Ext Oid="1.2.112.1.2.1.1.1.1.2">not this one</Ext>
    <Ext Oid="1.2.112.1.2.1.1.1.1.1">MP1234567</Ext>
    <Ext Oid="1.3.6.1.4.1.12156.2.2.2.1">Устав</Ext>
    <Ext Oid="1.3.6.1.4.1.12156.2.2.2.3">01-02-2024</Ext>
    <contact-Procuration>
      <P Oid="1.3.6.1.4.1.12156.2.2.2.1">not this one</P>
      <P Oid="1.3.6.1.4.1.12156.2.2.2.2">15</P>
      <P Oid="1.3.6.1.4.1.12156.2.2.2.4">03-02-2024</P>
    </contact-Procuration>
    <Procuration>
      <ProcurationNumber>not this one</ProcurationNumber>
      <PrivilegesEndTime>2025-12-31</PrivilegesEndTime>
    </Procuration>
    <ExtKeyUsage><PrivatePerson Description="not this one"/></ExtKeyUsage>
    <LegalStatus><SmallUndertaker Description="ИП"/><ArtificalPerson Description="Юридическое лицо"/></LegalStatus>
    <ZERNO-TradePermissions><ZERNO-VisitorPermission/></ZERNO-TradePermissions>
  </Extensions>
  <SubjectPublicKeyInfo><PublicKey></PublicKey><SignPublicKey>04AABB</SignPublicKey></SubjectPublicKeyInfo>
</Certificate>)";

// Reads one certificate in which many values occur twice or in the wrong place, so each expected
// value also shows which source wins. The texts "not this one" mark entries that must lose.
TEST(CryptoServiceReply, CertificateFilledWithItsFallbacks)
{
    TArrayCertificateInfo list;
    QString error;
    ASSERT_TRUE(readList(certificates("1", kFullCertificate), list, error)) << error.toStdString();
    ASSERT_EQ(list.size(), 1u);
    const TCertificateInfo &c = list[0];
    // Most text properties hold windows-1251 bytes, so expected values with Cyrillic letters are
    // converted before comparing. Plain ASCII is the same in both encodings and is compared
    // directly.
    const auto ansi = [](const char16_t *text) { return zd::toWindows1251(QStringView(text)); };

    EXPECT_EQ(c.ValidFrom, at(2024, 1, 15));
    EXPECT_EQ(c.ValidTo, at(2026, 1, 14));
    EXPECT_EQ(c.SubjectCommonName, ansi(u"Петров Пётр"));         // line feeds and tabs at the ends go
    EXPECT_EQ(c.SubjectOrganizationName, ansi(u" ООО «Зерно» ")); // blanks stay
    EXPECT_EQ(c.SubjectCountryName, "BY");
    EXPECT_EQ(c.SubjectRegion, ansi(u"Минская"));
    EXPECT_EQ(c.SubjectDistrict, ansi(u"Минский р-н"));
    EXPECT_EQ(c.SubjectCity, ansi(u"Минск"));
    EXPECT_EQ(c.SubjectStreet, ansi(u"ул. Полевая, 1"));
    EXPECT_EQ(c.SubjectZip, "220000");
    EXPECT_EQ(c.SubjectTitle, ansi(u"директор"));
    EXPECT_EQ(c.SubjectOrganizationUnit, ansi(u"отдел"));
    EXPECT_EQ(c.SubjectSurName, ansi(u"Петров"));
    EXPECT_EQ(c.SubjectSubjectName, ansi(u"Пётр Петрович"));
    EXPECT_EQ(c.PassportInfo, ansi(u"паспорт"));

    EXPECT_EQ(c.IssuerCommonName, ansi(u"УЦ"));
    EXPECT_EQ(c.IssuerOrganizationName, ansi(u"РУП"));
    EXPECT_EQ(c.IssuerCountryName, "BY");
    EXPECT_EQ(c.IssuerRegion, ansi(u"Минская"));
    EXPECT_EQ(c.IssuerCity, ansi(u"Минск"));
    EXPECT_EQ(c.IssuerStreet, ansi(u"пр. 1"));
    EXPECT_EQ(c.IssuerMail, "ca@example");

    EXPECT_EQ(c.IDCertificate, QStringLiteral("AB12CD"));
    EXPECT_EQ(c.Keyldentifier, "AB12CD");
    EXPECT_EQ(c.IssuerKeyldentifier, "keyid:01");
    EXPECT_EQ(c.SubjectType, "CA:FALSE");
    EXPECT_EQ(c.KeyUsage, "Digital Signature");
    EXPECT_EQ(c.ExtendedKeyUsage, "TLS Web Client");
    // An entry that is present but empty does not end the search: the one before this in the
    // document has no text and is passed over.
    EXPECT_EQ(c.UNP, "190000001");                       // the first non-empty of the four entries
    EXPECT_EQ(c.PassportSerial, "MP1234567");            // the second entry when the first is absent
    EXPECT_EQ(c.SubjectCredentialDocum, ansi(u"Устав")); // the extension's own entry wins
    // The number is also given in Procuration, which is asked only when the sources before it have
    // nothing. The extension's own entries have no number, so 15 from contact-Procuration is
    // taken.
    EXPECT_EQ(c.SubjectCredentialNum, "15");             // then contact-Procuration
    // Dates from these entries are read with the day first. 01-02-2024 is 1 February; with the
    // month first it would silently become 2 January.
    EXPECT_EQ(c.SubjectCredentialDate, at(2024, 2, 1));
    EXPECT_EQ(c.SubjectCredentialDateBegin, at(2024, 2, 3));
    EXPECT_EQ(c.SubjectCredentialDateEnd, at(2025, 12, 31));   // then Procuration, "yyyy-mm-dd"
    // ArtificalPerson gives the form although SmallUndertaker stands before it in the same
    // element.
    EXPECT_EQ(c.IncorporationForm, ansi(u"Юридическое лицо")); // LegalStatus before ExtKeyUsage
    // The permission is an empty element: its presence alone sets the flag, and no text or
    // attribute is read from it.
    EXPECT_TRUE(c.IsCanBeVisitor);
    // PublicKey is there but empty, so the value comes from SignPublicKey.
    EXPECT_EQ(c.PublicKey, "04AABB");
}

// Separates two kinds of absence. A part missing from the certificate leaves its properties as
// they were, while a part that is present rewrites its properties, including those it has no entry
// for. A reused object can therefore carry values of an earlier certificate.
TEST(CryptoServiceReply, MissingPartsLeaveTheirPropertiesAlone)
{
    // Only a subject: the validity, issuer, extensions and key keep what the object held.
    TCertificateInfo info;
    // These values could not come from the document below, so whatever is still there afterwards
    // was not written by the reader.
    info.ValidFrom = 1;
    info.IssuerCommonName = "issuer";
    info.IDCertificate = QStringLiteral("kept");
    info.IsCanBeVisitor = true;
    info.SubjectCountryName = "XX";
    info.PublicKey = "key";
    const QByteArray xml =
        kDecl + "<OperationResponse Type=\"sign\"><Certificate><Subject><A Oid=\"2.5.4.3\">Имя</A></Subject>"
                "</Certificate><Signature>TUlJ</Signature></OperationResponse>";
    QByteArray signature;
    QString error;
    ASSERT_TRUE(TResponseManager().GetSignatureAndCertificateInfoFromXmlBuff(xml, xml.size(), signature, info,
                                                                             error));
    // The signature is passed on in the Base64 form of the reply; decoding is left to the caller.
    EXPECT_EQ(signature, "TUlJ");
    EXPECT_EQ(info.SubjectCommonName, zd::toWindows1251(u"Имя"));
    EXPECT_EQ(info.SubjectCountryName, ""); // within a present part an absent entry empties
    EXPECT_EQ(info.ValidFrom, 1);
    EXPECT_EQ(info.IssuerCommonName, "issuer");
    EXPECT_EQ(info.IDCertificate, QStringLiteral("kept"));
    EXPECT_TRUE(info.IsCanBeVisitor);
    EXPECT_EQ(info.PublicKey, "key");

    // A new certificate without extensions has no identifier and is no visitor; present
    // extensions without the permission set it back to false.
    TCertificateInfo fresh;
    fresh.IsCanBeVisitor = true;
    const QByteArray withExtensions = kDecl + "<OperationResponse Type=\"sign\"><Certificate><Extensions>"
                                              "<ZERNO-TradePermissions/></Extensions></Certificate>"
                                              "<Signature>x</Signature></OperationResponse>";
    ASSERT_TRUE(TResponseManager().GetSignatureAndCertificateInfoFromXmlBuff(
        withExtensions, withExtensions.size(), signature, fresh, error));
    EXPECT_FALSE(fresh.IsCanBeVisitor);
    // The extensions are present but hold no key identifier, so the identifier is empty and not
    // merely untouched.
    EXPECT_TRUE(fresh.IDCertificate.isEmpty());
}

// Uses the subject's country as a probe for how the text of an element is read. Blanks belong to
// the value, and only line feeds and tabs at its ends are layout. CDATA reaches the reader even
// when it is white space alone, unlike ordinary text.
TEST(CryptoServiceReply, ElementTextTrimsOnlyLineFeedsAndTabs)
{
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"\n\tabc\n\t", "abc"},
        {" abc ", " abc "},
        {"\t\n", ""},                 // white space alone is no text to the parser
        {"<![CDATA[\t\n]]>", "\t\n"}, // nothing but line feeds and tabs stays as it is
        {"", ""},
        {"<![CDATA[ <c> ]]>", " <c> "},
        {"<b>inner</b>", ""}, // the first child is no text
    };
    for (const auto &[inner, expected] : cases) {
        SCOPED_TRACE(inner.toStdString());
        TArrayCertificateInfo list;
        QString error;
        // Wrong or empty content is no failure: each of these documents reads successfully and
        // only the value differs.
        ASSERT_TRUE(readList(certificates("1", "<Certificate><Subject><A Oid=\"2.5.4.6\">" + inner +
                                                   "</A></Subject></Certificate>"),
                             list, error));
        EXPECT_EQ(list.at(0).SubjectCountryName, expected);
    }
}

// The certificate is looked for before the signature, so a reply with only a signature complains
// about the certificate. A signature of line feeds and tabs alone counts as missing, and an
// unreadable date gives the general message of this reader.
TEST(CryptoServiceReply, SignReplyFailures)
{
    const std::pair<QByteArray, QString> cases[] = {
        {"<Signature>abc</Signature>", QStringLiteral("НЕ удалось найти тэг: Certificate")},
        {"<Certificate/>", QStringLiteral("НЕ удалось извлечь подпись из ответа CryptoService ")},
        {"<Certificate/><Signature>\n\t</Signature>",
         QStringLiteral("НЕ удалось извлечь подпись из ответа CryptoService ")},
        {"<Certificate><CertificateValidity><NotAfter>x</NotAfter></CertificateValidity></Certificate>"
         "<Signature>abc</Signature>",
         QStringLiteral("Ошибка при получении подписи и информации о сертификате из xml-буфера")},
    };
    for (const auto &[inner, message] : cases) {
        SCOPED_TRACE(inner.toStdString());
        const QByteArray xml = kDecl + "<OperationResponse Type=\"sign\">" + inner + "</OperationResponse>";
        QByteArray signature;
        TCertificateInfo info;
        QString error;
        // No message in the table is empty, so false is expected in each case.
        EXPECT_EQ(TResponseManager().GetSignatureAndCertificateInfoFromXmlBuff(xml, xml.size(), signature,
                                                                               info, error),
                  message.isEmpty());
        EXPECT_EQ(error, message);
    }
}

// The verdict is compared without regard to case but also without trimming: "YES" is valid, while
// " yes" with a leading blank is not. Anything unknown falls on the side of invalid.
TEST(CryptoServiceReply, OnlyAnExplicitYesIsValid)
{
    const struct
    {
        QByteArray certificateValid;
        QByteArray signatureValid;
        bool certificate;
        bool signature;
    } cases[] = {
        {"yes", "YES", true, true},     {"Yes", "no", true, false}, {"no", "yes", false, true},
        {"maybe", "1", false, false}, // anything but "yes" is no verdict of validity
        {" yes", "true", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.certificateValid.toStdString() + "/" + c.signatureValid.toStdString());
        const QByteArray xml =
            kDecl + "<OperationResponse Type=\"verify\"><Certificate/><CertificateValid>" +
            c.certificateValid +
            "</CertificateValid><CertificateValidDescription>Сертификат отозван"
            "</CertificateValidDescription><SignatureValid>" +
            c.signatureValid +
            "</SignatureValid><SignatureValidDescription>Подпись неверна</SignatureValidDescription>"
            "<SigningTime>2024-03-05T09:07:02Z</SigningTime></OperationResponse>";
        TVerifyInfo verify;
        TCertificateInfo info;
        QString error;
        // The result says only that the reply could be read. It is true even when both verdicts
        // are negative, so a caller must look at the fields of TVerifyInfo before accepting a
        // signature.
        ASSERT_TRUE(TResponseManager().GetVerifyInfoAndCertificateInfoFromXmlBuff(xml, xml.size(), verify,
                                                                                  info, error));
        EXPECT_EQ(verify.CertificateValid, c.certificate);
        EXPECT_EQ(verify.SignatureValid, c.signature);
        // The reply carries both descriptions in each case, but one is taken over only with a
        // negative verdict. A valid certificate or signature therefore leaves its description
        // empty.
        EXPECT_EQ(verify.CertificateValidDescription,
                  c.certificate ? QString() : QStringLiteral("Сертификат отозван"));
        EXPECT_EQ(verify.SignatureValidDescription,
                  c.signature ? QString() : QStringLiteral("Подпись неверна"));
        EXPECT_EQ(verify.SigningDate, at(2024, 3, 5, 9, 7, 2));
    }

    // A missing verdict is a failure of reading, unlike an unknown one, which counts as invalid.
    // The certificate's verdict is asked for before the signature's, and the Certificate element
    // is needed even when a verdict is there.
    const std::pair<QByteArray, QString> failures[] = {
        {"<Certificate/><SignatureValid>yes</SignatureValid>",
         QStringLiteral("НЕ удалось извлечь валидность сертификата из ответа CryptoService ")},
        {"<Certificate/><CertificateValid>yes</CertificateValid>",
         QStringLiteral("НЕ удалось извлечь валидность подписи из ответа CryptoService ")},
        {"<CertificateValid>yes</CertificateValid>", QStringLiteral("НЕ удалось найти тэг: Certificate")},
    };
    for (const auto &[inner, message] : failures) {
        const QByteArray xml = kDecl + "<OperationResponse Type=\"verify\">" + inner + "</OperationResponse>";
        TVerifyInfo verify;
        TCertificateInfo info;
        QString error;
        EXPECT_FALSE(TResponseManager().GetVerifyInfoAndCertificateInfoFromXmlBuff(xml, xml.size(), verify,
                                                                                   info, error));
        EXPECT_EQ(error, message);
    }
}

TEST(CryptoServiceReply, EnvelopeAndIapReplies)
{
    // Returns only the error text. It starts empty on each call, so an empty result means that the
    // reader had nothing to report.
    const auto soap = [](const QByteArray &inner, QByteArray *stream) {
        const QByteArray xml =
            kDecl + "<OperationResponse Type=\"envelopSubscriber\">" + inner + "</OperationResponse>";
        QString error;
        TResponseManager().GetSoapFromXmlBuff(xml, xml.size(), stream, error);
        return error;
    };
    QByteArray stream;
    EXPECT_EQ(soap("<SOAP Encoding=\"Base64\">c29hcA==</SOAP>", &stream), QString());
    // The content stays in Base64, as with the signature: the reader checks that the encoding is
    // named but does not decode.
    EXPECT_EQ(stream, "c29hcA==");
    EXPECT_EQ(soap("<SOAP>c29hcA==</SOAP>", &stream), QStringLiteral("НЕизвестная кодировка контента"));
    // The name of the encoding must match exactly, including its capital letter; a missing
    // attribute gives the same message.
    EXPECT_EQ(soap("<SOAP Encoding=\"base64\">c29hcA==</SOAP>", &stream),
              QStringLiteral("НЕизвестная кодировка контента"));
    EXPECT_EQ(soap("<SOAP Encoding=\"Base64\"/>", &stream),
              QStringLiteral("НЕ удалось извлечь soap из ответа CryptoService "));
    // The document is correct here; it is the missing target that is reported, as an error text
    // and without a write through the null pointer.
    EXPECT_EQ(soap("<SOAP Encoding=\"Base64\">eA==</SOAP>", nullptr), QStringLiteral("Внутренняя ошибка"));

    struct IapResult
    {
        QString error;
        QByteArray iap, sign, crypt;
    };
    // Gathers the error and the three outputs of one call. A new result for each call keeps the
    // keys of one reply from showing up in the next.
    const auto iap = [](const QByteArray &inner) {
        const QByteArray xml =
            kDecl + "<OperationResponse Type=\"createIAP\">" + inner + "</OperationResponse>";
        IapResult r;
        TResponseManager().GetIapFromXmlBuff(xml, xml.size(), &r.iap, r.sign, r.crypt, r.error);
        return r;
    };
    // Both keys are given and PublicKey is preferred, so the signing key is 01 and not 02. A reply
    // without an encryption key is accepted and leaves that output empty.
    IapResult r =
        iap("<IAP Encoding=\"Base64\">aWFw</IAP><PublicKey>01</PublicKey><SignPublicKey>02</SignPublicKey>");
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.iap, "aWFw");
    EXPECT_EQ(r.sign, "01");
    EXPECT_EQ(r.crypt, "");
    r = iap(
        "<IAP "
        "Encoding=\"Base64\">aWFw</IAP><SignPublicKey>02</SignPublicKey><CrptPublicKey>03</CrptPublicKey>");
    EXPECT_EQ(r.sign, "02");
    EXPECT_EQ(r.crypt, "03");
    // One of the two signing key elements is required, and the message names SignPublicKey even
    // though PublicKey would have done as well.
    EXPECT_EQ(iap("<IAP Encoding=\"Base64\">aWFw</IAP>").error,
              QStringLiteral("НЕ удалось извлечь SignPublicKey из ответа CryptoService "));
    // No key is given here either, but the message is about the content, so the content is checked
    // before the keys.
    EXPECT_EQ(iap("<IAP Encoding=\"Base64\"></IAP>").error,
              QStringLiteral("НЕ удалось извлечь iap из ответа CryptoService "));
    EXPECT_EQ(iap("garbage<").error, QStringLiteral("Ошибка при получении Iap из xml-буфера"));
}

TEST(CryptoServiceReply, SubjectNameForTheContainerList)
{
    // The dates in the name follow the regional formats, so these are set for the test; otherwise
    // the expected text would depend on the machine.
    zd::Formats pinned = zd::regionalFormats();
    pinned.dateSeparator = u'.';
    pinned.shortDateFormat = QStringLiteral("dd.MM.yyyy");
    const zd::Formats previous = zd::setRegionalFormats(pinned);
    TCertificateInfo c;
    c.SubjectCommonName = zd::toWindows1251(u"Петров Пётр");
    c.ValidFrom = at(2024, 1, 15, 10, 30);
    c.ValidTo = at(2026, 1, 14);
    c.IssuerCommonName = zd::toWindows1251(u"УЦ");
    // The time of day in ValidFrom is not shown, and without an organization the brackets are left
    // out altogether.
    EXPECT_EQ(c.CertSubjectName(), QStringLiteral("Петров Пётр на период с 15.01.2024 по 14.01.2026 УЦ"));
    c.SubjectOrganizationName = zd::toWindows1251(u"ООО «Зерно»");
    EXPECT_EQ(c.CertSubjectName(),
              QStringLiteral("Петров Пётр (ООО «Зерно») на период с 15.01.2024 по 14.01.2026 УЦ"));
    // Puts the formats back for the tests that run later. The checks above are EXPECT and do not
    // leave the function, so this line is reached even after a mismatch.
    zd::setRegionalFormats(previous);
}

// The reply packet reader -------------------------------------------------------------------

// Serves `bytes` in pieces of at most `piece` bytes and counts what was asked for.
struct Source
{
    QByteArray bytes;
    // Large enough by default to serve each request of these tests in one go. Small values imitate
    // a connection that delivers a packet in fragments.
    qint64 piece = 1 << 20;
    // The position of the next byte to serve. Inside this struct the name hides the date helper
    // at().
    qint64 at = 0;
    // Adds up the sizes requested, not those delivered, so a test can see what a reader tried to
    // fetch even when the source had less.
    qint64 asked = 0;

    // The returned function works on this object through its pointer, so the Source must outlive
    // it and keeps its position between calls.
    cryptoservice::ReadSome reader()
    {
        return [this](char *data, qint64 size) -> qint64 {
            asked += size;
            // Serves the least of what is wanted, what one piece may hold and what is left. With a
            // piece of 2, a request for 4 bytes gives 2, and the reader must ask again for the
            // rest. At the end of the data it gives 0.
            const qint64 n = std::min({size, piece, qint64(bytes.size()) - at});
            std::memcpy(data, bytes.constData() + at, size_t(n));
            at += n;
            return n;
        };
    }
};

// The length is passed separately from the body so that a header can state more or less than what
// follows it.
QByteArray frame(char type, std::uint32_t length, const QByteArray &body)
{
    return cryptoservice::packetHeader(std::uint8_t(type), length) + body;
}

TEST(CryptoServicePacket, ReplyPacketsRead)
{
    const QByteArray doc = "<x/>";
    // Both type bytes must be accepted when 'b' is expected; a third one is among the refused
    // packets below.
    for (const char type : {'b', '\x60'}) {
        // A piece of 1 splits even the four length bytes, 2 splits them in the middle, and 1000
        // holds the whole packet.
        for (const qint64 piece : {qint64(1), qint64(2), qint64(1000)}) {
            // The header states 4 bytes, so the document ends after <x/> and the bytes behind it
            // must not get into the result, however much the source could deliver at once.
            Source s{frame(type, 4, doc + "trailing"), piece};
            QByteArray out;
            EXPECT_TRUE(cryptoservice::readReplyPacket(s.reader(), 'b', out));
            EXPECT_EQ(out, doc);
        }
    }
    // Packets cut short end with a read of 0 bytes, which must stop the reader instead of letting
    // it wait for more. In the last one the header promises 5 bytes and only 4 follow.
    const struct
    {
        const char *what;
        QByteArray bytes;
    } refused[] = {
        {"another type byte", frame('c', 4, doc)},
        {"length 0", frame('b', 0, doc)},
        {"nothing", QByteArray()},
        {"length cut short", QByteArray("b\x04\x00", 3)},
        {"document cut short", frame('b', 5, doc)},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.what);
        Source s{r.bytes};
        // Starts with content to show that a refused packet clears the output, so a caller cannot
        // take an earlier document for the reply.
        QByteArray out("stale");
        EXPECT_FALSE(cryptoservice::readReplyPacket(s.reader(), 'b', out));
        EXPECT_TRUE(out.isEmpty());
    }
}

TEST(CryptoServicePacket, LengthsBeyondTheCapAreRefusedBeforeReadingOn)
{
    // One above the cap tests the limit itself. The other two would turn negative in a signed
    // 32-bit variable and could slip past a comparison that checks only the upper limit.
    for (const std::uint32_t length : {cryptoservice::kMaxReplyDocument + 1, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(length);
        Source s{frame('b', length, QByteArray(64, 'x'))};
        QByteArray out;
        EXPECT_FALSE(cryptoservice::readReplyPacket(s.reader(), 'b', out));
        // Five is the type byte plus the four length bytes. The source has 64 more bytes ready, so
        // the reader stopped because of the length and not for lack of data.
        EXPECT_EQ(s.asked, 5); // nothing asked for (or allocated) after the length
    }
    // The cap itself is accepted.
    qint64 served = 0;
    // A source without an end: first the header, then blanks for as long as it is asked. Only the
    // stated length can finish the reading. The count of bytes served so far decides which part
    // comes next.
    const cryptoservice::ReadSome endless = [&served](char *data, qint64 size) -> qint64 {
        if (served == 0) {
            const QByteArray head = cryptoservice::packetHeader('a', cryptoservice::kMaxReplyDocument);
            std::memcpy(data, head.constData(), 1);
            served = 1;
            return 1;
        }
        if (served < 5) {
            const QByteArray head = cryptoservice::packetHeader('a', cryptoservice::kMaxReplyDocument);
            // Never goes past the fifth byte, so header and body are not mixed in one call. The
            // copy starts at the position already reached, which keeps it right even when the
            // length is fetched in several steps.
            const qint64 n = std::min<qint64>(size, 5 - served);
            std::memcpy(data, head.constData() + served, size_t(n));
            served += n;
            return n;
        }
        std::memset(data, ' ', size_t(size));
        served += size;
        return size;
    };
    QByteArray out;
    EXPECT_TRUE(cryptoservice::readReplyPacket(endless, 'a', out));
    // Blanks are no XML document, yet the packet is accepted: the packet reader checks the frame
    // only and leaves the content to TResponseManager.
    EXPECT_EQ(out.size(), qsizetype(cryptoservice::kMaxReplyDocument));
}

TEST(CryptoServiceBase64, ConverterResults)
{
    const TBase64Converter converter;
    QString text, error;
    // One, two and three bytes give two, one and no padding characters. The 60 bytes become 80
    // characters, longer than the 76 of a MIME line, so an encoder that breaks lines would show. A
    // null expected text means that only the line feed and the way back are checked.
    for (const auto &[bytes, base64] : std::initializer_list<std::pair<QByteArray, const char *>>{
             {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {QByteArray(60, '\xff'), nullptr}}) {
        ASSERT_TRUE(converter.EncodeMemoryStreamToBase64(bytes, text, error));
        if (base64) {
            EXPECT_EQ(text, QString::fromLatin1(base64));
        }
        EXPECT_FALSE(text.contains(u'\n'));
        QByteArray back;
        ASSERT_TRUE(converter.DecodeMemoryStreamFromBase64(text.toLatin1(), back, error));
        EXPECT_EQ(back, bytes);
    }
    // Empty input is refused with a message and does not give an empty text, so callers must treat
    // an empty document as an error.
    EXPECT_FALSE(converter.EncodeMemoryStreamToBase64(QByteArray(), text, error));
    EXPECT_EQ(error, QStringLiteral("Ошибка при считывании потока"));
    // The path goes in as windows-1251 bytes and comes back readable in the message, so it is
    // converted for the text.
    EXPECT_FALSE(converter.EncodeFileToBase64(zd::toWindows1251(u"/нет/такого.файла"), text, error));
    EXPECT_EQ(error, QStringLiteral("Файл /нет/такого.файла не найден"));
    QByteArray out;
    // The sign @ is not in the Base64 alphabet. The exception does not reach the caller: it
    // becomes a false result and a text that begins with its type. Only that beginning is
    // compared, as the rest is the exception's own message.
    EXPECT_FALSE(converter.DecodeMemoryStreamFromBase64("@@@@", out, error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Тип ошибки zd::Exception: "))) << error.toStdString();
}

} // namespace
