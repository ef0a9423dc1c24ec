#pragma once
// The master-detail browser: up to three linked queries on the main session (a master, a
// detail that follows the master's current row by its primary key, and a second detail that
// follows either level above it), with input variables in the master, editing of queries that
// select ROWID, and query files (".mdq"). The rules that need no window are in
// masterDetailLogic.h.
#include "app/windowContext.h"
#include "sqldev/masterDetailLogic.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;

namespace oracle {
class TOracleDataSet;
}

namespace Ui {
class TfmMasterDetail;
}

namespace quvo {

class TThemedDBGrid;

class TfmMasterDetail : public QWidget {
    Q_OBJECT
public:
    explicit TfmMasterDetail(const WindowContext &context, QWidget *parent = nullptr);
    ~TfmMasterDetail() override;

    // What each level's last Execute used (master, detail I, detail II).
    sqldev::LevelQueries aQuerry;
    QStringList aQVariables;
    QString currMastCol;
    QString currWherePogoj;
    int currAction = 1;

    oracle::TOracleDataSet &dataSet(int level) const;

    void prepareLevel(int level);
    void tbD1Click();
    void tbD2Click();
    void tbD3Click();
    // Runs the level being edited; true when the master declared variables.
    bool runMasterQuery();
    void btMastExecuteClick();
    void tbCloseQueryClick();
    void closeLevel(int level);
    void BtKoloneClick();
    void buildLevelQuery(bool rebuild);
    void sgMastColClick(int row);
    void cbTabelaEnter();
    void cbMasterExit();
    // The master level's first key column; empty when the detail stays unlinked.
    QString linkDetailToMaster();
    void btRefreshClick();
    void spLiveClick();
    void tbSaveClick();
    void tbLoadClick();
    // False when the file could not be read whole (a message says so).
    bool loadMdqFile(const QString &path);
    void applyLoadedQueries();
    void tbClearClick();
    void tbGridClick();
    void spCommitClick();
    void spRollbackClick();
    void showDetailPanels();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyLanguage();
    void connectControls();
    bool guarded(const std::function<void()> &action);
    void fillOwners();
    void setTransactionButtons(bool on);
    void dataSetStateChanged();
    bool anyUpdatesPending() const;
    bool askAboutPendingUpdates();
    void declareVariables(const QStringList &names);
    void hideVariables();
    void openLevel(int level, const QString &query);
    TThemedDBGrid *grid(int level) const;

    std::unique_ptr<Ui::TfmMasterDetail> ui;
    WindowContext m_context;
    oracle::TOracleDataSet *quD[3];
    QLabel *laGet[3];
    QLineEdit *edGet[3];
    QString nizErrVar, nizTooMany, nizNoMaster, nizShortFile, nizPending;
};

}  // namespace quvo
