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

}  // namespace quvo::test
