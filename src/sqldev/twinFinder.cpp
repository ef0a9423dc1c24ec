#include "sqldev/twinFinder.h"

#include <array>

namespace quvo {

namespace {

struct TwinPair {
    const char *word;
    const char *opener;
    const char *twin;
    const char *allowedBefore;  // a word that may stand before the opener
    bool keywordRules;
    bool twinNeedsSemicolon;
};

// CLOSE is followed by the cursor's name, so it needs no ";" to count.
constexpr std::array<TwinPair, 6> kPairs = {{
    {"IF", "IF ", "END IF", "ELSE", true, true},
    {"OPEN", "OPEN", "CLOSE", "", true, false},
    {"LOOP", "LOOP", "END LOOP", "", true, true},
    {"FOR", "FOR", "END LOOP", "", true, true},
    {"BEGIN", "BEGIN", "END", "", true, true},
    {"(", "(", ")", "", false, false},
}};

const TwinPair *pairOf(const QString &word)
{
    for (const TwinPair &pair : kPairs) {
        if (word == QLatin1String(pair.word))
            return &pair;
    }
    return nullptr;
}

// Only the first occurrence is tested: when it does not count, none after it is looked at.
qsizetype openerAt(const QString &rest, const TwinPair &pair)
{
    const qsizetype at = rest.indexOf(QLatin1String(pair.opener));
    if (at < 0 || !pair.keywordRules)
        return at;
    const QString before = rest.left(at).trimmed();
    return before.isEmpty() || before == QLatin1String(pair.allowedBefore) ? at : -1;
}

qsizetype twinAt(const QString &rest, const TwinPair &pair)
{
    const QLatin1String twin(pair.twin);
    const qsizetype at = rest.indexOf(twin);
    if (at < 0 || !pair.twinNeedsSemicolon)
        return at;
    const QString after = rest.mid(at + twin.size()).trimmed();
    return after.startsWith(QLatin1Char(';')) ? at : -1;
}

}  // namespace

std::optional<TwinPlace> findTwin(const QStringList &lines, int line, int column, const QString &selected)
{
    const TwinPair *pair = pairOf(selected.trimmed());
    if (!pair || line < 0)
        return std::nullopt;
    const int openerLength = int(QLatin1String(pair->opener).size());
    const int twinLength = int(QLatin1String(pair->twin).size());
    int depth = 1;
    for (int current = line; current < lines.size(); ++current) {
        int offset = current == line ? column : 0;
        QString rest = lines.at(current).mid(offset).toUpper();
        for (;;) {
            const qsizetype opener = openerAt(rest, *pair);
            const qsizetype twin = twinAt(rest, *pair);
            if (opener < 0 && twin < 0)
                break;
            const bool opens = opener >= 0 && (twin < 0 || opener < twin);
            const int at = int(opens ? opener : twin);
            depth += opens ? 1 : -1;
            if (depth == 0)
                return TwinPlace{current, offset + at, twinLength};
            const int taken = at + (opens ? openerLength : twinLength);
            rest = rest.mid(taken);
            offset += taken;
        }
    }
    return std::nullopt;
}

}  // namespace quvo
