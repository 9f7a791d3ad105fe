#pragma once

#include "components/AccessComponents.h"

// The login of the start-up chain: shows the login dialog and keeps the session key and the
// trader's identifiers of the login that succeeded.
class TClientLogin : public TClientLoginComponent
{
public:
    // True with SessionKey, TraderID, FirmID and Role filled; false (with them cleared) when the
    // login URL or the application identifier is missing, or the trader cancelled.
    bool Execute() override;
};
