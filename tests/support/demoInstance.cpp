#include "support/demoInstance.h"

#include "support/processRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace quvo::test {

QString demoInstanceTemplate()
{
    static QTemporaryDir folder;
    static const bool built = [] {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUVO_LOCALDB_PASSWORD"), kDemoPassword);
        const ProcessResult result =
            runProcess(QStringLiteral(QUVO_LOCALDB_BINARY),
                       {QStringLiteral("init"), folder.path() + QStringLiteral("/LOCAL"), QStringLiteral("--demo")},
                       environment, 120000);
        return result.exitCode == 0;
    }();
    return built ? folder.path() + QStringLiteral("/LOCAL/instance.db") : QString();
}

bool copyDemoInstance(const QString &settingsFolder, const QString &alias)
{
    const QString demo = demoInstanceTemplate();
    if (demo.isEmpty())
        return false;
    const QString folder = settingsFolder + QStringLiteral("/localdb/") + alias;
    QDir().mkpath(folder);
    // The links' passwords are enciphered under the instance's own key.
    const QString linkKey = QFileInfo(demo).absolutePath() + QStringLiteral("/link.key");
    if (QFile::exists(linkKey) && !QFile::copy(linkKey, folder + QStringLiteral("/link.key")))
        return false;
    return QFile::copy(demo, folder + QStringLiteral("/instance.db"));
}

QString applyDemoVariant(const QString &instanceFolder, const QString &variant)
{
    QFile script(QStringLiteral(QUVO_SOURCE_DIR "/deploy/local/variants/") + variant);
    if (!script.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read ") + script.fileName();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUVO_LOCALDB_PASSWORD"), kDemoPassword);
    const ProcessResult result =
        runProcess(QStringLiteral(QUVO_LOCALDB_BINARY), {QStringLiteral("sql"), instanceFolder, QStringLiteral("SYS")},
                   environment, 60000, {}, script.readAll());
    QStringList failures;
    for (const QString &line : result.output.split(QLatin1Char('\n'))) {
        if (line.contains(QStringLiteral("ORA-")))
            failures.append(line);
    }
    return result.exitCode == 0 ? failures.join(QLatin1Char('\n')) : result.output;
}

}  // namespace quvo::test
