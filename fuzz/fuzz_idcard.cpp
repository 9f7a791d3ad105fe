// libFuzzer target for the ID-card service's answer: any body must end in a signature text or
// zd::Exception, never a crash or a hang.

#include "components/login/services/uIdCardStringSignIMPL.h"
#include "platform/sys/Exception.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString answer = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        (void)IdCardSignatureFromAnswer(answer);
    } catch (const zd::Exception &) {
    }
    return 0;
}
