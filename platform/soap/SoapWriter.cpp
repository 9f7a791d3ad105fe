/*
 * Serialises messages and faults into SOAP envelopes as UTF-8 bytes. writeEnvelope writes the
 * headers, then the operation element with its parts, through one Writer, which shares its output
 * buffer, id counter and namespace prefixes across the whole document. Scalars are written in
 * place; records and arrays in the body become href references and are queued. flushPending must
 * therefore run after the operation element is closed and before the body is, or the references
 * would point at nothing. Values that do not match their descriptor raise an exception instead of
 * producing a partial document.
 */
#include "platform/soap/SoapWriter.h"

#include "platform/sys/Exception.h"

#include <QHash>
#include <QLocale>
#include <cmath>
#include <deque>

namespace soap {

namespace {

// Works on UTF-8 bytes; the unsigned cast keeps bytes of multi-byte characters above 0x20, so they
// pass through unchanged.
void appendEscaped(QByteArray &out, const QString &text, bool attribute)
{
    const QByteArray utf8 = text.toUtf8();
    out.reserve(out.size() + utf8.size());
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += attribute ? "&quot;" : "\"";
            break;
        // A parser turns a raw carriage return into a line feed, so it is written as a reference
        // everywhere. Tabs and line feeds need this only in attributes, where they would be read
        // as spaces.
        case '\r':
            out += "&#13;";
            break;
        case '\t':
            out += attribute ? "&#9;" : "\t";
            break;
        case '\n':
            out += attribute ? "&#10;" : "\n";
            break;
        default:
            if (c < 0x20) {
                throw zd::Exception(
                    QStringLiteral("Текст содержит недопустимый управляющий символ (код %1)").arg(c));
            }
            out += ch;
        }
    }
}

// Only scalars have a name here; callers handle records and arrays before asking.
const char *xsdTypeName(Kind k)
{
    switch (k) {
    case Kind::Int:
        return "xsd:int";
    case Kind::Double:
        return "xsd:double";
    case Kind::Bool:
        return "xsd:boolean";
    case Kind::String:
        return "xsd:string";
    default:
        return "";
    }
}

class Writer
{
public:
    QByteArray out;

    void scalar(const QString &name, const Type &t, const Value &v)
    {
        out += '<';
        appendEscaped(out, name, true);
        out += " xsi:type=\"";
        out += xsdTypeName(t.kind);
        out += "\">";
        switch (t.kind) {
        case Kind::Int:
            out += QByteArray::number(v.i);
            break;
        case Kind::Double:
            out += formatDouble(v.d);
            break;
        case Kind::Bool:
            out += v.b ? "true" : "false";
            break;
        case Kind::String:
            appendEscaped(out, v.s, false);
            break;
        default:
            break;
        }
        out += "</";
        appendEscaped(out, name, true);
        out += '>';
    }

    // An element for a part or field: scalars inline, records and arrays by reference.
    void member(const QString &name, const Type &t, const Value &v, bool inlineRecords)
    {
        if (t.kind != Kind::Record && t.kind != Kind::Array) {
            scalar(name, t, v);
            return;
        }
        // Inlining covers records only: an array inside a header record still becomes an href, and
        // its target is written later in the body.
        if (inlineRecords && t.kind == Kind::Record) {
            out += '<';
            appendEscaped(out, name, true);
            const QByteArray prefix = nsPrefix(t.record->ns);
            // The prefix is declared on the element itself, because a declaration on an earlier
            // sibling is out of scope here.
            out += " xmlns:" + prefix + "=\"";
            appendEscaped(out, t.record->ns, true);
            out += "\" xsi:type=\"" + prefix + ':';
            appendEscaped(out, t.record->name, true);
            out += "\">";
            recordFields(*t.record, v, true);
            out += "</";
            appendEscaped(out, name, true);
            out += '>';
            return;
        }
        const int id = ++m_lastId;
        // Only the address of the value is queued, so the message must stay alive and unchanged
        // until flushPending has run.
        m_pending.push_back({id, t, &v});
        out += '<';
        appendEscaped(out, name, true);
        out += " href=\"#" + QByteArray::number(id) + "\"/>";
    }

    // Fields are matched to items by position, so the count is checked before any indexing.
    void recordFields(const RecordDesc &desc, const Value &v, bool inlineRecords)
    {
        if (v.kind != Kind::Record || v.items.size() != desc.fields.size())
            throw zd::Exception(
                QStringLiteral("Внутренняя ошибка: запись %1 не соответствует описанию").arg(desc.name));
        for (size_t k = 0; k < desc.fields.size(); ++k)
            member(desc.fields[k].name, desc.fields[k].type, v.items[k], inlineRecords);
    }

    // Writes the multi-reference elements queued so far (and those they queue in turn).
    void flushPending()
    {
        // Writing an entry can append more, so it is copied and popped first and the loop runs
        // until the queue is empty. An array with id 1 holding two records queues ids 2 and 3,
        // which are written after it.
        while (!m_pending.empty()) {
            const Pending p = m_pending.front();
            m_pending.pop_front();
            if (p.type.kind == Kind::Record) {
                const QByteArray prefix = nsPrefix(p.type.record->ns);
                const QByteArray tag = prefix + ':' + p.type.record->name.toUtf8();
                out += '<' + tag + " id=\"" + QByteArray::number(p.id) + "\" xsi:type=\"" + tag +
                       "\" xmlns:" + prefix + "=\"";
                appendEscaped(out, p.type.record->ns, true);
                out += "\">";
                recordFields(*p.type.record, *p.value, false);
                out += "</" + tag + '>';
            } else {
                const ArrayDesc &arr = *p.type.array;
                const QByteArray prefix = nsPrefix(arr.ns);
                const QByteArray tag = prefix + ':' + arr.name.toUtf8();
                QByteArray elemType;
                QByteArray elemNsDecl;
                if (arr.element.kind == Kind::Record) {
                    const QByteArray ep = nsPrefix(arr.element.record->ns);
                    elemType = ep + ':' + arr.element.record->name.toUtf8();
                    // When the elements share the array's namespace the prefix is already declared
                    // on this tag, and repeating the attribute would make the XML malformed.
                    if (ep != prefix)
                        elemNsDecl = " xmlns:" + ep + "=\"" + arr.element.record->ns.toUtf8() + '"';
                } else if (arr.element.kind == Kind::Array) {
                    throw zd::Exception(
                        QStringLiteral("Внутренняя ошибка: вложенные массивы не поддерживаются"));
                } else {
                    elemType = xsdTypeName(arr.element.kind);
                }
                // The item count goes into the type: two records named TGoodInfo in namespace NS1
                // give "NS1:TGoodInfo[2]".
                out += '<' + tag + " id=\"" + QByteArray::number(p.id) +
                       "\" xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"" + elemType + '[' +
                       QByteArray::number(qsizetype(p.value->items.size())) + "]\" xmlns:" + prefix + "=\"";
                appendEscaped(out, arr.ns, true);
                out += '"' + elemNsDecl + '>';
                for (const Value &item : p.value->items)
                    member(QStringLiteral("item"), arr.element, item, false);
                out += "</" + tag + '>';
            }
        }
    }

    // Returns the same prefix for a namespace throughout the document, numbering new ones NS1, NS2
    // and so on. It writes no declaration; the caller has to.
    QByteArray nsPrefix(const QString &ns)
    {
        auto it = m_prefixes.constFind(ns);
        if (it != m_prefixes.constEnd())
            return *it;
        const QByteArray p = "NS" + QByteArray::number(m_prefixes.size() + 1);
        m_prefixes.insert(ns, p);
        return p;
    }

private:
    struct Pending
    {
        int id;
        Type type;
        const Value *value;
    };
    int m_lastId = 0;
    std::deque<Pending> m_pending;
    QHash<QString, QByteArray> m_prefixes;
};

// Leaves the envelope open, so users must append the closing tag. The xsd, xsi and SOAP-ENC
// prefixes written by Writer are declared only here.
const char kEnvelopeOpen[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">";

} // namespace

// Gives the fewest digits that read back as the same double, so 0.1 becomes "0.1", with a dot
// whatever the locale. Non-finite values use the XML Schema spellings.
QByteArray formatDouble(double v)
{
    if (std::isnan(v))
        return "NaN";
    if (std::isinf(v))
        return v > 0 ? "INF" : "-INF";
    return QString::number(v, 'g', QLocale::FloatingPointShortest).toLatin1();
}

QByteArray writeEnvelope(const Message &message)
{
    Writer w;
    w.out.reserve(4096);
    w.out += kEnvelopeOpen;
    if (!message.headers.empty()) {
        w.out += "<SOAP-ENV:Header>";
        for (const Part &h : message.headers) {
            // The header's namespace and type name come from its record descriptor, which other
            // kinds lack.
            if (h.type.kind != Kind::Record)
                throw zd::Exception(QStringLiteral("Внутренняя ошибка: заголовок должен быть записью"));
            const QByteArray prefix = w.nsPrefix(h.type.record->ns);
            const QByteArray tag = prefix + ':' + h.name.toUtf8();
            w.out += '<' + tag + " xmlns:" + prefix + "=\"";
            appendEscaped(w.out, h.type.record->ns, true);
            w.out += "\" xsi:type=\"" + prefix + ':' + h.type.record->name.toUtf8() + "\">";
            w.recordFields(*h.type.record, h.value, true);
            w.out += "</" + tag + '>';
        }
        w.out += "</SOAP-ENV:Header>";
    }
    w.out += "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">";
    const QByteArray prefix = w.nsPrefix(message.ns);
    const QByteArray tag = prefix + ':' + message.name.toUtf8();
    w.out += '<' + tag + " xmlns:" + prefix + "=\"";
    appendEscaped(w.out, message.ns, true);
    w.out += "\">";
    for (const Part &p : message.parts)
        w.member(p.name, p.type, p.value, false);
    w.out += "</" + tag + '>';
    // Targets follow the operation element, so the operation stays first in the body, where
    // Envelope::bodyName looks for it.
    w.flushPending();
    w.out += "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    return w.out;
}

// Needs no Writer, since both texts go into untyped elements. Forbidden control characters in
// either text throw, as in any other message.
QByteArray writeFault(const QString &faultCode, const QString &faultString)
{
    QByteArray out = kEnvelopeOpen;
    out += "<SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>";
    appendEscaped(out, faultCode, false);
    out += "</faultcode><faultstring>";
    appendEscaped(out, faultString, false);
    out += "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    return out;
}

} // namespace soap
