#pragma once

#include <QByteArray>
#include <QtEndian>
#include <bit>
#include <cstdint>

namespace zd::xls {

// Appends little-endian values to a byte array (both file layers are little-endian throughout).
class Bytes
{
public:
    explicit Bytes(QByteArray &out) : m_out(out) {}

    Bytes &u8(std::uint8_t v) { return put(v); }
    Bytes &u16(std::uint16_t v) { return put(v); }
    Bytes &u32(std::uint32_t v) { return put(v); }
    Bytes &u64(std::uint64_t v) { return put(v); }
    Bytes &f64(double v) { return put(std::bit_cast<std::uint64_t>(v)); }
    Bytes &raw(const QByteArray &bytes)
    {
        m_out.append(bytes);
        return *this;
    }
    Bytes &zeros(qsizetype count)
    {
        m_out.append(count, '\0');
        return *this;
    }

private:
    template<typename T> Bytes &put(T v)
    {
        const T le = qToLittleEndian(v);
        m_out.append(reinterpret_cast<const char *>(&le), sizeof le);
        return *this;
    }

    QByteArray &m_out;
};

// Overwrites a value written earlier (a length or a position known only later).
template<typename T> void patch(QByteArray &out, qsizetype at, T v)
{
    qToLittleEndian(v, out.data() + at);
}

} // namespace zd::xls
