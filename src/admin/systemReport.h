#pragma once
// The system report of one installation: the newest backup history of the workstation, the
// database's files, archiving, file systems, tablespaces, disabled references, executed
// scripts and record counts, written to two text files. No window: the report tells an
// observer what it is doing, and the file systems come from a platform that tests replace.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace oracle {
class TOracleSession;
}

namespace quvo {

// A mounted file system the report lists (sizes in bytes; free is what the user may use).
struct MountedFileSystem {
    QString mountPoint;
    qint64 bytesTotal = 0;
    qint64 bytesAvailable = 0;
};

// One entry of a folder, in the order the file system gives.
struct FolderEntry {
    QString name;
    bool isFolder = false;
};

// What the report needs of the machine it runs on.
class SystemPlatform {
public:
    virtual ~SystemPlatform() = default;
    // Ready file systems with a size that are neither memory nor kernel ones, one per device,
    // ordered by mount point.
    virtual QList<MountedFileSystem> fileSystems() const = 0;
    // Files and folders of `folder`, without symbolic links and hidden entries.
    virtual QList<FolderEntry> entries(const QString &folder) const = 0;
    virtual QDateTime lastModified(const QString &path) const = 0;
    virtual bool exists(const QString &path) const = 0;
    // Total size and number of the plain, visible files directly in `folder`.
    virtual qint64 folderFileSizes(const QString &folder, int &count) const = 0;
    virtual QString oracleHome() const = 0;
};

// The machine itself.
class LocalSystemPlatform : public SystemPlatform {
public:
    QList<MountedFileSystem> fileSystems() const override;
    QList<FolderEntry> entries(const QString &folder) const override;
    QDateTime lastModified(const QString &path) const override;
    bool exists(const QString &path) const override;
    qint64 folderFileSizes(const QString &folder, int &count) const override;
    QString oracleHome() const override;
};

// A backup history found on the workstation.
struct FoundFile {
    QString path;
    QDateTime modified;
};

// Every file called `fileName` (any case) in `folder` and, with `recurse`, below it: a folder's
// own matches first, then its subfolders in the order the file system gives.
void findFilesRecursive(const SystemPlatform &platform, const QString &folder,
                        const QString &fileName, bool recurse, QList<FoundFile> &found);
// The newest of `found` (the first of equal ones); nullptr when there is none.
const FoundFile *newestFile(const QList<FoundFile> &found);

// The mount point of the file system holding `path` (the longest mount-point prefix); empty
// when none holds it.
QString mountPointOf(const QList<MountedFileSystem> &fileSystems, const QString &path);

// "ORACLE UPORABLJA DISKE": the file systems of the data files that exist here, once each in
// the files' order, then the Oracle home's unless listed.
QStringList oracleMountPoints(const SystemPlatform &platform,
                              const QList<MountedFileSystem> &fileSystems,
                              const QStringList &dataFiles, const QString &oracleHome);

// A count of bytes as whole megabytes with the locale's thousands separator.
QString megabytesText(qint64 bytes);

// The sections of the report, each with a title and a verdict in the window.
enum class ReportCheck { BackupFile, Oracle, DiskSpace, DisabledConstraints, RecordCounts };

// What the report tells its window while it runs.
class SystemReportObserver {
public:
    virtual ~SystemReportObserver() = default;
    virtual void checkStarted(ReportCheck check) = 0;
    virtual void checkFinished(ReportCheck check) = 0;
    // A verdict: green when passed, red when failed.
    virtual void verdict(ReportCheck check, const QString &text, bool failed) = 0;
    // The backup check's failure is shown by the verdict's background.
    virtual void backupVerdict(const QString &text, bool failed) = 0;
    virtual void counting(const QString &table) = 0;
    virtual void finished(bool failed) = 0;
};

struct SystemReportSettings {
    QString prenosFolder;       // archive folder whose files are sized
    QStringList backupFolders;  // searched for SHRANI.HST
};

struct SystemReportFiles {
    QString systemReport;  // the names as written, with "!" and ".txt"
    QString backupReport;
};

class SystemReport {
public:
    SystemReport(oracle::TOracleSession &session, const SystemPlatform &platform,
                 QStringList header, SystemReportSettings settings,
                 SystemReportObserver &observer);

    // The whole report; throws on a database or file error (a backup report written before
    // stays).
    SystemReportFiles buildSystemReport(const QString &reportName, const QString &backupName);
    // The backup history check alone; returns the file written.
    QString checkBackupHistory(const QString &backupName);

private:
    QString readParameterValue(const QString &name);
    QString archivingState();
    void heading(const QString &text);
    void sectionEnd();
    void oracleSection(QStringList &mountPoints, QString &archiving);
    void diskSection(const QStringList &oracleMounts);
    void tablespaceSection();
    void constraintSection();
    void scriptSection();
    void recordCountSection();
    QString saveText(const QString &name);

    oracle::TOracleSession &m_session;
    const SystemPlatform &m_platform;
    QStringList m_header;
    SystemReportSettings m_settings;
    SystemReportObserver &m_observer;
    QStringList m_text;
    bool m_failed = false;
};

// The name of a report file as written: the backup report's file-name part upper-cased
// (the folder keeps its case), "!" when a check failed, then ".txt".
QString reportFileName(const QString &name, bool upperCaseFileName, bool failed);

// Lines as the report files hold them: Windows-1250, CR LF, no byte-order mark.
void writeReportFile(const QString &path, const QStringList &lines);

}  // namespace quvo
