#pragma once
// The PL/SQL editor's twin finder: the END IF of an IF, the END LOOP of a LOOP or FOR, the END
// of a BEGIN, the CLOSE of an OPEN, the ")" of a "(".
#include <QString>
#include <QStringList>

#include <optional>

namespace quvo {

struct TwinPlace {
    int line = 0;
    int column = 0;
    int length = 0;

    bool operator==(const TwinPlace &) const = default;
};

// The twin of `selected` (an upper-case opener, blanks around it allowed) when the search
// starts at `column` of `line` (0-based, right after the selected word) and reads on to the
// text's end. None for any other word or when the text ends first.
std::optional<TwinPlace> findTwin(const QStringList &lines, int line, int column, const QString &selected);

}  // namespace quvo
