#include "batch/runLines.h"

#include "common/passwordRules.h"
#include "common/paths.h"
#include "common/settingsFolder.h"
#include "common/sharedOps.h"


namespace quvo {

QStringList readServerList(const QString &path)
{
    return readLines(path).mid(0, kMaxServers);
}

QStringList readServerList()
{
    return readServerList(findPathCaseInsensitive(settingsFile(kServerListFileName)));
}

QStringList buildRunLines(const CommandLine &commandLine)
{
    if (commandLine.isActionFile()) {
        const QString file = findBatchFile(commandLine.actionFileName());
        bool read = false;
        QStringList lines = readLines(file, &read);
        if (read)
            return lines;
    }
    return {oneActionLine(commandLine, isPasswordCode)};
}

QStringList buildHostedRunLines(const CommandLine &commandLine, const HostedUsers &users,
                                bool *read)
{
    bool fileRead = true;
    QStringList lines = commandLine.isActionFile()
                            ? readLines(findBatchFile(commandLine.actionFileName()), &fileRead)
                            : QStringList{commandLine.asBatchLine()};
    if (read)
        *read = fileRead;
    for (QString &line : lines)
        line = zamenjave(line, QStringLiteral("UKAZ"), users);
    return lines;
}

}  // namespace quvo
