/*
 * Turns a SOAP envelope into indented lines with sorted attributes, so that two messages can be
 * compared as strings. The XML is parsed twice: a stream pass collects the prefixes in scope at
 * each element, then QDom builds the tree, whose elements are numbered in the same document order
 * to find their scope by position. Numbering and the tables of ids and references must be complete
 * before any line is written, because a reference may point forward. Detected problems end in a
 * std::runtime_error.
 */
#include "tests/support/XmlCanon.h"

#include <QDomDocument>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QXmlStreamReader>
#include <stdexcept>
#include <vector>

namespace zdtest {

namespace {

const QString kEnvNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kEncNs = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");
const QString kXsdNs = QStringLiteral("http://www.w3.org/2001/XMLSchema");
const QString kXsiNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString kXmlnsNs = QStringLiteral("http://www.w3.org/2000/xmlns/");
// Marks each element with its position so that namespace scopes from the stream pass can be
// found again; never part of the output.
const QString kMarkNs = QStringLiteral("urn:zdtest:canon");
const QString kMarkAttr = QStringLiteral("scope");

// The root has depth 0, so depth 200 still passes and 201 fails. This is what stops a cycle that
// runs through child elements.
constexpr int kMaxDepth = 200;
// Bounds a chain of elements that refer straight to one another, which never gets deeper and so
// would escape the depth limit.
constexpr int kMaxHops = 64;

using Scope = QHash<QString, QString>; // prefix ("" = default) -> namespace URI

[[noreturn]] void fail(const QString &what)
{
    throw std::runtime_error("canonicalSoap: " + what.toStdString());
}

// The document's own prefix plays no part: the envelope namespace gives "env:Body" whether the
// message wrote "soap:Body" or "S:Body". Other namespaces are spelled out as "{uri}name".
QString qualified(const QString &ns, const QString &local)
{
    if (ns.isEmpty())
        return local;
    if (ns == kEnvNs)
        return "env:" + local;
    if (ns == kEncNs)
        return "enc:" + local;
    if (ns == kXsdNs)
        return "xsd:" + local;
    if (ns == kXsiNs)
        return "xsi:" + local;
    return '{' + ns + '}' + local;
}

// Keeps a value on one output line. The backslash is escaped too, so that a real line break and
// the two characters \n stay different.
QString quoted(const QString &text)
{
    QString r = QStringLiteral("\"");
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            r += QStringLiteral("\\\\");
            break;
        case '"':
            r += QStringLiteral("\\\"");
            break;
        case '\r':
            r += QStringLiteral("\\r");
            break;
        case '\n':
            r += QStringLiteral("\\n");
            break;
        case '\t':
            r += QStringLiteral("\\t");
            break;
        default:
            // U+0001 becomes \x01.
            if (c.unicode() < 0x20)
                r += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                r += c;
        }
    }
    return r + '"';
}

// Namespace declarations are not visible through QDom, so a stream pass records the prefixes in
// scope at every element, in document order.
std::vector<Scope> collectScopes(const QByteArray &xml)
{
    std::vector<Scope> scopes;
    // The xml prefix is bound without a declaration. This first entry also gives the root element
    // a parent scope to copy.
    std::vector<Scope> stack{
        Scope{{QStringLiteral("xml"), QStringLiteral("http://www.w3.org/XML/1998/namespace")}}};
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            // Starting from the parent's scope, an inner declaration overrides an outer one with
            // the same prefix; popping at the end tag brings the outer one back.
            Scope s = stack.back();
            for (const QXmlStreamNamespaceDeclaration &d : r.namespaceDeclarations())
                s.insert(d.prefix().toString(), d.namespaceUri().toString());
            stack.push_back(s);
            scopes.push_back(std::move(s));
        } else if (r.isEndElement()) {
            stack.pop_back();
        }
    }
    // atEnd() is also true after an error, so the loop alone doesn't tell a complete document from
    // a broken one.
    if (r.hasError())
        fail(QStringLiteral("XML error at line %1: %2").arg(r.lineNumber()).arg(r.errorString()));
    return scopes;
}

// Holds one document: the constructor parses and indexes it, run() writes it out. The scopes come
// from the original bytes, before the marks are added to the DOM.
class Canon
{
public:
    explicit Canon(const QByteArray &xml) : m_scopes(collectScopes(xml))
    {
        QString err;
        int line = 0;
        // `true` switches on namespace processing, without which namespaceURI() and localName()
        // would be empty.
        if (!m_doc.setContent(xml, true, &err, &line))
            fail(QStringLiteral("XML error at line %1: %2").arg(line).arg(err));
        int index = 0;
        index_(m_doc.documentElement(), index);
        // With differing counts, a position could lead to another element's scope and resolve
        // prefixes wrongly.
        if (static_cast<size_t>(index) != m_scopes.size())
            fail(QStringLiteral("stream and DOM disagree on the element count"));
    }

    QString run()
    {
        element(m_doc.documentElement(), 0);
        return m_lines.join('\n') + '\n';
    }

private:
    void index_(QDomElement el, int &index)
    {
        // A QDomElement is a handle to a shared node, so the mark lands in the document although
        // `el` is passed by value. Numbering an element before its children matches the order of
        // start tags in the stream pass.
        el.setAttributeNS(kMarkNs, QStringLiteral("c:") + kMarkAttr, QString::number(index++));
        if (el.hasAttribute(QStringLiteral("id"))) {
            const QString id = el.attribute(QStringLiteral("id"));
            if (m_byId.contains(id))
                fail("duplicate id " + id);
            m_byId.insert(id, el);
        }
        // Drops the '#': "#id1" is stored as "id1", the form the id attributes have.
        if (el.hasAttribute(QStringLiteral("href")))
            m_referenced.insert(el.attribute(QStringLiteral("href")).mid(1));
        for (QDomElement c = el.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            index_(c, index);
    }

    const Scope &scopeOf(const QDomElement &el) const
    {
        return m_scopes.at(el.attributeNS(kMarkNs, kMarkAttr).toULongLong());
    }

    // With `s` bound to the schema namespace, "s:string[2]" becomes "xsd:string[2]"; the array
    // bounds stay part of the local name. An unbound prefix `p` gives "{?p}name" instead of
    // failing.
    QString resolveQName(const QString &value, const Scope &scope) const
    {
        const QString v = value.trimmed();
        const qsizetype colon = v.indexOf(':');
        const QString prefix = colon < 0 ? QString() : v.left(colon);
        const QString local = colon < 0 ? v : v.mid(colon + 1);
        if (!scope.contains(prefix))
            return colon < 0 ? local : "{?" + prefix + '}' + local;
        return qualified(scope.value(prefix), local);
    }

    // The map sorts by name, so the order in the source doesn't matter. An insert replaces an
    // equal name: called for a reference and then for its target, the target's value wins.
    void addAttributes(const QDomElement &el, QMap<QString, QString> &attrs) const
    {
        const QDomNamedNodeMap map = el.attributes();
        for (int k = 0; k < map.count(); ++k) {
            const QDomAttr a = map.item(k).toAttr();
            const QString ns = a.namespaceURI();
            const QString local = a.localName().isEmpty() ? a.name() : a.localName();
            if (ns == kMarkNs || ns == kXmlnsNs || a.name().startsWith(QStringLiteral("xmlns")))
                continue;
            if (ns.isEmpty() && (local == QStringLiteral("id") || local == QStringLiteral("href")))
                continue;
            QString value = a.value();
            // Just these two attributes are treated as names with a prefix, resolved in the scope
            // of the element that carries them; other values stay as written.
            if ((ns == kXsiNs && local == QStringLiteral("type")) ||
                (ns == kEncNs && local == QStringLiteral("arrayType")))
                value = resolveQName(value, scopeOf(el));
            attrs.insert(qualified(ns, local), value);
        }
    }

    static bool isMultiRefSibling(const QDomElement &el)
    {
        const QDomElement parent = el.parentNode().toElement();
        return parent.namespaceURI() == kEnvNs && parent.localName() == QStringLiteral("Body");
    }

    void element(const QDomElement &el, int depth)
    {
        if (depth > kMaxDepth)
            fail(QStringLiteral("nesting deeper than %1 (a reference cycle?)").arg(kMaxDepth));

        QString line = QString(depth * 2, ' ') + qualified(el.namespaceURI(), el.localName());
        QMap<QString, QString> attrs;
        addAttributes(el, attrs);

        QDomElement content = el;
        // Follows references until an element without href. The line keeps the name of `el` and
        // gains " -> name" for each hop, while text and children come from the last target.
        for (int hops = 0; content.hasAttribute(QStringLiteral("href")); ++hops) {
            const QString ref = content.attribute(QStringLiteral("href"));
            if (!ref.startsWith('#'))
                fail("external reference " + ref);
            // An unknown id yields a null element.
            const QDomElement target = m_byId.value(ref.mid(1));
            if (target.isNull())
                fail("dangling reference " + ref);
            if (hops >= kMaxHops)
                fail("reference chain too long at " + ref);
            content = target;
            line += " -> " + qualified(target.namespaceURI(), target.localName());
            addAttributes(target, attrs);
        }
        for (auto it = attrs.cbegin(); it != attrs.cend(); ++it)
            line += ' ' + it.key() + '=' + quoted(it.value());

        QString text;
        bool hasElements = false;
        for (QDomNode n = content.firstChild(); !n.isNull(); n = n.nextSibling()) {
            if (n.isElement())
                hasElements = true;
            else if (n.isText() || n.isCDATASection())
                text += n.toCharacterData().data();
        }
        if (!hasElements) {
            m_lines << line + " = " + quoted(text);
            return;
        }
        m_lines << line;
        if (!text.trimmed().isEmpty())
            m_lines << QString(depth * 2 + 2, ' ') + "#text " + quoted(text);
        // A referenced child of Body was or will be shown where the reference stands, once per
        // reference; one that nothing refers to is still listed here.
        for (QDomElement c = content.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            if (isMultiRefSibling(c) && c.hasAttribute(QStringLiteral("id")) &&
                m_referenced.contains(c.attribute(QStringLiteral("id"))))
                continue;
            element(c, depth + 1);
        }
    }

    std::vector<Scope> m_scopes;
    QDomDocument m_doc;
    QHash<QString, QDomElement> m_byId;
    QSet<QString> m_referenced;
    QStringList m_lines;
};

} // namespace

QString canonicalSoap(const QByteArray &xml)
{
    return Canon(xml).run();
}

} // namespace zdtest
