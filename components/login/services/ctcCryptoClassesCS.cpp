/*
 * Builds the one-line display name of a signing-service certificate, decoding its windows-1251
 * texts and formatting both validity dates with one set of regional formats.
 */
#include "components/login/services/ctcCryptoClassesCS.h"

#include "platform/sys/CodePage.h"
#include "platform/sys/Formats.h"

QString TCertificateInfo::GetCertSubjectName() const
{
    const zd::Formats formats = zd::regionalFormats();
    QString name = zd::fromWindows1251(SubjectCommonName);
    // The brackets depend on the organisation too, so its absence leaves no empty "()".
    if (!SubjectOrganizationName.isEmpty())
        name += QStringLiteral(" (") + zd::fromWindows1251(SubjectOrganizationName) + QStringLiteral(")");
    name += QStringLiteral(" на период с ") + zd::DateToStr(ValidFrom, formats) + QStringLiteral(" по ") +
            zd::DateToStr(ValidTo, formats) + QStringLiteral(" ") + zd::fromWindows1251(IssuerCommonName);
    return name;
}
