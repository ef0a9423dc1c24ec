#include "admin/systemReport.h"

#include "common/textFile.h"
#include "oracle/oracleQuery.h"
#include "oracle/oracleSession.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <stdexcept>

namespace quvo {

namespace {

const QString kBackupHistory = QStringLiteral("SHRANI.HST");
const QString kFailedBackup = QString::fromUtf8("NEUSPEŠNO");
constexpr qint64 kMegabyte = 1048576;
constexpr qint64 kFullBelowMegabytes = 50;

// Memory and kernel file systems hold no data of the installation.
bool isMemoryOrKernelFileSystem(const QByteArray &type)
{
    static const QList<QByteArray> types = {"tmpfs", "devtmpfs", "ramfs", "proc", "sysfs",
                                            "cgroup", "cgroup2", "devpts", "squashfs"};
    return types.contains(type);
}

QString withoutTrailingSeparator(const QString &path)
{
    return path.size() > 1 && path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path;
}

QString joinFolder(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString underline()
{
    return QString(74, QLatin1Char('_'));
}

const char *const kTablespaceQuery =
    "select a.tablespace_name  tablespace,  to_char(df.bytes,'999,999.99') velikost,  "
    "to_char(nvl(f.freeSpace,0),'999,999.99') prosto from dba_tablespaces a,"
    "(select tablespace_name,sum(bytes)/(1024*1024) freeSpace  from dba_free_space   group by "
    "tablespace_name) f,(select tablespace_name,sum(bytes)/(1024*1024) bytes from dba_data_files  "
    "group by tablespace_name) df  where a.tablespace_name like 'ZELK%' and "
    "a.tablespace_name=df.tablespace_name(+)  and  a.tablespace_name=f.tablespace_name(+)  "
    "order by prosto";

// A dictionary name as a quoted identifier, so mixed-case and odd names count too.
QString quotedName(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

struct TTableInfo {
    QString Name;
    qint64 Count = 0;
};

}  // namespace

// ---------------------------------------------------------------- the machine

QList<MountedFileSystem> LocalSystemPlatform::fileSystems() const
{
    QList<MountedFileSystem> result;
    QList<QByteArray> devices;
    QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    std::sort(volumes.begin(), volumes.end(), [](const QStorageInfo &a, const QStorageInfo &b) {
        return a.rootPath().size() < b.rootPath().size();
    });
    for (const QStorageInfo &volume : volumes) {
        if (!volume.isValid() || !volume.isReady() || volume.bytesTotal() <= 0
            || isMemoryOrKernelFileSystem(volume.fileSystemType()) || devices.contains(volume.device()))
            continue;
        devices.append(volume.device());
        result.append({volume.rootPath(), volume.bytesTotal(), volume.bytesAvailable()});
    }
    std::sort(result.begin(), result.end(), [](const MountedFileSystem &a, const MountedFileSystem &b) {
        return a.mountPoint < b.mountPoint;
    });
    return result;
}

// readdir's own type saves a stat per entry on a tree of many files.
QList<FolderEntry> LocalSystemPlatform::entries(const QString &folder) const
{
    QList<FolderEntry> result;
    const QByteArray path = QFile::encodeName(folder);
    DIR *directory = opendir(path.constData());
    if (!directory)
        return result;
    while (const dirent *entry = readdir(directory)) {
        if (entry->d_name[0] == '.')
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat status {};
            const QByteArray full = path + '/' + entry->d_name;
            if (lstat(full.constData(), &status) != 0)
                continue;
            type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_LNK;
        }
        if (type != DT_DIR && type != DT_REG)
            continue;
        result.append({QFile::decodeName(entry->d_name), type == DT_DIR});
    }
    closedir(directory);
    return result;
}

QDateTime LocalSystemPlatform::lastModified(const QString &path) const
{
    return QFileInfo(path).lastModified();
}

bool LocalSystemPlatform::exists(const QString &path) const
{
    return QFileInfo::exists(path);
}

qint64 LocalSystemPlatform::folderFileSizes(const QString &folder, int &count) const
{
    qint64 total = 0;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    count = int(files.size());
    for (const QFileInfo &file : files)
        total += file.size();
    return total;
}

QString LocalSystemPlatform::oracleHome() const
{
    return qEnvironmentVariable("ORACLE_HOME");
}

// ---------------------------------------------------------------- helpers

void findFilesRecursive(const SystemPlatform &platform, const QString &folder,
                        const QString &fileName, bool recurse, QList<FoundFile> &found)
{
    const QList<FolderEntry> entries = platform.entries(folder);
    for (const FolderEntry &entry : entries) {
        if (!entry.isFolder && entry.name.compare(fileName, Qt::CaseInsensitive) == 0) {
            const QString path = joinFolder(folder, entry.name);
            found.append({path, platform.lastModified(path)});
        }
    }
    if (!recurse)
        return;
    for (const FolderEntry &entry : entries) {
        if (entry.isFolder)
            findFilesRecursive(platform, joinFolder(folder, entry.name), fileName, true, found);
    }
}

const FoundFile *newestFile(const QList<FoundFile> &found)
{
    const FoundFile *newest = nullptr;
    for (const FoundFile &file : found) {
        if (!newest || file.modified > newest->modified)
            newest = &file;
    }
    return newest;
}

QString mountPointOf(const QList<MountedFileSystem> &fileSystems, const QString &path)
{
    QString best;
    for (const MountedFileSystem &fileSystem : fileSystems) {
        const QString mount = withoutTrailingSeparator(fileSystem.mountPoint);
        const bool holds = mount == QLatin1String("/") || path == mount
                           || path.startsWith(mount + QLatin1Char('/'));
        if (holds && (best.isEmpty() || mount.size() > best.size()))
            best = fileSystem.mountPoint;
    }
    return best;
}

QStringList oracleMountPoints(const SystemPlatform &platform,
                              const QList<MountedFileSystem> &fileSystems,
                              const QStringList &dataFiles, const QString &oracleHome)
{
    QStringList mounts;
    const auto add = [&](const QString &path) {
        if (path.isEmpty() || !platform.exists(path))
            return;
        const QString mount = mountPointOf(fileSystems, path);
        if (!mount.isEmpty() && !mounts.contains(mount))
            mounts.append(mount);
    };
    for (const QString &file : dataFiles)
        add(file);
    add(oracleHome);
    return mounts;
}

QString megabytesText(qint64 bytes)
{
    return QLocale().toString(bytes / kMegabyte);
}

QString reportFileName(const QString &name, bool upperCaseFileName, bool failed)
{
    QString result = name;
    if (upperCaseFileName) {
        const qsizetype fileStart = name.lastIndexOf(QLatin1Char('/')) + 1;
        result = name.left(fileStart) + name.mid(fileStart).toUpper();
    }
    if (failed)
        result += QLatin1Char('!');
    return result + QStringLiteral(".txt");
}

void writeReportFile(const QString &path, const QStringList &lines)
{
    TextFileContent content;
    content.lines = lines;
    content.encoding = TextEncoding::Windows1250;
    content.lineEnd = LineEnd::CrLf;
    content.endsWithLineEnd = true;
    writeTextFile(path, content);
}

// ---------------------------------------------------------------- the report

SystemReport::SystemReport(oracle::TOracleSession &session, const SystemPlatform &platform,
                           QStringList header, SystemReportSettings settings,
                           SystemReportObserver &observer)
    : m_session(session), m_platform(platform), m_header(std::move(header)),
      m_settings(std::move(settings)), m_observer(observer)
{
}

QString SystemReport::checkBackupHistory(const QString &backupName)
{
    m_observer.checkStarted(ReportCheck::BackupFile);
    QList<FoundFile> found;
    for (const QString &folder : m_settings.backupFolders) {
        if (!folder.trimmed().isEmpty())
            findFilesRecursive(m_platform, folder.trimmed(), kBackupHistory, true, found);
    }
    const FoundFile *newest = newestFile(found);
    m_text = m_header;
    bool failed = false;
    QString verdict;
    if (newest) {
        const TextFileContent history = readTextFile(newest->path);
        m_text.append(history.lines);
        failed = history.lines.join(QLatin1Char('\n')).contains(kFailedBackup);
        verdict = failed ? newest->path + QStringLiteral("  NAPAKE pri shranjevanjih !") : newest->path;
    } else {
        m_text.append(QStringLiteral("SHRANI.HST datoteke ni na C in D disku!"));
        failed = true;
        verdict = QStringLiteral("NI NASEL");
    }
    const QString fileName = reportFileName(backupName, true, failed);
    m_observer.backupVerdict(verdict, failed);
    writeReportFile(fileName, m_text);
    m_text.clear();
    m_observer.checkFinished(ReportCheck::BackupFile);
    return fileName;
}

SystemReportFiles SystemReport::buildSystemReport(const QString &reportName,
                                                  const QString &backupName)
{
    m_failed = false;
    SystemReportFiles files;
    files.backupReport = checkBackupHistory(backupName);
    m_text = m_header;
    QStringList mounts;
    QString archiving;
    oracleSection(mounts, archiving);
    diskSection(mounts);
    tablespaceSection();
    m_observer.checkFinished(ReportCheck::DiskSpace);
    constraintSection();
    scriptSection();
    recordCountSection();
    files.systemReport = saveText(reportFileName(reportName, false, m_failed));
    m_observer.finished(m_failed);
    return files;
}

// Server parameters may be hidden from the user or gone in a newer server: empty then.
QString SystemReport::readParameterValue(const QString &name)
{
    oracle::TOracleQuery query;
    query.SetSession(&m_session);
    query.SQL.SetText(QStringLiteral("select value from v$parameter where name=:name"));
    query.DeclareVariable(QStringLiteral("name"), oracle::otString);
    query.SetVariable(QStringLiteral("name"), name);
    try {
        query.Execute();
        return query.Eof() ? QString() : query.FieldAsString(0);
    } catch (const std::exception &) {
        return {};
    }
}

// Servers from 10g on have no log_archive_start; their log mode says the same.
QString SystemReport::archivingState()
{
    const QString value = readParameterValue(QStringLiteral("log_archive_start"));
    if (!value.isEmpty())
        return value;
    oracle::TOracleQuery query;
    query.SetSession(&m_session);
    query.SQL.SetText(QStringLiteral("select log_mode from v$database"));
    try {
        query.Execute();
        if (query.Eof())
            return {};
        return query.FieldAsString(0) == QLatin1String("ARCHIVELOG") ? QStringLiteral("TRUE")
                                                                     : QStringLiteral("FALSE");
    } catch (const std::exception &) {
        return {};
    }
}

void SystemReport::heading(const QString &text)
{
    m_text.append(text);
    m_text.append(underline());
}

void SystemReport::sectionEnd()
{
    m_text.append(QStringList(3, QString()));
}

void SystemReport::oracleSection(QStringList &mountPoints, QString &archiving)
{
    const QString home = m_platform.oracleHome();
    archiving = archivingState();
    const QString archivePath =
        home + readParameterValue(QStringLiteral("standby_archive_dest")).mid(13, 100);
    qint64 archiveBytes = 0;
    if (archiving.toUpper() == QLatin1String("TRUE")) {
        int count = 0;
        archiveBytes = m_platform.folderFileSizes(m_settings.prenosFolder, count);
    }
    m_observer.checkStarted(ReportCheck::Oracle);
    heading(QString::fromUtf8("ORACLE - SPLOŠNO   "));
    oracle::TOracleQuery query;
    query.SetSession(&m_session);
    query.SQL.SetText(QStringLiteral("select file_name from dba_data_files order by file_name"));
    query.Execute();
    QStringList dataFiles;
    for (; !query.Eof(); query.Next())
        dataFiles.append(query.FieldAsString(0));
    mountPoints = oracleMountPoints(m_platform, m_platform.fileSystems(), dataFiles, home);
    QString list;
    for (const QString &mount : mountPoints)
        list += QStringLiteral("  ") + mount;
    m_text.append(QStringLiteral("ORACLE UPORABLJA DISKE: ") + list);
    m_text.append(QStringLiteral("ARHIVIRANJE : ") + archiving);
    m_text.append(QStringLiteral("POT ZA ARHIVIRANJE : ") + archivePath);
    m_text.append(QStringLiteral("ARHIVIRANJE ZASEDE : ") + megabytesText(archiveBytes)
                  + QStringLiteral(" Mb"));
    sectionEnd();
    const bool off = archiving.isEmpty() || archiving == QLatin1String("FALSE");
    m_observer.verdict(ReportCheck::Oracle,
                       off ? QStringLiteral("ARHIVIRANJE NI VKLOPLJENO") : QStringLiteral("VKLOPLJENO"),
                       off);
    m_observer.checkFinished(ReportCheck::Oracle);
}

void SystemReport::diskSection(const QStringList &oracleMounts)
{
    m_observer.checkStarted(ReportCheck::DiskSpace);
    heading(QStringLiteral("ZASEDENOST (DISKI) "));
    QString fullList;
    for (const MountedFileSystem &fileSystem : m_platform.fileSystems()) {
        const qint64 freeMb = fileSystem.bytesAvailable / kMegabyte;
        const qint64 sizeMb = fileSystem.bytesTotal / kMegabyte;
        if (freeMb < kFullBelowMegabytes && oracleMounts.contains(fileSystem.mountPoint)) {
            m_failed = true;
            fullList += QStringLiteral("  ") + fileSystem.mountPoint;
        }
        if (sizeMb > 0)
            m_text.append(QStringLiteral("DISK ") + fileSystem.mountPoint + QStringLiteral(" :  ")
                          + QStringLiteral("  VELIKOST: ") + megabytesText(fileSystem.bytesTotal)
                          + QStringLiteral(" Mb") + QStringLiteral("    PROSTO: ")
                          + megabytesText(fileSystem.bytesAvailable) + QStringLiteral(" Mb"));
    }
    sectionEnd();
    const bool full = !fullList.isEmpty();
    m_observer.verdict(ReportCheck::DiskSpace,
                       full ? QStringLiteral("ZASEDENI DISKI ") + fullList : QStringLiteral("OK"), full);
}

void SystemReport::tablespaceSection()
{
    heading(QStringLiteral("ZASEDENOST (TABLESPACE) ) "));
    oracle::TOracleQuery query;
    query.SetSession(&m_session);
    query.SQL.SetText(QString::fromLatin1(kTablespaceQuery));
    query.Execute();
    for (; !query.Eof(); query.Next())
        m_text.append(query.FieldAsString(QStringLiteral("TABLESPACE")) + QStringLiteral("    \t")
                      + query.FieldAsString(QStringLiteral("VELIKOST")) + QStringLiteral(" velikost(M)\t")
                      + query.FieldAsString(QStringLiteral("PROSTO")) + QStringLiteral(" prosto(M)"));
    sectionEnd();
}

void SystemReport::constraintSection()
{
    m_observer.checkStarted(ReportCheck::DisabledConstraints);
    heading(QStringLiteral("IZKLOPLJENI KOSTRAINTI "));
    oracle::TOracleQuery query;
    query.SetSession(&m_session);
    query.SQL.SetText(QStringLiteral(
        "select table_name,constraint_name,r_constraint_name from dba_constraints where owner in "
        "('ZELK','PORVIK') and status='DISABLED' and  constraint_type='R' order by table_name"));
    query.Execute();
    bool found = false;
    for (; !query.Eof(); query.Next()) {
        found = true;
        m_failed = true;
        m_text.append(query.FieldAsString(0) + QStringLiteral("    \t") + query.FieldAsString(1)
                      + QStringLiteral("    \t") + query.FieldAsString(2));
    }
    sectionEnd();
    m_observer.verdict(ReportCheck::DisabledConstraints,
                       found ? QStringLiteral("NOK") : QStringLiteral("OK"), found);
    m_observer.checkFinished(ReportCheck::DisabledConstraints);
}

void SystemReport::scriptSection()
{
    heading(QStringLiteral("IZVEDENE SKRIPTE "));
    oracle::TOracleQuery query;
    query.SetSession(&m_session);
    query.SQL.SetText(QStringLiteral(
        "select script_name from quvo_util.quvo_exs  group by script_name order by script_name desc"));
    query.Execute();
    for (; !query.Eof(); query.Next())
        m_text.append(query.FieldAsString(0));
    sectionEnd();
}

void SystemReport::recordCountSection()
{
    m_observer.checkStarted(ReportCheck::RecordCounts);
    heading(QString::fromUtf8("ŠTEVILO ZAPISOV V TABELAH"));
    oracle::TOracleQuery tables;
    tables.SetSession(&m_session);
    tables.SQL.SetText(QStringLiteral("select owner,table_name from dba_tables where owner in "
                                      "('ZELK','PORVIK')  order by table_name"));
    tables.Execute();
    QList<TTableInfo> counted;
    oracle::TOracleQuery count;
    count.SetSession(&m_session);
    for (; !tables.Eof(); tables.Next()) {
        const QString owner = tables.FieldAsString(0);
        const QString table = tables.FieldAsString(1);
        const QString name = owner + QLatin1Char('.') + table;
        m_observer.counting(name);
        count.SQL.SetText(QStringLiteral("select count(*) stevec from ") + quotedName(owner)
                          + QLatin1Char('.') + quotedName(table));
        count.Execute();
        counted.append({name, count.FieldAsInteger(QStringLiteral("STEVEC"))});
    }
    // Largest first; equal counts keep the order the tables were listed in.
    std::stable_sort(counted.begin(), counted.end(),
                     [](const TTableInfo &a, const TTableInfo &b) { return a.Count > b.Count; });
    for (const TTableInfo &info : counted)
        m_text.append(info.Name + QStringLiteral("     \t\t\t") + QString::number(info.Count));
    sectionEnd();
    m_observer.verdict(ReportCheck::RecordCounts, QStringLiteral("OK"), false);
    m_observer.checkFinished(ReportCheck::RecordCounts);
}

QString SystemReport::saveText(const QString &name)
{
    writeReportFile(name, m_text);
    return name;
}

}  // namespace quvo
