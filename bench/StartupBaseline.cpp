// The least a Qt Widgets program does to show a window: a line of text and an icon from its
// resources. Built twice: on Qt Widgets alone, and carrying the libraries the client needs before
// its first window (the HTTP library, initialised as before a first request, OpenSSL and Qt XML),
// so that bench_startup can tell what those libraries cost from what the client's own code does.
#include "bench/StartupProbe.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#ifdef ZD_BASELINE_WITH_LIBRARIES
#include <QDomDocument>
#include <curl/curl.h>
#include <openssl/crypto.h>
#endif

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
#ifdef ZD_BASELINE_WITH_LIBRARIES
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // Each library is used, so the linker keeps it.
    QDomDocument document;
    if (!OpenSSL_version(OPENSSL_VERSION))
        return 1;
#endif
    bench::reportAtFirstPaint(QStringLiteral("baseline"));
    QWidget window;
    window.setObjectName(QStringLiteral("baseline"));
    window.setWindowTitle(QStringLiteral("Вход"));
    auto *layout = new QHBoxLayout(&window);
    auto *icon = new QLabel(&window);
    icon->setPixmap(QPixmap(QStringLiteral(":/bench/baseline-icon.png")));
    layout->addWidget(icon);
    layout->addWidget(new QLabel(QStringLiteral("Введите имя пользователя и пароль"), &window));
    window.show();
    return app.exec();
}
