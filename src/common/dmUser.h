#pragma once
// Whether the session may save application parameters: it needs an application user,
// which is set from ZELK.REVU_USERS when the logon user is one.
#include <QString>

namespace oracle {
class TOracleSession;
}

namespace quvo {

class TdmUsers {
public:
    explicit TdmUsers(oracle::TOracleSession &session);

    static const char *const quUser;
    static const char *const quUserLogin;
    static const char *const quExistsREVU_USERS;
    static const char *const quExistUserInREVU_USERS;

    // True when the session has an application user, or has just been given one.
    // Database errors reach the caller.
    bool CanSaveParam();

private:
    bool hasApplicationUser();
    bool usersTableExists();
    // USERDEF1 of the logon user's row; false when the user is not in the table.
    bool findLogonUser(QString &initials);
    void logInAs(const QString &initials);

    oracle::TOracleSession &m_session;
};

}  // namespace quvo
