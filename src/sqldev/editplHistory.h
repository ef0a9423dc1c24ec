#pragma once
// The PL/SQL editor's history of opened files, kept in PL_SQL.INI: at most 25 entries, the
// newest first, the oldest replaced when a 26th file is opened.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

namespace quvo {

class IniFile;

// One entry: the file's name, its folder (ending with "/"), and when it was last opened.
struct Tdatoteke {
    QString ime;
    QString dir;
    QString datumUra;  // "yyyy.MM.dd hh:mm:ss", so that text order is time order

    bool operator==(const Tdatoteke &) const = default;
};

// The stamp of `moment`.
QString historyStamp(const QDateTime &moment);

// An entry as stored, "name/folder/stamp": folders hold "/" themselves, so the name ends at
// the first "/" and the stamp begins after the last.
Tdatoteke parseHistoryValue(const QString &value);
QString historyValue(const Tdatoteke &entry);

class FileHistory {
public:
    static constexpr int kEntries = 25;
    static const QString kSection;  // "EDITPL"

    // Keys HFILE1.. up to the first missing one; newest first.
    void load(const IniFile &ini);
    // The section rewritten with the entries, newest first.
    void save(IniFile &ini);

    // A file opened at `stamp`: its entry gets the stamp, or it takes a new place (the oldest
    // entry's when the history is full).
    void add(const QString &name, const QString &folder, const QString &stamp);
    void remove(int index);

    const QVector<Tdatoteke> &entries() const { return aDatoteke; }
    // The list's lines: the name upper-cased without its extension, 9 blanks, the folder.
    QStringList listItems() const;

private:
    void sort();

    QVector<Tdatoteke> aDatoteke;
};

}  // namespace quvo
