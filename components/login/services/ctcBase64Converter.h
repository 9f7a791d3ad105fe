#pragma once

#include "components/login/services/ctcCryptoClassesCS.h"

#include <QString>
#include <cstdint>

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks) of memory, streams and files.
// Each method returns true, or false with the reason in AErrorMessage; none throws.
class TBase64Converter
{
public:
    // The Base64 text of `dwLength` bytes at `Input`; the array ends in a zero character.
    bool EncodePointerToBase64(const void *Input, std::uint32_t dwLength, QByteArray &szBase64StringZ,
                               QString &AErrorMessage) const;
    // The Base64 text of the whole stream; an empty stream fails ("Ошибка при считывании потока").
    bool EncodeMemoryStreamToBase64(const ByteArray &InputMemoryStream, QString &szOutBase64String,
                                    QString &AErrorMessage) const;
    // The Base64 text of the whole file (`strInPathToFie` in windows-1251).
    bool EncodeFileToBase64(const QByteArray &strInPathToFie, QString &szOutBase64String,
                            QString &AErrorMessage) const;
    // The decoded bytes of the Base64 text in the input stream.
    bool DecodeMemoryStreamFromBase64(const ByteArray &InputMemoryStream, ByteArray &OutputMemoryStream,
                                      QString &AErrorMessage) const;
};
