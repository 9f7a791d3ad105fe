#pragma once

#include "components/AccessComponents.h"

#include <QString>

// The notice board: fetches the exchange's notices behind a wait window and shows them, if
// any, in a modal window. Its failures are shown in a box; the caller goes on in every case.
class TMessageBoard : public TMessageBoardComponent
{
public:
    // Fixed text; a write is ignored.
    QString About() const;
    void setAbout(const QString &) {}

    // False in every case; ErrorMessage says why nothing was fetched (no URL or no identifier).
    bool Execute() override;
};

// Shows the wait window while the notices are fetched, then the notices, if any.
void FetchNotices(const QString &Caption, const QString &SoftwareID, const QString &URL,
                  const soap::TransportSettings &Transport);
// Shows the notice window modally.
void ShowNotices(const QString &Caption, const QString &Notices);
