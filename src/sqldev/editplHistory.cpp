#include "sqldev/editplHistory.h"

#include "common/iniFile.h"

#include <algorithm>

namespace quvo {

namespace {

const QString kMissing = QStringLiteral("X");

QString historyKey(int number)
{
    return QStringLiteral("HFILE") + QString::number(number);
}

}  // namespace

const QString FileHistory::kSection = QStringLiteral("EDITPL");

QString historyStamp(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"));
}

Tdatoteke parseHistoryValue(const QString &value)
{
    const qsizetype first = value.indexOf(QLatin1Char('/'));
    const qsizetype last = value.lastIndexOf(QLatin1Char('/'));
    if (first < 0)
        return {value, {}, {}};
    if (first == last)
        return {value.left(first), value.mid(first + 1), {}};
    return {value.left(first), value.mid(first + 1, last - first), value.mid(last + 1)};
}

QString historyValue(const Tdatoteke &entry)
{
    QString folder = entry.dir;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return entry.ime + QLatin1Char('/') + folder + entry.datumUra;
}

void FileHistory::load(const IniFile &ini)
{
    aDatoteke.clear();
    for (int number = 1; number <= kEntries; ++number) {
        const QString value = ini.readString(kSection, historyKey(number), kMissing);
        if (value == kMissing)
            break;
        aDatoteke.append(parseHistoryValue(value));
    }
    sort();
}

void FileHistory::save(IniFile &ini)
{
    ini.eraseSection(kSection);
    sort();
    for (int index = 0; index < aDatoteke.size(); ++index)
        ini.writeString(kSection, historyKey(index + 1), historyValue(aDatoteke.at(index)));
}

void FileHistory::add(const QString &name, const QString &folder, const QString &stamp)
{
    for (Tdatoteke &entry : aDatoteke) {
        if (entry.ime == name && entry.dir == folder) {
            entry.datumUra = stamp;
            return;
        }
    }
    if (aDatoteke.size() < kEntries) {
        aDatoteke.append({name, folder, stamp});
        return;
    }
    // The first of the oldest goes.
    const auto oldest = std::min_element(aDatoteke.begin(), aDatoteke.end(),
                                         [](const Tdatoteke &a, const Tdatoteke &b) { return a.datumUra < b.datumUra; });
    *oldest = {name, folder, stamp};
}

void FileHistory::remove(int index)
{
    if (index >= 0 && index < aDatoteke.size())
        aDatoteke.removeAt(index);
    sort();
}

QStringList FileHistory::listItems() const
{
    QStringList items;
    for (const Tdatoteke &entry : aDatoteke)
        items << entry.ime.toUpper().chopped(qMin<qsizetype>(4, entry.ime.size())) + QString(9, QLatin1Char(' ')) + entry.dir;
    return items;
}

void FileHistory::sort()
{
    std::stable_sort(aDatoteke.begin(), aDatoteke.end(),
                     [](const Tdatoteke &a, const Tdatoteke &b) { return a.datumUra > b.datumUra; });
}

}  // namespace quvo
