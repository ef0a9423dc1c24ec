#pragma once
// Granting or revoking rights on all matching objects of one schema, in one PL/SQL block
// sent to the server. The block walks ALL_OBJECTS and runs one GRANT or REVOKE per object:
// itself for the logon user's schema, through the owner's dodeliPravice for another one.
#include <QString>

namespace oracle {
class TOracleSession;
}

namespace quvo::admin {

struct GrantRequest {
    QString filter = QStringLiteral("%");
    QString types = QStringLiteral("TABLE,PROCEDURE,FUNCTION,PACKAGE,PACKAGE BODY");
    QString rights = QStringLiteral("ALL");
    QString grantee = QStringLiteral("ZDR");
    QString owner;
    bool revoke = false;
};

// The failure list ends after this many names with kTooManyFailures.
constexpr int kGrantFailureLimit = 50;
extern const QString kTooManyFailures;

// Owner and grantee go into statement texts, so only plain names pass; the rights only as a
// comma list of object-privilege words. Empty when the request may run, else the message.
QString grantRequestError(const GrantRequest &request, bool slovene);

// The rights list as the statements write it: upper case, no blanks.
QString normalizedRights(const QString &rights);

// Whether the block for another schema (through its dodeliPravice) is the one to run.
bool grantsForOtherOwner(const GrantRequest &request, const QString &logonUser);

// The block's text; `owner` replaces the placeholder of the other-schema variant.
QString grantBlockText(bool otherOwner, const QString &owner);

struct GrantOutcome {
    bool ok = false;
    QString text;  // "OK", the failed objects one a line, or why the block could not run
};

// Runs the block for a checked request. A block that cannot run gives the fixed text of its
// variant followed by the server's message.
GrantOutcome runGrants(oracle::TOracleSession &session, const GrantRequest &request,
                       const QString &logonUser);

}  // namespace quvo::admin
