#pragma once

#include <QString>
#include <vector>

namespace zd {

// An ini file: "[Section]" lines, then "Key=Value" lines. Sections and keys match without regard
// to letter case and surrounding blanks; values are trimmed, and one pair of matching quotes
// (double or single) around a whole value is dropped. The first section and the first key of a
// name count. Lines of any other shape (comments, garbage) are ignored when reading and kept as
// they are when writing. The file is UTF-8.
class IniFile
{
public:
    // Reads the file when it exists; a file that exists but cannot be read throws zd::Exception.
    explicit IniFile(QString fileName);

    const QString &fileName() const { return m_fileName; }

    QString readString(const QString &section, const QString &key, const QString &def) const;
    // The value as a 32-bit integer (StrToInt rules), `def` when it is missing or not one.
    int readInteger(const QString &section, const QString &key, int def) const;
    // An integer: 0 is false, anything else true; `def` when it is missing or not an integer.
    bool readBool(const QString &section, const QString &key, bool def) const;

    // Sets the key and writes the file at once: into a new file in the same folder that is then
    // renamed over it, so a failed write leaves the old file as it was and a link in its place is
    // replaced, never written through. Every other line stays as it was; a new key goes at the
    // end of its section, a new section at the end of the file. The file written is readable by
    // its owner only (0600), whatever it was before. Throws zd::Exception when the file cannot be
    // written or the value holds a line break.
    void writeString(const QString &section, const QString &key, const QString &value);

private:
    struct Line
    {
        QString text;
        QString end; // the line break that followed it ("" for a last line without one)
    };

    const QString *findValue(const QString &section, const QString &key) const;
    void save() const;

    QString m_fileName;
    std::vector<Line> m_lines;
    bool m_bom = false;
};

} // namespace zd
