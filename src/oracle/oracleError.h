#pragma once
#include <QString>

#include <stdexcept>

namespace oracle {

// The one exception type of the access layer. `Code` is Oracle's error number (942 for
// ORA-00942), `Message` the whole text with its "ORA-nnnnn: " prefix, `Line` and `Position`
// 1-based within the statement as it was sent (0 when unknown).
class EOracleError : public std::runtime_error {
public:
    EOracleError(int code, const QString &message, int line = 0, int position = 0);

    int ErrorCode() const { return m_code; }
    QString Message() const { return m_message; }
    int Line() const { return m_line; }
    int Position() const { return m_position; }

    // Builds the error with Oracle's "ORA-nnnnn: " prefix in front of `text`.
    static EOracleError make(int code, const QString &text);

private:
    int m_code;
    QString m_message;
    int m_line;
    int m_position;
};

// A mistake in the use of the layer: a field or variable that does not exist, a data set that
// is not open or not in the state the call needs. It is a fault of the calling code, never an
// answer of the server, so it is not an EOracleError: a window's handler that reports server
// errors lets it pass to the program's last guard.
class EOracleMisuse : public std::logic_error {
public:
    explicit EOracleMisuse(const QString &message);

    QString Message() const { return m_message; }

private:
    QString m_message;
};

// Error numbers the layer raises itself.
namespace errors {
constexpr int NotLoggedOn = 1012;            // ORA-01012: not logged on
constexpr int NotAllVariablesBound = 1008;   // ORA-01008: not all variables bound
constexpr int UserRequestedCancel = 1013;    // ORA-01013
constexpr int ResourceBusy = 54;             // ORA-00054
constexpr int CannotResolveAlias = 12154;    // ORA-12154
constexpr int InvalidNumber = 1722;          // ORA-01722
constexpr int NumericOverflow = 1426;        // ORA-01426
constexpr int NoDataFound = 1403;            // ORA-01403: the row to refresh or lock is gone
// No usable Oracle client library: not a server's error, so no ORA number of its own.
constexpr int ClientLibraryMissing = -1;
// The client refused a handle this program passed it: a fault of the program, not of the
// connection, which stays usable.
constexpr int ClientInvalidHandle = -2;
}  // namespace errors

// Errors after which the session is gone (killed, connection lost, instance closed).
bool isSessionLostError(int code);

}  // namespace oracle
