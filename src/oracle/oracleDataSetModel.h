#pragma once
#include "oracle/driver.h"
#include "oracle/oracleDataSet.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>

namespace oracle {


// A table model over a data set for QTableView. Rows come from the data set's buffer; the view
// asks for more through canFetchMore/fetchMore, one read buffer at a time, so a large result
// is read only as far as the user scrolls. Edits go through the data set (edit, set, post).
// NULL shows as no text (NullRole tells it apart from an empty string), dates in the session's
// date format, RAW as hexadecimal digits, BLOB and LONG RAW as their type name.
class TOracleDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Roles { ValueRole = Qt::UserRole, NullRole };

    explicit TOracleDataSetModel(TOracleDataSet *dataSet, QObject *parent = nullptr);

    TOracleDataSet *DataSet() const { return m_dataSet; }

    // A view asks for an index per cell it shows: made here without asking the row and column
    // counts through virtual calls.
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    QString LastError() const { return m_lastError; }

    // The title a field's column shows instead of the field's name (a persistent field's
    // display label); kept over closing and opening the data set.
    void SetDisplayLabel(const QString &fieldName, const QString &label);
    // The most characters a field's cells show (a persistent field's size); kept over closing
    // and opening the data set.
    void SetDisplaySize(const QString &fieldName, int characters);

signals:
    void errorOccurred(const QString &message);

private:
    void resetFromDataSet();
    void applyDisplaySizes();
    void syncRowCount();
    void recordInserted(int row);
    void recordRemoved(int row);
    void recordChanged(int row);
    QString cellText(const QVariant &value, int column) const;
    QVariant displayText(int row, int column) const;
    bool editCell(int row, int column, const QVariant &value);

    QPointer<TOracleDataSet> m_dataSet;
    QVector<ColumnDescription> m_columns;
    int m_rowCount = 0;
    // The batch of rows the view reads now, without the data set's lock (one per batch).
    mutable FetchedBlockView m_block;
    QString m_lastError;
    QHash<QString, QString> m_displayLabels;  // by upper-case field name
    QHash<QString, int> m_displaySizes;       // by upper-case field name
    QVector<int> m_columnSizes;               // per column, 0 where the text is whole
};

}  // namespace oracle
