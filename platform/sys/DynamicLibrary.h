#pragma once

#include <QString>
#include <cstdint>

namespace zd {

// A shared library loaded at run time by file name.
//
// The search: the override folder (setOverrideFolder, else $ZD_LIBRARY_DIR), then the program's
// own folder, then the system's library search. The working directory is never searched: a name
// with a "/" is refused, and so is a library that the system search would take from a relative
// LD_LIBRARY_PATH entry. The first folder that holds the file decides; a file found there that
// cannot be loaded is not looked for further on.
//
// A loaded library stays mapped until unload() or the end of the process: destroying the object
// does not unload it, so code bound to it can never outlive its mapping by accident.
class DynamicLibrary
{
public:
    DynamicLibrary() = default;
    DynamicLibrary(const DynamicLibrary &) = delete;
    DynamicLibrary &operator=(const DynamicLibrary &) = delete;

    // False with lastError() ERROR_MOD_NOT_FOUND when the file was found nowhere,
    // ERROR_BAD_EXE_FORMAT when it was found but could not be loaded, ERROR_INVALID_PARAMETER
    // for a name that is not a bare file name or an object that already holds a library.
    bool load(const QString &fileName);
    bool isLoaded() const { return m_handle != nullptr; }

    // The address of an exported symbol; null with lastError() ERROR_PROC_NOT_FOUND.
    void *resolve(const char *symbol) const;

    void unload();

    // Where the library was loaded from, and why the last load failed.
    const QString &path() const { return m_path; }
    const QString &errorText() const { return m_errorText; }

    // Process-wide; an empty folder restores $ZD_LIBRARY_DIR.
    static void setOverrideFolder(const QString &folder);
    static QString overrideFolder();

private:
    bool fail(std::uint32_t code, QString text);

    void *m_handle = nullptr;
    QString m_path;
    QString m_errorText;
};

} // namespace zd
