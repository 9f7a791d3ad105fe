// libFuzzer target for splitting the discovery service's answer: the menu and paths texts, the
// chosen index and the address list. The input is the menu, NUL, the paths, NUL, the address
// list, NUL and the index as decimal text. Every answer ends in lines and paths or a clear
// zd::Exception, never a crash or a path with a break in it.

#include "components/discovery/PathLoaderIntf.h"
#include "fuzz/FuzzCheck.h"
#include "platform/sys/Exception.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

bool hasBreak(const QString &s)
{
    return s.contains(u'\n') || s.contains(u'\r');
}

void checkLines(const QString &text, const QStringList &lines)
{
    for (const QString &line : lines)
        CHECK(!hasBreak(line));
    CHECK(lines.isEmpty() == text.isEmpty());
    // The lines written back with a break after each are read as the same lines.
    if (!lines.isEmpty())
        CHECK(TextToLines(lines.join(u'\n') + u'\n') == lines);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QList<QByteArray> parts =
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0');
    const auto part = [&](qsizetype i) { return i < parts.size() ? QString::fromUtf8(parts[i]) : QString(); };
    const QString menuText = part(0), pathText = part(1), addressText = part(2);
    const int index = part(3).toInt();

    const QStringList menu = TextToLines(menuText);
    checkLines(menuText, menu);
    checkLines(pathText, TextToLines(pathText));
    const bool empty = DiscoveryMenuIsEmpty(menuText);
    CHECK(empty ==
          std::all_of(menu.begin(), menu.end(), [](const QString &l) { return l.trimmed().isEmpty(); }));

    try {
        const QStringList paths = DiscoveryPaths(pathText, index, menu.value(index));
        CHECK(paths.size() >= dpCount);
        for (const QString &p : paths)
            CHECK(!hasBreak(p) && !p.contains(u'\t'));
    } catch (const zd::Exception &e) {
        CHECK(e.message().startsWith(QStringLiteral("Некорректный ответ сервиса подключения")));
    }

    const QStringList lines = TextToLines(addressText);
    const auto blank = [](const QString &l) { return l.trimmed().isEmpty(); };
    try {
        const QStringList endpoints = DiscoveryEndpoints(addressText);
        CHECK(endpoints.size() == lines.size() - std::count_if(lines.begin(), lines.end(), blank));
        for (const QString &e : endpoints) {
            CHECK(e.endsWith(QStringLiteral("/soap/IPathLoaderSrv")));
            CHECK(!e.front().isSpace());
        }
    } catch (const zd::Exception &) {
        CHECK(std::all_of(lines.begin(), lines.end(), blank));
    }
    return 0;
}
