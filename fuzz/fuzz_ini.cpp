// libFuzzer target for the ini reader and writer. The input is a file's bytes, then NUL and a
// section, NUL and a key, NUL and a value to write, NUL and another section and key (NUL between
// them) to read before and after. Any file must read without a crash; a value written must read
// back as written, and every other value must stay as it was.

#include "fuzz/FuzzSupport.h"
#include "platform/sys/Exception.h"
#include "platform/sys/IniFile.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace {

const QString &iniPath()
{
    static const QString path = zdfuzz::scratchDir() + QStringLiteral("/a.ini");
    return path;
}

bool hasBreak(const QString &s)
{
    return s.contains(u'\n') || s.contains(u'\r');
}

// What reading gives back for a value written: trimmed, one pair of matching quotes dropped.
QString asRead(QString v)
{
    v = v.trimmed();
    if (v.size() >= 2 && v.front() == v.back() && (v.front() == u'"' || v.front() == u'\''))
        v = v.mid(1, v.size() - 2);
    return v;
}

// Names the writer can put into a file so that the reader finds them again.
bool writableSection(const QString &s)
{
    return s == s.trimmed() && !s.contains(u']') && !hasBreak(s);
}

bool writableKey(const QString &k)
{
    return !k.isEmpty() && k == k.trimmed() && !k.contains(u'=') && !k.startsWith(u';') &&
           !k.startsWith(u'[') && !hasBreak(k);
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QList<QByteArray> parts =
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0');
    const auto part = [&](qsizetype i, const char *def) {
        return i < parts.size() ? QString::fromUtf8(parts[i]) : QString::fromLatin1(def);
    };
    const QString section = part(1, "Proxy"), key = part(2, "ProxyServer"), value = part(3, "proxy:3128");
    const QString otherSection = part(4, "Global"), otherKey = part(5, "Location");

    const QString &path = iniPath();
    QFile::remove(path);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(parts[0]) != parts[0].size())
            fuzzFail("cannot write the input");
    }

    zd::IniFile ini(path);
    const QString sentinel = QStringLiteral("\x01missing");
    for (const auto &[s, k] : {std::pair{section, key}, std::pair{otherSection, otherKey}}) {
        const QString v = ini.readString(s, k, sentinel);
        CHECK(v == sentinel || !hasBreak(v));
        (void)ini.readInteger(s, k, 7);
        (void)ini.readBool(s, k, true);
    }
    const QString otherBefore = ini.readString(otherSection, otherKey, sentinel);

    if (hasBreak(value)) {
        bool thrown = false;
        try {
            ini.writeString(section, key, value);
        } catch (const zd::Exception &) {
            thrown = true;
        }
        CHECK(thrown);
        CHECK(zd::IniFile(path).readString(otherSection, otherKey, sentinel) == otherBefore);
        return 0;
    }
    if (!writableSection(section) || !writableKey(key))
        return 0;

    ini.writeString(section, key, value);
    CHECK(ini.readString(section, key, sentinel) == asRead(value));
    const zd::IniFile again(path);
    CHECK(again.readString(section, key, sentinel) == asRead(value));
    if (!(sameName(section, otherSection) && sameName(key, otherKey)))
        CHECK(again.readString(otherSection, otherKey, sentinel) == otherBefore);
    return 0;
}
