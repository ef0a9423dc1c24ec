#pragma once
// The locking server window: starts, stops and kills the locking (semaphore) server job,
// lists the current semaphores and alarms and edits the locking parameters.
#include "admin/jobPanel.h"
#include "admin/lockHistory.h"
#include "admin/serverJobs.h"
#include "app/windowContext.h"
#include "common/dmUser.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractItemDelegate;

namespace oracle {
class TOracleDataSet;
class TOracleDataSetModel;
class TOracleSession;
}  // namespace oracle

namespace Ui {
class TfmLock;
}

namespace quvo {

// The window's messages in the language of its creation.
struct LockTexts {
    QString nizStartGrant;
    QString nizStartError;
    QString nizStopError;
    QString nizKillUser;
    QString nizKillJobYes;
    QString nizKillJobNo;
    QString nizKillSessionYes;
    QString nizKillSessionNo;
    QString nizJobFailure;
    QString nizJobQueue;
    QString nizWrongDate;
    QString nizPrepare;
};
LockTexts lockTexts(bool slovene, const QString &logonUser);

class TfmLock : public QWidget {
    Q_OBJECT
public:
    explicit TfmLock(const WindowContext &context, QWidget *parent = nullptr);
    ~TfmLock() override;

    static const QString kSaveNeedsLogin;
    static const QString kMinimumDuration;

    oracle::TOracleDataSet *quList = nullptr;     // semaphores or alarms
    oracle::TOracleDataSet *quLocking = nullptr;  // the locking-mode rows
    oracle::TOracleDataSet *quLog = nullptr;      // the request history
    QTimer tiRefreshJobs;
    bool p_jobFailure = false;

public slots:
    void FormActivate();
    void btStartClick();
    void btStopClick();
    void btStopJobClick();
    void btKillSessionClick();
    void btJobRefreshClick();
    void btRefreshClick();
    void RefreshSemAlm();
    void btListClick();
    void btCloseConnClick();
    void btCheckResultsClick();
    void rbSemaphorClick();
    void pcListChange();
    void btSaveParamClick();
    void edDurationTimeExit();
    void btChangeJobClick();
    void btNazajClick();
    void refreshJobPanel();
    // The history page.
    void btLRefreshClick();
    void rbLSemaphorClick();
    void dbgLogDblClick();
    void spPrintClick();
    void btListOpenClick();
    void btDetStatClick();
    void btLogDeleteClick();
    void btTruncateTableClick();

protected:
    TfmLock(const WindowContext &context, JobForm form, QWidget *parent);

    virtual void stopServerJob(const QString &actor, const QString &reason);
    virtual void killServerSession(const QString &actor, const QString &reason);
    void stopAndLog(const std::function<void()> &stop, const QString &actor,
                    const QString &reason);

    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    JobForm m_form;
    ServerJobs m_jobs;

private:
    void enterResultsPage();
    bool guarded(const std::function<void()> &action);
    bool askYesNo(const QString &text);
    void showNotice(const QString &text);
    void showText(const QString &text);
    void applyLanguage();
    void connectHandlers();
    void setColumnTitles();
    void hideLockingColumns();
    void readServerSession();
    void readServerVersion();
    QString semaphoreStatement(const QStringList &users, const QStringList &connections) const;
    void openAlarmList();
    void openSemaphoreList();
    void loadParam();
    QString paramValue(const QString &attribute);
    void saveParam(const QString &attribute, const QString &value);
    void saveParamById(const QString &value, qlonglong sifra107);
    void saveLockingModeRows();
    void refreshJobQueueParam();
    void quLockingRowPosted(int row);
    void setDefaultTimeFrom();
    void openHistory();
    class ResultsWriter;
    void showResults(const QString &text, QWidget *backTo);
    bool historyShown();

    std::unique_ptr<Ui::TfmLock> ui;
    WindowContext m_context;
    oracle::TOracleSession &m_session;
    TdmUsers FdmUsers;
    LockTexts m_texts;
    oracle::TOracleDataSetModel *m_listModel = nullptr;
    oracle::TOracleDataSetModel *m_lockingModel = nullptr;
    oracle::TOracleDataSetModel *m_logModel = nullptr;
    QAbstractItemDelegate *m_modeDelegate = nullptr;
    QStringList FLockingModeParams;
    QWidget *p_lastTab = nullptr;
    bool m_timestampDates = false;
    qlonglong m_serverSid = 0;
    qlonglong m_serverSerial = 0;
    bool m_hasServerSession = false;
    ActivationGuard m_activation;
    std::unique_ptr<ServerJobPanel> m_panel;
    bool m_checkingDuration = false;
};

// The scheduler form (Oracle above 18): the job ZELK.LOCK_JOB.
class TfmLockOra19 : public TfmLock {
    Q_OBJECT
public:
    explicit TfmLockOra19(const WindowContext &context, QWidget *parent = nullptr);

protected:
    void stopServerJob(const QString &actor, const QString &reason) override;
};

}  // namespace quvo
