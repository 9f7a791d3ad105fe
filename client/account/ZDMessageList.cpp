/*
 * Keeps the messages screen's traders, firms and messages in TMessageBook, with free functions for
 * the role, text, recipient and sorting rules. SetTraders should run before ParseMessages, since
 * names and firm suffixes are looked up in FTraders and copied into each record when it is taken.
 * A later trader list therefore does not rename messages already stored.
 */
#include "client/account/ZDMessageList.h"

#include "platform/soap/TextTable.h"

TMessageLayout MessageLayoutOfRole(std::int32_t ARole)
{
    if (ARole == 3 || ARole == 4 || ARole == 10)
        return {true, true};
    return {false, ARole == 5 || ARole == 6};
}

bool RoleHasTemplates(std::int32_t ARole)
{
    return ARole == 3 || ARole == 4;
}

// "a\r\nb" becomes "a b", and "a\n\nb" keeps two blanks. The length is cut after the breaks are
// replaced, so a CR LF pair counts as one character.
QString PrepareMessageText(const QString &AText)
{
    QString text;
    text.reserve(AText.size());
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText[i];
        if (c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
            // CR LF is one break.
            if (c == u'\r' && i + 1 < AText.size() && AText[i + 1] == u'\n')
                ++i;
            text += u' ';
        } else {
            text += c;
        }
    }
    // The last kept unit is at index 399. If it is a high surrogate, its other half would be cut
    // off, so the text ends at 399 units instead of 400.
    if (text.size() > kMaxMessageLength)
        text.truncate(text[kMaxMessageLength - 1].isHighSurrogate() ? kMaxMessageLength - 1
                                                                    : kMaxMessageLength);
    return text;
}

std::int32_t MessageRecipient(bool ASendAllShown, bool ASendAllChecked, std::int32_t ACurTrader)
{
    if (!ASendAllShown)
        return -2;
    return ASendAllChecked ? -1 : ACurTrader;
}

// AOrderDivision is a sign: clicking column 2 twice gives 1, then -1, and a click on column 0
// starts again at 1.
void NextSortOrder(int &AOrderCol, int &AOrderDivision, int AColumn)
{
    if (AOrderCol == AColumn) {
        AOrderDivision = -AOrderDivision;
    } else {
        AOrderCol = AColumn;
        AOrderDivision = 1;
    }
}

void TMessageBook::SetTraders(const QString &AAnswer)
{
    const soap::TextTable t(AAnswer);
    std::vector<TMessageTrader> traders;
    QStringList firms;
    traders.reserve(size_t(t.rowCount()));
    for (int i = 0; i < t.rowCount(); ++i) {
        TMessageTrader tr;
        tr.ID = t.fieldString(i, 0);
        tr.FullName = t.fieldString(i, 1);
        tr.Firm = t.fieldString(i, 2);
        if (!firms.contains(tr.Firm))
            firms << tr.Firm;
        traders.push_back(std::move(tr));
    }
    // The members are replaced after the whole answer has been read, so an exception while reading
    // leaves the old lists in place.
    FTraders = std::move(traders);
    FFirms = std::move(firms);
}

QString TMessageBook::TraderNameByID(std::int32_t AID) const
{
    switch (AID) {
    case -1:
        return QStringLiteral("Всем");
    case -2:
        return QStringLiteral("Маклер");
    case -3:
        return QStringLiteral("Система");
    default:
        break;
    }
    const QString id = QString::number(AID);
    for (const TMessageTrader &t : FTraders) {
        if (t.ID == id)
            return t.FullName;
    }
    return QString();
}

QString TMessageBook::TraderFirmSuffix(std::int32_t AID) const
{
    if ((FRole != 3 && FRole != 4) || AID < 0)
        return QString();
    const QString id = QString::number(AID);
    for (const TMessageTrader &t : FTraders) {
        if (t.ID == id)
            return QStringLiteral(" (") + t.Firm + u')';
    }
    return QString();
}

// The pointers lead into FTraders and dangle once SetTraders replaces it, so callers must not keep
// them.
std::vector<const TMessageTrader *> TMessageBook::TradersOfFirm(const QString &AFirm) const
{
    std::vector<const TMessageTrader *> out;
    const bool all = AFirm == QStringLiteral("ВСЕ");
    for (const TMessageTrader &t : FTraders) {
        if (all || t.Firm == AFirm)
            out.push_back(&t);
    }
    return out;
}

bool TMessageBook::ParseMessages(const soap::TextTable &ATable, bool AFinal)
{
    for (int i = 0; i < ATable.rowCount(); ++i) {
        if (ATable.fieldCount(i) == 1 && ATable.field(i, 0).isEmpty())
            continue;
        const std::int32_t id = ATable.intField(i, 0);
        if (FTaken.contains(id))
            continue;
        const std::int32_t from = ATable.intField(i, 1);
        const std::int32_t to = ATable.intField(i, 2);
        QString sender = TraderNameByID(from);
        QString recipient = TraderNameByID(to);
        if (sender.isEmpty() || recipient.isEmpty()) {
            // The check comes before anything is stored, so the row stays untaken. The same table
            // can be parsed again after SetTraders, and FTaken skips the rows already stored.
            if (!AFinal)
                return false;
            if (sender.isEmpty())
                sender = QString::number(from);
            if (recipient.isEmpty())
                recipient = QString::number(to);
        }
        TMessageRecord m;
        m.ID = ATable.fieldString(i, 0);
        m.Sender = sender + TraderFirmSuffix(from);
        m.Recipient = recipient + TraderFirmSuffix(to);
        m.Time = ATable.fieldString(i, 3);
        m.Text = ATable.fieldString(i, 4);
        // The sender is preferred: from 12 to -1 gives 12, from -2 to 15 gives 15, and from -3 to
        // -1 gives 0.
        m.ReplyID = from >= 0 ? from : (to >= 0 ? to : 0);
        FMessages.push_back(std::move(m));
        FTaken.insert(id);
        FLastMessageID = std::uint32_t(id);
    }
    return true;
}
