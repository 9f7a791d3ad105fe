#pragma once

#include <QString>

// The texts of the version check that the trader reads in its boxes.

// Asked when the service reports a newer version.
inline const QString SVersionOutdated = QStringLiteral("Версия программы устарела. Обновить программу?");
// Put in front of the message of a failure while the check is set up or shown.
inline const QString SCheckVersionError = QStringLiteral("В процессе проверки версии произошла ошибка: ");
// The update service answered success but gave no download address.
inline const QString SNoDownloadAddress =
    QStringLiteral("Служба обновления не указала адрес загрузки обновления");
