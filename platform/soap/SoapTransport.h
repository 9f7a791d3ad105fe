#pragma once

#include <QByteArray>
#include <QString>

namespace soap {

struct TransportSettings
{
    QString proxy; // "host:port"; empty: the system proxy (zd::systemProxyAddress)
    QString userName;
    QString password;

    bool operator==(const TransportSettings &) const = default;
};

struct HttpAnswer
{
    int status = 0;
    QByteArray reason;
    QByteArray contentType;
    QByteArray body;
};

// Upper bound of an answer we accept; a bigger one is a failure, not an exhaustion of memory.
constexpr qint64 kMaxAnswerBytes = 256LL * 1024 * 1024;

// The only schemes a request or a redirect may use, as libcurl's protocol lists take them.
inline constexpr char kHttpSchemes[] = "http,https";

// Throws zd::Exception (an ordinary failure, before any I/O) unless `url` is an http or https
// address; a missing scheme counts as libcurl would guess it.
void checkHttpScheme(const QString &url);

// Blocking HTTP POST on the calling thread (no event processing). Invalid certificates are
// accepted and there is no time-out. Only http and https are spoken (checkHttpScheme). A
// transport failure throws HttpError with status 0 and the platform's English wording, a proxy
// that refuses the tunnel to an https server HttpError with its status; an answer of any status
// is returned as it is.
HttpAnswer httpPost(const TransportSettings &settings, const QString &url, const QByteArray &soapAction,
                    const QByteArray &body);

// Blocking HTTP POST to a service on the trader's own computer, on the calling thread: no proxy
// (not even the environment's), no redirects, no time-out; invalid certificates are accepted and
// only http and https are spoken (checkHttpScheme). A transport failure throws an ordinary
// zd::Exception with the platform's English wording, never HttpError; an answer of any status is
// returned as it is.
HttpAnswer httpPostLocal(const QString &url, const QByteArray &contentType, const QByteArray &body);

// English wording of a transport failure (libcurl code) and the error message built from it.
QString transportErrorText(int curlCode);

} // namespace soap
