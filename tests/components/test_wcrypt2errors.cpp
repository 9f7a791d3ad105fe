/*
 * Checks the crypto error helpers: CryptCheck, which raises ECryptoError from the last system
 * error, and the functions that turn error codes, chain status words and revocation reasons into
 * text. The raising tests share one piece of state, the last system error, so zd::setLastError has
 * to come before the CryptCheck call under test. The other tests pass a value straight in and look
 * at the returned string. An error code with no row in the table falls back to a default text that
 * holds the code as a signed decimal number.
 */
#include "components/login/Wcrypt2Errors.h"
#include "platform/sys/SystemError.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// Stores the code as the last error, makes CryptCheck fail and hands the exception back by value,
// so a test can look at its fields after the handler has ended. If nothing is raised, the test is
// marked failed and an empty exception is returned: ADD_FAILURE does not leave the function, and
// the fatal assertions cannot be used in one that returns a value.
ECryptoError raisedFor(std::uint32_t code)
{
    zd::setLastError(code);
    try {
        CryptCheck(false);
    } catch (const ECryptoError &e) {
        return e;
    }
    ADD_FAILURE() << "CryptCheck did not raise";
    return ECryptoError({}, 0, {});
}

TEST(CryptCheck, PassesOnSuccessAndRaisesTheLastErrorOnFailure)
{
    // With a failing code already stored, CryptCheck(true) must still pass: the argument decides,
    // not the last error.
    zd::setLastError(0x8010006B);
    EXPECT_NO_THROW(CryptCheck(true));

    const ECryptoError e = raisedFor(0x8010006B);
    EXPECT_EQ(e.message(), QStringLiteral("Смарт-карта недоступна - указан неверный PIN-код."));
    EXPECT_EQ(e.ErrorCode, 0x8010006Bu);
    EXPECT_EQ(e.ErrorMessage, QStringLiteral("SCARD_W_WRONG_CHV"));
    // What callers catch as the system's ordinary failure.
    zd::setLastError(0x80090016);
    // EXPECT_THROW also accepts types derived from the one named, so an ECryptoError passes here
    // as long as it derives from zd::Exception. Cutting that link would break handlers written for
    // the base class.
    EXPECT_THROW(CryptCheck(false), zd::Exception);
}

TEST(CryptCheck, UnlistedCodeGivesTheSystemTextInMessageAndName)
{
    // 0x80090030 lies past 0x80090021, the end of the first run. Read as a signed 32-bit number it
    // is 2148073520 - 4294967296 = -2146893776, the form the default text prints, while ErrorCode
    // keeps the unsigned value.
    const ECryptoError unknown = raisedFor(0x80090030);
    EXPECT_EQ(unknown.message(), QStringLiteral("System Error.  Code: -2146893776.\r\n"));
    EXPECT_EQ(unknown.ErrorMessage, unknown.message());
    EXPECT_EQ(unknown.ErrorCode, 0x80090030u);

    // A system code the platform has a message for carries it after the line break.
    EXPECT_EQ(CryptErrorText(126),
              QStringLiteral("System Error.  Code: 126.\r\n") + zd::sysErrorMessage(126));
    // Without this, the comparison above would also pass with an empty platform message.
    EXPECT_FALSE(zd::sysErrorMessage(126).isEmpty());
    EXPECT_EQ(CryptErrorName(126), CryptErrorText(126));
}

// The table's runs, as the codes fall: every code inside gets its own name and text, the codes
// around them the default text.
struct CodeRun
{
    // Both bounds belong to the run, so a run of one code has first equal to last, as 0x80093000
    // does.
    std::uint32_t first;
    std::uint32_t last;
    const char *prefix;
};
constexpr CodeRun kRuns[] = {
    {0x80090001, 0x80090021, "NTE_"},     {0x80091001, 0x80091011, "CRYPT_E_"},
    {0x80092001, 0x80092014, "CRYPT_E_"}, {0x80092020, 0x8009202B, "CRYPT_E_"},
    {0x80093000, 0x80093000, "CRYPT_E_"}, {0x80100001, 0x80100031, "SCARD_"},
    {0x80100065, 0x8010006F, "SCARD_"},
};

TEST(CryptErrorTable, RunsAreCompleteAndTheirNeighboursAreUnlisted)
{
    // Duplicates collapse in a set, so its size equals the row count only when no two codes share
    // a name, even across the runs that have the CRYPT_E_ prefix in common.
    std::set<QString> names;
    int rows = 0;
    for (const CodeRun &run : kRuns) {
        for (std::uint32_t code = run.first; code <= run.last; ++code) {
            const QString name = CryptErrorName(code);
            EXPECT_TRUE(name.startsWith(QLatin1String(run.prefix)))
                << std::hex << code << " " << name.toStdString();
            EXPECT_FALSE(CryptErrorText(code).startsWith(QLatin1String("System Error."))) << std::hex << code;
            EXPECT_FALSE(CryptErrorText(code).isEmpty());
            names.insert(name);
            ++rows;
        }
        // The codes just before and after the run, for example 0x80090000 and 0x80090022. The
        // minus sign in the expected prefix comes from the top bit, which makes these codes
        // negative as signed numbers.
        for (const std::uint32_t outside : {run.first - 1, run.last + 1}) {
            EXPECT_TRUE(CryptErrorName(outside).startsWith(QLatin1String("System Error.  Code: -")))
                << std::hex << outside;
        }
    }
    // 33 + 17 + 20 + 12 + 1 + 49 + 11 codes in the seven runs. A row added at the edge of a run
    // needs its bounds in kRuns and both totals changed together.
    EXPECT_EQ(rows, 143);
    EXPECT_EQ(names.size(), 143u);
    // The whole default text, with nothing after the line break: 0x80092015 gives -2146885611.
    // Without the cast, arg would print the unsigned number.
    for (const std::uint32_t gap :
         {0x80092015u, 0x8009201Fu, 0x80093001u, 0x80100032u, 0x80100064u, 0x80100070u})
        EXPECT_EQ(CryptErrorText(gap), QStringLiteral("System Error.  Code: %1.\r\n").arg(std::int32_t(gap)));
}

TEST(CryptErrorTable, NamesAtTheEndsOfRuns)
{
    // Both ends of each run, then two codes from inside. The loop above accepts any distinct name
    // with the right prefix; these rows tie names to codes, so names shifted by one row fail here.
    const std::pair<std::uint32_t, const char *> rows[] = {
        {0x80090001, "NTE_BAD_UID"},
        {0x80090021, "NTE_SYS_ERR"},
        {0x80091001, "CRYPT_E_MSG_ERROR"},
        {0x80091011, "CRYPT_E_STREAM_INSUFFICIENT_DATA"},
        {0x80092001, "CRYPT_E_BAD_LEN"},
        {0x80092014, "CRYPT_E_NOT_IN_REVOCATION_DATABASE"},
        {0x80092020, "CRYPT_E_INVALID_NUMERIC_STRING"},
        {0x8009202B, "CRYPT_E_NO_TRUSTED_SIGNER"},
        {0x80093000, "CRYPT_E_OSS_ERROR"},
        {0x80100001, "SCARD_F_INTERNAL_ERROR"},
        {0x80100031, "SCARD_E_SERVER_TOO_BUSY"},
        {0x80100065, "SCARD_W_UNSUPPORTED_CARD"},
        {0x8010006F, "SCARD_W_CARD_NOT_AUTHENTICATED"},
        {0x80090016, "NTE_BAD_KEYSET"},
        {0x8009200B, "CRYPT_E_NO_KEY_PROPERTY"},
    };
    for (const auto &[code, name] : rows)
        EXPECT_EQ(CryptErrorName(code), QLatin1String(name)) << std::hex << code;
}

TEST(CryptErrorTable, TextsThatDepartFromThePattern)
{
    // The comparison is exact, down to the missing full stop of 0x80090016 and the lower-case
    // start of 0x80090019, so an edit to one of these table texts has to be made here too.
    const std::pair<std::uint32_t, const char16_t *> rows[] = {
        {0x80090001, u"Неверный UID."},
        {0x80090004, u"Неверная длинна."},
        {0x80090006, u"Подпись не верна."},
        {0x8009000B, u"Недопустимый ключ для использования в указанном состоянии."},
        {0x8009000D, u"Ключ не существует."},
        {0x80090010, u"Доступ запрещен."},
        {0x80090014, u"Указан неверный тип провайдера."},
        {0x80090016, u"Ключевой набор не существует"},
        {0x80090017, u"Тип провайдера не существует."},
        {0x80090019, u"ключевой набор не определен."},
        {0x8009001E, u"Библиотека (DLL) провайдера не найдена."},
        {0x80091007, u"Некоректное значение хэша."},
        {0x80092004, u"Объект или свойство не найдено."},
        {0x8009200B, u"Сертификат не имеет свойства содержащего приватный ключ"},
        {0x80092010, u"Сертификат или подпись была отозвана"},
        {0x80093000, u"OSS Certificate encode/decode error code base. See asn1code.h."},
        {0x8010000C, u"Для выполнения операции требуется наличие в считывателе смарт-карты"},
        {0x8010002A, u"Неверный PIN-код."},
        {0x8010002E, u"Считыватель смарт-карт не найден."},
        {0x80100030, u"Указанного ключевого контейнера не существует на смарт-карте."},
        {0x80100069, u"Смарт-карта извлечена, дальнейшая работа с картой невозможна."},
        {0x8010006B, u"Смарт-карта недоступна - указан неверный PIN-код."},
        {0x8010006C, u"Смарт-карта недоступна - использованы все попытки ввода PIN-кода."},
        {0x8010006E, u"Операция отменена пользователем."},
    };
    for (const auto &[code, text] : rows)
        EXPECT_EQ(CryptErrorText(code), QString::fromUtf16(text)) << std::hex << code;
}

// Kept without the CR LF that ChainErrorStatusText puts after each line, so the tests spell out
// the line endings themselves.
const QString kExpired =
    QStringLiteral("Этот сертификат или один из сертификатов в цепочке сертификатов просрочен.");
const QString kPartial = QStringLiteral("Цепочка сертификатов не является законченной.");
const QString kOffline = QStringLiteral("Состояние отзыва сертификата или одного из сертификатов в цепочке "
                                        "сертификатов недоступно или устарело.");

TEST(ChainStatusText, SetBitsInTableOrderEachEndingInCrLf)
{
    EXPECT_EQ(ChainErrorStatusText(0x1 | 0x10000), kExpired + "\r\n" + kPartial + "\r\n");
    // The table puts the revocation-offline bit before the partial-chain bit.
    EXPECT_EQ(ChainErrorStatusText(0x10000 | 0x01000000), kOffline + "\r\n" + kPartial + "\r\n");
    // A bit outside the table adds nothing.
    EXPECT_EQ(ChainErrorStatusText(0x1 | 0x00100000), kExpired + "\r\n");
    EXPECT_EQ(
        ChainErrorStatusText(0x00001000),
        QStringLiteral("Этот сертификат или один из сертификатов в цепочке сертификатов имеет ограничение "
                       "расширения имени которое содержит неподдерживаемые поля.)\r\n"));

    // The info word has a table of its own: bit 0x10000, which means a partial chain in the error
    // word, belongs to a different message here.
    EXPECT_EQ(
        ChainInfoStatusText(0x10000 | 0x8),
        QStringLiteral(
            "Это самоподписанный сертификат.\r\nПостроенная цепочка сертификатов является полной.\r\n"));
    EXPECT_EQ(ChainInfoStatusText(0x100),
              QStringLiteral("Сертификат или цепочка сертификатов имеют предпочитаемого издателя.\r\n"));
}

TEST(ChainStatusText, NoKnownBitGivesTheUnknownTextWithTheSignedWord)
{
    // With no listed bit set, the word itself is shown as a signed number and no CR LF follows.
    // Zero and a word of unlisted bits end the same way: 0x80000000 prints as -2147483648,
    // 0x00100000 as 1048576.
    EXPECT_EQ(ChainErrorStatusText(0),
              QStringLiteral("Неизвестная ошибка при проверке состояния сертификата : 0"));
    EXPECT_EQ(ChainInfoStatusText(0), QStringLiteral("Неизвестный статус состояния сертификата : 0"));
    EXPECT_EQ(ChainErrorStatusText(0x80000000),
              QStringLiteral("Неизвестная ошибка при проверке состояния сертификата : -2147483648"));
    EXPECT_EQ(ChainInfoStatusText(0x00100000),
              QStringLiteral("Неизвестный статус состояния сертификата : 1048576"));
}

TEST(CRLReasonText, EveryReasonAndNothingOutside)
{
    const std::pair<CRLReason, const char16_t *> rows[] = {
        {CRLReason::unspecified, u"Не указана"},
        {CRLReason::keyCompromise, u"Компрометация ключа"},
        {CRLReason::cACompromise, u"Компрометация ЦС"},
        {CRLReason::affiliationChanged, u"Изменение принадлежности"},
        {CRLReason::superseded, u"Сертификат заменен"},
        {CRLReason::cessationOfOperation, u"Прекращение работы"},
        {CRLReason::certificateHold, u"Приостановление действия"},
        {CRLReason::removeFromCRL, u"Удаление из СОС"},
        {CRLReason::privilegeWithdrawn, u"Изменение полномочий"},
        {CRLReason::aACompromise, u"Компрометация"},
    };
    for (const auto &[reason, text] : rows)
        EXPECT_EQ(CRLReasonText(reason),
                  QStringLiteral("Сертификат или подпись была отозвана.\r\nПричина : ") +
                      QString::fromUtf16(text));
    // Values without a reason text give an empty string, not even the fixed first line. QString
    // compares null and empty as equal, so this does not tell the two apart.
    EXPECT_EQ(CRLReasonText(static_cast<CRLReason>(10)), QString());
    EXPECT_EQ(CRLReasonText(static_cast<CRLReason>(-1)), QString());
}

} // namespace
