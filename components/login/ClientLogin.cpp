/*
 * Runs the login dialog into local variables and copies them to the component only on success, so
 * a failed login leaves cleared values behind.
 */
#include "components/login/ClientLogin.h"

#include "components/login/ClientLoginFm.h"

bool TClientLogin::Execute()
{
    SessionKey.clear();
    TraderID = 0;
    FirmID = 0;
    Role = 0;
    QString key;
    std::int32_t trader = 0, firm = 0, role = 0;
    if (!ClientLoginDialog(Caption, SoftwareID, LoginURL, Transport, key, trader, firm, role))
        return false;
    SessionKey = key;
    TraderID = trader;
    FirmID = firm;
    Role = role;
    return true;
}
