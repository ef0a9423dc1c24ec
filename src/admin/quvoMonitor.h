#pragma once
// The monitor window: the five-minute job that watches tablespaces, open transactions and long
// queries, its parameters, and the warnings and lists it records.
#include "admin/serverJobs.h"
#include "app/windowContext.h"
#include "oracle/oracleNavigator.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <memory>

namespace oracle {
class TOracleDataSet;
}

namespace Ui {
class TfmQuvoMonitor;
}

namespace quvo {

class TDBFieldEdits;

// The monitor job's first run: the next full five minutes after `hour`:`minute` of `day`, as
// "DD.MM.YYYY HH24:MI" (after 23:55 midnight of the next day).
QString monitorStartTime(const QDate &day, int hour, int minute);

class TfmQuvoMonitor : public QWidget {
    Q_OBJECT
public:
    explicit TfmQuvoMonitor(const WindowContext &context, QWidget *parent = nullptr);
    ~TfmQuvoMonitor() override;

    static const QString kStartGrant;
    static const QString kStartError;
    static const QString kKillUser;
    static const QString kKillMess;

    oracle::TOracleDataSet *quParam = nullptr;
    oracle::TOracleDataSet *quWarnings = nullptr;
    oracle::TOracleDataSet *quTrans = nullptr;
    oracle::TOracleDataSet *quLongQU = nullptr;

public slots:
    void FormActivate();
    void btJobRefreshClick();
    void btStartClick();
    void btStopClick();
    void btRefreshTransClick();
    void btOsveziDQClick();
    void btRFWarningsClick();

protected:
    bool event(QEvent *event) override;

private:
    bool guarded(const std::function<void()> &action);
    void showError(const QString &message);
    void showJob(const QStringList &values);
    void onParamClick(oracle::TNavigateBtn button);
    QString longQueryOrder() const;
    oracle::TOracleDataSet *listOf(const QString &sql);

    std::unique_ptr<Ui::TfmQuvoMonitor> ui;
    WindowContext m_context;
    ServerJobs m_jobs;
    TDBFieldEdits *m_edits = nullptr;
    TDBFieldEdits *m_memos = nullptr;
};

}  // namespace quvo
