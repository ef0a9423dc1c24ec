#pragma once
// The table-structure window: finds tables and columns of any schema and shows one table from
// every side (columns, indexes, constraints, triggers, references, dependencies, views, data),
// with a few repairs on the spot and a saved selection of tables. The rules that need no
// window are in tableStructure.h and tableTrees.h.
#include "admin/tableStructure.h"
#include "app/windowContext.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QPlainTextEdit;
class QTableWidget;
class QTreeWidgetItem;

namespace oracle {
class TOracleDataSet;
}

namespace Ui {
class TfmTableStru;
}

namespace quvo {

class TDBFieldEdits;

class TfmTableStru : public QWidget {
    Q_OBJECT
public:
    explicit TfmTableStru(const WindowContext &context, QWidget *parent = nullptr);
    ~TfmTableStru() override;

    QString currOwner;
    QString currTableName;
    bool p_viewAll = false;

    void btStruClick();
    void cbColClick();
    void btRefreshClick();
    // Makes `table` of the owner box's owner current, as moving in the table grid does.
    void chooseTable(const QString &table);
    // As a click on a table grid's cell: the table becomes current and the DATA page shows it.
    void dbgTablesCellClick();
    void pcTableChange();
    void cbDBLinkChange();

    void dropConstraint(int row);
    void switchConstraint(int row);
    void dropIndex(int row);
    void switchTrigger(bool enable);

    void btPrepareClick();
    void btDisableClick();
    void btEnableClick();
    void cbDropClick();

    // DATA page.
    void loadDataPage();
    void btWhereClick();
    void dataTitleClick(int column);
    void toggleColumnMark(int row);
    void storeMarkedColumns();

    // Selection.
    void spInsertClick();
    void spDeleteClick();
    void btSaveSelectedClick();
    void chooseSelectionEntry(QTreeWidgetItem *entry);
    void SpeedButton1Click();

    oracle::TOracleDataSet &dataSet() const { return *quData; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyLanguage();
    void connectControls();
    bool guarded(const std::function<void()> &action);
    void fillOwners();
    void probeViewSearch();
    void readDatabaseLinks();
    QString link() const;
    QString linked(const QString &view) const;
    void clearCaches();
    void tableChanged(const QString &table);
    void loadColumns(const QString &sortColumn);
    void loadIndexes();
    void fillGrid(QTableWidget *grid, const QList<QStringList> &rows);
    void loadConstraints();
    void loadTriggers();
    void loadReferences();
    void loadDependencies();
    void loadViews();
    void loadActivePage();
    // False after a failure, which it has shown.
    bool runDdl(const QString &statement, bool refresh);
    QString runScript(QPlainTextEdit *memo);
    void setEnDisCaptions();
    QStringList markedColumns() const;
    bool hasLobColumn() const;
    void openData();
    void showConstraintMenu(const QPoint &pos);
    void showIndexMenu(const QPoint &pos);
    void showTriggerMenu(const QPoint &pos);
    QTreeWidgetItem *selectedEntry() const;
    QTreeWidgetItem *addSelectionEntry(const admin::SelectionEntry &entry);
    void loadSelectionTree();
    void showViewMemo();
    void showTriggerBody();
    void showColumnDefault();
    void showCelMemo(int column);
    void hideCelMemo();
    void closeTriggers();

    std::unique_ptr<Ui::TfmTableStru> ui;
    WindowContext m_context;
    oracle::TOracleDataSet *quTables;
    oracle::TOracleDataSet *quColumns;
    oracle::TOracleDataSet *quTrigg;
    oracle::TOracleDataSet *quViews;
    oracle::TOracleDataSet *quData;
    QString ctConstraints, ctIndexes, ctTriggers, ctViews, ctReferences, ctDependencies, ctTabCol, ctData;
    QStringList bDbaLinks_user;
    QString statTastGrCol;
    int svHeightCelMemo = 89;
    QPointer<TDBFieldEdits> m_celMemoField;  // binds the memo to its column while it is shown
    QWidget *m_lastPage = nullptr;
    QString m_dataStatement;  // the DATA page's statement without its filter
    bool m_lobRetried = false;

    QString nizDrop, nizCreate, nizDisable, nizEnable, nizBack, nizSucc, nizUnSucc;
};

}  // namespace quvo
