/*
 * Checks the program's version with a server and, if the user agrees, starts a separate updater.
 * Execute derives the module name and folder from ProgramPath, asks the server for a verdict and
 * passes everything the updater needs on its command line. The updater is started from the user's
 * own folder, where PrepareFiles puts it; Execute does not call PrepareFiles, so that has to
 * happen beforehand.
 */
#include "components/update/Morvane.h"

#include "components/update/MorvaneCheckVers.h"
#include "components/update/MorvaneDataModule.h"
#include "components/update/MorvaneSplashForm.h"
#include "platform/sys/AppPaths.h"
#include "platform/sys/Exception.h"
#include "platform/sys/Process.h"
#include "platform/ui/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

const QString kUpdaterSource = QStringLiteral("_Morvane");
const QString kUpdaterCopy = QStringLiteral("Morvane");

// A file name without its extension (the part from its last dot; a leading dot is no extension).
QString withoutExtension(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot > 0 ? fileName.left(dot) : fileName;
}

// Every box of the version check is system-modal and carries the module name.
ui::Answer box(const QString &text, const QString &caption, ui::Icon icon,
               ui::Buttons buttons = ui::Buttons::Ok)
{
    ui::MessageRequest r;
    r.text = text;
    r.caption = caption;
    r.icon = icon;
    r.buttons = buttons;
    r.systemModal = true;
    return ui::messageBoxes().show(r);
}

} // namespace

TUpdateComp::TUpdateComp()
    : ProgramPath(zd::programPath()), FileVersion(QStringLiteral(ZD_VERSION)),
      FDMUpdate(std::make_unique<TDMUpdate>())
{}

TUpdateComp::~TUpdateComp() = default;

QString TUpdateComp::GetUserAppDir()
{
    return zd::userDataHome();
}

// Decided by a file next to the program: for "trader.exe" it looks for "trader.loc" in the same
// folder.
bool TUpdateComp::IsZERNOTrader(const QString &strAppPath)
{
    const QFileInfo app(strAppPath);
    return QFileInfo::exists(app.dir().filePath(withoutExtension(app.fileName()) + QStringLiteral(".loc")));
}

QString TUpdateComp::UserFolder(const QString &ModuleName)
{
    return GetUserAppDir() + QStringLiteral("/ZERNO/") + ModuleName + u'/';
}

// False means either that a .loc file ruled the copy out or that a step failed; the result does
// not tell which.
bool TUpdateComp::PrepareFiles(const QString &strAppPath)
{
    if (IsZERNOTrader(strAppPath))
        return false;
    const QFileInfo app(strAppPath);
    const QString folder = UserFolder(withoutExtension(app.fileName()));
    if (!QDir().mkpath(folder))
        return false;

    // Written beside the old copy and renamed over it, so a failed copy leaves the old one whole.
    const QString target = folder + kUpdaterCopy;
    const QString part = target + QStringLiteral(".part");
    // QFile::copy does not overwrite, so a part file left by an interrupted run would make every
    // later copy fail.
    QFile::remove(part);
    if (!QFile::copy(app.dir().filePath(kUpdaterSource), part))
        return false;
    // Set before the rename, so the updater never appears under its final name without the right
    // to run.
    const QFileDevice::Permissions exec =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
        QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    // std::rename replaces an existing target on POSIX systems, whereas QFile::rename would refuse
    // to.
    if (!QFile::setPermissions(part, exec) ||
        std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(part);
        return false;
    }
    return true;
}

QStringList TUpdateComp::UpdaterArguments() const
{
    // Each value is an argument of its own, so blanks and quotes in it need no care; an empty one
    // goes as one blank, which the updater reads back as empty.
    const auto value = [](const QString &s) { return s.isEmpty() ? QStringLiteral(" ") : s; };
    // "host:port"; a proxy without a port goes as the host with port 0 (the updater's default).
    const QString &proxy = FTransport.proxy;
    // "proxy:8080" gives host "proxy" and port 8080; "proxy" alone gives port 0, and so does
    // "proxy:abc", because toInt leaves ok false.
    const qsizetype colon = proxy.indexOf(u':');
    bool ok = false;
    const int port = colon < 0 ? 0 : proxy.mid(colon + 1).toInt(&ok, 10);
    // The updater receives these ten values by position, so the order is fixed and an empty value
    // still has to fill its place.
    return {value(FModuleName),
            value(FCurVersion),
            value(FActVersion),
            value(colon < 0 ? proxy : proxy.left(colon)),
            QString::number(ok ? port : 0),
            value(FTransport.userName),
            value(FTransport.password),
            value(FInitialDir),
            value(FDownloadURL),
            Language == ru ? QStringLiteral("ru") : QStringLiteral("en")};
}

// Returns 0 when the program may simply go on, 1 when the updater was started, and 2 after an
// error, a missing setting or a refused update.
int TUpdateComp::Execute()
{
    const QFileInfo program(ProgramPath);
    FModuleName = ProgramPath.isEmpty() ? QString() : withoutExtension(program.fileName());
    FCurVersion = FileVersion;
    FInitialDir = ProgramPath.isEmpty() ? QString() : program.absolutePath();
    // The root folder already ends in a slash and must not get a second one.
    if (!FInitialDir.isEmpty() && !FInitialDir.endsWith(u'/'))
        FInitialDir += u'/';

    const std::pair<QString, QString> required[] = {
        {QStringLiteral("InternalName"), FModuleName}, {QStringLiteral("CurVersion"), FCurVersion},
        {QStringLiteral("SoftwareID"), SoftwareID},    {QStringLiteral("InitialDir"), FInitialDir},
        {QStringLiteral("ServerPath"), ServerPath},
    };
    // Stops at the first empty value, before the server is contacted. An empty ProgramPath shows
    // up as a missing InternalName, since the name is derived from it.
    for (const auto &[name, value] : required) {
        if (value.isEmpty()) {
            box(QStringLiteral("Не задан параметр \"%1\"").arg(name), FModuleName, ui::Icon::None);
            return 2;
        }
    }

    std::int32_t code = 0;
    try {
        // A failed check drops the data module, so a repeated Execute has to create it again.
        if (!FDMUpdate)
            FDMUpdate = std::make_unique<TDMUpdate>();
        FDMUpdate->GetUpdateSrv(ServerPath, Transport);
        QString msg;
        CheckVersionDialog(SoftwareID, FCurVersion, ServerPath, Transport, code, msg);
        // The meaning depends on the code: for cvError this is the error text shown below, for
        // cvOutdated the version handed to the updater.
        FActVersion = msg;
    } catch (const std::exception &e) {
        box(SCheckVersionError + zd::messageOf(e), FModuleName, ui::Icon::None);
        FDMUpdate.reset();
        return 2;
    }

    switch (code) {
    case cvError:
        box(FActVersion, FModuleName, ui::Icon::Error);
        return 2;
    case cvOutdated:
        // Any answer but Yes counts as a refusal, including a box closed without a choice.
        if (box(SVersionOutdated, FModuleName, ui::Icon::Question, ui::Buttons::YesNo) != ui::Answer::Yes)
            return 2;
        break;
    default:
        return 0;
    }

    // The link is requested only once the user has agreed, through the data module that
    // GetUpdateSrv set up above.
    FDownloadURL = FDMUpdate->CallGetDownloadLinkNew(SoftwareID);

    // UpdaterArguments reads the proxy and login from FTransport, so the copy has to be made
    // before the start below.
    FTransport = Transport;

    const QString updater = UserFolder(FModuleName) + kUpdaterCopy;
    if (!QFileInfo::exists(updater)) {
        box(QStringLiteral("Невозможно найти файл: ") + updater, FModuleName, ui::Icon::Error);
        return 2;
    }
    QString why;
    // The updater runs detached, so it carries on after this program exits. why adds the system's
    // reason to the message when there is one.
    if (!zd::startDetached(updater, UpdaterArguments(), {}, &why)) {
        QString text = QStringLiteral("Невозможно запустить программу обновления: ") + updater;
        if (!why.isEmpty())
            text += QStringLiteral("\n") + why;
        box(text, FModuleName, ui::Icon::Error);
        return 2;
    }
    return 1;
}
