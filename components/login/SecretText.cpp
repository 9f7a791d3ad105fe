#include "components/login/SecretText.h"

#include <QLineEdit>
#include <openssl/crypto.h>

void WipeText(QString &text)
{
    if (!text.isEmpty() && text.isDetached())
        OPENSSL_cleanse(text.data(), size_t(text.size()) * sizeof(QChar));
    text.resize(0);
}

void WipeText(QByteArray &bytes)
{
    if (!bytes.isEmpty() && bytes.isDetached())
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    bytes.resize(0);
}

void WipeEdit(QLineEdit *edit)
{
    QString typed = edit->text();
    // setText, unlike clear, also drops the undo history, which holds every character typed.
    edit->setText(QString());
    WipeText(typed);
}
