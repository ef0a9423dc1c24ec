#pragma once
// The rules of the system parameters window that need no window: the value checks, which
// value editors a parameter uses, and copying the definitions (partner SETUP) to a partner.
#include <QString>
#include <QStringList>

namespace oracle {
class TOracleSession;
}

namespace quvo {

inline const QString kDefinitionPartner = QStringLiteral("SETUP");

// Whether `text` is a date in an Oracle date format model (DD.MM.YYYY, YYYY-MM-DD HH24:MI, ...);
// day, month and hour may be written with one digit, as TO_DATE accepts them.
bool isDateInFormat(const QString &text, const QString &oracleFormat);

// The messages a value earns against its type ("C", "N", "D") and choices (comma separated,
// empty for any value); none when it passes. An empty value always passes.
QStringList parameterValueErrors(const QString &type, const QString &choices, const QString &value,
                                 const QString &dateFormat);

// Which of the value editors 1, 2, 3 and the memo a parameter uses ("13M": 1, 3 and the memo).
struct ValueEditors {
    bool first = true;
    bool second = true;
    bool third = true;
    bool memo = true;
};
ValueEditors valueEditorsFor(const QString &useOfValues);

// Copies every definition's type, choices and use of value fields to `partner`: missing
// parameters are inserted, differing ones updated; values are never touched. All or nothing:
// a failure rolls back to the copy's savepoint and is thrown on; success is committed.
// Returns the rows written.
int copyDefinitionsToPartner(oracle::TOracleSession &session, const QString &partner);

}  // namespace quvo
