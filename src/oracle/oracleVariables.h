#pragma once
#include "oracle/driver.h"
#include "oracle/oracleTypes.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>
#include <vector>

namespace oracle {

class TOracleDataSet;
class TOracleSession;

// The SQL text of a query or data set. Held as given and sent unchanged; Add appends a line.
class TSQLText {
public:
    QString Text() const { return m_text; }
    void SetText(const QString &text) { m_text = text; }
    void Add(const QString &line);
    void Clear() { m_text.clear(); }
    QStringList Lines() const;
    int Count() const { return int(Lines().size()); }
    bool IsEmpty() const { return m_text.isEmpty(); }

private:
    QString m_text;
};

// Named bind variables, shared by queries and data sets. Names are kept upper case without
// the colon; a value keeps the declared type (NULL is an invalid QVariant).
class TOracleVariables {
public:
    struct Variable {
        QString name;
        TOracleType type = otString;
        QVariant value;
        std::shared_ptr<DriverCursor> cursor;
        TOracleDataSet *cursorDataSet = nullptr;
        // After a DML with RETURNING INTO: the value of every changed row (`value` is the first).
        QVector<QVariant> returned;
        // Changes whenever the value (or the declaration) does; unique in the process, so a
        // copied set of variables never passes for values a statement was given before.
        quint64 revision = 0;
    };

    // The revisions a prepared statement was last given, one per bind name: a value that has
    // not changed since is not bound again. Cleared by its owner when it prepares anew.
    struct BoundRevisions {
        std::vector<quint64> revisions;
        void clear() { revisions.clear(); }
    };

    static QString normalizedName(const QString &name);

    // Declaring a declared name again changes its type and clears its value.
    void Declare(const QString &name, TOracleType type);
    // Raises an error for a variable that is not declared.
    void Set(const QString &name, const QVariant &value);
    QVariant Get(const QString &name) const;
    // What a RETURNING INTO gave the variable: one value per changed row.
    QVector<QVariant> Returned(const QString &name) const;
    void SetCursorDataSet(const QString &name, TOracleDataSet *dataSet);
    void DeleteAll() { m_variables.clear(); }
    int Count() const { return int(m_variables.size()); }
    const Variable &At(int index) const { return m_variables.at(index); }
    int IndexOf(const QString &name) const;

    // Binds every bind name of the statement (ORA-01008 for one that is not declared and
    // not among `boundElsewhere`, the names the caller binds itself).
    void BindTo(DriverStatement &statement, const QStringList &boundElsewhere = {},
                BoundRevisions *bound = nullptr) const;
    // Takes back the OUT values after execute; REF CURSOR values open their data sets
    // (on `session` when the data set has none of its own).
    void ReadBack(const DriverStatement &statement, TOracleSession *session);

private:
    Variable &require(const QString &name);
    static void assign(Variable &variable, QVariant value);
    QVector<Variable> m_variables;
};

// Converts a value to what a variable of `type` holds (a number from a text, a date from
// a QDate); leaves it unchanged when no conversion applies.
QVariant coerceToType(const QVariant &value, TOracleType type);

// The value as the driver binds it. A text given for a date or timestamp goes to the server
// as text, which converts it by the session's date format as it does for any character value
// (the drivers' own date binds would read it as an ISO date, or as no date at all).
DriverValue bindValueOf(TOracleType type, const QVariant &value);

}  // namespace oracle
