#include "admin/serverJobs.h"

#include "common/IDialogs.h"
#include "common/dialogService.h"
#include "oracle/oracleQuery.h"

namespace quvo {

namespace {

QString quoted(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''"))
           + QLatin1Char('\'');
}

void run(oracle::TOracleSession &session, const QString &sql)
{
    oracle::TOracleQuery query;
    query.SetSession(&session);
    query.SQL.SetText(sql);
    query.Execute();
}

QString dbmsJobStart(const ServerJob &job)
{
    // dba_jobs, the view the panel shows: a server another user submitted counts too.
    return QStringLiteral(
               "declare ret number; job binary_integer; begin "
               "select count(*) INTO ret from dba_jobs where upper(what) like :pattern; "
               "if ret > 0 then :rez := 'NOK'; "
               "else dbms_job.submit(job, :what, sysdate, %1); commit; :rez := 'OK'; end if; end;")
        .arg(job.interval.isEmpty() ? QStringLiteral("null") : quoted(job.interval));
}

QString schedulerStart(const ServerJob &job)
{
    const QString name = quoted(job.schedulerName());
    const QString attribute = QStringLiteral("SYS.DBMS_SCHEDULER.SET_ATTRIBUTE(name => ") + name
                              + QStringLiteral(", attribute => '%1', value => %2); ");
    return QStringLiteral("declare n number; st varchar2(30); begin "
                          "select count(*) into n from all_scheduler_jobs where job_name = ")
           + quoted(job.logName) + QStringLiteral("; if n > 0 then "
                                                  "select state into st from all_scheduler_jobs where job_name = ")
           + quoted(job.logName)
           + QStringLiteral("; if st = 'RUNNING' then :rez := 'NOK'; "
                            "elsif st in ('STOPPED', 'SUCCEEDED', 'DISABLED') then "
                            "dbms_scheduler.run_job(job_name=>")
           + name + QStringLiteral(", USE_CURRENT_SESSION=>FALSE); DBMS_SCHEDULER.ENABLE(") + name
           + QStringLiteral("); :rez := 'OK'; else :rez := 'NOK'; end if; else "
                            "SYS.DBMS_SCHEDULER.CREATE_JOB(job_name => ")
           + name
           + QStringLiteral(", start_date => SYSDATE, repeat_interval => NULL, end_date => NULL, "
                            "job_class => 'DEFAULT_JOB_CLASS', job_type => 'PLSQL_BLOCK', job_action => ")
           + quoted(job.schedulerAction) + QStringLiteral(", comments => ")
           + quoted(job.schedulerComment) + QStringLiteral("); ")
           + attribute.arg(QStringLiteral("RESTARTABLE"), QStringLiteral("TRUE"))
           + attribute.arg(QStringLiteral("LOGGING_LEVEL"),
                           QStringLiteral("SYS.DBMS_SCHEDULER.LOGGING_RUNS"))
           + attribute.arg(QStringLiteral("MAX_FAILURES"), QStringLiteral("10"))
           + attribute.arg(QStringLiteral("AUTO_DROP"), QStringLiteral("FALSE"))
           + attribute.arg(QStringLiteral("RESTART_ON_RECOVERY"), QStringLiteral("TRUE"))
           + attribute.arg(QStringLiteral("RESTART_ON_FAILURE"), QStringLiteral("FALSE"))
           + attribute.arg(QStringLiteral("STOP_ON_WINDOW_CLOSE"), QStringLiteral("FALSE"))
           + QStringLiteral("SYS.DBMS_SCHEDULER.ENABLE(") + name
           + QStringLiteral("); :rez := 'OK'; end if; end;");
}

}  // namespace

const ServerJob &lockingServerJob()
{
    static const ServerJob job{QStringLiteral("LOCK_JOB"),
                               QStringLiteral("%PCKSEMAPHORSERVER.SERVER%"),
                               QStringLiteral("begin zelk.pckSemaphorServer.server; end;"),
                               QStringLiteral("BEGIN ZELK.PCKSEMAPHORSERVER.SERVER; END;"),
                               QStringLiteral("Job za zaklepanje. Stalno tece.")};
    return job;
}

const ServerJob &auditServerJob()
{
    static const ServerJob job{QStringLiteral("AUDIT_JOB"),
                               QStringLiteral("%PCKAUDITSERVER.SERVER%"),
                               QStringLiteral("begin zelk.pckAuditServer.server; end;"),
                               QStringLiteral("BEGIN ZELK.PCKAUDITSERVER.SERVER; END;"),
                               QStringLiteral("Job za AUDIT. Stalno tece.")};
    return job;
}

const ServerJob &analyzeServerJob()
{
    static const ServerJob job{QStringLiteral("ANALYZE_JOB"),
                               QStringLiteral("%QUVO_ANALYZE%"),
                               QStringLiteral("begin QUVO_UTIL.QUVO_ANALYZE; end;"),
                               QStringLiteral("BEGIN QUVO_UTIL.QUVO_ANALYZE; END;"),
                               QStringLiteral("Analiza tabel."),
                               QStringLiteral("sysdate+1")};
    return job;
}

const ServerJob &tableSizeServerJob()
{
    static const ServerJob job{QStringLiteral("DT_JOB"),
                               QStringLiteral("%QUVO_DT%"),
                               QStringLiteral("begin QUVO_DT_COUNT; end;"),
                               QStringLiteral("BEGIN QUVO_DT_COUNT; END;"),
                               QStringLiteral("Dolzine tabel."),
                               QStringLiteral("sysdate+1")};
    return job;
}

const ServerJob &monitorServerJob()
{
    static const ServerJob job{QStringLiteral("MONITOR_JOB"),
                               QStringLiteral("%QUVO_MON%"),
                               QStringLiteral("begin QUVO_UTIL.QUVO_MONITOR; end;"),
                               QStringLiteral("BEGIN QUVO_UTIL.QUVO_MONITOR; END;"),
                               QStringLiteral("Monitor."),
                               QStringLiteral("sysdate+1/(24*12)")};
    return job;
}

const ServerJob &cubeServerJob()
{
    // The job text names the company: the window's start block makes it.
    static const ServerJob job{QStringLiteral("CUBE_JOB"), QStringLiteral("%FILL_ETL_MDW%"), {}, {},
                               {}, QStringLiteral("TRUNC(SYSDATE+1)")};
    return job;
}

QString startGrantText(bool slovene, const QString &logonUser)
{
    return slovene ? QStringLiteral("Uporabnik ") + logonUser
                         + QStringLiteral(" potrebuje EXECUTE ANY PROCEDURE pravico")
                   : QStringLiteral("User ") + logonUser
                         + QStringLiteral(" need EXECUTE ANY PROCEDURE privilegee");
}

QString killUserText(bool slovene)
{
    return slovene ? QStringLiteral("PROCESS LAHKO USTAVI SAMO UPORABNIK, KI GA JE KREIRAL !")
                   : QStringLiteral("JOB CAN BE STOP ONLY BY USER, WHO CREATE IT !");
}

void showJobNotice(const QString &text, bool slovene, QWidget *parent)
{
    if (slovene) {
        showMessageDialog(text, mtInformation, msgButtons({mbYes}), 0, QStringLiteral("SLO"));
        return;
    }
    DialogRequest request;
    request.kind = DialogKind::Information;
    request.text = text;
    request.buttons = {{mrYes, {}}};
    request.parent = parent;
    DialogService::instance().ask(request);
}

ServerJobs::ServerJobs(oracle::TOracleSession &session, JobForm form, const ServerJob &job)
    : m_session(session), m_form(form), m_job(job)
{
}

QString ServerJobs::panelQuery() const
{
    if (m_form == JobForm::Scheduler)
        return QStringLiteral("select job_name, owner, last_start_date, state, job_action, "
                              "failure_count from all_scheduler_jobs where job_name = ")
               + quoted(m_job.logName) + QStringLiteral(" and state = 'RUNNING'");
    return QStringLiteral("select job, log_user, next_date, broken, what, failures from dba_jobs "
                          "where upper(what) like ")
           + quoted(m_job.finderPattern);
}

JobPanelRow ServerJobs::readPanel()
{
    oracle::TOracleQuery query;
    query.SetSession(&m_session);
    query.SQL.SetText(panelQuery());
    query.Execute();
    if (query.Eof())
        return {};
    return {query.FieldAsString(0), query.FieldAsString(1), query.FieldAsString(2),
            query.FieldAsString(3), query.FieldAsString(4), query.Field(0).toLongLong(),
            isFailing(query.FieldAsString(5))};
}

QStringList ServerJobs::utilityPanelRow(const QString &jobsView)
{
    oracle::TOracleQuery query;
    query.SetSession(&m_session);
    query.SQL.SetText(QStringLiteral("select job,log_user,last_date,next_date,broken,what,failures,"
                                     "total_time from %1 where upper(what) like :pattern")
                          .arg(jobsView));
    query.DeclareVariable(QStringLiteral("pattern"), oracle::otString);
    query.SetVariable(QStringLiteral("pattern"), m_job.finderPattern);
    query.Execute();
    QStringList values;
    for (int i = 0; !query.Eof() && i < query.FieldCount(); ++i)
        values << query.FieldAsString(i);
    return values;
}

QString ServerJobs::startBlock() const
{
    return m_form == JobForm::Scheduler ? schedulerStart(m_job) : dbmsJobStart(m_job);
}

QString ServerJobs::stopBlock() const
{
    if (m_form == JobForm::Scheduler) {
        const QString name = quoted(m_job.schedulerName());
        return QStringLiteral("declare n number; begin select count(*) into n from "
                              "all_scheduler_jobs where job_name = ")
               + quoted(m_job.logName)
               + QStringLiteral(" and state = 'RUNNING'; if n > 0 then "
                                "dbms_scheduler.stop_job(job_name=>")
               + name + QStringLiteral(", force=>TRUE); DBMS_SCHEDULER.DISABLE(name => ") + name
               + QStringLiteral("); COMMIT; end if; end;");
    }
    // Committed at once: a later rollback of the shared session would revive the job.
    return QStringLiteral(
        "begin dbms_job.broken(:job,true); commit; dbms_job.remove(:job); commit; end;");
}

bool ServerJobs::mayStart(const QString &logonUser)
{
    if (logonUser == QLatin1String("ZELK"))
        return true;
    oracle::TOracleQuery query;
    query.SetSession(&m_session);
    query.SQL.SetText(QStringLiteral("select count(*) stevilo from dba_sys_privs where grantee= "
                                     ":upor and privilege='EXECUTE ANY PROCEDURE'"));
    query.DeclareVariable(QStringLiteral("upor"), oracle::otString);
    query.SetVariable(QStringLiteral("upor"), logonUser);
    query.Execute();
    return !query.Eof() && query.FieldAsInteger(QStringLiteral("STEVILO")) != 0;
}

bool ServerJobs::mayStop(const QString &jobUser, const QString &logonUser)
{
    return jobUser == logonUser;
}

bool ServerJobs::isFailing(const QString &failureCount)
{
    return !failureCount.isEmpty() && failureCount != QLatin1String("0");
}

QString ServerJobs::start()
{
    oracle::TOracleQuery query;
    query.SetSession(&m_session);
    query.SQL.SetText(startBlock());
    query.DeclareVariable(QStringLiteral("rez"), oracle::otString);
    if (m_form == JobForm::DbmsJob) {
        query.DeclareVariable(QStringLiteral("pattern"), oracle::otString);
        query.SetVariable(QStringLiteral("pattern"), m_job.finderPattern);
        query.DeclareVariable(QStringLiteral("what"), oracle::otString);
        query.SetVariable(QStringLiteral("what"), m_job.jobText);
    }
    query.Execute();
    return query.GetVariable(QStringLiteral("rez")).toString();
}

void ServerJobs::stop(qlonglong jobNumber)
{
    oracle::TOracleQuery query;
    query.SetSession(&m_session);
    query.SQL.SetText(stopBlock());
    if (m_form == JobForm::DbmsJob) {
        query.DeclareVariable(QStringLiteral("job"), oracle::otInteger);
        query.SetVariable(QStringLiteral("job"), jobNumber);
    }
    query.Execute();
}

QString ServerJobs::killSessionStatement(qlonglong sid, qlonglong serial)
{
    return QStringLiteral("alter system kill session '%1, %2'").arg(sid).arg(serial);
}

void ServerJobs::killSession(qlonglong sid, qlonglong serial)
{
    run(m_session, killSessionStatement(sid, serial));
}

void ServerJobs::writeLog(const QString &action, const QString &actor, const QString &reason)
{
    oracle::TOracleQuery query;
    query.SetSession(&m_session);
    query.SQL.SetText(QStringLiteral("INSERT INTO ZELK.JOB_START_LOG (LOG_ID, JOB_NAME, JOB_DATE, "
                                     "JOB_ACTION, ACTOR_NAME, JOB_INFO) VALUES "
                                     "(zelk.getsequence('JOB_START_LOG'), ")
                      + quoted(m_job.logName)
                      + QStringLiteral(", SYSDATE, :ACTION, :PRIIMEKINIME, :RAZLOG)"));
    for (const char *name : {"ACTION", "PRIIMEKINIME", "RAZLOG"})
        query.DeclareVariable(QString::fromLatin1(name), oracle::otString);
    query.SetVariable(QStringLiteral("ACTION"), action);
    query.SetVariable(QStringLiteral("PRIIMEKINIME"), actor);
    query.SetVariable(QStringLiteral("RAZLOG"), action == jobAction::Start ? QString() : reason);
    query.Execute();
    m_session.Commit();
}

}  // namespace quvo
