#pragma once
// Comparison of two structure texts (the reference and an installation's snapshot) and the
// difference report written from its result. No window: the compare window is a shell over it.
#include <QList>
#include <QString>
#include <QStringList>

namespace quvo::admin {

inline constexpr int kMaxStructureDifferences = 500;
inline const QString kCrLf = QStringLiteral("\r\n");

// One difference: the object's type and name and the difference text, its lines joined by CR LF.
struct StructureDifference {
    QString type;
    QString name;
    QString text;
    bool operator==(const StructureDifference &) const = default;
};

// The language texts a comparison writes into its differences.
struct StructureCompareTexts {
    QString notExisting = QStringLiteral("DOES NOT EXISTS");
    QString notEqual = QStringLiteral("NOT EQUAL");
};

struct StructureComparison {
    QList<StructureDifference> differences;
    // True when a further difference was found after the limit: the list holds the first 500.
    bool cut = false;
};

// Turns CR LF, LF and lone CR into CR LF and ends the text with one, so that files from any
// system and an editor's text give the same records.
QString withCrLfLineEnds(const QString &text);

// Lists what `current` lacks or has in another form relative to `source`. Records of `current`
// missing from `source` are not reported.
StructureComparison compareStructures(const QString &source, const QString &current,
                                      const StructureCompareTexts &texts = {});

// The grid's text of a difference: its first line, followed by " ....." when it has more.
QString gridDifferenceText(const QString &text);

// The report: the header lines, then per difference a line of type, blank, name and two blanks
// and each line of its text after six blanks. Lines are joined by CR LF.
QStringList buildDifferenceReport(const QStringList &headerLines,
                                  const QList<StructureDifference> &differences);

}  // namespace quvo::admin
