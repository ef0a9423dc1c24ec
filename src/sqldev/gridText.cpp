#include "sqldev/gridText.h"

#include "oracle/oracleDataSet.h"
#include "sqldev/workSheetLogic.h"

#include <QStringList>

namespace quvo {

namespace {

// Views are told of the rows again however the reading ends.
class ControlsDisabled {
public:
    explicit ControlsDisabled(oracle::TOracleDataSet &dataSet) : m_dataSet(dataSet) { m_dataSet.DisableControls(); }
    ~ControlsDisabled() { m_dataSet.EnableControls(); }
    ControlsDisabled(const ControlsDisabled &) = delete;
    ControlsDisabled &operator=(const ControlsDisabled &) = delete;

private:
    oracle::TOracleDataSet &m_dataSet;
};

}  // namespace

QStringList dataSetRowLines(oracle::TOracleDataSet &dataSet, const QVector<int> &fields, const QString &separator)
{
    const ControlsDisabled quiet(dataSet);
    dataSet.FetchAll();
    QStringList lines;
    lines.reserve(dataSet.RecordCount());
    QStringList values;
    values.reserve(fields.size());
    for (int row = 0; row < dataSet.RecordCount(); ++row) {
        values.clear();
        for (int field : fields)
            values << dataSet.RowText(row, field).toString();
        lines << gridTextRow(values, separator);
    }
    dataSet.Last();  // on the last row, at the end, as a walk through the rows leaves it
    return lines;
}

}  // namespace quvo
