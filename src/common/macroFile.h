#pragma once
// The macro file: key macros (a "#" line whose second character is the key) and popup macros
// (a "/" line with the caption), each followed by its body lines. Reading it for the editors
// and reading and writing it for the settings window's grids need no window.
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QMenu;
class QObject;

namespace quvo {

// The file a macro file setting names: a name without a folder is in the settings folder;
// the case of an existing file's name need not match. Empty for an empty name.
QString macroFilePath(const QString &name);

// What the editors use: at most kMostKeyMacros key macros and kMostPopupMacros popup macros.
struct ParsedMacros {
    static constexpr int kMostKeyMacros = 50;
    static constexpr int kMostPopupMacros = 25;
    static constexpr int kMostCaptionLength = 50;

    QString keys;               // mcKeys: one character per key macro, in file order
    QStringList keyBodies;      // mcMacro: the k-th body belongs to the k-th key
    QStringList popupCaptions;  // mcMacroHeader
    QStringList popupBodies;    // stMacro

    bool isEmpty() const { return keys.isEmpty() && popupCaptions.isEmpty(); }
    // The body of the key macro of `key`; empty when `key` is no macro key.
    QString keyBody(QChar key) const;
};

// Parses the file's lines; body lines are joined with CR LF. A "#" line without a key is
// dropped with its body (it would shift every later key onto the wrong body), as are lines
// before the first header and the macros past the limits.
ParsedMacros parseMacros(const QStringList &lines);

// Adds one item per popup macro to `popup`, named "Macro" + its number from 1, captioned with
// the macro's caption and owned by `owner`; a click calls `clicked` with the macro's index.
void addMacroPopupItems(const ParsedMacros &macros, QMenu *popup, QObject *owner,
                        const std::function<void(int index)> &clicked);

// The settings window's view: every row, also those past the editors' limits, so a save
// loses nothing.
struct KeyMacroRow {
    QString key;
    QString body;  // lines joined with CR LF
};
struct PopupMacroRow {
    QString caption;
    QString body;
};
struct MacroFileRows {
    QVector<KeyMacroRow> keyMacros;
    QVector<PopupMacroRow> popupMacros;
};

MacroFileRows readMacroRows(const QStringList &lines);
// Key macros first, then popup macros, each header followed by its body's lines.
QStringList macroFileLines(const MacroFileRows &rows);

// A body line that a later read would take for a header ("#" or "/" first).
struct SplittingLine {
    bool popup = false;  // in a popup macro, else in a key macro
    int row = 0;         // 0-based row of its grid
    QString header;      // the macro's key or caption
    QString line;
};
QVector<SplittingLine> splittingLines(const MacroFileRows &rows);

}  // namespace quvo
