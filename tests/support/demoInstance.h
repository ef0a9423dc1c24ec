#pragma once
// One demo installation per test program, built once by quvo_localdb and copied by each test
// that needs a fresh one.
#include <QString>

namespace quvo::test {

inline const QString kDemoPassword = QStringLiteral("Demo1pass");

// The built demo's instance.db, or an empty string when the demo cannot be built here.
QString demoInstanceTemplate();

// Copies the demo into `settingsFolder`/localdb/`alias`; false when there is no demo.
bool copyDemoInstance(const QString &settingsFolder, const QString &alias = QStringLiteral("LOCAL"));

// Runs a script of deploy/local/variants (its file name) as SYS on the instance in
// `instanceFolder`; the output of the tool, empty when every statement succeeded.
QString applyDemoVariant(const QString &instanceFolder, const QString &variant);

}  // namespace quvo::test
