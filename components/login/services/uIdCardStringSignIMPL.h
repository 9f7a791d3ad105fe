#pragma once

#include <QString>

// Signing with the identification card through the local ID-card signing service. Every failure
// is an ordinary zd::Exception whose text is the service's result in Russian.

// The ID-card service's signature text of `aData` (the Base64 text of the data to sign), asked
// of the service at `aIdCardReaderUrl`. `aSignature` is cleared first; failures are thrown.
void SignStringByIDCard(const QString &aData, QString &aSignature, const QString &aIdCardReaderUrl);

class TIDCardOperation
{
public:
    explicit TIDCardOperation(const QString &aIdCardReaderUrl);

    void SignStringIdCard(const QString &aData, QString &aSignature);

private:
    QString fIdCardReaderUrl;
};

// The result code that means success (0x9000).
constexpr int kIdCardSuccess = 0x9000;

// The message of a result code of the service; a code outside the table gives
// "Неизвестная ошибка, код " followed by the code.
QString IdCardResultMessage(int code);

// The signature text that an answer of the service carries; throws zd::Exception with the
// answer's result ("Не удалось получить выработанную подпись" when there is none to read).
QString IdCardSignatureFromAnswer(const QString &aResponse);
