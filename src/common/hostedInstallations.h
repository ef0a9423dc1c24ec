#pragma once
// The installations one server hosts (QUVO_UTIL.QUVO_INSTALATIONS): reading them, finding the
// installation of a user, storing a run's outcome, and their users' passwords, which live in
// the enciphered password store and never in the table.
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace oracle {
class TOracleSession;
}

namespace quvo {

// What the table holds in a password column once the password is in the store.
inline const QString kInstallationPasswordPlaceholder = QStringLiteral("xxxxx");
// A run over the installations takes at most this many, by number.
inline constexpr int kMaxHostedInstallations = 500;

struct InstallationRow {
    int userIndex = 0;
    QString instance;
    QString userZelk;
    QString userPorvik;
    // The password columns as the table holds them: the placeholder for rows entered here,
    // perhaps a password for rows entered by other tools.
    QString passZelkColumn;
    QString passPorvikColumn;
};

struct InstallationList {
    std::vector<InstallationRow> rows;  // by number, at most the limit
    bool truncated = false;             // the table holds more
};

// The installations by number. Raises the session's error.
InstallationList readInstallations(oracle::TOracleSession &session,
                                   int limit = kMaxHostedInstallations);

// The installation `user` belongs to, as a further user or as one of its two schema users.
// Raises the session's error.
std::optional<InstallationRow> findInstallationOfUser(oracle::TOracleSession &session,
                                                      const QString &user);

// Writes the outcome of a run ("X" or "E") and its time to the installation's row, and
// commits. Raises the session's error.
void saveInstallationStatus(oracle::TOracleSession &session, int userIndex, const QString &status,
                            const QDateTime &when);
// The time as the status statement's mask reads it.
QString installationStatusDate(const QDateTime &when);

// The password of an installation's user: the store's value for the instance and user; only
// when the store has none, a column text that is not the placeholder.
QString installationPassword(const QString &instance, const QString &user,
                             const QString &columnText);
// Puts a new password of an installation's user into the store.
void storeInstallationPassword(const QString &instance, const QString &user,
                               const QString &password);

}  // namespace quvo
