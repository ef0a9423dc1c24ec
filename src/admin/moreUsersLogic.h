#pragma once
// The statements and rules of the hosted-installations window that need no window.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace oracle {
class TOracleSession;
}

namespace quvo {

// The status set of the executed-scripts tab: "X", "E", "N" for the ticked boxes.
QString scriptStatusSet(bool executed, bool failed, bool notExecuted);

// The column an order-box item sorts the installations by; empty for any other text.
QString installationOrderColumn(const QString &item);
// The four items of the order box, in their order.
QStringList installationOrderItems();

// The installation columns the lists show: the password columns stay on the server.
QString installationColumns();

// Installations with script rows since :datum whose status is in :status and name is like
// :skripte, in `orderColumn`'s order.
QString executedScriptsSql(const QString &orderColumn);
// Installations that lack a script name some installation ran since :datum.
QString missingScriptsSql(const QString &orderColumn);
// The script names that installation :upor lacks.
QString missingScriptsOfInstallationSql();

// The deletion filter of the script-log tab: each field that is neither empty nor "%"
// adds its condition over a bind variable; empty when none does.
struct ScriptDeleteFilter {
    QString whereClause;  // " where ..." or empty
    QStringList variables;  // the bind variables it uses, with their values below
    QStringList values;
};
ScriptDeleteFilter scriptDeleteFilter(const QString &below, const QString &like,
                                      const QString &upToDate);

// An Oracle user name written without quotes (a letter, then letters, digits, "_", "$",
// "#"), upper-cased; empty when `name` is no such name.
QString plainOracleUserName(const QString &name);

// The statement that would re-create an invalid object of `owner`, read from the dictionary
// on `session`; empty when the object is not found there. Raises the session's error.
QString objectSourceDDL(oracle::TOracleSession &session, const QString &name,
                        const QString &type, const QString &owner);

// An object of the invalid-object list: its name and its type.
struct NamedObject {
    QString name;
    QString type;
};
// Re-creates each of `owner`'s objects on `target` from its source read on `dictionary`,
// each statement passed through `substitute` (when set) and `beforeEach` (when set) called
// first; an object gone from the dictionary is skipped. A failing statement raises its error
// and stops the run.
void recreateObjects(oracle::TOracleSession &dictionary, oracle::TOracleSession &target,
                     const QString &owner, const QList<NamedObject> &objects,
                     const std::function<QString(const QString &)> &substitute,
                     const std::function<void()> &beforeEach);

// The invalid objects of :lastnik in the order they recompile: GETSEQUENCE, package
// headers, package bodies, the rest.
QString invalidObjectsSql();

// A DDL statement of the set-up steps and the text shown when it fails: a password in it
// shows as "***".
struct SetupStatement {
    QString sql;
    QString shown;
};

// A password a new or changed installation user may be given: written between double quotes,
// it cannot hold one, and Oracle takes at most 30 characters.
bool acceptableUserPassword(const QString &password);
// CREATE USER with its grants for a new installation user (a plain Oracle name).
QList<SetupStatement> newInstallationUserStatements(const QString &user, const QString &password);
SetupStatement changedPasswordStatement(const QString &user, const QString &password);

// The defaults of a new installation row after the highest existing number.
struct InstallationDefaults {
    qlonglong userIndex;
    QString userName;
    QString userZelk;
    QString userPorvik;
};
InstallationDefaults installationDefaults(qlonglong highestIndex);

// ALTER ... COMPILE for an object of the invalid-object list, whose type may carry trailing
// blanks: a package specification "COMPILE PACKAGE", a body "COMPILE BODY".
QString compileStatement(const QString &type, const QString &owner, const QString &name);

// The server-side rights block: :vUporabnik the installation user U, :narediGrupe the steps
// ("G" group role and its grants, "X" grants on U's objects, "U" the further users).
QString rightsBlock();

// The script folder of the audit objects, in the settings folder.
inline const QString kAuditScriptFolder = QStringLiteral("MU_proc");
// Its scripts in the order they run: the parameter trigger BTPR107PAR, the audit package
// PCKAUDITSERVER (its declarations, then its body), then the further audit routines and
// triggers.
QStringList auditScriptFiles();
// The end of the audit scripts' run: how many scripts failed, when any did.
QString auditScriptsMessage(int failedScripts);

// An import log writes each failed statement as lines that begin with a blank and a double
// quote and end with a double quote. The line read from the first character twice to the
// one before the last, its double quotes left out: a log line without its quotes, with two
// leading blanks.
QString unquoteLogLine(const QString &line);
// The text from its first non-blank character on, at most 100 characters; the whole text
// when it begins with a non-blank one.
QString trimLeadingBlanks(const QString &text);

// A trigger the import failed to create: its first line and its whole statement.
struct LogTrigger {
    QString header;
    QString statement;
};
// The complete CREATE TRIGGER statements of an import log, long lines the log wrapped joined
// again; a trigger the log cuts short is left out.
QList<LogTrigger> triggersFromImportLog(const QStringList &lines);

}  // namespace quvo
