#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace zd {

// The "system ANSI code page" of the original platform is windows-1251. Text stays Unicode
// everywhere; these conversions are only for bytes that reach a digest or the wire as 8-bit.

// Every character becomes one byte; a character that windows-1251 cannot hold becomes "?"
// (one "?" per character, also for characters outside the Basic Multilingual Plane).
QByteArray toWindows1251(QStringView text);

// Every byte becomes one character.
QString fromWindows1251(QByteArrayView bytes);

} // namespace zd
