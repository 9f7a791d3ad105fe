#include "platform/sys/DynamicLibrary.h"

#include "platform/sys/AppPaths.h"
#include "platform/sys/SystemError.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <dlfcn.h>
#include <link.h>

namespace zd {

namespace {

QMutex g_overrideMutex;
QString g_overrideFolder;

QString takeDlError()
{
    const char *text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QString();
}

// True when the system search could take `fileName` from the working directory: an empty or
// relative entry of LD_LIBRARY_PATH that holds the file.
bool reachableThroughRelativeSearchPath(const QString &fileName)
{
    const QString searchPath = qEnvironmentVariable("LD_LIBRARY_PATH");
    if (searchPath.isNull())
        return false;
    const QStringList entries = searchPath.split(QLatin1Char(':'));
    for (const QString &entry : entries) {
        if (entry.startsWith(QLatin1Char('/')))
            continue;
        const QString folder = entry.isEmpty() ? QStringLiteral(".") : entry;
        if (QFileInfo(QDir(folder).filePath(fileName)).isFile())
            return true;
    }
    return false;
}

} // namespace

void DynamicLibrary::setOverrideFolder(const QString &folder)
{
    QMutexLocker lock(&g_overrideMutex);
    g_overrideFolder = folder;
}

QString DynamicLibrary::overrideFolder()
{
    {
        QMutexLocker lock(&g_overrideMutex);
        if (!g_overrideFolder.isEmpty())
            return g_overrideFolder;
    }
    return qEnvironmentVariable("ZD_LIBRARY_DIR");
}

bool DynamicLibrary::fail(std::uint32_t code, QString text)
{
    m_errorText = std::move(text);
    setLastError(code);
    return false;
}

bool DynamicLibrary::load(const QString &fileName)
{
    using namespace winerr;
    if (m_handle)
        return fail(ERROR_INVALID_PARAMETER, QStringLiteral("a library is already loaded"));
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName == QLatin1String(".") ||
        fileName == QLatin1String(".."))
        return fail(ERROR_INVALID_PARAMETER, QStringLiteral("not a bare file name: %1").arg(fileName));
    m_errorText.clear();
    m_path.clear();

    QStringList folders;
    const QString overridden = overrideFolder();
    if (!overridden.isEmpty())
        folders << overridden;
    folders << QFileInfo(programPath()).absolutePath();

    for (const QString &folder : folders) {
        const QFileInfo candidate(QDir(folder).filePath(fileName));
        if (!candidate.isFile() || !candidate.isAbsolute())
            continue;
        const QString path = candidate.absoluteFilePath();
        m_handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle)
            return fail(ERROR_BAD_EXE_FORMAT, takeDlError());
        m_path = path;
        return true;
    }

    if (reachableThroughRelativeSearchPath(fileName))
        return fail(
            ERROR_MOD_NOT_FOUND,
            QStringLiteral("%1 is reachable only through a relative search path; not loaded").arg(fileName));
    m_handle = dlopen(QFile::encodeName(fileName).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const QString text = takeDlError();
        // The loader's own wording is the only way to tell a missing file from a bad one here.
        const bool missing = text.contains(QLatin1String("No such file or directory"));
        return fail(missing ? ERROR_MOD_NOT_FOUND : ERROR_BAD_EXE_FORMAT, text);
    }
    link_map *map = nullptr;
    if (dlinfo(m_handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name)
        m_path = QFile::decodeName(map->l_name);
    return true;
}

void *DynamicLibrary::resolve(const char *symbol) const
{
    if (!m_handle) {
        setLastError(winerr::ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    dlerror();
    void *address = dlsym(m_handle, symbol);
    if (!address)
        setLastError(winerr::ERROR_PROC_NOT_FOUND);
    return address;
}

void DynamicLibrary::unload()
{
    if (!m_handle)
        return;
    dlclose(m_handle);
    m_handle = nullptr;
    m_path.clear();
}

} // namespace zd
