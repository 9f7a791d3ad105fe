#pragma once

#include <QString>
#include <cstdint>

// The vendor's signing library: loaded by file name at run time, twenty functions bound by name.
// The declarations below are ours, written from what the signing component passes to each
// function and relies on; every value is 32 bits wide, handles included, and every function
// returns 0 for success unless said otherwise.

using TAvCmHandle = std::uint32_t;
using TAvCmResult = std::uint32_t;

// Results that are no errors where they occur.
constexpr TAvCmResult kAvCmEnumEnd = 0xE82A0125;     // AvCmEnumGet: no further certificate
constexpr TAvCmResult kAvCmNoAttrCerts = 0xE82A0126; // AvCmOpenCertEnum: no attribute certificates
// The base that an error number is counted from in a failure's text.
constexpr TAvCmResult kAvCmErrorBase = 0xE82A0100;

// Values the component passes.
constexpr std::uint32_t kAvCmInitLoad = 1;
constexpr std::uint32_t kAvCmInitUnload = 2;
constexpr std::uint32_t kAvCmLoginSign = 1;
constexpr std::uint32_t kAvCmLoginVerify = 4; // also for importing
constexpr std::uint32_t kAvCmMsgContent = 0x100;
constexpr std::uint32_t kAvCmMsgSignature = 0x200;
constexpr std::uint32_t kAvCmAttrCertificate = 803;
constexpr std::uint32_t kAvCmAttrCount = 804;
constexpr std::uint32_t kAvCmAttrOid = 0x1042;
constexpr std::uint32_t kAvCmAttrAsString = 0x1043;
constexpr std::uint32_t kAvCmAttrEncodedCert = 45;
constexpr std::uint32_t kAvCmSignAttrValue = 18;
constexpr std::uint32_t kAvCmSign = 0x2100000;
constexpr std::uint32_t kAvCmGetMsgSigned = 0x2000;
constexpr std::uint32_t kAvCmEnumForSigning = 0x8000;
constexpr std::uint32_t kAvCmEnumFirst = 0x80;
constexpr std::uint32_t kAvCmEnumNext = 0x40;
constexpr std::uint32_t kAvCmVerifyAtTime = 0x8000000;
constexpr std::uint32_t kAvCmImportAttrCert = 9;
constexpr std::uint32_t kAvCmErrorText = 8;
// The parameter blocks: the enumeration's (803, then zeros) and the status check's.
constexpr int kAvCmEnumParamWords = 4;
constexpr std::uint32_t kAvCmStatusParams[2] = {1025, 1026};

extern "C" {
// handle, result code, 1, text buffer or none, size in and out, 8
using TAvCmGetErrorInfo = TAvCmResult (*)(TAvCmHandle, TAvCmResult, std::uint32_t, char *, std::uint32_t *,
                                          std::uint32_t);
// handle, 0
using TAvCmCloseHandle = TAvCmResult (*)(TAvCmHandle, std::uint32_t);
// 1 after binding, 2 at the last release
using TAvCmInit = TAvCmResult (*)(std::uint32_t);
// 0, 0, session out, flags
using TAvCmLogin = TAvCmResult (*)(std::uint32_t, std::uint32_t, TAvCmHandle *, std::uint32_t);
// session, 0
using TAvCmLogout = TAvCmResult (*)(TAvCmHandle, std::uint32_t);
// session, data, size, message out, flags
using TAvCmOpenMsg = TAvCmResult (*)(TAvCmHandle, const void *, std::uint32_t, TAvCmHandle *, std::uint32_t);
// message, 803, address of an attribute certificate's handle, 0, 0, 0
using TAvCmMsgSetAttribute = TAvCmResult (*)(TAvCmHandle, std::uint32_t, const TAvCmHandle *, std::uint32_t,
                                             std::uint32_t, std::uint32_t);
// message, flags
using TAvCmMsgSign = TAvCmResult (*)(TAvCmHandle, std::uint32_t);
// message, buffer or none, size in and out, 0x2000
using TAvCmGetMsg = TAvCmResult (*)(TAvCmHandle, void *, std::uint32_t *, std::uint32_t);
// session, 1, parameter block, enumeration out, flags
using TAvCmOpenCertEnum = TAvCmResult (*)(TAvCmHandle, std::uint32_t, const std::uint32_t *, TAvCmHandle *,
                                          std::uint32_t);
// certificate, attribute id, index or none, buffer or none, size in and out, 0
using TAvCmGetCertAttr = TAvCmResult (*)(TAvCmHandle, std::uint32_t, const std::uint32_t *, void *,
                                         std::uint32_t *, std::uint32_t);
// attribute certificate, 1, parameter block, status out, second value out, 0
using TAvCmVerifyCertStatus = TAvCmResult (*)(TAvCmHandle, std::uint32_t, const std::uint32_t *,
                                              std::uint32_t *, std::uint32_t *, std::uint32_t);
// enumeration, certificate out, 0x80 first / 0x40 next
using TAvCmEnumGet = TAvCmResult (*)(TAvCmHandle, TAvCmHandle *, std::uint32_t);
// bound, never called: nothing is assumed about it
using TAvCmGetMsgParam = void (*)();
// message, 0, signature out, 0
using TAvCmGetMsgSign = TAvCmResult (*)(TAvCmHandle, std::uint32_t, TAvCmHandle *, std::uint32_t);
// signature, certificate out, 0
using TAvCmFindCertBySign = TAvCmResult (*)(TAvCmHandle, TAvCmHandle *, std::uint32_t);
// message, certificate, flags
using TAvCmMsgVerifySign = TAvCmResult (*)(TAvCmHandle, TAvCmHandle, std::uint32_t);
// signature, 18, 0, buffer or none, size in and out, 0
using TAvCmGetSignAttr = TAvCmResult (*)(TAvCmHandle, std::uint32_t, std::uint32_t, void *, std::uint32_t *,
                                         std::uint32_t);
// message, content, size
using TAvCmSetMsgContent = TAvCmResult (*)(TAvCmHandle, const void *, std::uint32_t);
// session, 9, data, size, 0, 0, 0
using TAvCmImport = TAvCmResult (*)(TAvCmHandle, std::uint32_t, const void *, std::uint32_t, std::uint32_t,
                                    std::uint32_t, std::uint32_t);
}

// The bound entry points, in binding order.
struct TAvestEntryPoints
{
    TAvCmGetErrorInfo AvCmGetErrorInfo = nullptr;
    TAvCmCloseHandle AvCmCloseHandle = nullptr;
    TAvCmInit AvCmInit = nullptr;
    TAvCmLogin AvCmLogin = nullptr;
    TAvCmLogout AvCmLogout = nullptr;
    TAvCmOpenMsg AvCmOpenMsg = nullptr;
    TAvCmMsgSetAttribute AvCmMsgSetAttribute = nullptr;
    TAvCmMsgSign AvCmMsgSign = nullptr;
    TAvCmGetMsg AvCmGetMsg = nullptr;
    TAvCmOpenCertEnum AvCmOpenCertEnum = nullptr;
    TAvCmGetCertAttr AvCmGetCertAttr = nullptr;
    TAvCmVerifyCertStatus AvCmVerifyCertStatus = nullptr;
    TAvCmEnumGet AvCmEnumGet = nullptr;
    TAvCmGetMsgParam AvCmGetMsgParam = nullptr;
    TAvCmGetMsgSign AvCmGetMsgSign = nullptr;
    TAvCmFindCertBySign AvCmFindCertBySign = nullptr;
    TAvCmMsgVerifySign AvCmMsgVerifySign = nullptr;
    TAvCmGetSignAttr AvCmGetSignAttr = nullptr;
    TAvCmSetMsgContent AvCmSetMsgContent = nullptr;
    TAvCmImport AvCmImport = nullptr;
};

// The library's file name: the one set here, else $ZD_AVEST_LIBRARY, else "libAvCryptMail.so".
// It is looked for as every run-time library is (zd::DynamicLibrary). Process-wide.
void SetAvestLibraryFileName(const QString &fileName);
QString AvestLibraryFileName();

// The process-wide entry points, shared by reference count among the signing components that
// use them. The first holder loads (a library once mapped stays mapped), binds and initialises
// (AvCmInit 1); later holders share what the first bound; the last release calls AvCmInit 2 and
// clears the entry points. The entry points never change while anybody holds them, so holders
// call them without a lock.
class TAvestLibrary
{
public:
    // The entry points, or null when the library is not there (system error 126) or is
    // incomplete or fails AvCmInit 1 (nothing reported). A library that is there but cannot be
    // loaded throws zd::Exception "сбой при обращении к AvestCSP : код ошибки <system error>".
    static const TAvestEntryPoints *Acquire();
    // Gives back one hold taken by Acquire.
    static void Release();
};

// Raises the library's failure for a non-zero `result`: its error text for that result and
// handle (windows-1251), " (", `label`, ") " and the result's number above 0xE82A0100.
void AvestCheck(const TAvestEntryPoints &avest, TAvCmResult result, const QString &label, TAvCmHandle handle);
