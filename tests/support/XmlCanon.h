#pragma once

#include <QByteArray>
#include <QString>

namespace zdtest {

// A prefix-free, indented text form of a SOAP envelope, for comparing two messages that must
// mean the same thing on the wire. Elements are named by namespace URI and local name; xmlns
// declarations, `id` and `href` disappear; an element with `href` shows the referenced element
// (its name after "->", its attributes and content), and referenced multi-reference elements
// are not listed again. xsi:type and SOAP-ENC:arrayType values have their prefix resolved.
// Whitespace-only text between elements is ignored; the text of a leaf element is kept exactly.
// Throws std::runtime_error on XML that does not parse, a dangling or cyclic reference, or
// nesting beyond what a test fixture needs.
QString canonicalSoap(const QByteArray &xml);

} // namespace zdtest
