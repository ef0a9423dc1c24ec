#pragma once
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace quvo::test {

struct ProcessResult {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;
    QString output;  // standard output and standard error, merged
};

// Runs a program with an argument list (never through a shell), the given
// environment and a time limit; a program still running at the limit is killed.
ProcessResult runProcess(const QString &program, const QStringList &arguments,
                         const QProcessEnvironment &environment, int timeoutMs,
                         const QString &workingFolder = {}, const QByteArray &input = {});

// Runs the built quvo_sql binary on the offscreen platform.
ProcessResult runQuvoSql(const QStringList &arguments, const QProcessEnvironment &environment,
                         int timeoutMs, const QString &workingFolder = {});

// The environment of this test process with the offscreen platform set and no display.
QProcessEnvironment testEnvironment();

}  // namespace quvo::test
