#include "platform/sys/SystemError.h"

namespace zd {

namespace {
thread_local std::uint32_t t_lastError = 0;
} // namespace

std::uint32_t lastError()
{
    return t_lastError;
}

void setLastError(std::uint32_t code)
{
    t_lastError = code;
}

QString sysErrorMessage(std::uint32_t code)
{
    using namespace winerr;
    switch (code) {
    case ERROR_SUCCESS:
        return QStringLiteral("Операция успешно завершена.");
    case ERROR_FILE_NOT_FOUND:
        return QStringLiteral("Файл не найден.");
    case ERROR_PATH_NOT_FOUND:
        return QStringLiteral("Путь не найден.");
    case ERROR_ACCESS_DENIED:
        return QStringLiteral("Отказано в доступе.");
    case ERROR_NOT_ENOUGH_MEMORY:
        return QStringLiteral("Недостаточно памяти для выполнения команды.");
    case ERROR_INVALID_DATA:
        return QStringLiteral("Недопустимые данные.");
    case ERROR_INVALID_PARAMETER:
        return QStringLiteral("Неверный параметр.");
    case ERROR_MOD_NOT_FOUND:
        return QStringLiteral("Модуль не найден.");
    case ERROR_PROC_NOT_FOUND:
        return QStringLiteral("Процедура в модуле не найдена.");
    case ERROR_BAD_EXE_FORMAT:
        return QStringLiteral("Файл не является загружаемым модулем.");
    case ERROR_MORE_DATA:
        return QStringLiteral("Данные не помещаются в буфер.");
    case ERROR_NO_MORE_ITEMS:
        return QStringLiteral("Элементов больше нет.");
    default:
        return {};
    }
}

} // namespace zd
