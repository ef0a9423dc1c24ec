#include "common/macroFile.h"

#include "common/paths.h"
#include "common/settingsFolder.h"

#include <QAction>
#include <QDir>
#include <QMenu>

namespace quvo {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool opensKeyMacro(const QString &line)
{
    return line.startsWith(QLatin1Char('#'));
}

bool opensPopupMacro(const QString &line)
{
    return line.startsWith(QLatin1Char('/'));
}

void appendBodyLine(QString &body, bool &first, const QString &line)
{
    if (!first)
        body += kCrLf;
    body += line;
    first = false;
}

QStringList bodyLines(const QString &body)
{
    return body.split(kCrLf);
}

}  // namespace

QString macroFilePath(const QString &name)
{
    if (name.isEmpty())
        return {};
    const QString path = QDir::isAbsolutePath(name) ? name : joinPath(settingsFolder(), name);
    return findPathCaseInsensitive(path);
}

QString ParsedMacros::keyBody(QChar key) const
{
    const int index = keys.indexOf(key);
    return index < 0 ? QString() : keyBodies.at(index);
}

ParsedMacros parseMacros(const QStringList &lines)
{
    ParsedMacros macros;
    QString *body = nullptr;  // the macro opened last, if it is kept
    bool first = true;
    for (const QString &line : lines) {
        if (opensKeyMacro(line)) {
            body = nullptr;
            if (line.size() >= 2 && macros.keys.size() < ParsedMacros::kMostKeyMacros) {
                macros.keys += line.at(1);
                macros.keyBodies.append(QString());
                body = &macros.keyBodies.last();
            }
            first = true;
        } else if (opensPopupMacro(line)) {
            body = nullptr;
            if (macros.popupCaptions.size() < ParsedMacros::kMostPopupMacros) {
                macros.popupCaptions.append(line.mid(1, ParsedMacros::kMostCaptionLength));
                macros.popupBodies.append(QString());
                body = &macros.popupBodies.last();
            }
            first = true;
        } else if (body) {
            appendBodyLine(*body, first, line);
        }
    }
    return macros;
}

void addMacroPopupItems(const ParsedMacros &macros, QMenu *popup, QObject *owner,
                        const std::function<void(int index)> &clicked)
{
    for (int index = 0; index < macros.popupCaptions.size(); ++index) {
        auto *item = new QAction(macros.popupCaptions.at(index), owner);
        item->setObjectName(QStringLiteral("Macro") + QString::number(index + 1));
        QObject::connect(item, &QAction::triggered, owner, [clicked, index] { clicked(index); });
        popup->addAction(item);
    }
}

MacroFileRows readMacroRows(const QStringList &lines)
{
    MacroFileRows rows;
    QString *body = nullptr;
    bool first = true;
    for (const QString &line : lines) {
        if (opensKeyMacro(line)) {
            rows.keyMacros.append({line.mid(1, 1), QString()});
            body = &rows.keyMacros.last().body;
            first = true;
        } else if (opensPopupMacro(line)) {
            rows.popupMacros.append({line.mid(1), QString()});
            body = &rows.popupMacros.last().body;
            first = true;
        } else if (body) {
            appendBodyLine(*body, first, line);
        }
    }
    return rows;
}

QStringList macroFileLines(const MacroFileRows &rows)
{
    QStringList lines;
    for (const KeyMacroRow &row : rows.keyMacros)
        lines << QLatin1Char('#') + row.key << bodyLines(row.body);
    for (const PopupMacroRow &row : rows.popupMacros)
        lines << QLatin1Char('/') + row.caption << bodyLines(row.body);
    return lines;
}

QVector<SplittingLine> splittingLines(const MacroFileRows &rows)
{
    QVector<SplittingLine> found;
    auto check = [&found](bool popup, int row, const QString &header, const QString &body) {
        for (const QString &line : bodyLines(body))
            if (opensKeyMacro(line) || opensPopupMacro(line))
                found.append({popup, row, header, line});
    };
    for (int row = 0; row < rows.keyMacros.size(); ++row)
        check(false, row, rows.keyMacros.at(row).key, rows.keyMacros.at(row).body);
    for (int row = 0; row < rows.popupMacros.size(); ++row)
        check(true, row, rows.popupMacros.at(row).caption, rows.popupMacros.at(row).body);
    return found;
}

}  // namespace quvo
