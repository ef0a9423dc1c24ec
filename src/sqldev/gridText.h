#pragma once
// A data set's rows as text lines, as the work sheet writes its grid into the output memo.
#include <QString>
#include <QVector>

namespace oracle {
class TOracleDataSet;
}

namespace quvo {

// Every row from the first, the display texts of `fields` joined by `separator`, each line
// ended by a line feed. The views hear nothing while the rows pass; the data set is left
// after its last row.
QString dataSetRowsText(oracle::TOracleDataSet &dataSet, const QVector<int> &fields, const QString &separator);

}  // namespace quvo
