/*
 * Describes the notice service's single SOAP operation, calls it and prepares its answer for
 * display.
 */
#include "components/notices/MessageBoardIntf.h"

using soap::Type;

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const soap::ServiceDesc &ZERNOInfoService()
{
    static const soap::ServiceDesc d{kZERNOInfoNs,
                                     {
                                         {1,
                                          QStringLiteral("GetNotices"),
                                          {
                                              {QStringLiteral("Request"), Type::String(), false},
                                              {QStringLiteral("Response"), Type::String(), true},
                                          },
                                          Type::Bool()},
                                     }};
    return d;
}

QString ZERNOInfoEndpoint(const QString &url)
{
    // Only outer blanks are removed, so the base path is expected without a trailing slash.
    return url.trimmed() + QStringLiteral("/soap/IZERNOInfo");
}

bool IZERNOInfo::GetNotices(const QString &Request, QString &Response)
{
    Response.clear();
    const soap::ServiceDesc &service = ZERNOInfoService();
    // ops[0] is the table's only operation, and the arguments follow its parameter order: Request,
    // then Response.
    return m_client.invoke(service, service.ops[0], {Request, Response}).b;
}

QString NoticeBoardText(const QString &response)
{
    if (response.trimmed().isEmpty())
        return {};
    // A text widget breaks a paragraph at CR and at LF alike, so line breaks of any style
    // become single LFs before each one is doubled.
    QString text = response;
    // The pair has to go first: replacing CR alone would turn one CR LF into two LFs, and the
    // doubling below into four.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QLatin1String("\n\n"));
    return text;
}
