/*
 * Writes a one-sheet BIFF8 workbook as one byte string whose records refer to each other by stream
 * position, font number and format number. workbookStream() checks the limits and numbers the
 * distinct fonts, writeGlobals() puts down fonts, formats and shared strings, and writeSheet()
 * adds the rows and cells that refer to them by index. Both append to the same Stream. Positions
 * known only later are first written as zero and then patched, so a record's layout and the
 * offsets that patch it must change together. The sheet part relies on cells being sorted by row,
 * then column.
 */
#include "platform/xls/Biff.h"

#include "platform/xls/Bytes.h"
#include "platform/xls/CompoundFile.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zd::xls::biff {

namespace {

enum Record : std::uint16_t
{
    kEof = 0x000A,
    kPrecision = 0x000E,
    kHeader = 0x0014,
    kFooter = 0x0015,
    kDateMode = 0x0022,
    kLeftMargin = 0x0026,
    kRightMargin = 0x0027,
    kTopMargin = 0x0028,
    kBottomMargin = 0x0029,
    kFont = 0x0031,
    kContinue = 0x003C,
    kWindow1 = 0x003D,
    kCodePage = 0x0042,
    kDefColWidth = 0x0055,
    kColInfo = 0x007D,
    kWsBool = 0x0081,
    kHCenter = 0x0083,
    kVCenter = 0x0084,
    kBoundSheet = 0x0085,
    kSetup = 0x00A1,
    kDbCell = 0x00D7,
    kXf = 0x00E0,
    kMergedCells = 0x00E5,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kExtSst = 0x00FF,
    kDimensions = 0x0200,
    kBlank = 0x0201,
    kRow = 0x0208,
    kIndex = 0x020B,
    kDefaultRowHeight = 0x0225,
    kWindow2 = 0x023E,
    kStyle = 0x0293,
    kBof = 0x0809,
};

// Counts the data alone, without the 4 header bytes.
constexpr qsizetype kMaxRecordData = 8224;
constexpr int kRowsPerBlock = 32;
constexpr int kMergesPerRecord = 1026;
constexpr int kDefaultRowTwips = 255; // Arial 10
constexpr int kDefaultFonts = 4;      // then the font numbers skip 4
constexpr int kFirstUserFont = 5;
constexpr int kStyleXfs = 15; // then the default cell format
constexpr int kFirstUserXf = 16;
constexpr int kMaxXfs = 4050;
constexpr int kMaxFonts = 511;
constexpr std::uint16_t kAutoColour = 64;
// The 4 header bytes plus the 16 data bytes that writeSheet() puts in a ROW record. The DBCELL
// offsets are computed from it, so it must follow any change to that layout.
constexpr std::uint16_t kRowRecordSize = 20;

class Stream
{
public:
    QByteArray data;

    // The end of the data is also where the next record will start, which is the value the index
    // records store.
    qsizetype pos() const { return data.size(); }

    void record(std::uint16_t type, const QByteArray &payload = {})
    {
        // Data that can outgrow one record is split before it gets here: strings by writeSst(),
        // merged ranges by writeSheet().
        if (payload.size() > kMaxRecordData)
            throw std::logic_error("BIFF record longer than 8224 bytes");
        Bytes(data).u16(type).u16(std::uint16_t(payload.size())).raw(payload);
    }
};

// Collects a record's data apart from the stream, because the header needs its size first. While
// `fill` runs the stream has not grown yet, so a position read there is that of the record about
// to be written.
QByteArray payload(const auto &fill)
{
    QByteArray out;
    Bytes b(out);
    fill(b);
    return out;
}

// A single character from 0x100 up makes the whole string two bytes per character; the widths are
// not mixed within a string.
bool isLatin1(QStringView s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x100; });
}

void appendChars(Bytes &b, QStringView s, bool wide)
{
    for (QChar c : s) {
        if (wide)
            b.u16(c.unicode());
        else
            b.u8(std::uint8_t(c.unicode()));
    }
}

// A string with a one-byte length (font and sheet names).
void shortString(Bytes &b, const QString &s)
{
    const bool wide = !isLatin1(s);
    // The length counts UTF-16 units, not bytes, and must fit in one byte.
    b.u8(std::uint8_t(s.size())).u8(wide ? 1 : 0);
    appendChars(b, s, wide);
}

// The shared string table. A record holds at most 8224 bytes; the table goes on in CONTINUE
// records. A string's length and flags stay in one record with at least its first character;
// characters that spill over start the next CONTINUE with the string's flags byte again. A
// surrogate pair is never split, so every part decodes on its own.
struct SstBucket
{
    // Where the bucket's first string begins, from the start of the stream.
    std::uint32_t streamPos;
    // The same place counted from its record's header: 12 for the very first string, after 4
    // header bytes and two 4-byte counts.
    std::uint16_t recordOffset;
};

// Writes its records without Stream::record(), since a record's length is known only when the next
// piece no longer fits. `total` counts the cells that use a string, `strings` holds each text
// once: three cells sharing two texts give 3 and 2.
std::vector<SstBucket> writeSst(Stream &s, const std::vector<QString> &strings, std::uint32_t total,
                                int perBucket)
{
    std::vector<SstBucket> buckets;
    qsizetype recordStart = 0;
    const auto open = [&](std::uint16_t type) {
        recordStart = s.pos();
        Bytes(s.data).u16(type).u16(0);
    };
    const auto close = [&] {
        // The length field sits 2 bytes into the header and leaves out the 4 header bytes.
        patch<std::uint16_t>(s.data, recordStart + 2, std::uint16_t(s.pos() - recordStart - 4));
    };
    const auto room = [&] { return kMaxRecordData - (s.pos() - recordStart - 4); };
    Bytes b(s.data);

    open(kSst);
    b.u32(total).u32(std::uint32_t(strings.size()));
    for (std::size_t i = 0; i < strings.size(); ++i) {
        const QString &str = strings[i];
        const bool wide = !isLatin1(str);
        const qsizetype unit = wide ? 2 : 1;
        // Length and flags take 3 bytes, so a Latin-1 string needs 4 free bytes to begin here and
        // a wide one 5.
        if (room() < 3 + unit) {
            close();
            open(kContinue);
        }
        // Comes after the possible change of record above; taken earlier, the position could point
        // at the CONTINUE header instead of the string.
        if (i % perBucket == 0)
            buckets.push_back({std::uint32_t(s.pos()), std::uint16_t(s.pos() - recordStart)});
        b.u16(std::uint16_t(str.size())).u8(wide ? 1 : 0);
        for (qsizetype done = 0; done < str.size();) {
            // A first string of 10000 Latin-1 characters finds 8224 - 8 - 3 = 8213 bytes free and
            // puts that many characters here. The CONTINUE record has 8223 bytes left after its
            // flags byte and takes the other 1787. For wide strings the division drops an odd last
            // byte. An empty string skips the loop.
            qsizetype take = std::min(room() / unit, str.size() - done);
            // The piece would end between the halves of a surrogate pair, so the first half moves
            // on to the next record.
            if (take > 0 && done + take < str.size() && str[done + take - 1].isHighSurrogate())
                --take;
            // Nothing more fits. The new record has room for thousands of characters, so the next
            // pass is sure to advance.
            if (take == 0) {
                close();
                open(kContinue);
                b.u8(wide ? 1 : 0);
                continue;
            }
            appendChars(b, QStringView(str).mid(done, take), wide);
            done += take;
        }
    }
    close();
    return buckets;
}

void bof(Stream &s, std::uint16_t kind)
{
    s.record(kBof,
             payload([&](Bytes &b) { b.u16(0x0600).u16(kind).u16(0x0DBB).u16(0x07CC).u32(0).u32(0x06); }));
}

void font(Stream &s, const Font &f)
{
    if (f.name.isEmpty() || f.name.size() > 31)
        throw std::invalid_argument("font name must have 1 to 31 characters");
    // Sizes are stored in twips, 20 to the point: 10 points give 200. NaN and infinity become 0 so
    // that the range check rejects them, as std::lround() has no defined result for them.
    const long height = std::isfinite(f.points) ? std::lround(f.points * 20) : 0;
    if (height < 20 || height > 8180)
        throw std::invalid_argument("font size outside 1 to 409 points");
    s.record(kFont, payload([&](Bytes &b) {
                 // Bit 0 repeats "bold" for readers of older versions; the weight is what counts.
                 b.u16(std::uint16_t(height)).u16((f.bold ? 0x0001 : 0) | (f.italic ? 0x0002 : 0));
                 b.u16(0x7FFF /* automatic colour */);
                 b.u16(f.bold ? 700 : 400).u16(0 /* no super/subscript */).u8(0 /* no underline */);
                 b.u8(0 /* family */).u8(1 /* default character set */).u8(0);
                 shortString(b, f.name);
             }));
}

std::uint8_t hAlignCode(HAlign a)
{
    switch (a) {
    case HAlign::General:
        return 0;
    case HAlign::Left:
        return 1;
    case HAlign::Centre:
        return 2;
    case HAlign::Right:
        return 3;
    }
    // Reached only by a value outside the enum, which is treated as General.
    return 0;
}

std::uint8_t vAlignCode(VAlign a)
{
    switch (a) {
    case VAlign::Top:
        return 0;
    case VAlign::Centre:
        return 1;
    case VAlign::Bottom:
        return 2;
    }
    // As above, with bottom as the fallback, the same alignment that the default formats use.
    return 2;
}

std::uint32_t lineCode(Line l)
{
    return l == Line::Thin ? 1 : 0;
}

std::uint32_t lineColour(Line l)
{
    // A side without a line gets colour 0, so an unset border leaves all its bits clear.
    return l == Line::None ? 0 : kAutoColour;
}

// The fixed formats every workbook starts with: 15 style formats (the first is "Normal") and the
// default cell format.
void defaultXfs(Stream &s)
{
    // Runs one past the style formats: the last pass, i = 15, writes the default cell format,
    // which rows and columns use as kFirstUserXf - 1.
    for (int i = 0; i <= kStyleXfs; ++i) {
        const bool style = i < kStyleXfs;
        const std::uint16_t fontIndex = (i == 1 || i == 2) ? 1 : (i == 3 || i == 4) ? 2 : 0;
        s.record(kXf, payload([&](Bytes &b) {
                     b.u16(fontIndex).u16(0).u16(style ? 0xFFF5 : 0x0001);
                     b.u8(0x20 /* general, bottom */).u8(0).u8(0).u8(style && i > 0 ? 0xF4 : 0x00);
                     b.u32(0).u32(0).u16(kAutoColour | (kAutoColour + 1) << 7);
                 }));
    }
}

// A cell format whose own font, alignment, borders, fill and protection override "Normal".
void cellXf(Stream &s, const Style &st, int fontIndex)
{
    const Borders &bd = st.borders;
    s.record(
        kXf, payload([&](Bytes &b) {
            b.u16(std::uint16_t(fontIndex)).u16(0 /* General */).u16(0x0001 /* locked, parent "Normal" */);
            // Horizontal alignment is in the low bits, wrapping in bit 3, vertical alignment from
            // bit 4. Centred both ways and wrapped gives 2 | 0x08 | 1 << 4 = 0x1A.
            b.u8(std::uint8_t(hAlignCode(st.horizontal) | (st.wrap ? 0x08 : 0) |
                              vAlignCode(st.vertical) << 4));
            b.u8(0).u8(0).u8(0xFC);
            // Four bits of line style per side, then seven bits of colour each for left and right;
            // top and bottom colours go into the next value. A thin box gives 0x20401111 here and
            // 0x2040 there.
            b.u32(lineCode(bd.left) | lineCode(bd.right) << 4 | lineCode(bd.top) << 8 |
                  lineCode(bd.bottom) << 12 | lineColour(bd.left) << 16 | lineColour(bd.right) << 23);
            b.u32(lineColour(bd.top) | lineColour(bd.bottom) << 7);
            b.u16(kAutoColour | (kAutoColour + 1) << 7);
        }));
}

struct RowSpan
{
    int firstCol = 0;
    int lastColPlus1 = 0;
    // The cells of one row form one unbroken stretch of Content::cells, which is why their order
    // matters.
    qsizetype firstCell = 0; // index into Content::cells; == lastCell: no cells
    qsizetype lastCell = 0;
};

// Fonts and formats carry no number in the file; their place in the sequence is their number. The
// loops below must therefore keep the order in which workbookStream() built `fonts` and
// `styleFont`.
void writeGlobals(Stream &s, const Content &c, const std::vector<Font> &fonts,
                  const std::vector<int> &styleFont, qsizetype &boundSheetPos)
{
    bof(s, 0x0005);
    s.record(kCodePage, payload([](Bytes &b) { b.u16(1200 /* UTF-16 */); }));
    s.record(kWindow1, payload([](Bytes &b) {
                 b.u16(0x0168).u16(0x001E).u16(0x3A5C).u16(0x2328).u16(0x0038).u16(0).u16(0).u16(1).u16(600);
             }));
    s.record(kDateMode, payload([](Bytes &b) { b.u16(0); }));
    s.record(kPrecision, payload([](Bytes &b) { b.u16(1); }));
    // These take the numbers 0 to 3. As 4 is skipped, the first font after them is number 5,
    // kFirstUserFont.
    for (int i = 0; i < kDefaultFonts; ++i)
        font(s, Font{});
    for (const Font &f : fonts)
        font(s, f);
    defaultXfs(s);
    for (std::size_t i = 0; i < c.styles.size(); ++i)
        cellXf(s, c.styles[i], styleFont[i]);
    s.record(kStyle,
             payload([](Bytes &b) { b.u16(0x8000 /* built-in, format 0 */).u8(0 /* Normal */).u8(0xFF); }));

    // Skips the header of the record written next, leaving the place of its first field, the
    // sheet's start. The caller fills that in once the globals are complete.
    boundSheetPos = s.pos() + 4;
    s.record(kBoundSheet, payload([&](Bytes &b) {
                 b.u32(0 /* patched */).u8(0 /* visible */).u8(0 /* worksheet */);
                 shortString(b, c.sheetName);
             }));

    std::uint32_t total = 0;
    for (const Cell &cell : c.cells)
        total += cell.string >= 0 ? 1 : 0;
    // At most 128 buckets of at least 8 strings each.
    const int perBucket = std::max(8, int((c.strings.size() + 127) / 128));
    // 2000 strings give buckets of (2000 + 127) / 128 = 16 and so 125 entries. The cap of 128
    // keeps the EXTSST record at 2 + 128 * 8 = 1026 bytes at most, whatever the number of strings.
    const std::vector<SstBucket> buckets = writeSst(s, c.strings, total, perBucket);
    s.record(kExtSst, payload([&](Bytes &b) {
                 b.u16(std::uint16_t(perBucket));
                 for (const SstBucket &k : buckets)
                     b.u32(k.streamPos).u16(k.recordOffset).u16(0);
             }));
    s.record(kEof);
}

void writePageSetup(Stream &s, const PageSetup &p)
{
    s.record(kHeader);
    s.record(kFooter);
    s.record(kHCenter, payload([](Bytes &b) { b.u16(0); }));
    s.record(kVCenter, payload([](Bytes &b) { b.u16(0); }));
    const std::pair<std::uint16_t, double> margins[] = {{kLeftMargin, p.leftMargin},
                                                        {kRightMargin, p.rightMargin},
                                                        {kTopMargin, p.topMargin},
                                                        {kBottomMargin, p.bottomMargin}};
    for (const auto &margin : margins)
        s.record(margin.first, payload([&](Bytes &b) { b.f64(margin.second); }));
    s.record(kSetup, payload([&](Bytes &b) {
                 b.u16(std::uint16_t(p.paperSize)).u16(std::uint16_t(p.scalePercent)).u16(1).u16(1).u16(1);
                 // Printer settings valid, orientation valid; bit 1 set means portrait.
                 b.u16(p.landscape ? 0x0000 : 0x0002);
                 b.u16(600).u16(600).f64(p.headerMargin).f64(p.footerMargin).u16(std::uint16_t(p.copies));
             }));
}

// First groups the cells into rows and the rows into blocks, because the INDEX record comes early
// and needs one slot per block. The slots are patched as the blocks are written.
void writeSheet(Stream &s, const Content &c)
{
    // Rows that have cells or a height of their own.
    std::map<int, RowSpan> rows;
    for (qsizetype i = 0; i < qsizetype(c.cells.size()); ++i) {
        const Cell &cell = c.cells[std::size_t(i)];
        // The first cell of a row sets its left edge and start, and each later one moves the right
        // edge and end. This gives the true extent only because the cells are sorted.
        auto [it, added] = rows.try_emplace(cell.row, RowSpan{cell.col, cell.col + 1, i, i + 1});
        if (!added) {
            it->second.lastColPlus1 = cell.col + 1;
            it->second.lastCell = i + 1;
        }
    }
    // A row with only a height gets an empty span, so it has a ROW record but no cells. Rows
    // already present are left as they are.
    for (const auto &[row, height] : c.rowHeights)
        rows.try_emplace(row);
    std::vector<std::vector<int>> blocks;
    for (const auto &[row, span] : rows) {
        // Blocks follow fixed 32-row boundaries, not a count of rows: rows 31 and 32 fall into
        // different blocks. A stretch without rows makes no block.
        if (blocks.empty() || row / kRowsPerBlock != blocks.back().front() / kRowsPerBlock)
            blocks.emplace_back();
        blocks.back().push_back(row);
    }

    // The used area comes from the cells alone, not from rows that only have a height. The upper
    // bounds are one past the last; with no cells all four stay 0.
    int firstRow = 0, lastRowPlus1 = 0, firstCol = 0, lastColPlus1 = 0;
    if (!c.cells.empty()) {
        firstRow = c.cells.front().row;
        lastRowPlus1 = c.cells.back().row + 1;
        firstCol = c.cells.front().col;
        for (const Cell &cell : c.cells) {
            firstCol = std::min(firstCol, cell.col);
            lastColPlus1 = std::max(lastColPlus1, cell.col + 1);
        }
    }

    bof(s, 0x0010);
    const qsizetype indexPos = s.pos();
    s.record(kIndex, payload([&](Bytes &b) {
                 b.u32(0).u32(std::uint32_t(firstRow)).u32(std::uint32_t(lastRowPlus1)).u32(0);
                 // With 65536 rows there are 2048 blocks and 16 + 4 * 2048 = 8208 bytes, which
                 // still fits in one record.
                 b.zeros(4 * qsizetype(blocks.size()));
             }));
    s.record(kDefaultRowHeight, payload([](Bytes &b) { b.u16(0).u16(kDefaultRowTwips); }));
    s.record(kWsBool, payload([](Bytes &b) { b.u16(0x04C1); }));
    writePageSetup(s, c.page);

    // Fills the fourth INDEX field, after the 4 header bytes and three 4-byte values, with the
    // position of the DEFCOLWIDTH record. It has to stay directly before that record.
    patch<std::uint32_t>(s.data, indexPos + 4 + 12, std::uint32_t(s.pos()));
    s.record(kDefColWidth, payload([](Bytes &b) { b.u16(8); }));
    // Neighbouring columns of equal width share a record: with one width set for columns 0, 1, 2
    // and 4, the records cover 0 to 2 and 4 to 4.
    for (auto it = c.columnWidths.begin(); it != c.columnWidths.end();) {
        auto last = it;
        while (std::next(last) != c.columnWidths.end() && std::next(last)->first == last->first + 1 &&
               std::next(last)->second == it->second)
            ++last;
        s.record(kColInfo, payload([&](Bytes &b) {
                     b.u16(std::uint16_t(it->first))
                         .u16(std::uint16_t(last->first))
                         .u16(std::uint16_t(it->second));
                     b.u16(kFirstUserXf - 1).u16(0x0002 /* width set */).u16(0);
                 }));
        it = std::next(last);
    }
    s.record(kDimensions, payload([&](Bytes &b) {
                 b.u32(std::uint32_t(firstRow)).u32(std::uint32_t(lastRowPlus1));
                 b.u16(std::uint16_t(firstCol)).u16(std::uint16_t(lastColPlus1)).u16(0);
             }));

    // Blocks of up to 32 rows: their ROW records, their cells, and a DBCELL that points back.
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const qsizetype firstRowPos = s.pos();
        for (int row : blocks[k]) {
            const RowSpan &span = rows[row];
            const auto height = c.rowHeights.find(row);
            const bool custom = height != c.rowHeights.end();
            s.record(kRow, payload([&](Bytes &b) {
                         b.u16(std::uint16_t(row))
                             .u16(std::uint16_t(span.firstCol))
                             .u16(std::uint16_t(span.lastColPlus1));
                         b.u16(std::uint16_t(custom ? height->second : kDefaultRowTwips)).u16(0).u16(0);
                         b.u16(custom ? 0x0140 /* height set */ : 0x0100).u16(kFirstUserXf - 1);
                     }));
        }
        std::vector<std::uint16_t> offsets;
        // The first offset counts from the end of the block's first ROW record, each later one
        // from the first cell of the previous row that has cells. Two rows of two string cells
        // give 20, the second ROW record, and then 28, two cells of 14 bytes.
        qsizetype previous = firstRowPos + kRowRecordSize;
        for (int row : blocks[k]) {
            const RowSpan &span = rows[row];
            // A row without cells still needs its entry, and `previous` stays put so that the next
            // offset spans it.
            if (span.firstCell == span.lastCell) {
                offsets.push_back(0);
                continue;
            }
            offsets.push_back(std::uint16_t(s.pos() - previous));
            previous = s.pos();
            for (qsizetype i = span.firstCell; i < span.lastCell; ++i) {
                const Cell &cell = c.cells[std::size_t(i)];
                // Style 0 becomes format 16, the first one after the defaults.
                const std::uint16_t xf = std::uint16_t(kFirstUserXf + cell.style);
                // An empty cell is written too, since its format, such as a border, would
                // otherwise be lost.
                if (cell.string >= 0)
                    s.record(kLabelSst, payload([&](Bytes &b) {
                                 b.u16(std::uint16_t(cell.row)).u16(std::uint16_t(cell.col)).u16(xf);
                                 b.u32(std::uint32_t(cell.string));
                             }));
                else
                    s.record(kBlank, payload([&](Bytes &b) {
                                 b.u16(std::uint16_t(cell.row)).u16(std::uint16_t(cell.col)).u16(xf);
                             }));
            }
        }
        // Slot k follows the four fixed INDEX values; for k = 1 that is 24 bytes past the record's
        // start. The position is that of the DBCELL record written next.
        patch<std::uint32_t>(s.data, indexPos + 4 + 16 + 4 * qsizetype(k), std::uint32_t(s.pos()));
        s.record(kDbCell, payload([&](Bytes &b) {
                     // Distance back from the start of this DBCELL record to the block's first ROW
                     // record; the record itself is not in the stream yet.
                     b.u32(std::uint32_t(s.pos() - firstRowPos));
                     for (std::uint16_t o : offsets)
                         b.u16(o);
                 }));
    }

    s.record(kWindow2, payload([](Bytes &b) {
                 // Grid lines, headers, zeros, outline symbols shown; default grid colour; selected.
                 b.u16(0x06B6).u16(0).u16(0).u32(kAutoColour).u16(0).u16(0).u32(0);
             }));
    // A full record takes 2 + 1026 * 8 = 8210 bytes. 3000 ranges are split into 1026, 1026 and
    // 948; with none, no record is written.
    for (std::size_t i = 0; i < c.merges.size(); i += kMergesPerRecord) {
        const std::size_t n = std::min<std::size_t>(kMergesPerRecord, c.merges.size() - i);
        s.record(kMergedCells, payload([&](Bytes &b) {
                     b.u16(std::uint16_t(n));
                     for (std::size_t j = i; j < i + n; ++j) {
                         const Range &m = c.merges[j];
                         b.u16(std::uint16_t(m.first.row)).u16(std::uint16_t(m.last.row));
                         b.u16(std::uint16_t(m.first.col)).u16(std::uint16_t(m.last.col));
                     }
                 }));
    }
    s.record(kEof);
}

} // namespace

QByteArray workbookStream(const Content &c)
{
    // The 16 default formats count too, which leaves 4034 for cell styles.
    if (kFirstUserXf + c.styles.size() > std::size_t(kMaxXfs))
        throw std::length_error("too many cell styles for one workbook");
    std::vector<Font> fonts;
    std::vector<int> styleFont;
    for (const Style &st : c.styles) {
        // Equal fonts share one number, so styles with fonts A, B, A get 5, 6, 5. The number is
        // taken before a new font is added, when the end of the list is the place it will get.
        const auto it = std::find(fonts.begin(), fonts.end(), st.font);
        styleFont.push_back(kFirstUserFont + int(it - fonts.begin()));
        if (it == fonts.end())
            fonts.push_back(st.font);
    }
    if (kDefaultFonts + fonts.size() > std::size_t(kMaxFonts))
        throw std::length_error("too many fonts for one workbook");

    Stream s;
    qsizetype boundSheetPos = 0;
    writeGlobals(s, c, fonts, styleFont, boundSheetPos);
    // The globals are finished, so the current end is where the sheet's BOF record will start.
    patch<std::uint32_t>(s.data, boundSheetPos, std::uint32_t(s.pos()));
    writeSheet(s, c);
    // compoundFile() refuses shorter streams. The zeros come after the sheet's EOF record.
    if (s.data.size() < kMinStreamSize)
        s.data.append(kMinStreamSize - s.data.size(), '\0');
    return s.data;
}

} // namespace zd::xls::biff
