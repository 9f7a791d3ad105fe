/*
 * Builds the container in a single pass: header, sector allocation table (FAT), DIFAT sectors,
 * directory, stream. The number of sectors of each kind is settled first, and every sector number
 * follows from those counts. The parts must therefore be appended in exactly this order and fill
 * whole sectors, or the numbers in the header and the FAT point to the wrong place.
 */
#include "platform/xls/CompoundFile.h"

#include "platform/xls/Bytes.h"

#include <stdexcept>

namespace zd::xls {

namespace {

// Sector numbers start after the header, so sector n lies at byte (n + 1) * 512.
constexpr std::uint32_t kSectorSize = 512;
constexpr std::uint32_t kEntriesPerSector = kSectorSize / 4;
constexpr std::uint32_t kHeaderDifatEntries = 109;
constexpr std::uint32_t kFreeSect = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSect = 0xFFFFFFFD;
constexpr std::uint32_t kDifSect = 0xFFFFFFFC;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

// Rounds up: 4097 bytes need 9 sectors. The sum is 64-bit so it cannot wrap.
std::uint32_t sectorsFor(std::uint64_t bytes, std::uint32_t perSector)
{
    return std::uint32_t((bytes + perSector - 1) / perSector);
}

void directoryEntry(QByteArray &out, const QString &name, std::uint8_t type, std::uint32_t child,
                    std::uint32_t start, std::uint64_t size)
{
    const qsizetype begin = out.size(); // NOLINT(clang-analyzer-deadcode.DeadStores): the assertion reads it
    Bytes b(out);
    for (QChar c : name)
        b.u16(c.unicode());
    // Pads the name field to 64 bytes. The padding also supplies the terminating null, so a name
    // may have 31 characters at most.
    b.zeros(64 - 2 * name.size());
    b.u16(std::uint16_t(2 * (name.size() + 1))); // with the terminating null
    b.u8(type).u8(1 /* black */).u32(kNoStream).u32(kNoStream).u32(child);
    b.zeros(16 /* class id */ + 4 /* state */ + 16 /* times */);
    b.u32(start).u64(size);
    Q_ASSERT(out.size() - begin == 128);
}

void unusedEntry(QByteArray &out)
{
    Bytes b(out);
    b.zeros(66).u8(0).u8(0).u32(kNoStream).u32(kNoStream).u32(kNoStream).zeros(48);
}

} // namespace

QByteArray compoundFile(const QString &streamName, const QByteArray &stream)
{
    if (stream.size() < kMinStreamSize)
        throw std::invalid_argument("compound file stream shorter than the mini stream cutoff");
    if (streamName.isEmpty() || streamName.size() > 31)
        throw std::invalid_argument("compound file stream name must have 1 to 31 characters");
    if (std::uint64_t(stream.size()) > 0xFFFFF000ull)
        throw std::length_error("compound file stream too large");

    // Sectors after the header: FAT, DIFAT, one directory sector, the stream.
    const std::uint32_t streamSectors = sectorsFor(std::uint64_t(stream.size()), kSectorSize);
    std::uint32_t fat = 1;
    std::uint32_t difat = 0;
    // The FAT also covers its own and the DIFAT sectors, so the counts are repeated until they
    // settle. With 127 stream sectors the total is 129, which needs a second FAT sector; the next
    // pass finds 130 and stops. Counts start at their minimum and only grow.
    for (;;) {
        const std::uint32_t total = fat + difat + 1 + streamSectors;
        const std::uint32_t needFat = sectorsFor(total, kEntriesPerSector);
        // A DIFAT sector lists 127 FAT sectors; its last entry links to the next one.
        const std::uint32_t needDifat = needFat > kHeaderDifatEntries
                                            ? sectorsFor(needFat - kHeaderDifatEntries, kEntriesPerSector - 1)
                                            : 0;
        if (needFat == fat && needDifat == difat)
            break;
        fat = needFat;
        difat = needDifat;
    }
    const std::uint32_t directory = fat + difat;
    const std::uint32_t firstStream = directory + 1;

    QByteArray out;
    out.reserve(qsizetype(kSectorSize) * (1 + firstStream + streamSectors));
    Bytes b(out);

    // Header.
    b.raw(QByteArray::fromHex("D0CF11E0A1B11AE1")).zeros(16);
    b.u16(0x003E).u16(0x0003).u16(0xFFFE).u16(9).u16(6).zeros(6);
    b.u32(0 /* directory sectors: always 0 in version 3 */).u32(fat).u32(directory).u32(0);
    b.u32(std::uint32_t(kMinStreamSize)).u32(kEndOfChain).u32(0);
    b.u32(difat ? fat : kEndOfChain).u32(difat);
    for (std::uint32_t i = 0; i < kHeaderDifatEntries; ++i)
        b.u32(i < fat ? i : kFreeSect);
    Q_ASSERT(out.size() == qsizetype(kSectorSize));

    // Sector allocation table.
    const std::uint32_t used = firstStream + streamSectors;
    // For a 4096-byte stream, sector 0 is the FAT, 1 the directory and 2 to 9 the stream: 2 to 8
    // each name their successor, 9 ends the chain, and 10 to 127 are free.
    for (std::uint32_t s = 0; s < fat * kEntriesPerSector; ++s) {
        if (s < fat)
            b.u32(kFatSect);
        else if (s < directory)
            b.u32(kDifSect);
        else if (s == directory || s + 1 == used)
            b.u32(kEndOfChain);
        else if (s < used)
            b.u32(s + 1);
        else
            b.u32(kFreeSect);
    }

    // DIFAT sectors: the FAT sectors past the header's 109, then the next DIFAT sector.
    std::uint32_t listed = kHeaderDifatEntries;
    for (std::uint32_t d = 0; d < difat; ++d) {
        for (std::uint32_t i = 0; i < kEntriesPerSector - 1; ++i, ++listed)
            b.u32(listed < fat ? listed : kFreeSect);
        b.u32(d + 1 < difat ? fat + d + 1 : kEndOfChain);
    }

    // Directory: the root storage with the stream as its only child.
    directoryEntry(out, QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    directoryEntry(out, streamName, 2, kNoStream, firstStream, std::uint64_t(stream.size()));
    // Four entries of 128 bytes fill the directory sector, so the stream starts on a sector
    // boundary.
    unusedEntry(out);
    unusedEntry(out);

    b.raw(stream);
    // The outer remainder avoids adding a whole sector when the stream already ends on a boundary.
    b.zeros((kSectorSize - stream.size() % kSectorSize) % kSectorSize);
    return out;
}

} // namespace zd::xls
