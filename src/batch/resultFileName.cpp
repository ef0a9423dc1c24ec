#include "batch/resultFileName.h"

#include "common/textFile.h"

#include "oracle/oracleQuery.h"

#include <QRegularExpression>
#include <QStringList>

#include <stdexcept>

namespace quvo {

namespace {

bool isDriveFolder(const QString &folder)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]$"));
    return drive.match(folder).hasMatch();
}

QString withSeparator(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

qsizetype lastSeparator(const QString &path)
{
    return qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

QString fileNameSafe(const QString &code)
{
    QString safe = code;
    for (QChar &character : safe) {
        if (!character.isLetterOrNumber() && character != QLatin1Char('_') && character != QLatin1Char('-'))
            character = QLatin1Char('_');
    }
    return safe;
}

constexpr int kBackupNameTail = 20;

}  // namespace

ResultFileName resultFileName(const QString &given, const QString &prefix, const QString &code,
                              const QString &defaultFolder)
{
    QString folder = given.left(lastSeparator(given) + 1);
    if (folder.isEmpty() || isDriveFolder(folder))
        folder = withSeparator(defaultFolder);
    QString name = folder + prefix + fileNameSafe(code);
    if (prefix == QLatin1String("DF"))
        name += QStringLiteral("!.txt");
    return {name, folder};
}

QString systemReportBackupName(const QString &systemReportName)
{
    const qsizetype fileStart = lastSeparator(systemReportName) + 1;
    const QString fileName = systemReportName.mid(fileStart);
    const qsizetype prefix = fileName.indexOf(QStringLiteral("SI"));
    if (prefix < 0)
        return systemReportName;
    return systemReportName.left(fileStart) + fileName.left(prefix) + QStringLiteral("SH")
           + fileName.mid(prefix + 2, kBackupNameTail);
}

QString allowedScriptList(const QString &list)
{
    QStringList names = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString &name : names)
        name = name.trimmed();
    return QLatin1Char(',') + names.join(QLatin1Char(',')) + QLatin1Char(',');
}

// Whole names only: ",NAME," inside ",A,B,", so that a longer name with the same ending
// does not pass for an executed script.
bool lastVersionCheck(oracle::TOracleSession &session, const QString &list, const QString &owner)
{
    const bool ownRowsOnly = !owner.isEmpty();
    oracle::TOracleQuery query;
    query.SetSession(&session);
    query.SQL.Add(QStringLiteral("select count(*) nasel from"));
    query.SQL.Add(QStringLiteral(" (select script_name  from quvo_util.quvo_exs where script_stat='X'")
                  + (ownRowsOnly ? QStringLiteral(" and script_owner=:upor") : QString())
                  + QStringLiteral(" group by script_name) aa"));
    query.SQL.Add(QStringLiteral("where instr(:dovoljeno,','||script_name||',')>0"));
    query.DeclareVariable(QStringLiteral("dovoljeno"), oracle::otString);
    query.SetVariable(QStringLiteral("dovoljeno"), allowedScriptList(list));
    if (ownRowsOnly) {
        query.DeclareVariable(QStringLiteral("upor"), oracle::otString);
        query.SetVariable(QStringLiteral("upor"), owner);
    }
    query.Execute();
    return !query.Eof() && query.Field(0).toLongLong() > 0;
}

QString lastVersionErrorFile(const QString &folder)
{
    return withSeparator(folder) + QStringLiteral("quvo_sql.err");
}

bool writeLastVersionError(const QString &path, const QString &list)
{
    TextFileContent content;
    content.lines = {list};
    content.encoding = TextEncoding::Windows1250;
    try {
        writeTextFile(path, content);
        return true;
    } catch (const std::runtime_error &) {
        return false;
    }
}

}  // namespace quvo
