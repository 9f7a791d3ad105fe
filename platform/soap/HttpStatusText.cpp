/*
 * Turns a failed HTTP exchange into Russian text: a status in the shared table wins, then a
 * recognised English phrase in the message, and otherwise the message passes through unchanged.
 * The two variants handle their own cases first and then fall back on the common function.
 */
#include "platform/soap/HttpStatusText.h"

namespace {

QString statusText(int status)
{
    switch (status) {
    case 400:
        return QStringLiteral("Плохой запрос");
    case 401:
        return QStringLiteral("Не авторизован");
    case 403:
        return QStringLiteral("Запрещено");
    case 404:
        return QStringLiteral("Ресурс не найден");
    case 407:
        return QStringLiteral("Необходима авторизация прокси");
    case 408:
        return QStringLiteral("Время ожидания истекло");
    case 500:
        return QStringLiteral("Внутренняя ошибка сервера");
    case 502:
        return QStringLiteral("Плохой шлюз");
    case 503:
        return QStringLiteral("Сервис недоступен");
    default:
        return {};
    }
}

const QString kNoConnection = QStringLiteral("a connection with the server could not be established");

} // namespace

QString HttpStatusText(int status, const QString &message)
{
    const QString text = statusText(status);
    if (!text.isEmpty())
        return text;
    if (message.contains(kNoConnection, Qt::CaseInsensitive))
        return QStringLiteral("Невозможно установить соединение с сервером");
    return message;
}

QString HttpStatusTextDiscovery(int status, const QString &message)
{
    // The table and the no-connection phrase outrank the reset phrase: a reset message with status
    // 0 gets the text below, with 503 it still gets the table's.
    if (statusText(status).isEmpty() && !message.contains(kNoConnection, Qt::CaseInsensitive) &&
        message.contains(QStringLiteral("the connection with the server was reset"), Qt::CaseInsensitive))
        return QStringLiteral("Соединение с сервером было сброшено");
    return HttpStatusText(status, message);
}

QString HttpStatusTextUpdate(int status, const QString &message)
{
    // These two statuses must be tested before the common call, whose table has its own wording
    // for both.
    if (status == 400)
        return QStringLiteral("Некорректный запрос");
    if (status == 502)
        return QStringLiteral("Некорректный шлюз");
    return HttpStatusText(status, message);
}
