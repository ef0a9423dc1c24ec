#pragma once
// The master-detail browser's rules that need no window: the query file (".mdq"), the scan
// for the master query's input variables, the select-list toggle of the column list and the
// condition that links a detail to its master's key.
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace quvo::sqldev {

// What one level (master, detail I, detail II) last executed.
struct LevelQuery {
    QString owner;
    QString master;  // the master level's table; empty for the master
    QString table;
    QString query;   // lines joined by "\n"
    bool isEmpty() const { return owner.isEmpty() && master.isEmpty() && table.isEmpty() && query.isEmpty(); }
    friend bool operator==(const LevelQuery &, const LevelQuery &) = default;
};
using LevelQueries = std::array<LevelQuery, 3>;

// The file's lines (written with CR LF): for each level its owner, master table, table, the
// query's lines and a line "#".
QStringList mdqLines(const LevelQueries &levels);

struct MdqContent {
    LevelQueries levels;
    int blocks = 0;  // complete blocks read; fewer than three: the file is short
};
MdqContent readMdq(const QStringList &lines);

// The master query's input variables: ":" followed by I (integer) or S (string) and the rest of
// the name.
struct VariableScan {
    enum class Error { None, BadLetter, TooMany };
    QStringList names;  // upper case, with their type letter, each once, in order of appearance
    Error error = Error::None;
};
inline constexpr int kMaxVariables = 3;
VariableScan scanVariables(const QString &query);

// Adds a column to the select list or takes it out; whole names are compared. An empty list
// is "*".
QString toggleSelectColumn(const QString &selectList, const QString &column);

// The link of a detail to its master's key columns.
struct MasterLink {
    QString masterFields;  // the columns joined by ";"
    QString condition;     // "WHERE A=:A and B=:B"
};
MasterLink masterLink(const QStringList &keyColumns);

}  // namespace quvo::sqldev
