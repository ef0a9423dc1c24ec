#pragma once
// The audit server window: starts, stops and kills the audit server job, switches the
// "Auditing" parameter, lists the audit tables with their triggers and enables or disables
// every audit trigger at once.
#include "admin/auditServer.h"
#include "admin/jobPanel.h"
#include "admin/serverJobs.h"
#include "app/windowContext.h"
#include "common/dmUser.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class TfmAudit;
}

namespace quvo {

// The window's messages in the language of its creation.
struct AuditTexts {
    QString nizStartGrant;
    QString nizStartError;
    QString nizStopError;
    QString nizKillUser;
    QString nizKillJobYes;
    QString nizKillJobNo;
};
AuditTexts auditTexts(bool slovene, const QString &logonUser);

class TfmAudit : public QWidget {
    Q_OBJECT
public:
    explicit TfmAudit(const WindowContext &context, QWidget *parent = nullptr);
    ~TfmAudit() override;

    static const QString kSaveNeedsLogin;

    QTimer tiRefreshJobs;
    bool p_jobFailure = false;

public slots:
    void FormActivate();
    void btStartClick();
    void btStopClick();
    void btStopJobClick();
    void btJobRefreshClick();
    void btChangeAuditClick();
    void btRefreshClick();
    void btEnableTriggClick();
    void btDisableTriggClick();
    void refreshJobPanel();
    void countAuditTriggers();

protected:
    TfmAudit(const WindowContext &context, JobForm form, QWidget *parent);

    virtual void stopServerJob(const QString &actor, const QString &reason);
    void stopAndLog(const std::function<void()> &stop, const QString &actor,
                    const QString &reason);

    bool event(QEvent *event) override;

    JobForm m_form;
    ServerJobs m_jobs;
    std::unique_ptr<ServerJobPanel> m_panel;

private:
    bool guarded(const std::function<void()> &action);
    void showText(const QString &text);
    void applyLanguage();
    void connectHandlers();
    void loadAuditingParam();
    void saveAuditingParam();
    void setAuditTriggersState(const QString &stateWord);

    std::unique_ptr<Ui::TfmAudit> ui;
    WindowContext m_context;
    oracle::TOracleSession &m_session;
    TdmUsers FdmUser;
    AuditServer m_audit;
    AuditTexts m_texts;
    ActivationGuard m_activation;
};

// The scheduler form (Oracle above 18): the job ZELK.AUDIT_JOB.
class TfmAuditOra19 : public TfmAudit {
    Q_OBJECT
public:
    explicit TfmAuditOra19(const WindowContext &context, QWidget *parent = nullptr);

protected:
    void stopServerJob(const QString &actor, const QString &reason) override;
};

}  // namespace quvo
