#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <vector>

namespace sim {

class SoapService;

// One client of a participant with its deposit, as the trading server keeps it.
struct SimDeposit
{
    std::int32_t firmId = 0;
    QString firmName;
    std::int32_t clientId = 0;
    QString clientName;
    QString currency;
    QString fullDeposit; // the server's texts, as they go on the wire
    QString freeDeposit;
    QString lockDeposit;
    std::int32_t excluded = 0; // 1: the client is excluded from deposit control
};

// The deposits of the session's participants and their clients, with deposit control:
// GetFirmDepositInfo pages through them (filtered by participant and client name, ordered by
// participant and client), SetControlDeposit switches control for a session and
// SetExcludedDepositFirm excludes one client or takes it back. Only roles 3 and 4 may switch;
// other roles and unknown clients get an error code. Every call is also scriptable through
// SoapService (ErrCode, SOAP fault, HTTP status, a false result). Call its members under the
// service's lock.
class DepositWorld
{
public:
    static constexpr std::int32_t kNoRightsCode = 1201;
    static constexpr std::int32_t kUnknownClientCode = 1202;

    DepositWorld();

    void install(SoapService &service);

    // The session's deposit-control flag (1 until switched), which the period state reports.
    std::int32_t control(std::int32_t session) const;
    void setControl(std::int32_t session, std::int32_t flag);

    void setRows(std::vector<SimDeposit> rows);
    const std::vector<SimDeposit> &rows() const { return m_rows; }
    // The row of a client, or nullptr.
    const SimDeposit *find(std::int32_t firmId, std::int32_t clientId) const;

    // The answer of GetFirmDepositInfo: the page's rows, each ending with the number of matching
    // rows; empty when the page holds none.
    QString page(const QString &firmName, const QString &clientName, std::int32_t frame,
                 std::int32_t size) const;

    // 74 clients of 16 participants, some excluded, in three currencies.
    static std::vector<SimDeposit> demoRows();

private:
    std::vector<SimDeposit> m_rows;
    std::map<std::int32_t, std::int32_t> m_control;
};

} // namespace sim
