#pragma once
// A data set's rows as text lines, as the work sheet writes its grid into the output memo.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace oracle {
class TOracleDataSet;
}

namespace quvo {

// Every row from the first as one line: the display texts of `fields` joined by `separator`.
// The views hear nothing while the rows are read; the data set is left after its last row.
QStringList dataSetRowLines(oracle::TOracleDataSet &dataSet, const QVector<int> &fields, const QString &separator);
// The same lines as UTF-8, each ended by `lineEnd`, added to the end of `into`; a line break
// within a value ends a line there too (as a file of the lines read back would split it).
void appendDataSetRowBytes(QByteArray &into, oracle::TOracleDataSet &dataSet, const QVector<int> &fields,
                           const QString &separator, const QByteArray &lineEnd);

}  // namespace quvo
