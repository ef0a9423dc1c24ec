#pragma once
#include "admin/cmpstru.h"
#include "app/batchLine.h"
#include "sqldev/execScr.h"
#include "sqldev/refresh.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class TfmMain;

namespace quvo {

// A SCRIPT line: the script's name and the folder its file is in.
struct ScriptRequest {
    QString name;
    QString folder;
};

// What the dispatcher does through other parts of the program; the program uses the
// real ones, tests may put their own in.
// A COMPARE line: the reference, the snapshot to take and the difference file, all full names.
struct CompareRequest {
    QString source;
    QString current;
    QString differences;
};

// A GRANT line: the owner whose objects are granted and the grantee.
struct GrantRequest {
    QString owner;
    QString grantee;
};

struct BatchServices {
    std::function<void(TfmMain &)> logOn;   // the logon chain of the main session
    std::function<void(TfmMain &)> logOff;  // logs the main session off
    // Stores and runs the script in a runner window of its own, shown modally in
    // automatic mode; returns when the window has closed, with its outcome.
    std::function<ScriptRunResult(TfmMain &, const ScriptRequest &)> runScript;
    // Takes the snapshot and compares it in a structure-compare window of its own, shown
    // modally in automatic mode; returns when the window has closed, with its outcome.
    std::function<CompareOutcome(TfmMain &, const CompareRequest &)> compareStructure;
    // Grants the owner's objects in a grant window of its own; false when it failed.
    std::function<bool(TfmMain &, const GrantRequest &)> grantRights;
    // Runs the refresh file in a new refresher window, which stays open; returns when the
    // file run has ended.
    std::function<RefreshFileOutcome(TfmMain &, const QString &file)> runRefresh;
};
BatchServices defaultBatchServices();

// Which run the lines belong to: the ordinary one, or one hosted installation's.
enum class RunKind { Ordinary, HostedInstallation };

// The version files a run checked, each with whether its last check was clean: they are
// renamed when the run's last server or installation is done, so that each checks the same
// file.
using CheckedVersionFiles = QList<QPair<QString, bool>>;
void noteVersionCheck(CheckedVersionFiles &files, const QString &file, bool clean);

// The ordinary unattended run: the batch lines of the command line, once for every
// server of the server list or once on the current logon, then the close timer when
// nothing kept the program open. Each action is one function for both runs; the run for a
// hosted installation differs where its RunKind says.
class IzvediCeloSkripto {
public:
    explicit IzvediCeloSkripto(TfmMain &main, BatchServices services = defaultBatchServices(),
                               RunKind kind = RunKind::Ordinary);

    void run();
    // The lines once for the current hosted installation (IzvediCeloSkriptoVecUserjev); false
    // when the whole run must end.
    bool runInstallation();
    // A step of this run failed (the installation's status is then "E").
    bool anyStepFailed() const { return m_anyStepFailed; }
    const CheckedVersionFiles &checkedVersionFiles() const { return m_versionFiles; }

private:
    // One pass of the lines; false when the whole run must end at once.
    bool runServer(int position, int serverCount);
    bool runLinesOnce();
    void logOnServer(const QString &server, bool automatic);
    bool runLines();
    bool runLine(const BatchLine &line);
    bool hosted() const { return m_kind == RunKind::HostedInstallation; }
    QStringList hostedLines(bool &read) const;

    void doLargeRB(const BatchLine &line);
    void doRestrictedLogin(const BatchLine &line);
    void waitForUnrestrictedSessions();
    bool doConnect(const BatchLine &line);
    void connectAsInstallationUser(const BatchLine &line);
    void doOwner(const BatchLine &line);
    void doScript(const BatchLine &line);
    bool storedByThisUser(const QString &script);
    bool doLastVersionCheck(const BatchLine &line);
    void doImport(const BatchLine &line);
    void doGrant(const BatchLine &line);
    void doShowLog(const BatchLine &line);
    void doCheckTables(const BatchLine &line);
    void doCompare(const BatchLine &line);
    void doErrors(const BatchLine &line);
    void doSistem(const BatchLine &line);
    void doVersion(const BatchLine &line);
    void doIzvediSql(const BatchLine &line);
    void renameCheckedVersionFiles();
    void doRefresh(const BatchLine &line);
    void doNotAvailable(const BatchLine &line);
    void doUnknown(const BatchLine &line);
    void warnOfCutLine(const QString &text) const;

    bool auditDatabaseReady();
    bool programEnding() const;
    void switchLargeRBOfflineAfterRun();
    void stepFailed();

    TfmMain &m_main;
    BatchServices m_services;
    RunKind m_kind;
    bool m_anyStepFailed = false;
    QStringList m_servers;
    // Per server.
    int m_lineNumber = 0;
    bool m_closeFlag = false;
    bool m_stopFlag = false;
    bool m_importFailed = false;
    bool m_terminated = false;
    bool m_mainWasVisible = false;
    // Version files checked in this run, in order, with whether their last check was clean.
    CheckedVersionFiles m_versionFiles;
};

// The grantee of a GRANT line: in a hosted installation's run the application role ZDR
// stands for the installation's group role, "G" and characters 2 to 11 of the owner.
QString grantGrantee(const QString &owner, const QString &grantee, RunKind kind);

// "X.VER" becomes "X.COP" for every file whose last check was clean (an older copy is
// replaced); false when one could not be renamed, which is shown.
bool renameCleanVersionFiles(const CheckedVersionFiles &files, QWidget *parent);

// Shows `window` application-modal and returns when it has closed.
void showModalAndWait(QWidget *window);

// The loader command as it may be shown: the password of a "userid=user/password"
// argument replaced by asterisks.
QString withoutLoaderPassword(const QString &command);

// Gives the main window its dispatchers (the ordinary run and the run over hosted
// installations).
void installBatchDispatcher(TfmMain &main);

}  // namespace quvo
