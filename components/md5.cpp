/*
 * Computes MD5 digests, either piece by piece or in one call. A context carries four state words,
 * a 64-bit count of message bits and a 64-byte buffer for a block that is not yet full. MD5Init
 * has to run first, MD5Update may then run any number of times, and MD5Final pads the message,
 * writes the digest and zeroes the context, which needs MD5Init again before reuse. Md5HashBuffer
 * runs this sequence on its own context, and the string helpers feed it bytes or turn its digest
 * into text.
 */
#include "components/md5.h"

#include "platform/sys/CodePage.h"

#include <cstring>

namespace {

// A bitwise choice: where a bit of x is 1 the result takes the bit of y, otherwise that of z.
constexpr std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & y) | (~x & z); }
// The same choice with z as the selector: x where z is 1, y where it is 0.
constexpr std::uint32_t G(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & z) | (y & ~z); }
constexpr std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; }
constexpr std::uint32_t I(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return y ^ (x | ~z); }

// n has to stay within 1 to 31, because n = 0 would shift right by the full 32 bits, which is
// undefined. The rounds use 4 to 23.
constexpr std::uint32_t rotl(std::uint32_t x, unsigned n) { return (x << n) | (x >> (32 - n)); }

// One MD5 operation. Only a changes, and its sums wrap modulo 2^32 as the algorithm requires. The
// round function is a template argument, so the four rounds share this arithmetic.
template<std::uint32_t (*Fn)(std::uint32_t, std::uint32_t, std::uint32_t)>
void step(std::uint32_t &a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x, unsigned s,
          std::uint32_t ac)
{
    a += Fn(b, c, d) + x + ac;
    a = rotl(a, s) + b;
}

// Builds words low byte first with shifts, so the result depends on neither the host's byte order
// nor the input's alignment. len counts bytes and must be a multiple of 4; bytes 01 02 03 04 give
// 0x04030201.
void decode(std::uint32_t *out, const std::uint8_t *in, std::size_t len)
{
    for (std::size_t i = 0, j = 0; j < len; ++i, j += 4)
        out[i] = std::uint32_t(in[j]) | (std::uint32_t(in[j + 1]) << 8) | (std::uint32_t(in[j + 2]) << 16) |
                 (std::uint32_t(in[j + 3]) << 24);
}

// The inverse of decode, with len again in bytes: 0x67452301 is written as 01 23 45 67.
void encode(std::uint8_t *out, const std::uint32_t *in, std::size_t len)
{
    for (std::size_t i = 0, j = 0; j < len; ++i, j += 4) {
        out[j] = std::uint8_t(in[i]);
        out[j + 1] = std::uint8_t(in[i] >> 8);
        out[j + 2] = std::uint8_t(in[i] >> 16);
        out[j + 3] = std::uint8_t(in[i] >> 24);
    }
}

// Mixes one full block into the state. Each step uses the results of the steps before it, so their
// order is part of the algorithm. Round 1 reads the words in sequence; rounds 2, 3 and 4 start at
// words 1, 5 and 0 and advance by 5, 3 and 7 modulo 16.
void transform(std::uint32_t state[4], const std::uint8_t block[64])
{
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], x[16];
    decode(x, block, 64);

    // Round 1
    step<F>(a, b, c, d, x[0], 7, 0xd76aa478);
    step<F>(d, a, b, c, x[1], 12, 0xe8c7b756);
    step<F>(c, d, a, b, x[2], 17, 0x242070db);
    step<F>(b, c, d, a, x[3], 22, 0xc1bdceee);
    step<F>(a, b, c, d, x[4], 7, 0xf57c0faf);
    step<F>(d, a, b, c, x[5], 12, 0x4787c62a);
    step<F>(c, d, a, b, x[6], 17, 0xa8304613);
    step<F>(b, c, d, a, x[7], 22, 0xfd469501);
    step<F>(a, b, c, d, x[8], 7, 0x698098d8);
    step<F>(d, a, b, c, x[9], 12, 0x8b44f7af);
    step<F>(c, d, a, b, x[10], 17, 0xffff5bb1);
    step<F>(b, c, d, a, x[11], 22, 0x895cd7be);
    step<F>(a, b, c, d, x[12], 7, 0x6b901122);
    step<F>(d, a, b, c, x[13], 12, 0xfd987193);
    step<F>(c, d, a, b, x[14], 17, 0xa679438e);
    step<F>(b, c, d, a, x[15], 22, 0x49b40821);

    // Round 2
    step<G>(a, b, c, d, x[1], 5, 0xf61e2562);
    step<G>(d, a, b, c, x[6], 9, 0xc040b340);
    step<G>(c, d, a, b, x[11], 14, 0x265e5a51);
    step<G>(b, c, d, a, x[0], 20, 0xe9b6c7aa);
    step<G>(a, b, c, d, x[5], 5, 0xd62f105d);
    step<G>(d, a, b, c, x[10], 9, 0x02441453);
    step<G>(c, d, a, b, x[15], 14, 0xd8a1e681);
    step<G>(b, c, d, a, x[4], 20, 0xe7d3fbc8);
    step<G>(a, b, c, d, x[9], 5, 0x21e1cde6);
    step<G>(d, a, b, c, x[14], 9, 0xc33707d6);
    step<G>(c, d, a, b, x[3], 14, 0xf4d50d87);
    step<G>(b, c, d, a, x[8], 20, 0x455a14ed);
    step<G>(a, b, c, d, x[13], 5, 0xa9e3e905);
    step<G>(d, a, b, c, x[2], 9, 0xfcefa3f8);
    step<G>(c, d, a, b, x[7], 14, 0x676f02d9);
    step<G>(b, c, d, a, x[12], 20, 0x8d2a4c8a);

    // Round 3
    step<H>(a, b, c, d, x[5], 4, 0xfffa3942);
    step<H>(d, a, b, c, x[8], 11, 0x8771f681);
    step<H>(c, d, a, b, x[11], 16, 0x6d9d6122);
    step<H>(b, c, d, a, x[14], 23, 0xfde5380c);
    step<H>(a, b, c, d, x[1], 4, 0xa4beea44);
    step<H>(d, a, b, c, x[4], 11, 0x4bdecfa9);
    step<H>(c, d, a, b, x[7], 16, 0xf6bb4b60);
    step<H>(b, c, d, a, x[10], 23, 0xbebfbc70);
    step<H>(a, b, c, d, x[13], 4, 0x289b7ec6);
    step<H>(d, a, b, c, x[0], 11, 0xeaa127fa);
    step<H>(c, d, a, b, x[3], 16, 0xd4ef3085);
    step<H>(b, c, d, a, x[6], 23, 0x04881d05);
    step<H>(a, b, c, d, x[9], 4, 0xd9d4d039);
    step<H>(d, a, b, c, x[12], 11, 0xe6db99e5);
    step<H>(c, d, a, b, x[15], 16, 0x1fa27cf8);
    step<H>(b, c, d, a, x[2], 23, 0xc4ac5665);

    // Round 4
    step<I>(a, b, c, d, x[0], 6, 0xf4292244);
    step<I>(d, a, b, c, x[7], 10, 0x432aff97);
    step<I>(c, d, a, b, x[14], 15, 0xab9423a7);
    step<I>(b, c, d, a, x[5], 21, 0xfc93a039);
    step<I>(a, b, c, d, x[12], 6, 0x655b59c3);
    step<I>(d, a, b, c, x[3], 10, 0x8f0ccc92);
    step<I>(c, d, a, b, x[10], 15, 0xffeff47d);
    step<I>(b, c, d, a, x[1], 21, 0x85845dd1);
    step<I>(a, b, c, d, x[8], 6, 0x6fa87e4f);
    step<I>(d, a, b, c, x[15], 10, 0xfe2ce6e0);
    step<I>(c, d, a, b, x[6], 15, 0xa3014314);
    step<I>(b, c, d, a, x[13], 21, 0x4e0811a1);
    step<I>(a, b, c, d, x[4], 6, 0xf7537e82);
    step<I>(d, a, b, c, x[11], 10, 0xbd3af235);
    step<I>(c, d, a, b, x[2], 15, 0x2ad7d2bb);
    step<I>(b, c, d, a, x[9], 21, 0xeb86d391);

    // The block's result is added to the old state, not stored over it, which chains each block to
    // those before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    std::memset(x, 0, sizeof x); // no plaintext left on the stack
}

} // namespace

void MD5Init(TMD5Context &Context)
{
    Context.Count[0] = Context.Count[1] = 0;
    Context.State[0] = 0x67452301;
    Context.State[1] = 0xefcdab89;
    Context.State[2] = 0x98badcfe;
    Context.State[3] = 0x10325476;
    std::memset(Context.Buffer, 0, sizeof Context.Buffer);
}

void MD5Update(TMD5Context &Context, const void *Input, std::size_t Length)
{
    const auto *in = static_cast<const std::uint8_t *>(Input);
    // Count holds bits, so the shift gives bytes and the mask the fill of the buffer: after 70
    // bytes, 560 >> 3 is 70, and 70 & 63 is 6. The low word is enough because 2^32 bits is a whole
    // number of blocks.
    std::size_t index = (Context.Count[0] >> 3) & 0x3F;

    // The bit count is 64 bits wide, held in two words (low first); it counts modulo 2^64.
    std::uint64_t count = (std::uint64_t(Context.Count[1]) << 32) | Context.Count[0];
    count += std::uint64_t(Length) << 3;
    Context.Count[0] = std::uint32_t(count);
    Context.Count[1] = std::uint32_t(count >> 32);

    const std::size_t partLen = 64 - index;
    std::size_t i = 0;
    // With 60 bytes buffered and 70 more coming in, 4 bytes complete the buffered block, the next
    // 64 are hashed straight from the input, and the last 2 start the emptied buffer.
    if (Length >= partLen) {
        std::memcpy(&Context.Buffer[index], in, partLen);
        transform(Context.State, Context.Buffer);
        for (i = partLen; i + 63 < Length; i += 64)
            transform(Context.State, &in[i]);
        index = 0;
    }
    // Skipped when nothing is left, so an empty input leaves the buffer alone and is never read.
    if (Length > i)
        std::memcpy(&Context.Buffer[index], &in[i], Length - i);
}

void MD5Final(TMD5Context &Context, TMD5Digest &Digest)
{
    static const std::uint8_t padding[64] = {0x80};
    std::uint8_t bits[8];
    // The length is saved before padding, because the MD5Update calls below raise Count as well.
    encode(bits, Context.Count, 8);

    const std::size_t index = (Context.Count[0] >> 3) & 0x3F;
    // Padding ends 56 bytes into a block, leaving 8 for the length. It is at least one byte, for
    // the 0x80 marker: a fill of 55 gives 1, a fill of 56 gives 64 and runs into another block.
    const std::size_t padLen = index < 56 ? 56 - index : 120 - index;
    MD5Update(Context, padding, padLen);
    MD5Update(Context, bits, 8);

    encode(Digest.data(), Context.State, 16);
    std::memset(&Context, 0, sizeof Context);
}

TMD5Digest Md5HashBuffer(const void *Buffer, std::size_t Size)
{
    TMD5Context context;
    TMD5Digest digest;
    MD5Init(context);
    MD5Update(context, Buffer, Size);
    MD5Final(context, digest);
    return digest;
}

// Hashes the bytes as they stand, so the caller's choice of encoding decides the digest.
TMD5Digest Md5HashAnsiString(const QByteArray &S)
{
    return Md5HashBuffer(S.constData(), std::size_t(S.size()));
}

QString Md5DigestToUpperHex(const TMD5Digest &Digest)
{
    static const char digits[] = "0123456789ABCDEF";
    QString out;
    out.reserve(32);
    for (const std::uint8_t b : Digest) {
        // High half first, with leading zeros kept: byte 0x0A becomes "0A", and 16 bytes give
        // exactly 32 characters.
        out.append(QLatin1Char(digits[b >> 4]));
        out.append(QLatin1Char(digits[b & 0x0F]));
    }
    return out;
}

// The code page is part of the result: a Cyrillic password hashed as UTF-8 would give a different
// digest.
QString Md5PasswordHash(const QString &Password)
{
    return Md5DigestToUpperHex(Md5HashAnsiString(zd::toWindows1251(Password)));
}
