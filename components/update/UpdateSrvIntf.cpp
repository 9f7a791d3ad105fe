/*
 * Describes the update service's two operations as data and wraps each in a typed call. A method
 * resets its error outputs, picks its operation from the shared description by position, and has
 * the SOAP client invoke it; the client's address must be set beforehand, from UpdateSrvEndpoint.
 */
#include "components/update/UpdateSrvIntf.h"

using soap::Type;

const soap::ServiceDesc &UpdateSrvService()
{
    // Built once, on the first call; C++ makes that initialization safe even when the worker and
    // the main thread arrive together. The order of the entries matters, as the methods use ops[0]
    // and ops[1].
    static const soap::ServiceDesc d{kUpdateSrvNs,
                                     {
                                         {2,
                                          QStringLiteral("CheckVersionNew"),
                                          {
                                              {QStringLiteral("strSoftwareID"), Type::String(), false},
                                              {QStringLiteral("strVersion"), Type::String(), false},
                                              {QStringLiteral("strErrMsg"), Type::String(), true},
                                              {QStringLiteral("iErrCode"), Type::Int(), true},
                                          },
                                          Type::Int()},
                                         {4,
                                          QStringLiteral("GetDownloadLinkNew"),
                                          {
                                              {QStringLiteral("strSoftwareID"), Type::String(), false},
                                              {QStringLiteral("strErrMsg"), Type::String(), true},
                                              {QStringLiteral("iErrCode"), Type::Int(), true},
                                          },
                                          Type::String()},
                                     }};
    return d;
}

QString UpdateSrvEndpoint(const QString &serverPath)
{
    // A base of "base" gives "base/soap/IUpdateSrv", while "base/" gives a double slash.
    return serverPath + QStringLiteral("/soap/IUpdateSrv");
}

std::int32_t IUpdateSrv::CheckVersionNew(const QString &strSoftwareID, const QString &strVersion,
                                         QString &strErrMsg, std::int32_t &iErrCode)
{
    // Both values are also passed to invoke, so text left from an earlier call must not go along.
    strErrMsg.clear();
    iErrCode = 0;
    const soap::ServiceDesc &service = UpdateSrvService();
    return m_client.invoke(service, service.ops[0], {strSoftwareID, strVersion, strErrMsg, iErrCode}).i;
}

QString IUpdateSrv::GetDownloadLinkNew(const QString &strSoftwareID, QString &strErrMsg,
                                       std::int32_t &iErrCode)
{
    strErrMsg.clear();
    iErrCode = 0;
    const soap::ServiceDesc &service = UpdateSrvService();
    // The arguments follow the parameter order of ops[1]; its result is declared as a string,
    // hence .s here and .i for the integer above.
    return m_client.invoke(service, service.ops[1], {strSoftwareID, strErrMsg, iErrCode}).s;
}
