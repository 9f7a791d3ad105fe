/*
 * Pins the updater's texts, the choice of language and the layout of a log line to literal values.
 * The text ids serve as indexes into RuTexts and EnTexts, so an entry inserted or moved in one
 * table would put wrong texts into the window and the log. The log test passes formats and times
 * in directly, so neither the machine's locale nor its clock has a say.
 */
#include "updater/unConstants.h"
#include "updater/unMain.h"

#include <gtest/gtest.h>

namespace {

using namespace unConstants;

TEST(UpdaterTexts, BothSetsHoldTheEighteenTextsInOrder)
{
    struct Row
    {
        int id;
        const char *ru, *en;
    };
    // The texts are compared character by character, blanks included: txtCaption ends in one
    // because the window title appends the module name to it.
    const Row rows[] = {
        {txtExit, "Выход", "Exit"},
        {txtCaption, "Обновление ПМ ", "Software update "},
        {txtCurVersion, "Текущая вверсия ПО:", "You current version:"},
        {txtActVersion, "Актуальная версия ПО:", "Available version:"},
        {txtUpdate, "Обновить", "Update"},
        {txtAbort, "Прервать", "Abort"},
        {txtNoRights,
         "Извините, у Вас недостаточно прав для установки обновления. Обратитесь к системному администратору",
         "You don't have sufficient privileges to install the update. Contact your system administrator"},
        {txtDownloading, "Идёт получение обновления...", "Downloading update..."},
        {txtDownloadStarted, "Начато получение обновления", "Downloading update started"},
        {txtInterrupted, "Установка обновления прервана...", "Update installation interrupted..."},
        {txtDownloadDone, "Получение обновления завершено", "Update download completed"},
        {txtInstallStarted, "Начата установка обновления", "Update installation started"},
        {txtInstalling, "Идёт установка обновления...", "Update installation in progress..."},
        {txtInstallDone, "Установка обновления завершена", "Update installation completed"},
        {txtDownloadFailedBox, "При получении обновления возникла ошибка", "Update downloading error"},
        {txtInstallFailed, "Ошибка установки обновления", "Update installation error"},
        {txtDownloadFailedLog, "Ошибка при получении обновления", "Downloading update error"},
        {txtNotInstalled, "Обновление не установлено", "Update not installed"},
    };
    // The loop indexes both tables by the number of rows, so a differing count must stop the test
    // before it reads past an end.
    ASSERT_EQ(std::size(rows), size_t(TextCount));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        // The row's position must equal its id: the third row has i = 2, so txtCurVersion must be
        // 2.
        EXPECT_EQ(rows[i].id, int(i));
        EXPECT_EQ(QString::fromUtf8(RuTexts[i]), QString::fromUtf8(rows[i].ru));
        EXPECT_EQ(QString::fromUtf8(EnTexts[i]), QString::fromUtf8(rows[i].en));
    }
}

TEST(UpdaterTexts, OnlyLowerCaseRuSelectsRussian)
{
    // Addresses are compared, so textsFor must return the table itself and not an equal copy.
    EXPECT_EQ(&textsFor(QStringLiteral("ru")), &RuTexts);
    // The language is neither trimmed nor folded to lower case nor matched by its beginning: "
    // ru", "RU" and "rus" all give English.
    for (const char *other : {"RU", "Ru", "en", "", " ru", "ru ", "rus"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(&textsFor(QString::fromLatin1(other)), &EnTexts);
    }
}

TEST(UpdaterLog, LineIsDateTimeThreeBlanksAndTextWithoutTheTimeAtMidnight)
{
    zd::Formats ru;
    ru.shortDateFormat = QStringLiteral("dd.MM.yyyy");
    ru.longTimeFormat = QStringLiteral("H:mm:ss");
    zd::Formats us;
    us.shortDateFormat = QStringLiteral("M/d/yyyy");
    us.longTimeFormat = QStringLiteral("h:mm:ss AP");
    // A one-digit day and month show the padding: dd.MM.yyyy gives 05.03.2024, M/d/yyyy gives
    // 3/5/2024.
    const QDate day(2024, 3, 5);
    struct Case
    {
        const zd::Formats *formats;
        QTime time;
        const char *expected;
    };
    // One second decides about the time: 0:00:01 is printed, while exact midnight leaves the date
    // and the three blanks. Under the us formats 14:07:09 becomes 2:07:09 PM. The text stays
    // Russian there because it is passed in separately from the formats.
    const Case cases[] = {
        {&ru, QTime(14, 7, 9), "05.03.2024 14:07:09   Начато получение обновления"},
        {&ru, QTime(9, 0, 0), "05.03.2024 9:00:00   Начато получение обновления"},
        {&ru, QTime(0, 0, 1), "05.03.2024 0:00:01   Начато получение обновления"},
        {&ru, QTime(0, 0, 0), "05.03.2024   Начато получение обновления"},
        {&us, QTime(14, 7, 9), "3/5/2024 2:07:09 PM   Начато получение обновления"},
        {&us, QTime(0, 0, 0), "3/5/2024   Начато получение обновления"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(
            formatLogLine(QDateTime(day, c.time), *c.formats, QString::fromUtf8(RuTexts[txtDownloadStarted])),
            QString::fromUtf8(c.expected));
    }
}

} // namespace
