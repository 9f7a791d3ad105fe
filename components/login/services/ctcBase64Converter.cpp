/*
 * Turns bytes, streams and files into Base64 and decodes streams back, reporting a failure as
 * false plus a message. Encoding is layered: a file is read whole and handed to the stream method,
 * which hands its bytes to the pointer method. The conversions run as lambdas inside one wrapper
 * that clears the message and turns exceptions into text, while empty streams and missing files
 * are turned away before it.
 */
#include "components/login/services/ctcBase64Converter.h"

#include "platform/sys/CodePage.h"
#include "platform/sys/Exception.h"

#include <QFile>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace {

// type.name() is a mangled name such as "N2zd9ExceptionE", which the demangler turns into
// "zd::Exception". Its result comes from malloc, hence free as the deleter; if demangling fails,
// the raw name is used.
QString className(const std::type_info &type)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : type.name());
}

// Runs one conversion; a failure it throws is reported with its kind and its text.
template<class F> bool convert(QString &AErrorMessage, F &&f)
{
    AErrorMessage.clear();
    try {
        return f();
    } catch (const zd::Exception &e) {
        AErrorMessage =
            QStringLiteral("Тип ошибки ") + className(typeid(e)) + QStringLiteral(": ") + e.message();
    } catch (const std::exception &e) {
        // typeid on the caught reference names the class actually thrown, for example
        // std::bad_alloc and not std::exception.
        AErrorMessage = QStringLiteral("Тип ошибки ") + className(typeid(e)) + QStringLiteral(": ") +
                        QString::fromLocal8Bit(e.what());
    }
    return false;
}

} // namespace

bool TBase64Converter::EncodePointerToBase64(const void *Input, std::uint32_t dwLength,
                                             QByteArray &szBase64StringZ, QString &AErrorMessage) const
{
    return convert(AErrorMessage, [&] {
        // A null pointer is accepted with length zero and encodes to an empty text.
        if (!Input && dwLength > 0)
            throw zd::Exception(QStringLiteral("Нет данных"));
        // fromRawData wraps the caller's memory without copying, so Input has to stay valid until
        // toBase64 returns.
        szBase64StringZ =
            QByteArray::fromRawData(static_cast<const char *>(Input), qsizetype(dwLength)).toBase64();
        return true;
    });
}

bool TBase64Converter::EncodeMemoryStreamToBase64(const ByteArray &InputMemoryStream,
                                                  QString &szOutBase64String, QString &AErrorMessage) const
{
    szOutBase64String.clear();
    // Tested here because the pointer method accepts zero bytes and would return true with an
    // empty text.
    if (InputMemoryStream.isEmpty()) {
        AErrorMessage = QStringLiteral("Ошибка при считывании потока");
        return false;
    }
    QByteArray text;
    if (!EncodePointerToBase64(InputMemoryStream.constData(), std::uint32_t(InputMemoryStream.size()), text,
                               AErrorMessage))
        return false;
    szOutBase64String = QString::fromLatin1(text);
    return true;
}

bool TBase64Converter::EncodeFileToBase64(const QByteArray &strInPathToFie, QString &szOutBase64String,
                                          QString &AErrorMessage) const
{
    szOutBase64String.clear();
    const QString path = zd::fromWindows1251(strInPathToFie);
    if (!QFile::exists(path)) {
        AErrorMessage = QStringLiteral("Файл ") + path + QStringLiteral(" не найден");
        return false;
    }
    return convert(AErrorMessage, [&] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw zd::Exception(file.errorString());
        const QByteArray content = file.readAll();
        // readAll has no failure result of its own, so the file's error state tells a broken read
        // from a complete one.
        if (file.error() != QFileDevice::NoError)
            throw zd::Exception(file.errorString());
        // The inner call sets the message itself and its false passes through the wrapper, so an
        // empty file reports the stream's error.
        return EncodeMemoryStreamToBase64(content, szOutBase64String, AErrorMessage);
    });
}

bool TBase64Converter::DecodeMemoryStreamFromBase64(const ByteArray &InputMemoryStream,
                                                    ByteArray &OutputMemoryStream,
                                                    QString &AErrorMessage) const
{
    return convert(AErrorMessage, [&] {
        // With this option a character outside the alphabet, a line break included, fails the
        // whole decoding instead of being skipped.
        const auto decoded =
            QByteArray::fromBase64Encoding(InputMemoryStream, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw zd::Exception(QStringLiteral("Недопустимые символы в тексте Base64"));
        // Decoded bytes go after whatever the output already holds; a failed decoding leaves it as
        // it was.
        OutputMemoryStream.append(*decoded);
        return true;
    });
}
