/*
 * Converts between UTF-16 text and windows-1251 bytes. Both directions handle ASCII and the block
 * from 0xC0 by arithmetic and share one table for the bytes between. Decoding accepts every byte,
 * while encoding loses what the code page lacks.
 */
#include "platform/sys/CodePage.h"

#include <array>

namespace zd {

namespace {

// Upper half of windows-1251 (0x80..0xBF); 0xC0..0xFF are U+0410..U+044F in order. 0x98 has no
// character; like the usual web mapping it stands for U+0098, so bytes survive a round trip.
constexpr std::array<char16_t, 64> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
};

char encodeOne(char32_t c)
{
    if (c < 0x80)
        return char(c);
    if (c >= 0x0410 && c <= 0x044F)
        return char(0xC0 + (c - 0x0410));
    // The index gives the byte: U+2116 sits at 57, so it becomes 0x80 + 57 = 0xB9.
    for (size_t k = 0; k < kHigh.size(); ++k) {
        if (kHigh[k] == c)
            return char(0x80 + k);
    }
    return '?';
}

} // namespace

QByteArray toWindows1251(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype k = 0; k < text.size(); ++k) {
        const QChar ch = text[k];
        // A surrogate pair is taken as one unit, or it would yield two question marks; a lone
        // surrogate falls through to encodeOne and gives one.
        if (ch.isHighSurrogate() && k + 1 < text.size() && text[k + 1].isLowSurrogate()) {
            out.append('?');
            ++k;
            continue;
        }
        out.append(encodeOne(ch.unicode()));
    }
    return out;
}

QString fromWindows1251(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char b : bytes) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the ASCII test
        // without this cast.
        const auto u = static_cast<unsigned char>(b);
        if (u < 0x80)
            out.append(QChar(u));
        else if (u < 0xC0)
            out.append(QChar(kHigh[u - 0x80]));
        else
            out.append(QChar(char16_t(0x0410 + (u - 0xC0))));
    }
    return out;
}

} // namespace zd
