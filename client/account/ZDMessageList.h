#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace soap {
class TextTable;
}

constexpr int kMaxMessageLength = 400;

// What the messages screen offers a role.
struct TMessageLayout
{
    bool TradersShown = false; // the trader panel, "Отправить всем" and the templates menu
    bool SendEnabled = false;  // the message box and the send button
};
TMessageLayout MessageLayoutOfRole(std::int32_t ARole);
// Templates are fetched in these roles only.
bool RoleHasTemplates(std::int32_t ARole);

// The text that goes out: every line break becomes one blank, then the first 400 characters
// (never half of a surrogate pair).
QString PrepareMessageText(const QString &AText);
// -2 (the broker) when "Отправить всем" is not offered, -1 (everybody) when it is ticked,
// otherwise the chosen trader.
std::int32_t MessageRecipient(bool ASendAllShown, bool ASendAllChecked, std::int32_t ACurTrader);

// A header click on column `AColumn`: ascending on a new column, the other way on the same one.
void NextSortOrder(int &AOrderCol, int &AOrderDivision, int AColumn);

struct TMessageTrader
{
    QString FullName;
    QString ID;
    QString Firm;
    QString Activity = QStringLiteral("0");
};

// One message as the screen shows it.
struct TMessageRecord
{
    QString ID;
    QString Sender;
    QString Recipient;
    QString Time;
    QString Text;
    std::int32_t ReplyID = 0; // the trader a reply goes to; 0: none
};

// The traders, firms and messages of the messages screen and the rules that name them: the
// trader list as the server last gave it, the messages in the order taken (never removed, never
// taken twice) and the ID of the last one read.
class TMessageBook
{
public:
    explicit TMessageBook(std::int32_t ARole = 0) : FRole(ARole) {}

    std::int32_t FRole;
    std::vector<TMessageTrader> FTraders;
    QStringList FFirms; // distinct, in order of first appearance
    std::vector<TMessageRecord> FMessages;
    std::uint32_t FLastMessageID = 0;

    // A GetAllTraders answer (0 ID, 1 full name, 2 firm) replaces the traders and the firms.
    void SetTraders(const QString &AAnswer);
    // -1 "Всем", -2 "Маклер", -3 "Система", a trader's full name, or "" for an unknown ID.
    QString TraderNameByID(std::int32_t AID) const;
    // " (firm)" of a known trader in roles 3 and 4; otherwise "".
    QString TraderFirmSuffix(std::int32_t AID) const;
    // The traders of a firm in list order; all of them for "ВСЕ".
    std::vector<const TMessageTrader *> TradersOfFirm(const QString &AFirm) const;

    // Takes the rows of a ReceiveMessage answer (0 ID, 1 sender, 2 recipient, 3 time, 4 text)
    // that are not taken yet, in order; blank rows carry nothing and are passed over. Unless
    // `AFinal`, it stops at the first row that names a trader without a name and returns false
    // (the rows before it are taken); with `AFinal` such a trader is shown by its number and
    // every row is taken. A malformed row raises zd::Exception.
    bool ParseMessages(const soap::TextTable &ATable, bool AFinal);

private:
    QSet<std::int32_t> FTaken;
};
