#include "platform/soap/SoapReader.h"

#include "platform/sys/Exception.h"

#include <QHash>
#include <QXmlStreamReader>
#include <cmath>
#include <limits>

namespace soap {

namespace {

// Nesting deeper than this is not a plausible answer; refusing it keeps recursion bounded.
constexpr int kMaxDepth = 256;

struct Node
{
    QString ns;
    QString name;
    QString text;
    QString id;
    QString href; // without the leading '#'
    QString typeNs;
    QString typeName;
    bool nil = false;
    int parent = -1;
    std::vector<int> children;
};

[[noreturn]] void fail(const QString &what)
{
    throw zd::Exception(QStringLiteral("Ошибка разбора ответа сервера: %1").arg(what));
}

} // namespace

struct ParsedDoc
{
    std::vector<Node> nodes; // nodes[0] is the envelope
    int header = -1;
    int body = -1;
    int bodyElement = -1; // operation or response element
    int fault = -1;
    QHash<QString, int> ids;
    mutable qint64 budget = 0; // element decodings left, against href fan-out

    const Node &node(int i) const { return nodes[size_t(i)]; }

    int child(int parent, const QString &name) const
    {
        for (int c : node(parent).children) {
            if (node(c).name == name)
                return c;
        }
        return -1;
    }

    // Follows href links to the element that holds the value.
    int resolve(int i) const
    {
        int hops = 0;
        while (!node(i).href.isEmpty()) {
            auto it = ids.constFind(node(i).href);
            if (it == ids.constEnd())
                fail(QStringLiteral("ссылка на отсутствующий элемент \"#%1\"").arg(node(i).href));
            i = *it;
            if (++hops > kMaxDepth)
                fail(QStringLiteral("зацикленные ссылки"));
        }
        return i;
    }

    void decode(int i, const Type &t, Value &v, int depth) const
    {
        if (depth > kMaxDepth)
            fail(QStringLiteral("слишком глубокая вложенность или зацикленные ссылки"));
        if (--budget < 0)
            fail(QStringLiteral("слишком много ссылок на одни и те же элементы"));
        i = resolve(i);
        const Node &n = node(i);
        if (n.nil) {
            v = Value::defaultOf(t);
            return;
        }
        v.kind = t.kind;
        switch (t.kind) {
        case Kind::Int: v.i = parseInt(n); break;
        case Kind::Double: v.d = parseDouble(n); break;
        case Kind::Bool: v.b = parseBool(n); break;
        case Kind::String: v.s = n.text; break;
        case Kind::Record: decodeRecord(i, *t.record, v, depth); break;
        case Kind::Array: {
            std::vector<Value> items;
            items.reserve(n.children.size());
            for (int c : n.children) {
                items.push_back(Value::defaultOf(t.array->element));
                decode(c, t.array->element, items.back(), depth + 1);
            }
            v.items = std::move(items);
            break;
        }
        }
    }

    void decodeRecord(int i, const RecordDesc &desc, Value &v, int depth) const
    {
        if (v.items.size() != desc.fields.size())
            v = Value::defaultOf(Type::Record(desc));
        const Node &n = node(i);
        // Fields usually come in declaration order: look from where the last one was found.
        size_t cursor = 0;
        for (size_t k = 0; k < desc.fields.size(); ++k) {
            const QString &fname = desc.fields[k].name;
            int found = -1;
            for (size_t s = 0; s < n.children.size() && found < 0; ++s) {
                const int c = n.children[(cursor + s) % n.children.size()];
                if (node(c).name == fname) {
                    found = c;
                    cursor = (cursor + s + 1) % n.children.size();
                }
            }
            if (found >= 0)
                decode(found, desc.fields[k].type, v.items[k], depth + 1);
        }
    }

    static int parseInt(const Node &n)
    {
        bool ok = false;
        const qlonglong x = n.text.trimmed().toLongLong(&ok, 10);
        if (!ok || x < std::numeric_limits<std::int32_t>::min() || x > std::numeric_limits<std::int32_t>::max())
            fail(QStringLiteral("\"%1\" в элементе %2 не является целым числом").arg(n.text.left(64), n.name));
        return int(x);
    }

    static double parseDouble(const Node &n)
    {
        const QString t = n.text.trimmed();
        if (t == QLatin1String("INF"))
            return std::numeric_limits<double>::infinity();
        if (t == QLatin1String("-INF"))
            return -std::numeric_limits<double>::infinity();
        if (t == QLatin1String("NaN"))
            return std::numeric_limits<double>::quiet_NaN();
        bool ok = false;
        const double d = t.toDouble(&ok); // always "." whatever the locale
        if (!ok || std::isinf(d) || std::isnan(d))
            fail(QStringLiteral("\"%1\" в элементе %2 не является числом").arg(n.text.left(64), n.name));
        return d;
    }

    static bool parseBool(const Node &n)
    {
        const QString t = n.text.trimmed();
        if (t == QLatin1String("true") || t == QLatin1String("1"))
            return true;
        if (t == QLatin1String("false") || t == QLatin1String("0"))
            return false;
        fail(QStringLiteral("\"%1\" в элементе %2 не является логическим значением").arg(n.text.left(64), n.name));
    }
};

Envelope::Envelope() = default;
Envelope::~Envelope() = default;
Envelope::Envelope(Envelope &&) noexcept = default;
Envelope &Envelope::operator=(Envelope &&) noexcept = default;

Envelope Envelope::parse(const QByteArray &xml)
{
    auto doc = std::make_unique<ParsedDoc>();
    QXmlStreamReader r(xml);
    std::vector<int> stack;
    // In-scope namespace declarations, to resolve the prefixes inside xsi:type values.
    std::vector<std::pair<QString, QString>> scope; // prefix, uri
    std::vector<size_t> scopeMarks;

    while (!r.atEnd()) {
        const auto token = r.readNext();
        if (token == QXmlStreamReader::DTD)
            fail(QStringLiteral("объявление DTD не допускается"));
        if (token == QXmlStreamReader::EntityReference)
            fail(QStringLiteral("ссылка на неизвестную сущность"));
        if (token == QXmlStreamReader::StartElement) {
            if (int(stack.size()) >= kMaxDepth)
                fail(QStringLiteral("слишком глубокая вложенность"));
            scopeMarks.push_back(scope.size());
            for (const auto &d : r.namespaceDeclarations())
                scope.emplace_back(d.prefix().toString(), d.namespaceUri().toString());
            Node n;
            n.ns = r.namespaceUri().toString();
            n.name = r.name().toString();
            n.parent = stack.empty() ? -1 : stack.back();
            for (const QXmlStreamAttribute &a : r.attributes()) {
                const QStringView an = a.name();
                const QStringView auri = a.namespaceUri();
                if (auri.isEmpty() && an == u"id")
                    n.id = a.value().toString();
                else if (auri.isEmpty() && an == u"href") {
                    const QStringView h = a.value();
                    if (!h.startsWith(u'#'))
                        fail(QStringLiteral("неподдерживаемая ссылка \"%1\"").arg(h.left(64)));
                    n.href = h.mid(1).toString();
                } else if (auri == kXsiNs && an == u"nil")
                    n.nil = a.value() == u"true" || a.value() == u"1";
                else if (auri == kXsiNs && an == u"type") {
                    const QStringView q = a.value();
                    const qsizetype colon = q.indexOf(u':');
                    const QStringView prefix = colon < 0 ? QStringView() : q.left(colon);
                    n.typeName = (colon < 0 ? q : q.mid(colon + 1)).toString();
                    for (auto it = scope.rbegin(); it != scope.rend(); ++it) {
                        if (it->first == prefix) {
                            n.typeNs = it->second;
                            break;
                        }
                    }
                }
            }
            const int index = int(doc->nodes.size());
            if (!n.id.isEmpty())
                doc->ids.insert(n.id, index);
            if (n.parent >= 0)
                doc->nodes[size_t(n.parent)].children.push_back(index);
            doc->nodes.push_back(std::move(n));
            stack.push_back(index);
        } else if (token == QXmlStreamReader::EndElement) {
            stack.pop_back();
            scope.resize(scopeMarks.back());
            scopeMarks.pop_back();
        } else if (token == QXmlStreamReader::Characters && !stack.empty()) {
            Node &n = doc->nodes[size_t(stack.back())];
            if (n.children.empty())
                n.text += r.text();
        }
    }
    if (r.hasError())
        fail(r.errorString());
    if (doc->nodes.empty() || doc->nodes[0].ns != kEnvelopeNs || doc->nodes[0].name != QLatin1String("Envelope"))
        throw zd::Exception(QStringLiteral("Ответ сервера не является сообщением SOAP"));

    for (int c : doc->nodes[0].children) {
        const Node &n = doc->node(c);
        if (n.ns == kEnvelopeNs && n.name == QLatin1String("Header"))
            doc->header = c;
        else if (n.ns == kEnvelopeNs && n.name == QLatin1String("Body"))
            doc->body = c;
    }
    if (doc->body < 0)
        throw zd::Exception(QStringLiteral("Ответ сервера не является сообщением SOAP"));
    for (int c : doc->node(doc->body).children) {
        const Node &n = doc->node(c);
        if (n.ns == kEnvelopeNs && n.name == QLatin1String("Fault")) {
            doc->fault = c;
            break;
        }
        if (n.id.isEmpty() && doc->bodyElement < 0)
            doc->bodyElement = c;
    }
    // Every element may be decoded a few times over (shared references); more means fan-out.
    doc->budget = qint64(doc->nodes.size()) * 4 + 1024;

    Envelope e;
    e.d = std::move(doc);
    return e;
}

bool Envelope::isFault() const { return d && d->fault >= 0; }

QString Envelope::faultCode() const
{
    if (!isFault())
        return {};
    const int c = d->child(d->fault, QStringLiteral("faultcode"));
    return c < 0 ? QString() : d->node(c).text.trimmed();
}

QString Envelope::faultString() const
{
    if (!isFault())
        return {};
    const int c = d->child(d->fault, QStringLiteral("faultstring"));
    return c < 0 ? QString() : d->node(c).text;
}

QString Envelope::bodyNs() const { return d && d->bodyElement >= 0 ? d->node(d->bodyElement).ns : QString(); }
QString Envelope::bodyName() const { return d && d->bodyElement >= 0 ? d->node(d->bodyElement).name : QString(); }

QStringList Envelope::partNames() const
{
    QStringList names;
    if (d && d->bodyElement >= 0) {
        for (int c : d->node(d->bodyElement).children)
            names << d->node(c).name;
    }
    return names;
}

bool Envelope::readPart(const QString &name, const Type &type, Value &inout) const
{
    if (!d || d->bodyElement < 0)
        return false;
    const int c = d->child(d->bodyElement, name);
    if (c < 0)
        return false;
    if (inout.kind != type.kind || (type.kind == Kind::Record && inout.items.size() != type.record->fields.size()))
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
    if (!d || d->header < 0)
        return false;
    for (int c : d->node(d->header).children) {
        const Node &n = d->node(c);
        if (n.name == localName || n.typeName == localName) {
            if (out.kind != type.kind || (type.kind == Kind::Record && out.items.size() != type.record->fields.size()))
                out = Value::defaultOf(type);
            d->decode(c, type, out, 0);
            return true;
        }
    }
    return false;
}

} // namespace soap
