#pragma once
// Net-service names as the Oracle client knows them: the aliases of tnsnames.ora and the
// easy-connect form host[:port]/service typed in the database field.
#include <QMap>
#include <QString>

namespace oracle::oci_driver {

// The tnsnames.ora in use: $TNS_ADMIN first, then $ORACLE_HOME/network/admin; empty when
// neither names an existing file. Read anew on each call, so an edited file counts at once.
QString tnsNamesFile();
// Alias (upper case) -> its connect descriptor, from the text of a tnsnames.ora.
QMap<QString, QString> parseTnsNames(const QString &text);
QMap<QString, QString> readTnsNames();

// host[:port]/service with nothing else in it (no blanks, quotes or parentheses).
bool isEasyConnect(const QString &text);

}  // namespace oracle::oci_driver
