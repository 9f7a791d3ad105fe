// libFuzzer target for the login service's answers and records: the input bytes are an answer
// body, read as each operation of the service reads it (its io parameters and its result), and
// the records decoded as the login workers take them. Any input must end in decoded values or
// zd::Exception, never a crash, a hang or unbounded memory.

#include "components/login/ClientLoginThread.h"
#include "components/login/CryptoClasses.h"
#include "components/login/LoginClasses.h"
#include "components/login/LoginIntf.h"
#include "platform/soap/SoapReader.h"
#include "platform/sys/Exception.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray xml(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const soap::Envelope env = soap::Envelope::parse(xml);
        (void)env.faultString();
        const soap::ServiceDesc &service = LoginService();
        for (const soap::OpDesc &op : service.ops) {
            for (const soap::ParamDesc &p : op.params) {
                if (!p.io)
                    continue;
                soap::Value v = soap::Value::defaultOf(p.type);
                if (!env.readPart(p.name, p.type, v))
                    continue;
                if (p.type == TAuthorizedUserData::soapBinding().type()) {
                    TAuthorizedUserData answer;
                    TAuthorizedUserData::soapBinding().fromValue(v, answer);
                    (void)LoginAnswerFault(answer);
                } else if (p.type == TSignerCertificateData::soapBinding().type()) {
                    TSignerCertificateData certificate;
                    TSignerCertificateData::soapBinding().fromValue(v, certificate);
                }
            }
            soap::Value result = soap::Value::defaultOf(op.result);
            env.readResult(op.result, result);
        }
    } catch (const zd::Exception &) {
    }
    return 0;
}
