#pragma once

#include "components/notices/MessageBoardIntf.h"
#include "sim/SoapService.h"

namespace sim {

// The notice service: answers its notices, one a line, to any application identifier.
class NoticeSim : public SoapService
{
public:
    NoticeSim(); // with a few demo notices
    ~NoticeSim() override;

    static QString demoNotices();
    // LF-separated notices; empty: there are none.
    void setNotices(const QString &notices);

private:
    QString m_notices;
};

} // namespace sim
