#pragma once

#include "components/AccessComponents.h"

#include <QString>
#include <QStringList>

// Server discovery: asks the discovery service, in a modal connection dialog, for the menu of
// connections offered to this application, lets the trader choose one when there are several
// and yields its name, its base paths by role and the proxy settings the trader confirmed.
class TPathLoader : public TPathLoaderComponent
{
public:
    TPathLoader();

    // Fixed text; a write is ignored.
    QString About() const;
    void setAbout(const QString &) {}

    // True when a connection was found and chosen. False leaves Paths empty; ErrorMessage is set
    // when the dialog was closed showing an error. An answer that lacks the chosen connection's
    // base paths throws zd::Exception.
    bool Execute() override;
};

// Built-in discovery addresses (deployment values): the service by host name, then by IP.
QStringList PathLoaderDefaultURLs();
// The built-in address on the operator's private network.
QString PathLoaderLocalURL();

// The discovery address list, one address a line (CR LF after each), for an address type:
// plDefault the two default addresses, plLocal the private-network one, plCustom the lines of
// `custom` or the defaults when it has none.
QString PathLoaderURLList(TPathLoaderURLType type, const QStringList &custom);
