#include "platform/sys/IniFile.h"

#include "platform/sys/Exception.h"
#include "platform/sys/FileReplace.h"
#include "platform/sys/Formats.h"

#include <QFile>
#include <QFileInfo>
#include <optional>
#include <sys/stat.h>

namespace zd {

namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";

// "[Name]" (blanks allowed around and inside the brackets); a line without the closing bracket
// is no section.
std::optional<QString> sectionOf(const QString &line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    return t.mid(1, close - 1).trimmed();
}

// The position of the '=' of a "Key=Value" line, or -1 for any other line.
qsizetype equalsOf(const QString &line)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('[')))
        return -1;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0 || line.left(eq).trimmed().isEmpty())
        return -1;
    return eq;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniFile::IniFile(QString fileName) : m_fileName(std::move(fileName))
{
    QFile file(m_fileName);
    if (!QFileInfo::exists(m_fileName)) // a link to nothing is no file either
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(
            QStringLiteral("Не удалось прочитать файл %1: %2").arg(m_fileName, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Exception(
            QStringLiteral("Не удалось прочитать файл %1: %2").arg(m_fileName, file.errorString()));
    if (bytes.startsWith(kBom)) {
        m_bom = true;
        bytes.remove(0, 3);
    }
    const QString text = QString::fromUtf8(bytes);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype i = start;
        while (i < text.size() && text.at(i) != QLatin1Char('\n') && text.at(i) != QLatin1Char('\r'))
            ++i;
        Line line{text.mid(start, i - start), QString()};
        if (i < text.size()) {
            const bool crlf =
                text.at(i) == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n');
            line.end = text.mid(i, crlf ? 2 : 1);
            i += crlf ? 2 : 1;
        }
        m_lines.push_back(std::move(line));
        start = i;
    }
}

const QString *IniFile::findValue(const QString &section, const QString &key) const
{
    bool inSection = false;
    bool seenSection = false;
    for (const Line &line : m_lines) {
        if (const auto name = sectionOf(line.text)) {
            if (inSection)
                return nullptr; // only the first section of the name counts
            inSection = !seenSection && sameName(*name, section);
            seenSection = seenSection || inSection;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = equalsOf(line.text);
        if (eq >= 0 && sameName(line.text.left(eq).trimmed(), key))
            return &line.text;
    }
    return nullptr;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const QString *line = findValue(section, key);
    if (!line)
        return def;
    QString value = line->mid(line->indexOf(QLatin1Char('=')) + 1).trimmed();
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')))
        value = value.mid(1, value.size() - 2);
    return value;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    return StrToIntDef(readString(section, key, QString()), def);
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
        throw Exception(QStringLiteral("Значение параметра %1 содержит перевод строки").arg(key));

    // New lines end like the file's first line, or with a line feed.
    const QString eol =
        !m_lines.empty() && !m_lines.front().end.isEmpty() ? m_lines.front().end : QStringLiteral("\n");
    const QString newKeyLine = key + QLatin1Char('=') + value;

    std::optional<std::size_t> sectionLine;
    std::size_t lastContent = 0; // the last non-blank line of the section
    std::size_t i = 0;
    for (; i < m_lines.size(); ++i) {
        const QString &text = m_lines[i].text;
        if (const auto name = sectionOf(text)) {
            if (sectionLine)
                break;
            if (sameName(*name, section)) {
                sectionLine = i;
                lastContent = i;
            }
            continue;
        }
        if (!sectionLine)
            continue;
        if (!text.trimmed().isEmpty())
            lastContent = i;
        const qsizetype eq = equalsOf(text);
        if (eq >= 0 && sameName(text.left(eq).trimmed(), key)) {
            qsizetype valueAt = eq + 1; // keeps the blanks after '='
            while (valueAt < text.size() && text.at(valueAt).isSpace())
                ++valueAt;
            m_lines[i].text = text.left(valueAt) + value;
            save();
            return;
        }
    }

    // A line that gets a successor needs a line break of its own.
    const auto endLine = [&](std::size_t at) {
        if (m_lines[at].end.isEmpty())
            m_lines[at].end = eol;
    };
    if (sectionLine) {
        endLine(lastContent);
        m_lines.insert(m_lines.begin() + std::ptrdiff_t(lastContent + 1), Line{newKeyLine, eol});
    } else {
        if (!m_lines.empty())
            endLine(m_lines.size() - 1);
        if (!m_lines.empty() && !m_lines.back().text.trimmed().isEmpty())
            m_lines.push_back(Line{QString(), eol});
        m_lines.push_back(Line{QLatin1Char('[') + section + QLatin1Char(']'), eol});
        m_lines.push_back(Line{newKeyLine, eol});
    }
    save();
}

void IniFile::save() const
{
    // Written beside the file and renamed over it: a failure leaves the old file whole, and a
    // link in its place is replaced, never written through. The file may hold a proxy password,
    // so it is the owner's alone whatever it was before.
    QString text;
    for (const Line &line : m_lines)
        text += line.text + line.end;
    QByteArray bytes = text.toUtf8();
    if (m_bom)
        bytes.prepend(kBom);
    ReplaceFile(m_fileName, bytes, S_IRUSR | S_IWUSR, ReadOnlyFile::Replace);
}

} // namespace zd
