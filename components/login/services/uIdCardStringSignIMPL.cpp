/*
 * Has a text signed through the local ID-card service and turns the answer into either a signature
 * or an exception with a readable message. SignStringByIDCard builds a TIDCardOperation for the
 * given address, which posts the text through a TIdCardPostRequestManager and passes the reply to
 * IdCardSignatureFromAnswer. That function reads the result code first and looks at the signature
 * only after success; other codes become texts through kResultCodes. When an exception leaves
 * here, the output string is empty.
 */
#include "components/login/services/uIdCardStringSignIMPL.h"

#include "components/login/services/uIdCardPostRequestManager.h"
#include "platform/sys/Exception.h"
#include "platform/sys/Formats.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <array>
#include <cmath>

namespace {

// Shared by an answer that is not a JSON object and a success that brings no signature text.
const QString kNoSignature = QStringLiteral("Не удалось получить выработанную подпись");

// One message for an inclusive range of codes: a single code has `from` equal to `to`, while 919
// to 926 share one text. `message` points to a UTF-16 literal, so the table can be constexpr and
// owns nothing.
struct ResultCode
{
    int from;
    int to;
    const char16_t *message;
};

// The service's result codes; some messages hold no-break spaces.
constexpr ResultCode kResultCodes[] = {
    {-1, -1, u"Неверный PIN 2"},
    {1, 1, u"Нет карты"},
    {100, 100, u"Не удалось инициализировать TLS-соединение"},
    {201, 201, u"Ошибка получения структуры EVP_MD"},
    {202, 202, u"Ошибка инициализации ctx контекста дайджеста"},
    {203, 203, u"Ошибка хеширования cnt байтов данных в d в контекст дайджеста ctx"},
    {204, 204, u"Ошибка получения значения дайджеста из ctx и помещения его в md"},
    {205, 205,
     u"Ошибка установки ctx контекста проверки для использования дайджеста с именем «mdname» и открытым "
     u"ключом «pkey»"},
    {206, 206, u"Ошибка хеширования cnt байт данных в d в контекст проверки ctx"},
    {207, 207, u"Не удалось собрать сведения о СОК"},
    {208, 208, u"Не удалось собрать сведения о cms-структуре"},
    {209, 209, u"Не удалось создать структуру X509_STORE"},
    {210, 210, u"Не удалось добавить СОК в структуру X509_STORE"},
    {211, 211, u"Не удалось добавить CRL в структуру X509_STORE"},
    {212, 213,
     u"Не удалось установить значение по умолчанию для соответствующих значений, используемых при проверке "
     u"цепочки СОК"},
    {214, 214, u"Не удалось вернуть указатель на указатель ASN1_OCTET_STRING, содержащий встроенный контент"},
    {215, 215, u"Не удалось проверить cms-структуру"},
    {216, 216, u"Не удалось проверить СОК"},
    {217, 217,
     u"Не удалось вернуть все структуры CMS_SignerInfo, связанные со\u00A0структурой signedData\u00A0CMS"},
    {218, 218, u"Не удалось получить структуру CMS_SignerInfo"},
    {219, 219, u"Не удалось извлечь ЭЦП, связанную с si, в указателе на структуру ASN1_OCTET_STRING"},
    {801, 801, u"Не получена команда на инициализацию"},
    {802, 802, u"Пароль заблокирован навсегда"},
    {803, 803, u"Не удалось отправить защищенную команду на терминал"},
    {804, 804, u"Отменен ввод пароля"},
    {805, 805, u"Пароль заблокирован"},
    {806, 806, u"Отменен выбор СОК"},
    {807, 807, u"Ошибка получения длины закодированной структуры szOID_RSA_signingTime"},
    {808, 808, u"Ошибка получения закодированной структуры szOID_RSA_signingTime"},
    {809, 809, u"Ошибка получения OID алгоритма хэширования"},
    {900, 900, u"Не совпали данные ЭЦП и Scope_ПС"},
    {901, 901, u"Нет базовой ЭЦП в cms-структуре"},
    {902, 902, u"Не удалось проверить ЭЦП"},
    {903, 903, u"ЭЦП вычислена позже, чем 300\u00A0с"},
    {904, 904, u"Нет подписанных данных"},
    {905, 905, u"Формат ЭЦП некорректен"},
    {906, 906, u"Не удалось проверить ЭЦП"},
    {907, 907, u"Не удалось проверить базовую ЭЦП"},
    {908, 909, u"Не удалось прочитать данные с идентификационной карты (КТА)"},
    {910, 910, u"Не удалось инициализировать протокол Bauth"},
    {911, 911, u"Не удалось проверить СОК терминала"},
    {912, 912, u"Не удалось отправить первое сообщение протокола Bauth"},
    {913, 913, u"Не удалось отправить третье сообщение протокола Bauth"},
    {914, 914, u"Ошибка одного из шагов терминала"},
    {915, 915, u"Не удалось отправить защищенную команду на идентификационную карту (КТА)"},
    {916, 916, u"Не удалось инициализировать engine"},
    {917, 917, u"Не удалось прочитать данные с идентификационной карты (КТА)"},
    {918, 918, u"Отменено подтверждение списка запрашиваемых разрешений"},
    {919, 926, u"Не удалось загрузить CRL"},
    {927, 927, u"Отменено подтверждение отсутствия роли в СОК"},
    {928, 929, u"Не удалось загрузить открытый ключ"},
    {930, 930, u"Не удалось создать"},
    {931, 931, u"Некорректный пароль"},
    {932, 932, u"Не удалось загрузить ключи с usb-токена"},
    {933, 933, u"Не удалось получить сертификат из cms-структуры"},
    {934, 934, u"Не удалось выработать ЭЦП"},
    {935, 935, u"Не удалось загрузить СОК"},
    {936, 936, u"Не удалось подписать хэш-значение"},
    {937, 937, u"Не удалось инициализировать engine"},
    {938, 938, u"Не удалось прочитать СОК терминала eSign с идентификационной карты (КТА)"},
    {939, 939, u"Не удалось собрать сведения о cms-структуре"},
    {940, 943, u"Не удалось найти роль в СОК"},
    {944, 944, u"Не удалось получить СОК при шифровании"},
    {945, 945, u"Не удалось расшифровать данные"},
    {946, 947, u"Не удалось расшифровать данные через криптопровайдер"},
    {948, 948, u"Не удалось расшифровать данные через КТА"},
    {949, 949, u"Не удалось получить СОК с идентификационной карты (КТА)"},
    {950, 950, u"Не удалось законвертировать данные"},
    {951, 951, u"Не удалось получить список подключенных универсальных считывателей КТА СУ-1"},
    {952, 952, u"Не удалось найти подключенный универсальный считыватель КТА СУ-1"},
    {953, 953, u"Идентификационная карта (КТА) не подключена"},
    {954, 954, u"Универсальный считыватель КТА СУ-1"},
    {955, 955, u"Ошибка проверки открытого ключа"},
    {956, 956, u"Не удалось установить тип профиля сообщения, используемый в ЭЦП"},
    {957, 957, u"Не удалось подписать открытый ключ"},
    {958, 958, u"Не удалось получить CTX"},
    {959, 959, u"Не удалось инициализировать CTX контекста алгоритма открытого ключа для ЭЦП"},
    {960, 960, u"Не удалось получить MD"},
    {961, 961, u"Не удалось установить контекст"},
    {962, 962, u"Не удалось подписать данные CTX и поместить ЭЦП в sig"},
    {963, 963, u"Не удалось хэшировать байт данных в контекст ЭЦП"},
    {25538, 25538, u"Неверный PIN 1"},
};

// A JSON value as the text the result code is read from.
QString codeText(const QJsonValue &value)
{
    // The result goes to zd::StrToInt, so a code sent as the string "205" and one sent as the
    // number 205 end up the same.
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Below 1e18 a whole number fits qint64, so the cast is defined, and it comes out in plain
        // digits: 1e17 gives 100000000000000000, where the 'g' format would give "1e+17". A
        // fraction such as 1.5 keeps its digits instead of being cut to 1.
        if (std::trunc(d) == d && std::fabs(d) < 1e18)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Object:
    case QJsonValue::Array:
        return QStringLiteral("{}");
    // Null ends in the same -99 that IdCardSignatureFromAnswer uses for a missing "error" member.
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("-99");
}

} // namespace

QString IdCardResultMessage(int code)
{
    // The ranges do not overlap, so the order of the table does not change the result. 921 finds
    // the entry for 919 to 926; 970 lies in no range and gets the general text with the number
    // appended.
    for (const ResultCode &r : kResultCodes) {
        if (code >= r.from && code <= r.to)
            return QString::fromUtf16(r.message);
    }
    return QStringLiteral("Неизвестная ошибка, код ") + QString::number(code);
}

QString IdCardSignatureFromAnswer(const QString &aResponse)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(aResponse.toUtf8(), &error);
    // An empty response, which the request manager leaves after an error status other than 400,
    // fails to parse and ends here, as does valid JSON whose top level is an array.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw zd::Exception(kNoSignature);
    const QJsonObject answer = document.object();
    // An answer without an "error" member must not pass for a success, so it counts as -99, a code
    // kResultCodes does not list.
    const int code = answer.contains(QLatin1String("error"))
                         ? zd::StrToInt(codeText(answer.value(QLatin1String("error"))))
                         : -99;
    // Checked before "sig" is read, so a signature sent along with a failure code is ignored.
    if (code != kIdCardSuccess)
        throw zd::Exception(IdCardResultMessage(code));
    // A success without a signature text is no success.
    const QJsonValue signature = answer.value(QLatin1String("sig"));
    // A missing "sig" comes back as undefined and fails the isString test, just as a number or
    // null does.
    if (!signature.isString() || signature.toString().isEmpty())
        throw zd::Exception(kNoSignature);
    return signature.toString();
}

TIDCardOperation::TIDCardOperation(const QString &aIdCardReaderUrl) : fIdCardReaderUrl(aIdCardReaderUrl) {}

void TIDCardOperation::SignStringIdCard(const QString &aData, QString &aSignature)
{
    // Cleared before the exchange, which may throw, so an earlier signature cannot be taken for
    // the new one.
    aSignature.clear();
    // A fresh manager for each call, since it keeps the members of its JSON object from one
    // request to the next.
    TIdCardPostRequestManager manager(fIdCardReaderUrl);
    QString response;
    // The prefix supplies the first colon, the one the manager splits at, so colons inside aData
    // stay in the value and an empty aData still posts a "data" member.
    manager.SendRequestAndReceiveResponse(QStringLiteral("data:") + aData, response);
    aSignature = IdCardSignatureFromAnswer(response);
}

// `aData` and `aSignature` must be separate strings, because the output is emptied before the data
// is read.
void SignStringByIDCard(const QString &aData, QString &aSignature, const QString &aIdCardReaderUrl)
{
    aSignature.clear();
    TIDCardOperation(aIdCardReaderUrl).SignStringIdCard(aData, aSignature);
}
