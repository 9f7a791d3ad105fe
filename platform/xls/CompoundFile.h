#pragma once

#include <QByteArray>
#include <QString>

namespace zd::xls {

// A compound file (version 3, 512-byte sectors) holding one stream under the root storage. Streams
// shorter than 4096 bytes would belong in the mini stream; the caller pads them to that size
// instead, so every stream lives in ordinary sectors. Any size up to 4 GiB: the sector allocation
// table grows past the header's 109 entries through extra DIFAT sectors.
QByteArray compoundFile(const QString &streamName, const QByteArray &stream);

// The smallest stream size that compoundFile() takes.
inline constexpr int kMinStreamSize = 4096;

} // namespace zd::xls
