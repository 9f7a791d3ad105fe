#include "platform/soap/SoapReader.h"

#include "platform/sys/Exception.h"

#include <QXmlStreamReader>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace soap {

namespace {

// Nesting deeper than this is not a plausible answer; refusing it keeps recursion bounded.
constexpr int kMaxDepth = 256;
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
// The XML reader gets the answer this many bytes at a time, so it decodes a window of it rather
// than a UTF-16 copy of the whole answer.
constexpr qsizetype kFeedBytes = qsizetype(16) * 1024;
// Element texts are kept in shared blocks of this many characters; a text of kOwnStringFrom
// characters or more gets a string of its own, which the decoded value then shares.
constexpr qsizetype kBlockChars = qsizetype(16) * 1024;
constexpr qsizetype kOwnStringFrom = 1024;

[[noreturn]] void fail(const QString &what)
{
    throw zd::Exception(QStringLiteral("Ошибка разбора ответа сервера: %1").arg(what));
}

std::u16string_view key(QStringView s)
{
    return {s.utf16(), std::size_t(s.size())};
}

// Names are short, and most namespaces empty: a plain loop, where the C library's memcmp costs
// more to enter than the comparison itself.
bool same(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    const char16_t *x = a.utf16();
    const char16_t *y = b.utf16();
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (x[i] != y[i])
            return false;
    }
    return true;
}

// Numbers as the writers put them, read without a locale's conversion. A text these do not take
// goes to Qt's reading, so that every text reads as it did.

// A sign and up to 18 decimal digits.
bool plainInteger(std::u16string_view t, qlonglong &value)
{
    std::size_t i = !t.empty() && (t[0] == u'-' || t[0] == u'+') ? 1 : 0;
    if (i == t.size() || t.size() - i > 18)
        return false;
    qlonglong v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < u'0' || t[i] > u'9')
            return false;
        v = v * 10 + (t[i] - u'0');
    }
    value = t[0] == u'-' ? -v : v;
    return true;
}

// An optional minus, digits, and optionally a point and digits: at most 15 digits in all, so the
// digits make an integer that a double holds exactly, and its quotient by a power of ten up to
// 10^22 (exact too) is the correctly rounded value, as a full conversion gives it.
bool plainDecimal(std::u16string_view t, double &value)
{
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const bool negative = !t.empty() && t[0] == u'-';
    std::size_t i = negative ? 1 : 0;
    std::uint64_t m = 0;
    int digits = 0;
    int before = 0; // digits before the point
    bool point = false;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i];
        if (c >= u'0' && c <= u'9') {
            if (++digits > 15)
                return false;
            m = m * 10 + std::uint64_t(c - u'0');
        } else if (c == u'.' && !point && digits > 0) {
            point = true;
            before = digits;
        } else {
            return false;
        }
    }
    if (digits == 0 || (point && digits == before))
        return false;
    const double v = point ? double(m) / kPow10[digits - before] : double(m);
    value = negative ? -v : v;
    return true;
}

// Element names and namespace URIs come from a small set: elements keep numbers, not copies.
class Names
{
public:
    Names()
    {
        // An answer uses a few dozen names: no rehashing on the way there.
        m_list.reserve(64);
        m_next.reserve(64);
        m_ids.reserve(64);
    }
    std::uint32_t intern(QStringView s)
    {
        const auto it = m_ids.find(key(s));
        if (it != m_ids.end())
            return it->second;
        const auto id = std::uint32_t(m_list.size());
        m_list.push_back(s.toString());
        m_next.push_back(kNone);
        m_ids.emplace(key(m_list.back()), id); // a QString's characters stay put when it moves
        return id;
    }
    // `guess` when it is `s` (an element's namespace is mostly its neighbour's), else intern().
    std::uint32_t internAs(std::uint32_t guess, QStringView s)
    {
        return guess != kNone && same(m_list[guess], s) ? guess : intern(s);
    }
    // The names of records' fields repeat in document order: the name that followed `previous`
    // last time is tried before the hash.
    std::uint32_t internAfter(std::uint32_t previous, QStringView s)
    {
        if (previous == kNone)
            return intern(s);
        const std::uint32_t guess = m_next[previous];
        if (guess != kNone && same(m_list[guess], s))
            return guess;
        const std::uint32_t id = intern(s);
        m_next[previous] = id;
        return id;
    }
    std::uint32_t find(QStringView s) const
    {
        const auto it = m_ids.find(key(s));
        return it == m_ids.end() ? kNone : it->second;
    }
    const QString &text(std::uint32_t id) const { return m_list[id]; }

private:
    std::vector<QString> m_list;
    std::vector<std::uint32_t> m_next; // by name: the name seen after it last time
    std::unordered_map<std::u16string_view, std::uint32_t> m_ids;
};

enum ElementFlag : std::uint32_t
{
    kNil = 1,
    kHasId = 2,    // a non-empty id: a multi-reference target
    kHref = 4,     // `ref` is the element the href names
    kDangling = 8, // the href names no element: `ref` indexes the names kept for the message
    kOwnText = 16, // the text is a block of its own
};

// Elements are kept in document order, each followed by its descendants; `end` is the index
// after the last of them, so the children of i are i + 1, then each child's `end`, up to i's.
struct Element
{
    std::uint32_t end = 0;
    std::uint32_t ns = 0;
    std::uint32_t name = 0;
    std::uint32_t textBlock = 0;
    std::uint32_t textPos = 0;
    std::uint32_t textLen = 0;
    std::uint32_t ref = kNone;
    std::uint32_t flags = 0;
};

// Elements in pages of a fixed size: a large answer's index grows without copying itself or
// reserving twice what it needs.
class Elements
{
public:
    std::uint32_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    Element &operator[](std::uint32_t i) { return m_pages[i >> kPageBits][i & kPageMask]; }
    const Element &operator[](std::uint32_t i) const { return m_pages[i >> kPageBits][i & kPageMask]; }
    void push_back(const Element &e)
    {
        if (m_pages.empty() || m_pages.back().size() == kPageSize) {
            m_pages.emplace_back();
            if (m_pages.size() > 1) // the first page grows as needed: most answers are small
                m_pages.back().reserve(kPageSize);
        }
        m_pages.back().push_back(e);
        ++m_size;
    }

private:
    static constexpr unsigned kPageBits = 10;
    static constexpr std::size_t kPageSize = std::size_t(1) << kPageBits;
    static constexpr std::uint32_t kPageMask = kPageSize - 1;
    std::vector<std::vector<Element>> m_pages;
    std::uint32_t m_size = 0;
};

} // namespace

struct ParsedDoc
{
    Elements elements;           // elements[0] is the envelope
    std::vector<QString> blocks; // element texts
    std::uint32_t currentBlock = kNone;
    qsizetype textBound = kBlockChars; // the answer's size
    Names names;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> headerTypes; // header child, its xsi:type name
    std::vector<QString> danglingRefs;
    std::uint32_t header = kNone;
    std::uint32_t body = kNone;
    std::uint32_t bodyElement = kNone; // operation or response element
    std::uint32_t fault = kNone;
    mutable qint64 budget = 0; // element decodings left, against href fan-out
    mutable std::unordered_map<const RecordDesc *, std::vector<std::uint32_t>> fieldNames;

    const Element &el(std::uint32_t i) const { return elements[i]; }

    QStringView text(const Element &e) const
    {
        return e.textLen == 0 ? QStringView() : QStringView(blocks[e.textBlock]).sliced(e.textPos, e.textLen);
    }
    QString string(const Element &e) const
    {
        if (e.textLen == 0)
            return {};
        if (e.flags & kOwnText)
            return blocks[e.textBlock];
        return text(e).toString();
    }

    // Stores a piece of an element's text. The pieces of one text arrive one after another
    // (CDATA, text around comments) with nothing else stored between them.
    void appendText(Element &e, QStringView piece)
    {
        if (e.textLen > 0) {
            QString &b = blocks[e.textBlock];
            const bool atEnd = e.textPos + e.textLen == std::uint32_t(b.size());
            if ((e.flags & kOwnText) || (atEnd && b.size() + piece.size() <= kBlockChars)) {
                b.append(piece);
                e.textLen += std::uint32_t(piece.size());
                return;
            }
            QString joined = text(e).toString();
            joined.append(piece);
            place(e, joined);
            return;
        }
        place(e, piece);
    }

    void place(Element &e, QStringView t)
    {
        if (t.size() >= kOwnStringFrom) {
            e.textBlock = std::uint32_t(blocks.size());
            e.textPos = 0;
            e.flags |= kOwnText;
            blocks.push_back(t.toString());
        } else {
            if (currentBlock == kNone || blocks[currentBlock].size() + t.size() > kBlockChars) {
                currentBlock = std::uint32_t(blocks.size());
                // The texts of an answer take no more characters than it has bytes.
                blocks.emplace_back().reserve(std::min(kBlockChars, std::max(textBound, t.size())));
            }
            QString &b = blocks[currentBlock];
            e.textBlock = currentBlock;
            e.textPos = std::uint32_t(b.size());
            e.flags &= ~kOwnText;
            b.append(t);
        }
        e.textLen = std::uint32_t(t.size());
    }

    // The first child with that local name.
    std::uint32_t child(std::uint32_t parent, const QString &name) const
    {
        const std::uint32_t id = names.find(name);
        if (id == kNone || parent == kNone)
            return kNone;
        for (std::uint32_t c = parent + 1; c < el(parent).end; c = el(c).end) {
            if (el(c).name == id)
                return c;
        }
        return kNone;
    }

    // Follows href links to the element that holds the value.
    std::uint32_t resolve(std::uint32_t i) const
    {
        int hops = 0;
        while (el(i).flags & (kHref | kDangling)) {
            if (el(i).flags & kDangling)
                fail(QStringLiteral("ссылка на отсутствующий элемент \"#%1\"").arg(danglingRefs[el(i).ref]));
            i = el(i).ref;
            if (++hops > kMaxDepth)
                fail(QStringLiteral("зацикленные ссылки"));
        }
        return i;
    }

    void decode(std::uint32_t i, const Type &t, Value &v, int depth) const
    {
        if (depth > kMaxDepth)
            fail(QStringLiteral("слишком глубокая вложенность или зацикленные ссылки"));
        if (--budget < 0)
            fail(QStringLiteral("слишком много ссылок на одни и те же элементы"));
        i = resolve(i);
        const Element &n = el(i);
        if (n.flags & kNil) {
            v = Value::defaultOf(t);
            return;
        }
        v.kind = t.kind;
        switch (t.kind) {
        case Kind::Int:
            v.i = parseInt(n);
            break;
        case Kind::Double:
            v.d = parseDouble(n);
            break;
        case Kind::Bool:
            v.b = parseBool(n);
            break;
        case Kind::String:
            v.s = string(n);
            break;
        case Kind::Record:
            decodeRecord(i, *t.record, v, depth);
            break;
        case Kind::Array: {
            std::size_t count = 0;
            for (std::uint32_t c = i + 1; c < n.end; c = el(c).end)
                ++count;
            std::vector<Value> items;
            items.reserve(count);
            for (std::uint32_t c = i + 1; c < n.end; c = el(c).end) {
                items.push_back(Value::defaultOf(t.array->element));
                decode(c, t.array->element, items.back(), depth + 1);
            }
            v.items = std::move(items);
            break;
        }
        }
    }

    const std::vector<std::uint32_t> &fieldIds(const RecordDesc &desc) const
    {
        auto [it, inserted] = fieldNames.try_emplace(&desc);
        if (inserted) {
            it->second.reserve(desc.fields.size());
            for (const FieldDesc &f : desc.fields)
                it->second.push_back(names.find(f.name));
        }
        return it->second;
    }

    void decodeRecord(std::uint32_t i, const RecordDesc &desc, Value &v, int depth) const
    {
        if (v.items.size() != desc.fields.size())
            v = Value::defaultOf(Type::Record(desc));
        const std::uint32_t first = i + 1;
        const std::uint32_t end = el(i).end;
        if (first == end)
            return;
        const std::vector<std::uint32_t> &ids = fieldIds(desc);
        // Fields usually come in declaration order: look from where the last one was found,
        // round the children once.
        std::uint32_t cursor = first;
        for (std::size_t k = 0; k < ids.size(); ++k) {
            if (ids[k] == kNone)
                continue;
            std::uint32_t c = cursor;
            do {
                if (el(c).name == ids[k]) {
                    cursor = el(c).end == end ? first : el(c).end;
                    decode(c, desc.fields[k].type, v.items[k], depth + 1);
                    break;
                }
                c = el(c).end == end ? first : el(c).end;
            } while (c != cursor);
        }
    }

    QString shown(const Element &n) const { return text(n).left(64).toString(); }

    int parseInt(const Element &n) const
    {
        const QStringView t = text(n).trimmed();
        qlonglong x = 0;
        bool ok = plainInteger(key(t), x);
        if (!ok)
            x = t.toLongLong(&ok, 10);
        if (!ok || x < std::numeric_limits<std::int32_t>::min() ||
            x > std::numeric_limits<std::int32_t>::max())
            fail(QStringLiteral("\"%1\" в элементе %2 не является целым числом")
                     .arg(shown(n), names.text(n.name)));
        return int(x);
    }

    double parseDouble(const Element &n) const
    {
        const QStringView t = text(n).trimmed();
        const std::u16string_view k = key(t);
        if (k == u"INF")
            return std::numeric_limits<double>::infinity();
        if (k == u"-INF")
            return -std::numeric_limits<double>::infinity();
        if (k == u"NaN")
            return std::numeric_limits<double>::quiet_NaN();
        double d = 0;
        bool ok = plainDecimal(k, d);
        if (!ok)
            d = t.toDouble(&ok); // always "." whatever the locale
        if (!ok || std::isinf(d) || std::isnan(d))
            fail(QStringLiteral("\"%1\" в элементе %2 не является числом").arg(shown(n), names.text(n.name)));
        return d;
    }

    bool parseBool(const Element &n) const
    {
        const std::u16string_view t = key(text(n).trimmed());
        if (t == u"true" || t == u"1")
            return true;
        if (t == u"false" || t == u"0")
            return false;
        fail(QStringLiteral("\"%1\" в элементе %2 не является логическим значением")
                 .arg(shown(n), names.text(n.name)));
    }
};

Envelope::Envelope() = default;
Envelope::~Envelope() = default;
Envelope::Envelope(Envelope &&) noexcept = default;
Envelope &Envelope::operator=(Envelope &&) noexcept = default;

namespace {

// Reads a whole envelope, or with `stopAtEnd` up to the end of its root element.
std::unique_ptr<ParsedDoc> read(const QByteArray &xml, bool stopAtEnd)
{
    auto doc = std::make_unique<ParsedDoc>();
    ParsedDoc &d = *doc;
    d.textBound = xml.size();
    const std::uint32_t envNs = d.names.intern(kEnvelopeNs);
    const std::uint32_t headerName = d.names.intern(u"Header");

    struct Open
    {
        std::uint32_t index;
        bool hasChild;
    };
    std::vector<Open> stack;
    std::uint32_t lastNs = kNone; // of the element read before, to try first
    std::uint32_t lastName = kNone;
    // id and href values, resolved once every element is known (references may point forward).
    QString refChars;
    struct Ref
    {
        std::uint32_t element;
        std::uint32_t pos;
        std::uint32_t len;
    };
    std::vector<Ref> ids;
    std::vector<Ref> hrefs;
    const auto keep = [&refChars](std::uint32_t element, QStringView value) {
        const Ref r{element, std::uint32_t(refChars.size()), std::uint32_t(value.size())};
        refChars.append(value);
        return r;
    };

    {
        QXmlStreamReader r;
        qsizetype fed = 0;
        bool done = false;
        while (!done) {
            switch (r.readNext()) {
            case QXmlStreamReader::Invalid:
                if (r.error() == QXmlStreamReader::PrematureEndOfDocumentError && fed < xml.size()) {
                    const qsizetype n = std::min(kFeedBytes, xml.size() - fed);
                    r.addData(QByteArray::fromRawData(xml.constData() + fed, n));
                    fed += n;
                    break;
                }
                fail(r.errorString());
            case QXmlStreamReader::EndDocument:
                done = true;
                break;
            case QXmlStreamReader::DTD:
                fail(QStringLiteral("объявление DTD не допускается"));
            case QXmlStreamReader::EntityReference:
                fail(QStringLiteral("ссылка на неизвестную сущность"));
            case QXmlStreamReader::StartElement: {
                if (int(stack.size()) >= kMaxDepth)
                    fail(QStringLiteral("слишком глубокая вложенность"));
                const auto index = std::uint32_t(d.elements.size());
                Element e;
                e.ns = d.names.internAs(lastNs, r.namespaceUri());
                e.name = d.names.internAfter(lastName, r.name());
                lastNs = e.ns;
                lastName = e.name;
                const bool headerChild = stack.size() == 2 && d.el(stack[1].index).ns == envNs &&
                                         d.el(stack[1].index).name == headerName;
                const QXmlStreamAttributes attributes = r.attributes();
                for (const QXmlStreamAttribute &a : attributes) {
                    // Local names first: most attributes are an xsi:type that only a header's
                    // child needs, and a short name tells them apart before a long namespace.
                    const std::u16string_view an = key(a.name());
                    if (an == u"type") {
                        if (headerChild && a.namespaceUri() == kXsiNs) {
                            const QStringView q = a.value();
                            const qsizetype colon = q.indexOf(u':');
                            d.headerTypes.emplace_back(index,
                                                       d.names.intern(colon < 0 ? q : q.mid(colon + 1)));
                        }
                    } else if (an == u"id") {
                        if (a.namespaceUri().isEmpty() && !a.value().isEmpty()) {
                            ids.push_back(keep(index, a.value()));
                            e.flags |= kHasId;
                        }
                    } else if (an == u"href") {
                        if (!a.namespaceUri().isEmpty())
                            continue;
                        const QStringView h = a.value();
                        if (!h.startsWith(u'#'))
                            fail(QStringLiteral("неподдерживаемая ссылка \"%1\"").arg(h.left(64)));
                        if (h.size() > 1) {
                            hrefs.push_back(keep(index, h.mid(1)));
                            e.flags |= kHref;
                        }
                    } else if (an == u"nil" && a.namespaceUri() == kXsiNs) {
                        if (a.value() == u"true" || a.value() == u"1")
                            e.flags |= kNil;
                        else
                            e.flags &= ~kNil;
                    }
                }
                if (!stack.empty())
                    stack.back().hasChild = true;
                d.elements.push_back(e);
                stack.push_back({index, false});
                break;
            }
            case QXmlStreamReader::EndElement:
                d.elements[stack.back().index].end = std::uint32_t(d.elements.size());
                stack.pop_back();
                if (stack.empty() && stopAtEnd)
                    done = true;
                break;
            case QXmlStreamReader::Characters:
                if (!stack.empty() && !stack.back().hasChild)
                    d.appendText(d.elements[stack.back().index], r.text());
                break;
            default:
                break;
            }
        }
    }

    if (d.elements.empty() || d.elements[0].ns != envNs || d.names.text(d.elements[0].name) != u"Envelope")
        throw zd::Exception(QStringLiteral("Ответ сервера не является сообщением SOAP"));

    {
        std::unordered_map<std::u16string_view, std::uint32_t> byId;
        byId.reserve(ids.size());
        const auto view = [&refChars](const Ref &r) {
            return key(QStringView(refChars).sliced(r.pos, r.len));
        };
        for (const Ref &r : ids)
            byId.insert_or_assign(view(r), r.element); // the last element of an id wins
        for (const Ref &r : hrefs) {
            Element &e = d.elements[r.element];
            const auto it = byId.find(view(r));
            if (it != byId.end()) {
                e.ref = it->second;
            } else {
                e.flags = (e.flags & ~kHref) | kDangling;
                e.ref = std::uint32_t(d.danglingRefs.size());
                d.danglingRefs.push_back(QStringView(refChars).sliced(r.pos, r.len).toString());
            }
        }
    }

    const std::uint32_t bodyName = d.names.find(u"Body");
    const std::uint32_t faultName = d.names.find(u"Fault");
    for (std::uint32_t c = 1; c < d.elements[0].end; c = d.el(c).end) {
        const Element &n = d.el(c);
        if (n.ns == envNs && n.name == headerName)
            d.header = c;
        else if (n.ns == envNs && n.name == bodyName)
            d.body = c;
    }
    if (d.body == kNone)
        throw zd::Exception(QStringLiteral("Ответ сервера не является сообщением SOAP"));
    for (std::uint32_t c = d.body + 1; c < d.el(d.body).end; c = d.el(c).end) {
        const Element &n = d.el(c);
        if (n.ns == envNs && n.name == faultName) {
            d.fault = c;
            break;
        }
        if (!(n.flags & kHasId) && d.bodyElement == kNone)
            d.bodyElement = c;
    }
    // Every element may be decoded a few times over (shared references); more means fan-out.
    d.budget = qint64(d.elements.size()) * 4 + 1024;

    return doc;
}

// Where the end tags of elements named Envelope end, in document order, at most `most`.
std::vector<qsizetype> envelopeEnds(const QByteArray &xml, std::size_t most)
{
    std::vector<qsizetype> ends;
    const auto nameChar = [](char c) {
        return c != '<' && c != '/' && c != '>' && c != ':' && !QChar::isSpace(uchar(c));
    };
    for (qsizetype at = xml.indexOf("Envelope"); at >= 0 && ends.size() < most;
         at = xml.indexOf("Envelope", at + 1)) {
        qsizetype open = at; // "</" or "</prefix:" before the name
        if (open > 0 && xml[open - 1] == ':') {
            --open;
            while (open > 0 && nameChar(xml[open - 1]))
                --open;
        }
        if (open < 2 || xml[open - 2] != '<' || xml[open - 1] != '/')
            continue;
        qsizetype close = at + 8;
        while (close < xml.size() && QChar::isSpace(uchar(xml[close])))
            ++close;
        if (close < xml.size() && xml[close] == '>')
            ends.push_back(close + 1);
    }
    return ends;
}

} // namespace

Envelope Envelope::parse(const QByteArray &xml, Trailing trailing)
{
    Envelope e;
    try {
        e.d = read(xml, trailing == Trailing::Ignored);
    } catch (const zd::Exception &) {
        if (trailing == Trailing::Refused)
            throw;
        // Stray bytes that are not even text stop the XML reader before it delivers what comes
        // before them: try the envelope alone, cut at the first few envelope end tags.
        for (const qsizetype end : envelopeEnds(xml, 4)) {
            try {
                e.d = read(xml.first(end), true);
                return e;
            } catch (const zd::Exception &) {
            }
        }
        throw;
    }
    return e;
}

bool Envelope::isFault() const
{
    return d && d->fault != kNone;
}

QString Envelope::faultCode() const
{
    if (!isFault())
        return {};
    const std::uint32_t c = d->child(d->fault, QStringLiteral("faultcode"));
    return c == kNone ? QString() : d->text(d->el(c)).trimmed().toString();
}

QString Envelope::faultString() const
{
    if (!isFault())
        return {};
    const std::uint32_t c = d->child(d->fault, QStringLiteral("faultstring"));
    return c == kNone ? QString() : d->string(d->el(c));
}

QString Envelope::bodyNs() const
{
    return d && d->bodyElement != kNone ? d->names.text(d->el(d->bodyElement).ns) : QString();
}

QString Envelope::bodyName() const
{
    return d && d->bodyElement != kNone ? d->names.text(d->el(d->bodyElement).name) : QString();
}

QStringList Envelope::partNames() const
{
    QStringList names;
    if (d && d->bodyElement != kNone) {
        for (std::uint32_t c = d->bodyElement + 1; c < d->el(d->bodyElement).end; c = d->el(c).end)
            names << d->names.text(d->el(c).name);
    }
    return names;
}

bool Envelope::readPart(const QString &name, const Type &type, Value &inout) const
{
    if (!d || d->bodyElement == kNone)
        return false;
    const std::uint32_t c = d->child(d->bodyElement, name);
    if (c == kNone)
        return false;
    if (inout.kind != type.kind ||
        (type.kind == Kind::Record && inout.items.size() != type.record->fields.size()))
        inout = Value::defaultOf(type);
    d->decode(c, type, inout, 0);
    return true;
}

bool Envelope::readResult(const Type &type, Value &out) const
{
    for (const char *name : {"Result", "Return", "return"}) {
        if (readPart(QString::fromLatin1(name), type, out))
            return true;
    }
    return false;
}

bool Envelope::readHeader(const QString &localName, const Type &type, Value &out) const
{
    if (!d || d->header == kNone)
        return false;
    const std::uint32_t id = d->names.find(localName);
    if (id == kNone)
        return false;
    for (std::uint32_t c = d->header + 1; c < d->el(d->header).end; c = d->el(c).end) {
        bool match = d->el(c).name == id;
        for (const auto &[element, typeName] : d->headerTypes)
            match = match || (element == c && typeName == id);
        if (match) {
            if (out.kind != type.kind ||
                (type.kind == Kind::Record && out.items.size() != type.record->fields.size()))
                out = Value::defaultOf(type);
            d->decode(c, type, out, 0);
            return true;
        }
    }
    return false;
}

} // namespace soap
