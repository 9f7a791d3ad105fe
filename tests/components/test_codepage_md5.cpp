// windows-1251 conversion and the MD5 digest of the password login; passwords wiped once used.
#include "components/login/SecretText.h"
#include "components/login/md5.h"
#include "platform/sys/CodePage.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iconv.h>
#include <openssl/evp.h>
#include <random>

namespace {

// glibc's own table of the code page, as an independent reference.
QString iconvDecode(unsigned char byte, bool &ok)
{
    // Stays false until iconv accepts the byte, so a failed open and a byte without a character
    // both reach the caller as false.
    ok = false;
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    // iconv_open reports failure as -1 cast to the handle type, so a null check would miss it.
    if (cd == iconv_t(-1))
        return {};
    char in[1] = {char(byte)};
    char out[8] = {};
    char *pin = in, *pout = out;
    size_t inLeft = 1, outLeft = sizeof out;
    // iconv moves pout past what it wrote, so pout - out below is the length of the UTF-8 result;
    // nothing is terminated with a NUL.
    ok = iconv(cd, &pin, &inLeft, &pout, &outLeft) != size_t(-1);
    iconv_close(cd);
    return QString::fromUtf8(out, pout - out);
}

TEST(CodePage, MatchesTheSystemTableAndRoundTripsEveryByte)
{
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // never end.
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const QByteArray byte(1, char(b));
        const QString ours = zd::fromWindows1251(byte);
        // One byte must give exactly one UTF-16 unit; the assertion ends the test here, since the
        // comparisons below mean nothing otherwise.
        ASSERT_EQ(ours.size(), 1);
        EXPECT_EQ(zd::toWindows1251(ours), byte);
        bool ok = false;
        const QString reference = iconvDecode(static_cast<unsigned char>(b), ok);
        // The round trip above has already run for this byte, so 0x98 must still decode to one
        // character that encodes back to 0x98, although iconv rejects it.
        if (b == 0x98) {
            EXPECT_FALSE(ok); // the one byte without a character
            continue;
        }
        ASSERT_TRUE(ok) << "iconv lacks CP1251";
        EXPECT_EQ(ours, reference);
    }
}

TEST(CodePage, UnmappableCharactersBecomeOneQuestionMarkEach)
{
    struct Case
    {
        QString text;
        QByteArray bytes;
    };
    // A hex escape takes in every hex digit that follows. The digit 1 is therefore written \x31
    // after \xB9, and the literal ending in \x80 is closed before "b"; joined, each pair would
    // read as one oversized escape.
    const Case cases[] = {
        {QStringLiteral("Пароль №1 «ё» €"),
         QByteArray("\xCF\xE0\xF0\xEE\xEB\xFC \xB9\x31 \xAB\xB8\xBB \x88")},
        {QStringLiteral("Zürich"), QByteArray("Z?rich")},
        {QStringLiteral("日本"), QByteArray("??")},
        {QString::fromUtf8("a\xF0\x9F\x98\x80"
                           "b"),
         QByteArray("a?b")},                               // a surrogate pair is one character
        {QString(QChar(0xD800)) + u'x', QByteArray("?x")}, // a lone surrogate
        {QString(), QByteArray()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(zd::toWindows1251(c.text), c.bytes);
    }
}

// Gives the digest in the form of Md5DigestToUpperHex, upper-case hex, so the two strings compare
// directly.
QString openSslMd5(const QByteArray &data)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.constData(), size_t(data.size()), md, &len, EVP_md5(), nullptr);
    // The buffer has room for the largest digest OpenSSL knows; len cuts it to the 16 bytes of
    // MD5, which become 32 digits.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(md), int(len)).toHex().toUpper());
}

TEST(Md5, RfcTestSuiteInUpperCase)
{
    const std::pair<const char *, const char *> suite[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto &[input, digest] : suite) {
        SCOPED_TRACE(input);
        EXPECT_EQ(Md5DigestToUpperHex(Md5HashAnsiString(QByteArray(input))), QLatin1String(digest));
    }
}

// Every length around the padding boundaries (55, 56, 63, 64, 119, 120, ...) against OpenSSL.
TEST(Md5, EveryLengthUpToThreeBlocksMatchesOpenSsl)
{
    // A fixed seed makes the bytes the same on every run, so a failing length can be reproduced.
    std::mt19937 rng(1321);
    QByteArray data;
    for (int len = 0; len <= 200; ++len) {
        SCOPED_TRACE(len);
        // Hashing comes before the append, so data holds exactly len bytes here: none on the first
        // pass, 200 on the last, which is past three blocks of 64.
        const QString digest = Md5DigestToUpperHex(Md5HashAnsiString(data));
        EXPECT_EQ(digest, openSslMd5(data));
        EXPECT_EQ(digest.size(), 32);
        data.append(char(rng()));
    }
}

TEST(Md5, PiecewiseUpdatesEqualOneUpdateAndFinalWipesTheContext)
{
    std::mt19937 rng(7);
    QByteArray data(1000, '\0');
    for (char &c : data)
        c = char(rng());
    const TMD5Digest whole = Md5HashBuffer(data.constData(), size_t(data.size()));
    // Sizes of 1, 7 and 55 make blocks fill up over several calls, 63 to 65 lie around one block,
    // and 999 leaves a last piece of one byte.
    for (size_t chunk : {size_t(1), size_t(7), size_t(55), size_t(63), size_t(64), size_t(65), size_t(999)}) {
        SCOPED_TRACE(chunk);
        TMD5Context ctx;
        MD5Init(ctx);
        // The last piece is cut to what remains: with chunks of 7 the final one starts at 994 and
        // has 6 bytes.
        for (size_t pos = 0; pos < size_t(data.size()); pos += chunk)
            MD5Update(ctx, data.constData() + pos, std::min(chunk, size_t(data.size()) - pos));
        TMD5Digest d;
        MD5Final(ctx, d);
        EXPECT_EQ(d, whole);
        // Viewed as raw bytes, the whole context is covered, whatever fields it has.
        const auto *raw = reinterpret_cast<const unsigned char *>(&ctx);
        EXPECT_TRUE(std::all_of(raw, raw + sizeof ctx, [](unsigned char b) { return b == 0; }));
    }
}

TEST(Md5, PasswordsAreHashedAsWindows1251)
{
    // Reference digests of the windows-1251 bytes, computed independently.
    const std::pair<QString, const char *> cases[] = {
        {QStringLiteral("demo"), "FE01CE2A7FBAC8FAFAED7C982A04E229"},
        {QStringLiteral("пароль"), "749789E4982B0C563F6729AAC100A614"},
        {QStringLiteral("Пароль"), "08F8E03BD59A7C67DC44028B3E073D5E"}, // letter case matters
        {QStringLiteral("日本"), "EA03FCB8C47822BCE772CF6C07D0EBBB"},   // the digest of "??"
    };
    for (const auto &[password, digest] : cases) {
        SCOPED_TRACE(password.toStdString());
        EXPECT_EQ(Md5PasswordHash(password), QLatin1String(digest));
    }
    // The same word as UTF-8 has different bytes, so this fails if the password is hashed without
    // conversion to windows-1251.
    EXPECT_NE(Md5PasswordHash(QStringLiteral("пароль")), openSslMd5(QStringLiteral("пароль").toUtf8()));
}

TEST(SecretText, AWipedPasswordIsOverwrittenWhereItLay)
{
    // fromUtf8 gives the string a buffer of its own; a QStringLiteral would refer to static data
    // that cannot be overwritten.
    QString text = QString::fromUtf8("Пароль№1");
    // constData does not detach, so the pointer is to the buffer the string really uses.
    const QChar *where = text.constData();
    const qsizetype length = text.size();
    WipeText(text);
    EXPECT_TRUE(text.isEmpty());
    // This must hold before the old address is read: had the string dropped its buffer, where
    // would point to freed memory.
    ASSERT_EQ(text.constData(), where); // the zeroed buffer stays with the string
    EXPECT_TRUE(std::all_of(where, where + length, [](QChar c) { return c.isNull(); }));

    QByteArray bytes("1234", 4);
    const char *at = bytes.constData();
    WipeText(bytes);
    EXPECT_TRUE(bytes.isEmpty());
    ASSERT_EQ(bytes.constData(), at);
    EXPECT_TRUE(std::all_of(at, at + 4, [](char c) { return c == 0; }));

    // A text another string still holds is only let go: its last holder wipes it.
    QString kept = QString::fromUtf8("секрет");
    // Copying a QString only shares the buffer, so zeroing it through copy would destroy the text
    // of kept too.
    QString copy = kept;
    WipeText(copy);
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_EQ(kept, QString::fromUtf8("секрет"));
}

} // namespace
