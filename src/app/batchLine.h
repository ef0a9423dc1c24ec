#pragma once
#include <QString>
#include <QStringList>

#include <functional>

namespace quvo {

// One batch line split into its action word and up to three parameters. The
// action and the parameters are upper-cased; the parameters are kept as typed as
// well, because passwords are case-sensitive on the server and file names are
// case-sensitive on this system.
struct BatchLine {
    QString action;
    QString p1, p2, p3;
    QString p1Typed, p2Typed, p3Typed;

    const QString &parameter(int index) const;       // 1 to 3
    const QString &typedParameter(int index) const;  // 1 to 3
};

// The text after the action word counts only up to this many characters.
inline constexpr int kBatchRestLength = 100;
// An action file's name is at most this long (the characters after "@").
inline constexpr int kActionFileNameLength = 50;

BatchLine parseBatchLine(const QString &line);

// SAVELOGINDATA, USELOGINDATA, CLEARLOGINDATA and LANGUAGE: settings of the run that
// start-up applies; the dispatcher passes over their lines.
bool isStartupKeyword(const QString &action);

// A word the dispatcher runs (or start-up applies); any other names no action.
bool isBatchAction(const QString &action);

// What of `line` its parsing does not read: the text past kBatchRestLength characters after
// the action word; empty when nothing but blanks is lost.
QString cutOffText(const QString &line);
// The warning for a line cut at its length limit, naming the line and what was lost.
QString cutLineWarning(int lineNumber, const QString &line, bool slovene);
// The message for a line whose action word names no action.
QString unknownActionText(int lineNumber, const QString &action, bool slovene);

// Takes one parameter off the front of `rest`: a parameter that begins with a
// double quote runs to the next double quote, any other one to the next blank.
// `parameter` gets it upper-cased, `typed` as it was written. True while text
// remains in `rest`.
bool vzemiEnParameter(QString &rest, QString &parameter, QString &typed);

// The command line as the program keeps it: the first four arguments.
struct CommandLine {
    bool declRunParam = false;
    QString runParamType;
    QString runParamValue1;
    QString runParamValue2;
    QString runParamValue3;

    bool isActionFile() const { return runParamType.startsWith(QLatin1Char('@')); }
    // The name after "@", cut to its greatest length; empty for the one-action form.
    QString actionFileName() const;
    // The arguments as one batch line.
    QString asBatchLine() const;
    // The action file's name begins with "MU_": a run over hosted installations.
    bool namesHostedInstallationFile() const;
};

// The run's command line and what its batch did, as the main window and the batch
// dispatcher share them.
struct BatchRunState {
    // The words as given; `declRunParam` (batch mode) ends with the first activation.
    CommandLine commandLine;
    // The large rollback segment: "0" untouched, "D" switched online by the batch, "N"
    // switched back offline.
    QString currLargeRB = QStringLiteral("0");
    bool VersionOK = false;
    // A step failed; the exit code tells the caller.
    bool batchStepFailed = false;
};

// `arguments` without the program's own name.
CommandLine readCommandLine(const QStringList &arguments);

// A file of the batch: the exact name when it exists, else the same name without
// regard to case (the batch upper-cases what it was given).
QString findBatchFile(const QString &name);

// The one-action form as a batch line; a CONNECT line when its second word is a
// password code (the logon form USER CODE SERVER).
QString oneActionLine(const CommandLine &commandLine,
                      const std::function<bool(const QString &)> &isPasswordCode);

// False only when the command line names an action file that cannot be read.
bool actionFileExists(const CommandLine &commandLine);
// The message that names an action file that cannot be read.
QString missingActionFileText(const CommandLine &commandLine, bool slovene);
// Why the command line cannot run at all, before any logon: a missing action file, or a
// one-action form whose word names no action. Empty when it can run.
QString unrunnableCommandLineText(const CommandLine &commandLine,
                                  const std::function<bool(const QString &)> &isPasswordCode,
                                  bool slovene);

// The batch lines that start-up reads its keywords and first CONNECT line from:
// one empty line, then the command line as a line (as a CONNECT line when its
// second word is a password code) or, in the "@" form, the action file's lines
// when the file can be read.
QStringList startupBatchLines(const CommandLine &commandLine,
                              const std::function<bool(const QString &)> &isPasswordCode);

// The marker file of servers that host several installations, read from the
// current folder.
inline const QString kMarkerFileName = QStringLiteral("vecInstalacij");

// Whether the marker lines name `server` as hosting installations: the first line
// that begins with the server's name decides, by whether it contains "TRUE".
bool markerNamesServer(const QStringList &markerLines, const QString &server);

// The marker test on the file in the current folder; false when there is none.
bool aliJeVecInstacijNaTrenutniInstanci(const QString &server);

// The lines of a text file, or an empty list with `ok` false when it cannot be read.
QStringList readLines(const QString &path, bool *ok = nullptr);

}  // namespace quvo
