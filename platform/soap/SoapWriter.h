#pragma once

#include "platform/soap/SoapTypes.h"

#include <QByteArray>

namespace soap {

struct Part
{
    QString name;
    Type type;
    Value value;
};

// One SOAP 1.1 rpc/encoded message: a body element `name` in namespace `ns` holding the parts,
// and optional header elements (each a record written inline under its part name).
struct Message
{
    QString ns;
    QString name;
    std::vector<Part> headers;
    std::vector<Part> parts;
};

// Writes the envelope. Records and arrays become multi-reference elements beside the body
// element. Throws zd::Exception for a string that XML cannot carry (control characters).
QByteArray writeEnvelope(const Message &message);

// A SOAP fault envelope, as a server sends it with HTTP 500.
QByteArray writeFault(const QString &faultCode, const QString &faultString);

// Shortest text that reads back as the same double, always with ".".
QByteArray formatDouble(double v);

} // namespace soap
