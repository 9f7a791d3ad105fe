#pragma once

#include <QString>
#include <array>

// The updater's own texts, in Russian and in English.
namespace unConstants {

constexpr int TextCount = 18;
using TTexts = std::array<const char *, TextCount>; // UTF-8

enum TextId : int
{
    txtExit = 0,            // exit button
    txtCaption = 1,         // window caption, followed by the module name
    txtCurVersion = 2,      // label of the current version
    txtActVersion = 3,      // label of the available version
    txtUpdate = 4,          // update button
    txtAbort = 5,           // exit button while a download runs
    txtNoRights = 6,        // no write permission in the installation folder
    txtDownloading = 7,     // status while downloading
    txtDownloadStarted = 8, // log
    txtInterrupted = 9,     // status after an abort
    txtDownloadDone = 10,   // log
    txtInstallStarted = 11, // log
    txtInstalling = 12,     // status while installing
    txtInstallDone = 13,    // log, status, box
    txtDownloadFailedBox = 14,
    txtInstallFailed = 15, // log, status
    txtDownloadFailedLog = 16,
    txtNotInstalled = 17, // box
};

extern const TTexts RuTexts;
extern const TTexts EnTexts;

// The Russian set for exactly "ru", the English one for anything else.
const TTexts &textsFor(const QString &language);

} // namespace unConstants
