#pragma once
// What the table refresher decides without a window: the PL/SQL block that brings one table in
// line with another, the refresh files that hold the choices for several tables, the checks a
// name passes before it is written into the block, and the progress messages of the pipe.
#include <QList>
#include <QString>
#include <QStringList>

namespace quvo {

// The pipe the block reports on when it is only shown; a run gives every block its own.
inline const QString kRefreshPipe = QStringLiteral("REFRESH");

struct RefreshKey {
    QString name;
    QString type;
};

// One column of the read table, in column order; `marked` is the " + " of the grid.
struct RefreshColumn {
    QString name;
    QString type;
    bool marked = false;
};

struct RefreshChoices {
    QString refreshed;  // D: OWNER.TABLE
    QString read;       // R: OWNER.TABLE, "@" + link when one is chosen
    QList<RefreshKey> keys;
    QList<RefreshColumn> columns;
    bool update = true;
    bool deleteRows = false;
    bool sequence = false;
    QString sequenceField;
    QString sequenceName;  // qualified with D's owner
    QString procedureName;  // empty: an anonymous block
    bool pipe = true;
    bool saveErrors = true;
    QString pipeName = kRefreshPipe;
};

// A key entry of the key list ("NAME TYPE"): split at its first blank, the type at most 30
// characters.
RefreshKey keyFromEntry(const QString &entry);
QString keyEntry(const RefreshKey &key);

// The refresh block, its lines joined by CR LF.
QString buildRefreshBlock(const RefreshChoices &choices);

// A name written into the block unquoted: a letter, then letters, digits, "_", "$", "#".
bool isPlainOracleName(const QString &name);

// One table block of a refresh file: its lines in file order, each upper-cased.
struct RefreshFileEntry {
    QString key;    // empty for a line without "="
    QString value;  // at most 200 characters, not trimmed
};
struct RefreshFileBlock {
    QList<RefreshFileEntry> entries;
};

// The blocks of a refresh file that a "#" line closes; a last block without one is not run.
QList<RefreshFileBlock> refreshFileBlocks(const QStringList &lines);

// SEQUENCE=field,sequence: false without ",".
bool splitSequenceValue(const QString &value, QString &field, QString &sequence);

// One item of a pipe message: a code character and its value.
struct PipeItem {
    QChar code;
    QString value;
};
// The items of a message's text from its third character on: "S101?U3?" gives S 101 and
// U 3; "?+text?" gives an empty item and + text.
QList<PipeItem> pipeItems(const QString &text);

// The help text of the "RFS structure" page.
QString refreshFileHelpText();

}  // namespace quvo
