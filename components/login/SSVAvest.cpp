/*
 * Loads the vendor's signing library at run time and shares its functions among the holders in the
 * process. Acquire loads, binds and initialises for the first holder and only counts the later
 * ones; Release undoes the initialisation when the count returns to zero. One mutex guards the
 * file name, the count, the entry points and the map of loaded libraries. Each successful Acquire
 * needs one Release, and the pointer must not be used after it. AvestCheck turns a failed call's
 * result into an exception.
 */
#include "components/login/SSVAvest.h"

#include "platform/sys/CodePage.h"
#include "platform/sys/DynamicLibrary.h"
#include "platform/sys/Exception.h"
#include "platform/sys/SystemError.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

const QString kDefaultFileName = QStringLiteral("libAvCryptMail.so");

// A text the library reports longer than this is taken as a broken answer.
constexpr std::uint32_t kMaxErrorText = 64 * 1024;

struct Shared
{
    std::mutex mutex;
    QString fileName; // set by SetAvestLibraryFileName
    int holders = 0;
    TAvestEntryPoints entryPoints; // valid while holders > 0
    // Libraries stay mapped once loaded: code bound to them may still be on some stack.
    std::map<QString, std::unique_ptr<zd::DynamicLibrary>> libraries;
};

Shared &shared()
{
    static Shared s;
    return s;
}

template<class F> bool bind(const zd::DynamicLibrary &library, const char *name, F &slot)
{
    // The cast is unchecked: the slot's type has to match the real function, since only the name
    // is compared.
    slot = reinterpret_cast<F>(library.resolve(name));
    return slot != nullptr;
}

bool bindAll(const zd::DynamicLibrary &library, TAvestEntryPoints &e)
{
    // The chain stops at the first name that is not found, leaving the later slots null, so a
    // false result means the structure must not be used.
    return bind(library, "AvCmGetErrorInfo", e.AvCmGetErrorInfo) &&
           bind(library, "AvCmCloseHandle", e.AvCmCloseHandle) && bind(library, "AvCmInit", e.AvCmInit) &&
           bind(library, "AvCmLogin", e.AvCmLogin) && bind(library, "AvCmLogout", e.AvCmLogout) &&
           bind(library, "AvCmOpenMsg", e.AvCmOpenMsg) &&
           bind(library, "AvCmMsgSetAttribute", e.AvCmMsgSetAttribute) &&
           bind(library, "AvCmMsgSign", e.AvCmMsgSign) && bind(library, "AvCmGetMsg", e.AvCmGetMsg) &&
           bind(library, "AvCmOpenCertEnum", e.AvCmOpenCertEnum) &&
           bind(library, "AvCmGetCertAttr", e.AvCmGetCertAttr) &&
           bind(library, "AvCmVerifyCertStatus", e.AvCmVerifyCertStatus) &&
           bind(library, "AvCmEnumGet", e.AvCmEnumGet) &&
           bind(library, "AvCmGetMsgParam", e.AvCmGetMsgParam) &&
           bind(library, "AvCmGetMsgSign", e.AvCmGetMsgSign) &&
           bind(library, "AvCmFindCertBySign", e.AvCmFindCertBySign) &&
           bind(library, "AvCmMsgVerifySign", e.AvCmMsgVerifySign) &&
           bind(library, "AvCmGetSignAttr", e.AvCmGetSignAttr) &&
           bind(library, "AvCmSetMsgContent", e.AvCmSetMsgContent) &&
           bind(library, "AvCmImport", e.AvCmImport);
}

} // namespace

void SetAvestLibraryFileName(const QString &fileName)
{
    std::lock_guard lock(shared().mutex);
    // Takes effect at the next Acquire that finds no holders; current holders keep the library
    // they have.
    shared().fileName = fileName;
}

QString AvestLibraryFileName()
{
    {
        std::lock_guard lock(shared().mutex);
        if (!shared().fileName.isEmpty())
            return shared().fileName;
    }
    const QString fromEnvironment = qEnvironmentVariable("ZD_AVEST_LIBRARY");
    return fromEnvironment.isEmpty() ? kDefaultFileName : fromEnvironment;
}

const TAvestEntryPoints *TAvestLibrary::Acquire()
{
    // Has to come before the lock: AvestLibraryFileName takes the same mutex, which is not
    // recursive, so the reverse order would deadlock.
    const QString fileName = AvestLibraryFileName();
    Shared &s = shared();
    std::lock_guard lock(s.mutex);
    // The file name is ignored here, because all holders at one time share the same entry points.
    if (s.holders > 0) {
        ++s.holders;
        return &s.entryPoints;
    }

    // Looking up a new name inserts an empty slot, while a name loaded earlier gives back its
    // mapped library.
    std::unique_ptr<zd::DynamicLibrary> &library = s.libraries[fileName];
    if (!library) {
        auto loaded = std::make_unique<zd::DynamicLibrary>();
        if (!loaded->load(fileName)) {
            // Removes the empty slot just inserted. The reference `library` is invalid from here
            // on, and both ways out below leave without using it.
            s.libraries.erase(fileName);
            const std::uint32_t error = zd::lastError();
            if (error == zd::winerr::ERROR_MOD_NOT_FOUND)
                return nullptr;
            throw zd::Exception(QStringLiteral("сбой при обращении к AvestCSP : код ошибки %1").arg(error));
        }
        library = std::move(loaded);
    }

    // Bound into a local first, so that a failure leaves the shared entry points and the count
    // untouched. The library stays in the map, and the next Acquire tries binding and initialising
    // again.
    TAvestEntryPoints bound;
    if (!bindAll(*library, bound) || bound.AvCmInit(kAvCmInitLoad) != 0)
        return nullptr; // an incomplete or unusable library is as good as none
    s.entryPoints = bound;
    s.holders = 1;
    return &s.entryPoints;
}

void TAvestLibrary::Release()
{
    Shared &s = shared();
    std::lock_guard lock(s.mutex);
    // A surplus release is ignored, so the count can't go below zero.
    if (s.holders <= 0)
        return;
    if (--s.holders == 0) {
        // Has to be called before the next line clears the pointer it goes through.
        s.entryPoints.AvCmInit(kAvCmInitUnload);
        s.entryPoints = {};
    }
}

void AvestCheck(const TAvestEntryPoints &avest, TAvCmResult result, const QString &label, TAvCmHandle handle)
{
    if (result == 0)
        return;
    QString text;
    std::uint32_t size = 0;
    // The first call has no buffer and only asks for the size, the second fetches the text. If
    // either fails, or the size is zero or above the limit, the exception is still thrown, just
    // without the library's text.
    if (avest.AvCmGetErrorInfo(handle, result, 1, nullptr, &size, kAvCmErrorText) == 0 && size > 0 &&
        size <= kMaxErrorText) {
        QByteArray buffer(qsizetype(size), '\0');
        std::uint32_t got = size;
        if (avest.AvCmGetErrorInfo(handle, result, 1, buffer.data(), &got, kAvCmErrorText) == 0) {
            // The text ends at the first zero byte, or fills the whole buffer if there is none.
            const qsizetype end = buffer.indexOf('\0');
            text = zd::fromWindows1251(QByteArrayView(buffer).first(end < 0 ? buffer.size() : end));
        }
    }
    // For example, result 0xE82A0125 gives 0x25, shown as 37. The subtraction is unsigned, so a
    // result below the base wraps round to a large number.
    throw zd::Exception(text + QStringLiteral(" (") + label + QStringLiteral(") ") +
                        QString::number(std::uint32_t(result - kAvCmErrorBase)));
}
