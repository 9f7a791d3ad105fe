#pragma once

#include "components/update/UpdateSrvIntf.h"
#include "sim/SoapService.h"

namespace sim {

// The update service. By default every version is current; announce() makes versions below
// the announced one outdated and gives the installer's address for them.
class UpdateSim : public SoapService
{
public:
    UpdateSim();
    ~UpdateSim() override;

    void announce(const QString &version, const QString &downloadUrl);
    void withdraw(); // every version is current again

    // Compares dotted version texts part by part as numbers (a part that is no number is 0).
    static int compareVersions(const QString &a, const QString &b);

private:
    QString m_version;
    QString m_downloadUrl;
};

} // namespace sim
