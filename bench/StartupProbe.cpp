#include "bench/StartupProbe.h"

#include "bench/Resident.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace bench {

namespace {

// Whether OpenSSL's legacy provider module is mapped into this process: the crypto providers
// are loaded together, and only the legacy one is a module of its own.
bool legacyProviderMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains("/legacy.so");
}

class FirstPaint : public QObject
{
public:
    explicit FirstPaint(QString windowName) : m_windowName(std::move(windowName)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || m_seen || !watched->isWidgetType())
            return false;
        const QWidget *window = static_cast<QWidget *>(watched)->window();
        if (window->objectName() != m_windowName)
            return false;
        m_seen = true;
        // Measured once the whole first paint, every child's included, is done.
        QTimer::singleShot(0, [] { // clazy:exclude=connect-3arg-lambda (it touches no object)
            rusage use{};
            getrusage(RUSAGE_SELF, &use);
            const long long micros = (use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1000000LL +
                                     use.ru_utime.tv_usec + use.ru_stime.tv_usec;
            std::printf("%lld %ld %d\n", micros, residentKiB(), legacyProviderMapped() ? 1 : 0);
            std::fflush(stdout);
            _exit(0);
        });
        return false;
    }

private:
    QString m_windowName;
    bool m_seen = false;
};

} // namespace

void reportAtFirstPaint(const QString &windowName)
{
    qApp->installEventFilter(new FirstPaint(windowName));
}

} // namespace bench
