// A stand-in for the vendor's signing library, built by the tests: the twenty functions the
// signing component binds, plus control functions (FakeAvest_*) with which a test scripts
// results, supplies attribute certificates and a signer's certificate, holds AvCmMsgSign until
// released, and reads the log of calls. Thread-safe; handles are printed in the log as the kind
// of object and its ordinal ("s1" session, "m1" message, "e1" enumeration, "a1" attribute
// certificate, "g1" signature, "c1" signer's certificate).
//
// Variants: FAKE_AVEST_OMIT_IMPORT leaves AvCmImport out; FAKE_AVEST_INIT_FAILS fails AvCmInit(1).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

// C linkage keeps the plain function names for lookup at run time, and default visibility exports
// them even from a library built with hidden symbols.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using H = std::uint32_t;
using R = std::uint32_t;

constexpr R kOk = 0;
constexpr R kBadHandle = 0xE82A0102;
constexpr R kBufferTooSmall = 0xE82A0104;
constexpr R kBadIndex = 0xE82A0107;
constexpr R kNotSigned = 0xE82A0108;
constexpr R kBadSignature = 0xE82A0110;
constexpr R kEnumEnd = 0xE82A0125;
constexpr R kNoAttrCerts = 0xE82A0126;

// Written by AvCmMsgSign and looked for by AvCmMsgVerifySign; the two must agree on it and on the
// "\nattributes:" that follows the content.
const std::string kSignedPrefix = "FAKE-AVEST-SIGNED\n";

// The pairs are OID and value. Their order matters, since AvCmGetCertAttr addresses them by
// position.
struct AttrCert
{
    std::vector<std::pair<std::string, std::string>> attributes;
    std::uint32_t status = 1;
};

enum class Kind
{
    Session,
    Message,
    Enumeration,
    AttrCert,
    Signature,
    SignerCert
};

// One record serves all kinds of handle; a kind uses only the fields that its functions touch and
// leaves the rest at their defaults.
struct Object
{
    Kind kind = Kind::Session;
    std::string label;
    std::string data;    // message: its content, or the signature when opened for verifying
    std::string content; // message opened for verifying: the content set on it
    bool verifying = false;
    bool isSigned = false;
    // What AvCmGetMsg hands out; it has a meaning only once isSigned is set.
    std::string signedMessage;
    std::vector<int> attributes; // message: attribute certificates added
    // A position in State::attrCerts. It stays valid because that list only grows until
    // FakeAvest_Reset, which drops the objects along with it.
    int index = -1;              // attribute certificate: which one
    size_t next = 0;             // enumeration: the next attribute certificate
};

Object of(Kind kind)
{
    Object object;
    object.kind = kind;
    return object;
}

// The one state behind all exported functions. Each of them takes the mutex first, and the helpers
// below that get a State expect it to be held. The condition variable announces changes of block
// and blocked.
struct State
{
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::string> log;
    // Results still to be returned, by function name, the oldest first.
    std::map<std::string, std::vector<R>> scripts;
    std::map<R, std::string> errorTexts;
    std::vector<AttrCert> attrCerts;
    std::string certificate;
    std::map<H, Object> objects;
    // Counts the objects made of each kind. Closing a handle does not lower it, so a label in the
    // log stands for one object until a reset.
    std::map<Kind, int> ordinals;
    // Not set back by FakeAvest_Reset, so a handle kept from before a reset does not come to mean
    // a new object.
    H nextHandle = 0x100;
    bool block = false;
    // Calls now held in AvCmMsgSign. Each one takes itself off again after waking, which is why a
    // reset does not touch the number.
    int blocked = 0;
};

State &state()
{
    static State s;
    return s;
}

// Only the digits become capitals, since the "0x" is plain text: 0xE82A0102.
std::string hex(std::uint32_t v)
{
    std::ostringstream out;
    out << "0x" << std::hex << std::uppercase << v;
    return out.str();
}

const char *prefix(Kind kind)
{
    switch (kind) {
    case Kind::Session:
        return "s";
    case Kind::Message:
        return "m";
    case Kind::Enumeration:
        return "e";
    case Kind::AttrCert:
        return "a";
    case Kind::Signature:
        return "g";
    case Kind::SignerCert:
        return "c";
    }
    return "?";
}

// Numbers the object within its kind and stores it under a fresh handle: the first session of a
// new state is "s1" with handle 0x100.
H create(State &s, Object object)
{
    object.label = prefix(object.kind) + std::to_string(++s.ordinals[object.kind]);
    const H handle = s.nextHandle++;
    s.objects[handle] = std::move(object);
    return handle;
}

// The label for the log. A handle that is unknown or already closed appears as a decimal number,
// 0x101 as "257".
std::string name(State &s, H handle)
{
    const auto it = s.objects.find(handle);
    return it == s.objects.end() ? std::to_string(handle) : it->second.label;
}

// Null for an unknown handle and also for one of another kind, so a message handle does not pass
// for a session. The pointer stays good while other objects are added, until this one is erased.
Object *find(State &s, H handle, Kind kind)
{
    const auto it = s.objects.find(handle);
    return it != s.objects.end() && it->second.kind == kind ? &it->second : nullptr;
}

// Logs the call; a scripted result for this function, if any, is taken and returned.
bool scripted(State &s, const std::string &function, const std::string &arguments, R &result)
{
    // Logged before anything is checked, so calls that fail or get a scripted result are in the
    // log too.
    s.log.push_back(function + "(" + arguments + ")");
    auto it = s.scripts.find(function);
    if (it == s.scripts.end() || it->second.empty())
        return false;
    result = it->second.front();
    // Results are used up in the order they were added; once they are gone the function behaves
    // normally again.
    it->second.erase(it->second.begin());
    return true;
}

// The "size first, then the bytes" answer of the library.
R answer(const std::string &bytes, void *buffer, std::uint32_t *size)
{
    // Without a buffer only the size is reported; with one that is too small nothing is copied and
    // *size stays as it was. For a 20-byte answer the first call gives 20, a second with 19 fails
    // and one with 20 copies. No terminating zero is added here: callers that return text append
    // it themselves.
    if (!size)
        return kBufferTooSmall;
    const auto needed = std::uint32_t(bytes.size());
    if (!buffer) {
        *size = needed;
        return kOk;
    }
    if (*size < needed)
        return kBufferTooSmall;
    std::memcpy(buffer, bytes.data(), bytes.size());
    *size = needed;
    return kOk;
}

// Tells the size call from the data call in the log without printing an address, which would
// change from run to run.
std::string bufferText(const void *buffer)
{
    return buffer ? "buf" : "null";
}

} // namespace

// --- the library's functions ---

FAKE_EXPORT R AvCmGetErrorInfo(H handle, R code, std::uint32_t one, char *buffer, std::uint32_t *size,
                               std::uint32_t flags)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    R result = kOk;
    if (scripted(s, "AvCmGetErrorInfo",
                 name(s, handle) + "," + hex(code) + "," + std::to_string(one) + "," + bufferText(buffer) +
                     "," + std::to_string(flags),
                 result))
        return result;
    // The handle is only logged, not checked. The terminating zero counts in the size: code 5
    // without a set text gives "fake error 0x5", 14 characters, and a size of 15.
    const auto it = s.errorTexts.find(code);
    const std::string text =
        (it != s.errorTexts.end() ? it->second : "fake error " + hex(code)) + std::string(1, '\0');
    return answer(text, buffer, size);
}

FAKE_EXPORT R AvCmCloseHandle(H handle, std::uint32_t flags)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    R result = kOk;
    if (scripted(s, "AvCmCloseHandle", name(s, handle) + "," + std::to_string(flags), result))
        return result;
    // Takes handles of every kind. erase returns the number removed, so closing the same handle
    // twice gives kBadHandle the second time.
    return s.objects.erase(handle) ? kOk : kBadHandle;
}

FAKE_EXPORT R AvCmInit(std::uint32_t flags)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    R result = kOk;
    if (scripted(s, "AvCmInit", std::to_string(flags), result))
        return result;
#ifdef FAKE_AVEST_INIT_FAILS
    // Comes after scripted(), so the failing call is logged and a scripted result still takes
    // precedence.
    if (flags == 1)
        return 0xE82A0101;
#endif
    return kOk;
}

FAKE_EXPORT R AvCmLogin(std::uint32_t a, std::uint32_t b, H *session, std::uint32_t flags)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    R result = kOk;
    if (scripted(s, "AvCmLogin", std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(flags),
                 result))
        return result;
    *session = create(s, of(Kind::Session));
    return kOk;
}

FAKE_EXPORT R AvCmLogout(H session, std::uint32_t flags)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    R result = kOk;
    if (scripted(s, "AvCmLogout", name(s, session) + "," + std::to_string(flags), result))
        return result;
    // Only the session itself goes. Messages and certificates opened under it stay and are still
    // counted by FakeAvest_OpenHandles until they are closed.
    return find(s, session, Kind::Session) && s.objects.erase(session) ? kOk : kBadHandle;
}

FAKE_EXPORT R AvCmOpenMsg(H session, const void *data, std::uint32_t size, H *message, std::uint32_t flags)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    R result = kOk;
    if (scripted(s, "AvCmOpenMsg", name(s, session) + "," + std::to_string(size) + "," + hex(flags), result))
        return result;
    if (!find(s, session, Kind::Session))
        return kBadHandle;
    Object object = of(Kind::Message);
    // Copied by length, so the data may contain zero bytes and the caller's buffer is not needed
    // afterwards. The log shows only the size.
    object.data.assign(static_cast<const char *>(data), size);
    object.verifying = flags == 0x200;
    *message = create(s, std::move(object));
    return kOk;
}

FAKE_EXPORT R AvCmMsgSetAttribute(H message, std::uint32_t id, const H *attrCert, std::uint32_t a,
                                  std::uint32_t b, std::uint32_t c)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    R result = kOk;
    // attrCert must point to a handle, because it is read for the log before anything is checked.
    if (scripted(s, "AvCmMsgSetAttribute",
                 name(s, message) + "," + std::to_string(id) + "," + name(s, *attrCert) + "," +
                     std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c),
                 result))
        return result;
    Object *m = find(s, message, Kind::Message);
    Object *cert = find(s, *attrCert, Kind::AttrCert);
    if (!m || !cert)
        return kBadHandle;
    // Keeps the certificate's position, not its handle, so the caller may close that handle before
    // signing.
    m->attributes.push_back(cert->index);
    return kOk;
}

FAKE_EXPORT R AvCmMsgSign(H message, std::uint32_t flags)
{
    State &s = state();
    // A unique_lock, because the wait below has to give the mutex up and take it back.
    std::unique_lock lock(s.mutex);
    R result = kOk;
    if (scripted(s, "AvCmMsgSign", name(s, message) + "," + hex(flags), result))
        return result;
    // The count is raised and announced first, so that FakeAvest_WaitHeld wakes up. While the call
    // waits the mutex is free and other calls go on. A scripted result has returned above and is
    // not held.
    if (s.block) {
        ++s.blocked;
        s.cv.notify_all();
        s.cv.wait(lock, [&] { return !s.block; });
        --s.blocked;
    }
    // Looked up only after the wait: the message may have been closed or reset meanwhile, and a
    // pointer taken earlier would then be dangling.
    Object *m = find(s, message, Kind::Message);
    if (!m)
        return kBadHandle;
    std::string attributes;
    for (int index : m->attributes)
        attributes += " " + std::to_string(index);
    // Content "abc" with certificates 0 and 2 gives "FAKE-AVEST-SIGNED\nabc\nattributes: 0 2";
    // without certificates the text ends at the colon.
    m->signedMessage = kSignedPrefix + m->data + "\nattributes:" + attributes;
    m->isSigned = true;
    return kOk;
}

FAKE_EXPORT R AvCmGetMsg(H message, void *buffer, std::uint32_t *size, std::uint32_t flags)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    R result = kOk;
    if (scripted(s, "AvCmGetMsg", name(s, message) + "," + bufferText(buffer) + "," + hex(flags), result))
        return result;
    Object *m = find(s, message, Kind::Message);
    if (!m)
        return kBadHandle;
    if (!m->isSigned)
        return kNotSigned;
    return answer(m->signedMessage, buffer, size);
}

FAKE_EXPORT R AvCmOpenCertEnum(H session, std::uint32_t one, const std::uint32_t *params, H *enumeration,
                               std::uint32_t flags)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    R result = kOk;
    if (scripted(s, "AvCmOpenCertEnum",
                 name(s, session) + "," + std::to_string(one) + "," + std::to_string(params[0]) + "," +
                     hex(flags),
                 result))
        return result;
    if (!find(s, session, Kind::Session))
        return kBadHandle;
    // With no certificates set the opening itself fails, with its own code, instead of giving an
    // enumeration that ends at once.
    if (s.attrCerts.empty())
        return kNoAttrCerts;
    *enumeration = create(s, of(Kind::Enumeration));
    return kOk;
}

FAKE_EXPORT R AvCmGetCertAttr(H certificate, std::uint32_t id, const std::uint32_t *index, void *buffer,
                              std::uint32_t *size, std::uint32_t flags)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    R result = kOk;
    if (scripted(s, "AvCmGetCertAttr",
                 name(s, certificate) + "," + std::to_string(id) + "," +
                     (index ? std::to_string(*index) : "-") + "," + bufferText(buffer) + "," +
                     std::to_string(flags),
                 result))
        return result;
    // A signer's certificate has one attribute here, id 45, the bytes set by
    // FakeAvest_SetCertificate. Handles of attribute certificates go on below.
    if (Object *signer = find(s, certificate, Kind::SignerCert)) {
        (void)signer;
        return id == 45 ? answer(s.certificate, buffer, size) : kBadIndex;
    }
    Object *cert = find(s, certificate, Kind::AttrCert);
    if (!cert)
        return kBadHandle;
    const AttrCert &attrCert = s.attrCerts[size_t(cert->index)];
    // The number of attributes, as the four raw bytes of a 32-bit integer in the machine's order
    // and not as text. It needs no index, so it is answered before the index is checked.
    if (id == 804) {
        const auto count = std::uint32_t(attrCert.attributes.size());
        return answer(std::string(reinterpret_cast<const char *>(&count), sizeof count), buffer, size);
    }
    if (!index || *index >= attrCert.attributes.size())
        return kBadIndex;
    const auto &[oid, value] = attrCert.attributes[*index];
    // 0x1042 gives the OID and 0x1043 the value at the index, both with a terminating zero that
    // counts in the size: "1.2.3" needs 6 bytes.
    if (id == 0x1042)
        return answer(oid + std::string(1, '\0'), buffer, size);
    if (id == 0x1043)
        return answer(value + std::string(1, '\0'), buffer, size);
    return kBadIndex;
}

FAKE_EXPORT R AvCmVerifyCertStatus(H attrCert, std::uint32_t one, const std::uint32_t *params,
                                   std::uint32_t *status, std::uint32_t *second, std::uint32_t flags)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    R result = kOk;
    if (scripted(s, "AvCmVerifyCertStatus",
                 name(s, attrCert) + "," + std::to_string(one) + "," + std::to_string(params[0]) + "+" +
                     std::to_string(params[1]) + "," + std::to_string(flags),
                 result))
        return result;
    // The verdict is in *status, not in the result: a certificate added with a bad status still
    // returns kOk. params must have two entries, since both are logged.
    Object *cert = find(s, attrCert, Kind::AttrCert);
    if (!cert)
        return kBadHandle;
    *status = s.attrCerts[size_t(cert->index)].status;
    *second = 0;
    return kOk;
}

FAKE_EXPORT R AvCmEnumGet(H enumeration, H *certificate, std::uint32_t flags)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    R result = kOk;
    if (scripted(s, "AvCmEnumGet", name(s, enumeration) + "," + hex(flags), result))
        return result;
    Object *e = find(s, enumeration, Kind::Enumeration);
    if (!e)
        return kBadHandle;
    // 0x80 goes back to the first certificate; any other value continues where the last call
    // stopped.
    if (flags == 0x80)
        e->next = 0;
    if (e->next >= s.attrCerts.size())
        return kEnumEnd;
    Object cert = of(Kind::AttrCert);
    // Every successful call makes a new handle, even for a certificate already handed out, and the
    // caller has to close each of them.
    cert.index = int(e->next++);
    *certificate = create(s, std::move(cert));
    return kOk;
}

FAKE_EXPORT void AvCmGetMsgParam()
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    // Only leaves a trace in the log. It does not go through scripted(), so a result scripted for
    // it is not used.
    s.log.push_back("AvCmGetMsgParam()");
}

FAKE_EXPORT R AvCmGetMsgSign(H message, std::uint32_t zero, H *signature, std::uint32_t flags)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    R result = kOk;
    if (scripted(s, "AvCmGetMsgSign",
                 name(s, message) + "," + std::to_string(zero) + "," + std::to_string(flags), result))
        return result;
    // Any open message will do, signed or not; whether the signature fits is decided in
    // AvCmMsgVerifySign.
    if (!find(s, message, Kind::Message))
        return kBadHandle;
    *signature = create(s, of(Kind::Signature));
    return kOk;
}

FAKE_EXPORT R AvCmFindCertBySign(H signature, H *certificate, std::uint32_t flags)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    R result = kOk;
    if (scripted(s, "AvCmFindCertBySign", name(s, signature) + "," + std::to_string(flags), result))
        return result;
    // The certificate handle is given even if no certificate was set; reading its bytes then
    // yields an empty answer.
    if (!find(s, signature, Kind::Signature))
        return kBadHandle;
    *certificate = create(s, of(Kind::SignerCert));
    return kOk;
}

FAKE_EXPORT R AvCmMsgVerifySign(H message, H certificate, std::uint32_t flags)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    R result = kOk;
    if (scripted(s, "AvCmMsgVerifySign", name(s, message) + "," + name(s, certificate) + "," + hex(flags),
                 result))
        return result;
    // Searching backwards from position 0 tests for a prefix. Data signed from "abc" passes with
    // content "abc" and gives kBadSignature with "abd"; the certificate numbers after
    // "attributes:" are not compared.
    Object *m = find(s, message, Kind::Message);
    if (!m || !find(s, certificate, Kind::SignerCert))
        return kBadHandle;
    // What AvCmMsgSign makes of that content.
    return m->data.rfind(kSignedPrefix + m->content + "\nattributes:", 0) == 0 ? kOk : kBadSignature;
}

FAKE_EXPORT R AvCmGetSignAttr(H signature, std::uint32_t id, std::uint32_t zero, void *buffer,
                              std::uint32_t *size, std::uint32_t flags)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    R result = kOk;
    if (scripted(s, "AvCmGetSignAttr",
                 name(s, signature) + "," + std::to_string(id) + "," + std::to_string(zero) + "," +
                     bufferText(buffer) + "," + std::to_string(flags),
                 result))
        return result;
    if (!find(s, signature, Kind::Signature))
        return kBadHandle;
    // The same 20 bytes for every signature, without a terminating zero.
    return answer("fake signature value", buffer, size);
}

FAKE_EXPORT R AvCmSetMsgContent(H message, const void *content, std::uint32_t size)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    R result = kOk;
    if (scripted(s, "AvCmSetMsgContent", name(s, message) + "," + std::to_string(size), result))
        return result;
    Object *m = find(s, message, Kind::Message);
    if (!m)
        return kBadHandle;
    // Replaces content set earlier. It is kept apart from data, which holds the signature, and the
    // two meet in AvCmMsgVerifySign.
    m->content.assign(static_cast<const char *>(content), size);
    return kOk;
}

#ifndef FAKE_AVEST_OMIT_IMPORT
// The data pointer has no name because the bytes are not looked at; the log shows their size only.
FAKE_EXPORT R AvCmImport(H session, std::uint32_t what, const void *, std::uint32_t size, std::uint32_t a,
                         std::uint32_t b, std::uint32_t c)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    R result = kOk;
    if (scripted(s, "AvCmImport",
                 name(s, session) + "," + std::to_string(what) + "," + std::to_string(size) + "," +
                     std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c),
                 result))
        return result;
    return find(s, session, Kind::Session) ? kOk : kBadHandle;
}
#endif

// --- control ---

// Forgets everything: log, scripts, texts, attribute certificates, open handles, a hold.
FAKE_EXPORT void FakeAvest_Reset()
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.log.clear();
    s.scripts.clear();
    s.errorTexts.clear();
    s.attrCerts.clear();
    s.certificate.clear();
    s.objects.clear();
    s.ordinals.clear();
    // Releases the calls held in AvCmMsgSign. Their messages were erased just above, so they
    // return kBadHandle.
    s.block = false;
    s.cv.notify_all();
}

// The next call of `function` returns `result` and does nothing else.
FAKE_EXPORT void FakeAvest_Script(const char *function, std::uint32_t result)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    // Several calls for one function queue up. The name must be spelled as the function logs
    // itself, for example "AvCmMsgSign".
    s.scripts[function].push_back(result);
}

// The error text of a result (bytes as AvCmGetErrorInfo gives them: windows-1251).
FAKE_EXPORT void FakeAvest_SetErrorText(std::uint32_t code, const char *text)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.errorTexts[code] = text;
}

// An attribute certificate of every session: lines "OID<tab>value" (windows-1251) and the
// status that AvCmVerifyCertStatus reports.
FAKE_EXPORT void FakeAvest_AddAttrCert(const char *attributes, std::uint32_t status)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    AttrCert cert;
    cert.status = status;
    std::istringstream lines(attributes);
    std::string line;
    // A line is split at its first tab, so a value may contain further tabs; lines without a tab
    // are skipped. An empty text still adds a certificate, one with no attributes.
    while (std::getline(lines, line)) {
        const auto tab = line.find('\t');
        if (tab != std::string::npos)
            cert.attributes.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    s.attrCerts.push_back(std::move(cert));
}

// The signer's certificate that verification finds (DER).
FAKE_EXPORT void FakeAvest_SetCertificate(const char *der, std::uint32_t size)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    // The size is given because DER data may contain zero bytes.
    s.certificate.assign(der, size);
}

// While on, AvCmMsgSign waits until it is switched off again.
FAKE_EXPORT void FakeAvest_HoldMsgSign(int on)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.block = on != 0;
    // Switching on wakes nobody for good, since the waiting calls check block again; switching off
    // lets all of them go.
    s.cv.notify_all();
}

// Whether `count` calls wait in AvCmMsgSign within `timeoutMs`.
FAKE_EXPORT int FakeAvest_WaitHeld(int count, int timeoutMs)
{
    State &s = state();
    std::unique_lock lock(s.mutex);
    // Returns at once if enough calls are held already, otherwise 0 when the time is up. Shortly
    // after a release, calls that have not woken yet are still counted.
    return s.cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return s.blocked >= count; }) ? 1
                                                                                                         : 0;
}

// Handles not closed yet.
FAKE_EXPORT int FakeAvest_OpenHandles()
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    // Counts every kind, sessions included, so a caller that has closed everything leaves 0.
    return int(s.objects.size());
}

// The log, one call a line; returns the size needed (with the terminating zero).
FAKE_EXPORT int FakeAvest_Log(char *buffer, int size)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    std::string text;
    for (const std::string &entry : s.log)
        text += entry + "\n";
    if (buffer && size > 0) {
        // Cuts the text to fit and always ends it with a zero, while the result is the full size.
        // For "AvCmInit(1)" and its newline that is 13; a buffer of 5 gets "AvCm". A null buffer
        // just asks for the size.
        const size_t n = std::min(text.size(), size_t(size - 1));
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return int(text.size() + 1);
}
