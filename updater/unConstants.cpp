/*
 * Keeps the updater's wording as two parallel arrays of UTF-8 literals and picks one by language
 * code. Both arrays are indexed by the same TextId values, so position alone gives an entry its
 * meaning: a line added or moved in one array has to be matched in the other and in the enum.
 */
#include "updater/unConstants.h"

namespace unConstants {

// Entry 1 ends with a blank because the window appends the module name straight to it.
const TTexts RuTexts = {
    "Выход",
    "Обновление ПМ ",
    "Текущая вверсия ПО:",
    "Актуальная версия ПО:",
    "Обновить",
    "Прервать",
    "Извините, у Вас недостаточно прав для установки обновления. Обратитесь к системному администратору",
    "Идёт получение обновления...",
    "Начато получение обновления",
    "Установка обновления прервана...",
    "Получение обновления завершено",
    "Начата установка обновления",
    "Идёт установка обновления...",
    "Установка обновления завершена",
    "При получении обновления возникла ошибка",
    "Ошибка установки обновления",
    "Ошибка при получении обновления",
    "Обновление не установлено",
};

const TTexts EnTexts = {
    "Exit",
    "Software update ",
    "You current version:",
    "Available version:",
    "Update",
    "Abort",
    "You don't have sufficient privileges to install the update. Contact your system administrator",
    "Downloading update...",
    "Downloading update started",
    "Update installation interrupted...",
    "Update download completed",
    "Update installation started",
    "Update installation in progress...",
    "Update installation completed",
    "Update downloading error",
    "Update installation error",
    "Downloading update error",
    "Update not installed",
};

const TTexts &textsFor(const QString &language)
{
    // The comparison is case-sensitive, so "RU" or "ru_RU" selects English.
    return language == QLatin1String("ru") ? RuTexts : EnTexts;
}

} // namespace unConstants
