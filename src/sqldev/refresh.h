#pragma once
// The table refresher: gathers the choices for bringing one table in line with another (read
// through a database link when one is chosen), generates the refresh block (refreshLogic.h)
// and runs it on a session of its own in a worker thread, while the window follows the
// block's progress through a database pipe on the main session. A refresh file holds the
// choices for several tables and runs them one after another.
#include "app/windowContext.h"
#include "sqldev/refreshLogic.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class QThread;
class QMimeData;

namespace oracle {
class TOracleQuery;
class TOracleSession;
}  // namespace oracle

namespace Ui {
class TfmRefresh;
}

namespace quvo {

// What a file run ended with, handed to whoever waits for it (the batch's REFRESH line).
struct RefreshFileOutcome {
    bool failed = false;  // a block was listed on the "Script Errors" page, or the file was not read
};

class TfmRefresh : public QWidget {
    Q_OBJECT
public:
    explicit TfmRefresh(const WindowContext &context, QWidget *parent = nullptr);
    ~TfmRefresh() override;

    // False while any refresher runs a block: the main window must not close then.
    static bool mayMainWindowClose();

    QStringList Skripte;
    QString runSkripta;
    bool runScript = false;
    bool commitStat = false;
    std::atomic<bool> SQLNapaka{false};
    QString SQLErr;

    oracle::TOracleSession *osOracleThread = nullptr;

    void btRefreshClick();
    void btSkriptClick();
    void btRunSkriptClick();
    void btCommitClick();
    void btRollbackClick();
    void readRefreshScript(const QString &path);
    // Runs a refresh file named by the batch (found without regard to case) as "Run skript"
    // runs a chosen one; returns when the file run has ended.
    RefreshFileOutcome runRefreshFile(const QString &path);
    void loadTableColumns();
    bool isRunning() const { return m_running; }
    // Whether the block's worker thread runs now.
    bool workerRunning() const;
    // A column name of the grid dropped on the key list or on the sequence field.
    bool dropColumn(QWidget *target, const QMimeData &data);

signals:
    // A file run has ended (REFRESH waits for it).
    void fileRunEnded(const quvo::RefreshFileOutcome &outcome);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectControls();
    void setUpGrid();
    void logOnOwnSession();
    bool guarded(const std::function<void()> &action);
    void fillUsers();
    void fillLinks();
    void cbDBLDestChange();
    void cbUserSourceChange();
    void cbUserDestChange();
    void cbSequenceClick();
    void cbTableDestExit();
    void gridClicked(int row, int column);
    void startColumnDrag(int row);
    QString linkSuffix() const;
    QStringList listOf(const QString &sql, const QList<QPair<QString, QString>> &binds,
                       oracle::TOracleSession *session = nullptr);
    QString refreshedTable() const;
    QString readTable() const;

    bool prepareRefresh(bool generateOnly, bool pipe);
    bool choicesComplete();
    QString refusedValue(const RefreshChoices &choices);
    bool exists(const QString &sql, const QList<QPair<QString, QString>> &binds);
    RefreshChoices gatheredChoices(bool pipe) const;
    void runRefreshBlock(const RefreshChoices &choices);
    void resetForRun();
    void setButtonsEnabled(bool enabled);

    // The run (progress through the pipe).
    void startExecThread(const QString &block);
    void pollRefreshPipe(const QString &pipeName, bool refreshBlock);
    bool waitForWorker();
    void removePipe(const QString &pipeName);
    void showPipeMessage(const QString &message);
    void showRefreshError(const QString &error);
    void updateTransactionButtons();
    void clearCounters();
    void showPage(QWidget *page);
    void appendError(const QString &text);

    // Refresh files.
    void runFileBlock(const RefreshFileBlock &block);
    void applyFileEntry(const RefreshFileEntry &entry);
    void noteScriptError(const QString &detail = {});
    void runScriptTable();

    std::unique_ptr<Ui::TfmRefresh> ui;
    WindowContext m_context;
    oracle::TOracleSession &m_session;  // osOracle
    oracle::TOracleQuery *quDyn = nullptr;
    QTimer tmColumns;
    QThread *m_worker = nullptr;
    bool m_running = false;
    bool m_fileFailed = false;
    RefreshFileOutcome m_fileOutcome;
    int m_dragRow = -1;
    QPoint m_dragStart;
};

}  // namespace quvo
