#pragma once
// The cube window: the nightly data-warehouse load of one company as a server job, its latest
// run with progress and a stop request, and the run history on the warehouse (link KELMAR).
#include "admin/serverJobs.h"
#include "app/windowContext.h"
#include "oracle/oracleQuery.h"

#include <QWidget>

#include <functional>
#include <memory>

class QTimer;

namespace oracle {
class TOracleDataSet;
}

namespace Ui {
class TfmKocka;
}

namespace quvo {

// How the window shows a run by its STATUS, DELNOIZVEDENO and USTAVIPROCES.
struct CubeRunView {
    QString text;                 // edStatus
    bool running = false;         // shows the current step and progress, refreshes itself
    bool stopRequestable = false; // the stop-request button is shown
    bool finished = false;        // ends the automatic refresh
};
CubeRunView cubeRunView(const QString &status, const QString &partly, const QString &stopRequested);

class TfmKocka : public QWidget {
    Q_OBJECT
public:
    explicit TfmKocka(const WindowContext &context, QWidget *parent = nullptr);
    ~TfmKocka() override;

    static const QString kStartGrant;
    static const QString kStartQuestion;
    static const QString kAlreadyRunning;
    static const QString kStartFailed;
    static const QString kOwnerOnly;
    static const QString kStopQuestion;
    static const QString kStopped;
    static const QString kNotStopped;

    int nJobZadnji = 0;
    bool p_jobFailure = false;
    QTimer *tiPipe = nullptr;
    QTimer *tiOsvezi = nullptr;
    oracle::TOracleDataSet *quZgodovina = nullptr;

public slots:
    void refreshJob();
    void btStartClick();
    void btStopJobClick();
    void btRZadnjiClick();
    void btUstaviProcesClick();
    void tiPipeTimer();
    // The latest run every ten seconds while the automatic refresh is on.
    void tiOsveziTimer();
    void btRefreshZgodClick();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool guarded(const std::function<void()> &action);
    void formCreate();
    void readLatestRun();
    void setProcessStatus(const QString &status, const QString &partly, const QString &step);
    void markBrokenRun();
    void cbAutoOsveziClick(bool ticked);

    std::unique_ptr<Ui::TfmKocka> ui;
    WindowContext m_context;
    ServerJobs m_jobs;
    oracle::TOracleQuery m_pipe;  // keeps its progress text from one tick to the next
    QString m_latestStatus;
};

}  // namespace quvo
