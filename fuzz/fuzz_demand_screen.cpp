// libFuzzer target for what the demands screen reads itself: a lot's destination lists (names
// and codes separated by ";", as the server gives them) and the search fields. Every input must
// give lists whose entries pair a name with a code, or a message, never a crash or an
// out-of-range read.

#include "client/demands/ZDDemandsInput.h"
#include "platform/sys/Exception.h"

#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QStringList parts =
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)).split(u'\t');
    std::vector<std::pair<QString, QString>> rows;
    for (qsizetype k = 0; k + 1 < parts.size(); k += 2)
        rows.emplace_back(parts[k], parts[k + 1]);
    std::vector<int> malformed;
    const auto lists = demands_screen::DestinationLists(rows, &malformed);
    if (lists.size() != rows.size())
        std::abort();
    for (int row : malformed)
        if (row < 0 || std::size_t(row) >= rows.size())
            std::abort();

    demands_screen::TSearchInput input;
    input.numLot = parts.value(0);
    input.lotValue = parts.value(1);
    input.price = parts.value(2);
    try {
        demands_screen::ParseSearch(input);
    } catch (const zd::Exception &) {
        // a message for the trader
    }
    return 0;
}
