#pragma once
// The work sheet: one SQL statement at a time on a worker thread, its rows in a grid, its
// output or its error with the failing spot marked; the last statements in a ring and on the
// server, the plan, the session statistics, Commit and Rollback, and an own logon.
#include "app/mainOps.h"
#include "app/windowContext.h"
#include "common/textFile.h"
#include "sqldev/workSheetLogic.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class QMenu;
class QThread;
class QTreeWidgetItem;

namespace oracle {
class TDBMS_Output;
class TOracleDataSet;
class TOracleDataSetModel;
class TOracleQuery;
class TOracleSession;
}  // namespace oracle

namespace quvo {
class KeyMacroFilter;
}

namespace Ui {
class TfmWorkSheet;
}

// What a sheet asks of the program around it, beyond its window context.
struct WorkSheetHost {
    // Shows the logon dialog for `session` over `sheet`, whose caption gets the logon after
    // `baseCaption`; true when the session is logged on afterwards.
    std::function<bool(oracle::TOracleSession &session, QWidget *sheet, const QString &baseCaption)> logOn;
    // The major Oracle version of `session`.
    std::function<QString(oracle::TOracleSession &session)> oracleVersion;
    // Sets the program's date format on `session`.
    std::function<void(oracle::TOracleSession &session)> applyDateFormat;
    // The next number of the program's own sessions ("ORA_TMP" + number).
    std::function<int()> nextSessionNumber;
    // The sheet's number (the main window's count of sheets when it was made) and its end.
    int sheetNumber = 0;
    std::function<void(int sheetNumber)> sheetClosed;
    // The Oracle version of the main session.
    QString mainOracleVersion;
    // The picture viewer of a binary or text column of the grid; shown modally. Tests answer
    // it without a person.
    std::function<void(QWidget *viewer)> showViewer;
};

class TfmWorkSheet : public QMainWindow, public quvo::TransactionHolder {
    Q_OBJECT
public:
    TfmWorkSheet(const quvo::WindowContext &context, WorkSheetHost host, QWidget *parent = nullptr);
    ~TfmWorkSheet() override;

    QString ORACLEVersion;
    QString sCaption;
    int ORACLESid = -1;
    int WorkStevec = 0;

    bool jeVTransakciji(const QString &database) const override;
    // Whether a statement runs now.
    bool running() const { return m_worker != nullptr; }
    // The session the sheet works on.
    oracle::TOracleSession &session() const { return *currDataBase; }
    oracle::TOracleDataSet *gridDataSet() const { return quDynWork; }
    const quvo::StatementRing &ring() const { return m_ring; }

signals:
    // A run ended (its page shows).
    void runFinished();

public slots:
    void spExeClick();
    void spBackClick();
    void spNextClick();
    void spSaveHistClick();
    void mmHistoryClick();
    void spUpdateHistClick();
    void spDeleteHistClick();
    void spExplainClick();
    void mmStatisticsClick();
    void mmStatisticsViewClick();
    void btCommitClick();
    void btRollbackClick();
    void mmQueryAllRecordsClick();
    void mmQueryByExampleClick();
    void mmConnectClick();
    void mmDisconnectClick();
    void LargeRBONLINEClick();

    // Editing aids.
    void insertMacroText(bool newLine, const QString &text);
    void pmWorkMacrosClick(int index);
    void btLiveClick();
    void Open2Click();
    void Save2Click();
    void SaveAs1Click();
    void spClearMemoClick();
    void spClearClick();
    void spConvertToAsciiClick();
    void ConvertStringLiteral1Click();
    void ExecuteFunction1Click();
    void btRefreshClick();
    void tvSQLClick(QTreeWidgetItem *node);
    void btInsertClick();
    void PrepareSelectStatement1Click();
    void cbTabelaEnter();
    void cbTabelaChange();
    void sgColumnsClick(int row, int column);
    void btStavekClick();
    void Help1Click();
    void shHelpHintClick();
    void spSelExpClick();
    void dbgSelectTitleClick(int column);
    void miAdjustColumnsClick();
    void dbgSelectDblClick();

public:
    QString currentFile;
    // The output memo's own file, asked for on its first save.
    QString currentOutputFile;
    quvo::KeyMacroFilter *keyMacros() const { return m_keyMacros; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct Texts;
    struct RunOutcome {
        bool failed = false;
        int line = 0;
        int position = 0;
        QString message;
        qint64 rowsProcessed = 0;
    };
    using Counters = std::array<qint64, 5>;

    void FormCreate();
    void FormActivate();
    void setLanguageTexts();
    void connectControls();
    void createDataSets();
    void pointDataSetsAt(oracle::TOracleSession &session);
    void setErrorQuery(const QString &version);
    void readSessionId();
    void enableServerOutput(oracle::TOracleSession &session, int bytes);

    // Running one statement.
    bool startRun();
    void breakRun();
    // Breaks the run and waits for the worker to end.
    void stopWorker();
    void startQuery(const quvo::ClassifiedStatement &kind, const QString &statement);
    void startStatement(const QString &statement);
    void runOnWorker(std::function<void()> work);
    void workerFinished();
    void finishQuery();
    void finishStatement();
    bool showCompileErrors();
    void readServerOutput();
    void afterExecute();
    void showErrorPosition(int line, int position, const QString &message);
    void showElapsedTime(bool withMilliseconds);
    void tiCasTimer();
    void attachGridModel(bool attach);
    void setSessionActionsEnabled(bool enabled);
    void releaseExecute();

    // History, plan, statistics.
    void loadHistory();
    bool loadHistoryOnce();
    bool execTmpStatement(oracle::TOracleQuery &query);
    QString explainStatementId() const;
    bool readSessionIO(Counters &counters);
    void showStatistics();
    void showPageOfLastRun();
    void setTransactionButtons(bool on);
    void dsDynWorkDataChange();
    void oNavigatorClick(int button);
    void dsHistoryDataChange();
    int selectedHistorySlot() const;
    QString historyOwner() const;

    // Commit or roll back what the session and the grid hold, as the user answers.
    void askAndEndTransaction();
    void commitAll();
    void rollbackAll();
    bool gridEditsPending() const;

    // Editing aids.
    void createEditingAids();
    void setEditingAidTexts();
    void setCurrentFile(const QString &name);
    bool outputMemoFocused() const;
    void saveEditor(const QString &fileName);
    void saveOutputMemo(const QString &fileName);
    void saveMemoUnicode(const QString &text, const QString &fileName);
    QString askFileToSave();
    void clearTreeChildren(QTreeWidgetItem *node);
    void fillArgumentGrid(const QString &owner, const QString &objectName, const QString &package);
    void showMemoRow();
    void dbmMemoChange();
    oracle::TOracleQuery *builderQuery(const QString &text, const QStringList &variables);

    bool guarded(const std::function<void()> &action);
    void restoreAfterFailure();
    void showPage(QWidget *page);
    QAction *mainAction(const QString &name) const;

    std::unique_ptr<Ui::TfmWorkSheet> ui;
    std::unique_ptr<Texts> m_texts;
    const quvo::WindowContext m_context;
    WorkSheetHost m_host;

    oracle::TOracleSession *currDataBase = nullptr;
    oracle::TOracleSession *tmpDataBase = nullptr;
    oracle::TOracleDataSet *quDynWork = nullptr;
    oracle::TOracleDataSetModel *m_gridModel = nullptr;
    oracle::TOracleQuery *quDynQuery = nullptr;
    oracle::TOracleQuery *quGetTime = nullptr;
    oracle::TOracleQuery *quError = nullptr;
    oracle::TOracleQuery *quSid = nullptr;
    oracle::TOracleQuery *quTmp = nullptr;
    oracle::TOracleQuery *quExplain = nullptr;
    oracle::TOracleQuery *quStat = nullptr;
    oracle::TOracleDataSet *quHistory = nullptr;
    oracle::TOracleDataSetModel *m_historyModel = nullptr;
    oracle::TDBMS_Output *m_serverOutput = nullptr;

    bool lSelect = false;
    bool lUpdate = false;
    bool lDelete = false;
    bool lInsert = false;
    bool lError = false;
    bool pTipkaF9 = false;
    QString zadnjiEkran;
    QDateTime dtOra;
    QElapsedTimer currdt;
    QString sUserCaption;
    QTimer tiCas;

    quvo::StatementRing m_ring;
    Counters m_before{};
    bool m_statisticsOn = true;

    // The run in progress.
    QThread *m_worker = nullptr;
    RunOutcome m_outcome;
    bool m_queryRun = false;
    QStringList m_runLines;  // the editor's lines when the run started
    int m_statementFirstLine = 0;

    // Editing aids.
    quvo::KeyMacroFilter *m_keyMacros = nullptr;
    QMenu *pmWorkMacros = nullptr;
    QWidget *m_lastFocusedMemo = nullptr;
    quvo::TextFileContent m_editorFileForm;  // how the editor's file was stored
    QTreeWidgetItem *tnProc = nullptr;
    QTreeWidgetItem *tnFunc = nullptr;
    QTreeWidgetItem *tnPck = nullptr;
    QTreeWidgetItem *m_callNode = nullptr;  // the node the argument grid belongs to
    bool firstTimeFunc = true;
    int m_memoColumn = -1;  // the grid column the memo under the grid shows
    bool m_showingMemo = false;
    oracle::TOracleQuery *quObjekti = nullptr;
    oracle::TOracleQuery *quPackages = nullptr;
    oracle::TOracleQuery *quInOut = nullptr;
    oracle::TOracleQuery *quTables = nullptr;
    oracle::TOracleQuery *quTabCol = nullptr;
};
