#pragma once
// Checks for names that are put into statement texts.
#include <QString>

namespace quvo {

// An Oracle name written without quotes: a letter, then letters, digits, "_", "$", "#".
bool isPlainOracleIdentifier(const QString &name);

// A name from the dictionary as a quoted identifier: whatever it holds stays one name.
QString quotedOracleName(const QString &name);

}  // namespace quvo
