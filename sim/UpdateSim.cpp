/*
 * Answers the update service's two calls from an announced version and its download address.
 * announce() sets both and withdraw() clears both under the lock, and the handlers read them at
 * each call.
 */
#include "sim/UpdateSim.h"

namespace sim {

UpdateSim::UpdateSim() : SoapService(UpdateSrvService(), QStringLiteral("/soap/IUpdateSrv"))
{
    on(QStringLiteral("CheckVersionNew"), [this](Call &c) {
        std::int32_t code = cvCurrent;
        QString msg;
        // A missing software ID is reported before versions are compared, whatever is announced.
        if (c.inString(QStringLiteral("strSoftwareID")).trimmed().isEmpty()) {
            code = cvError;
            msg = QStringLiteral("Не задан идентификатор приложения");
        } else if (!m_version.isEmpty() &&
                   compareVersions(c.inString(QStringLiteral("strVersion")), m_version) < 0) {
            // For an outdated client the message field carries the announced version instead of an
            // error text.
            code = cvOutdated;
            msg = m_version;
        }
        c.setString(QStringLiteral("strErrMsg"), msg);
        c.setInt(QStringLiteral("iErrCode"), code);
        c.result = soap::Value::ofInt(code);
    });
    on(QStringLiteral("GetDownloadLinkNew"), [this](Call &c) {
        if (m_downloadUrl.isEmpty()) {
            c.setString(QStringLiteral("strErrMsg"), QStringLiteral("Обновление не найдено"));
            c.setInt(QStringLiteral("iErrCode"), 1);
            return;
        }
        c.result = soap::Value::ofString(m_downloadUrl);
    });
}

void UpdateSim::announce(const QString &version, const QString &downloadUrl)
{
    locked([&] {
        m_version = version;
        m_downloadUrl = downloadUrl;
    });
}

void UpdateSim::withdraw()
{
    locked([&] {
        m_version.clear();
        m_downloadUrl.clear();
    });
}

// Numeric comparison puts 1.10 above 1.9, where comparing text would not. Missing parts count as
// 0, so 1.2 equals 1.2.0, and an empty text equals 0.
int UpdateSim::compareVersions(const QString &a, const QString &b)
{
    const QStringList pa = a.trimmed().split(u'.');
    const QStringList pb = b.trimmed().split(u'.');
    for (qsizetype k = 0; k < std::max(pa.size(), pb.size()); ++k) {
        const qlonglong x = k < pa.size() ? pa[k].toLongLong() : 0;
        const qlonglong y = k < pb.size() ? pb[k].toLongLong() : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

UpdateSim::~UpdateSim()
{
    stop(); // before the members the handlers use go
}

} // namespace sim
