#include "app/batchLine.h"

#include "common/paths.h"
#include "common/textFile.h"

#include <QFileInfo>

#include <stdexcept>

namespace quvo {

namespace {

QString dropLeadingBlanks(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == QLatin1Char(' '))
        ++start;
    return text.mid(start);
}

}  // namespace

const QString &BatchLine::parameter(int index) const
{
    return index == 1 ? p1 : index == 2 ? p2 : p3;
}

const QString &BatchLine::typedParameter(int index) const
{
    return index == 1 ? p1Typed : index == 2 ? p2Typed : p3Typed;
}

bool vzemiEnParameter(QString &rest, QString &parameter, QString &typed)
{
    qsizetype end = -1;
    if (rest.startsWith(QLatin1Char('"'))) {
        rest = dropLeadingBlanks(rest.mid(1)).left(kBatchRestLength);
        end = rest.indexOf(QLatin1Char('"'));
        // An unclosed quote gives an empty parameter and leaves the rest whole.
        if (end < 0) {
            parameter.clear();
            typed.clear();
            return !rest.isEmpty();
        }
    } else {
        end = rest.indexOf(QLatin1Char(' '));
        // Only a line cut at its length limit ends without a blank: the last
        // parameter keeps what is left of it.
        if (end < 0)
            end = rest.size();
    }
    typed = rest.left(end).trimmed();
    parameter = typed.toUpper();
    rest = dropLeadingBlanks(rest.mid(end + 1).left(kBatchRestLength));
    return !rest.isEmpty();
}

BatchLine parseBatchLine(const QString &line)
{
    BatchLine result;
    const QString padded = line + QLatin1Char(' ');
    const qsizetype blank = padded.indexOf(QLatin1Char(' '));
    result.action = padded.left(blank).trimmed().toUpper();
    QString rest = padded.mid(blank + 1).left(kBatchRestLength);
    if (vzemiEnParameter(rest, result.p1, result.p1Typed)
        && vzemiEnParameter(rest, result.p2, result.p2Typed))
        vzemiEnParameter(rest, result.p3, result.p3Typed);
    return result;
}

QString CommandLine::actionFileName() const
{
    if (!isActionFile())
        return {};
    return runParamType.mid(1, kActionFileNameLength);
}

QString CommandLine::asBatchLine() const
{
    const QChar blank(QLatin1Char(' '));
    return runParamType + blank + runParamValue1 + blank + runParamValue2 + blank
           + runParamValue3;
}

bool CommandLine::namesHostedInstallationFile() const
{
    return runParamType.toUpper().startsWith(QLatin1String("@MU_"));
}

CommandLine readCommandLine(const QStringList &arguments)
{
    CommandLine result;
    if (arguments.isEmpty())
        return result;
    result.declRunParam = true;
    result.runParamType = arguments.value(0);
    result.runParamValue1 = arguments.value(1);
    result.runParamValue2 = arguments.value(2);
    result.runParamValue3 = arguments.value(3);
    return result;
}

QString findBatchFile(const QString &name)
{
    return findPathCaseInsensitive(name);
}

QStringList readLines(const QString &path, bool *ok)
{
    if (ok)
        *ok = false;
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    try {
        QStringList lines = readTextFile(path).lines;
        if (ok)
            *ok = true;
        return lines;
    } catch (const std::runtime_error &) {
        return {};
    }
}

QString oneActionLine(const CommandLine &commandLine,
                      const std::function<bool(const QString &)> &isPasswordCode)
{
    const bool code = !commandLine.runParamValue1.isEmpty() && isPasswordCode
                      && isPasswordCode(commandLine.runParamValue1);
    return code ? QStringLiteral("CONNECT ") + commandLine.asBatchLine()
                : commandLine.asBatchLine();
}

bool actionFileExists(const CommandLine &commandLine)
{
    if (!commandLine.isActionFile())
        return true;
    bool ok = false;
    readLines(findBatchFile(commandLine.actionFileName()), &ok);
    return ok;
}

QString missingActionFileText(const CommandLine &commandLine, bool slovene)
{
    const QString path = QFileInfo(commandLine.actionFileName()).absoluteFilePath();
    return (slovene ? QString::fromUtf8("Datoteka z ukazi %1 ne obstaja.")
                    : QStringLiteral("The action file %1 does not exist."))
        .arg(path);
}

QStringList startupBatchLines(const CommandLine &commandLine,
                              const std::function<bool(const QString &)> &isPasswordCode)
{
    // The lines start as the stored form of the hidden memo: one empty line.
    QStringList lines{QString()};
    if (!commandLine.isActionFile()) {
        lines.append(oneActionLine(commandLine, isPasswordCode));
        return lines;
    }
    bool ok = false;
    const QStringList fileLines = readLines(findBatchFile(commandLine.actionFileName()), &ok);
    return ok ? fileLines : lines;
}

bool isStartupKeyword(const QString &action)
{
    static const QStringList keywords = {QStringLiteral("SAVELOGINDATA"), QStringLiteral("USELOGINDATA"),
                                         QStringLiteral("CLEARLOGINDATA"), QStringLiteral("LANGUAGE")};
    return keywords.contains(action);
}

bool isBatchAction(const QString &action)
{
    static const QStringList actions = {
        QStringLiteral("CONNECT"),      QStringLiteral("LASTVERSIONCHECK"), QStringLiteral("LARGERB"),
        QStringLiteral("RESTRICTEDLOGIN"), QStringLiteral("OWNER"),         QStringLiteral("SCRIPT"),
        QStringLiteral("IMPORT"),       QStringLiteral("GRANT"),            QStringLiteral("SHOWLOG"),
        QStringLiteral("CHECK_TABLES"), QStringLiteral("COMPARE"),          QStringLiteral("ERRORS"),
        QStringLiteral("SISTEM"),       QStringLiteral("VERSION"),          QStringLiteral("REFRESH"),
        QStringLiteral("IZVEDISQL")};
    return actions.contains(action) || isStartupKeyword(action);
}

QString cutOffText(const QString &line)
{
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return {};
    const QString lost = line.mid(blank + 1 + kBatchRestLength);
    return lost.trimmed().isEmpty() ? QString() : lost;
}

QString cutLineWarning(int lineNumber, const QString &line, bool slovene)
{
    const QString lost = cutOffText(line);
    if (lost.isEmpty())
        return {};
    return (slovene ? QString::fromUtf8("Vrstica %1 je za ukazom daljša od %2 znakov; ta del ni prebran: %3")
                    : QStringLiteral("Line %1 is longer than %2 characters after its action word; this part "
                                     "is not read: %3"))
        .arg(lineNumber)
        .arg(kBatchRestLength)
        .arg(lost.trimmed());
}

QString unknownActionText(int lineNumber, const QString &action, bool slovene)
{
    return (slovene ? QString::fromUtf8("Vrstica %1: neznan ukaz %2.") : QStringLiteral("Line %1: unknown batch action %2."))
        .arg(lineNumber)
        .arg(action);
}

QString unrunnableCommandLineText(const CommandLine &commandLine,
                                  const std::function<bool(const QString &)> &isPasswordCode,
                                  bool slovene)
{
    if (!commandLine.declRunParam)
        return {};
    if (commandLine.isActionFile())
        return actionFileExists(commandLine) ? QString() : missingActionFileText(commandLine, slovene);
    const BatchLine line = parseBatchLine(oneActionLine(commandLine, isPasswordCode));
    if (line.action.isEmpty() || isBatchAction(line.action))
        return {};
    return unknownActionText(1, line.action, slovene);
}

bool markerNamesServer(const QStringList &markerLines, const QString &server)
{
    const QString name = server.toUpper();
    for (const QString &line : markerLines) {
        const QString upper = line.toUpper();
        if (upper.startsWith(name))
            return upper.contains(QLatin1String("TRUE"));
    }
    return false;
}

bool aliJeVecInstacijNaTrenutniInstanci(const QString &server)
{
    bool ok = false;
    const QStringList lines = readLines(findBatchFile(kMarkerFileName), &ok);
    return ok && markerNamesServer(lines, server);
}

}  // namespace quvo
