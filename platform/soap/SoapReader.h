#pragma once

#include "platform/soap/SoapTypes.h"

#include <QByteArray>
#include <QStringList>
#include <memory>

namespace soap {

struct ParsedDoc;

// A parsed SOAP envelope. Elements are matched by namespace URI and local name, never by
// prefix; `href` references are resolved at any depth, with guards against cycles and blow-up.
class Envelope
{
public:
    // What may follow the envelope's end tag: nothing (but blanks, comments), or anything. A
    // failure answer is read up to the end of its envelope, so that a fault followed by stray
    // bytes is still reported as the fault.
    enum class Trailing
    {
        Refused,
        Ignored
    };

    // Throws zd::Exception when the bytes are not a well-formed SOAP envelope. The bytes are
    // let go as soon as they are read: pass them with std::move when nothing else needs them.
    static Envelope parse(const QByteArray &xml, Trailing trailing = Trailing::Refused);

    Envelope();
    ~Envelope();
    Envelope(Envelope &&) noexcept;
    Envelope &operator=(Envelope &&) noexcept;

    bool isFault() const;
    QString faultCode() const;
    QString faultString() const;

    // The first element of the body that is not a multi-reference target: the operation in a
    // request, "<operation>Response" in an answer.
    QString bodyNs() const;
    QString bodyName() const;
    QStringList partNames() const;

    // Decodes a part of the body element into `inout`. Absent part: false, `inout` unchanged.
    // A record part updates only the fields present; xsi:nil gives the type's zero value.
    // Throws zd::Exception on a value that does not fit its type.
    bool readPart(const QString &name, const Type &type, Value &inout) const;
    // The result part, named "Result", "Return" or "return".
    bool readResult(const Type &type, Value &out) const;

    // The first header element with that local name (or of that xsi:type), decoded into `out`
    // like a part: fields the header lacks keep their values.
    bool readHeader(const QString &localName, const Type &type, Value &out) const;

private:
    std::unique_ptr<ParsedDoc> d;
};

} // namespace soap
