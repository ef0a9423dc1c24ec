#pragma once
// Lists typed by the user (connections, users) turned into SQL lists for an IN condition.
#include <QString>
#include <QStringList>

namespace quvo {

class TQuvoSqlHelper {
public:
    TQuvoSqlHelper() = delete;

    // The items of a typed list: blanks around items and delimiters are skipped, "A B"
    // in double quotes is one item (two double quotes inside stand for one), two
    // delimiters in a row give an empty item and so does a delimiter at the very end.
    static QStringList splitItems(const QString &text, QChar delimiter);

    // The items as SQL string literals joined by the delimiter: A, B gives 'A','B'. A
    // single quote inside an item is doubled, so the result is always a valid SQL list.
    static QString String2SQlString(const QString &text, QChar delimiter);
};

}  // namespace quvo
