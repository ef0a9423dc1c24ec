// DBMS_JOB: the job queue's jobs as their owner sees them. Changes are part of the
// caller's transaction, so the queue sees a job once the caller commits.

#include "localdb/catalog/catalog.h"
#include "localdb/engine/session_impl.h"
#include "localdb/engine/sqlite_util.h"
#include "localdb/instance/jobs.h"
#include "localdb/instance/service_host.h"
#include "localdb/instance/services.h"
#include "localdb/packages/registry.h"
#include "localdb/types/storage.h"
#include "localdb/types/text.h"

namespace localdb::packages {

namespace {

const char *const kMiscEnv = "0102000200000000";

class DbmsJob : public Package {
public:
    std::string name() const override { return "DBMS_JOB"; }

    bool call(const std::string &member, BuiltinCall &call) override
    {
        if (member == "SUBMIT" || member == "ISUBMIT")
            submit(call, member == "ISUBMIT");
        else if (member == "RUN")
            run(call);
        else if (member == "BROKEN")
            broken(call);
        else if (member == "REMOVE")
            change(call, "DELETE FROM cat_job WHERE job = ?", {});
        else if (member == "CHANGE")
            changeAll(call);
        else if (member == "WHAT")
            change(call, "UPDATE cat_job SET what = ? WHERE job = ?", {call.argument(1, "WHAT")});
        else if (member == "NEXT_DATE")
            change(call, "UPDATE cat_job SET next_date = ? WHERE job = ?", {dateArgument(call, 1, "NEXT_DATE")});
        else if (member == "INTERVAL")
            change(call, "UPDATE cat_job SET interval = ? WHERE job = ?", {intervalArgument(call, 1)});
        else
            return false;
        return true;
    }

private:
    static int64_t jobNumber(BuiltinCall &call)
    {
        const std::optional<double> job = call.number(0, "JOB");
        if (!job)
            raise(23421, {""});
        return static_cast<int64_t>(*job);
    }

    static PrepareOnSession preparer(BuiltinCall &call)
    {
        return [&call](const std::string &sql) -> Statement & { return call.prepare(sql); };
    }

    // NEXT_DATE as stored; SYSDATE when not given.
    static Value dateArgument(BuiltinCall &call, size_t position, const std::string &name)
    {
        if (!call.has(position, name))
            return Value::date(call.context().now());
        const Value value = call.argument(position, name);
        return value.isNull() ? value : convert(value, OraType::Date, call.context());
    }

    // The interval text, checked by evaluating it: NULL (or 'null') runs the job once.
    static Value intervalArgument(BuiltinCall &call, size_t position)
    {
        std::string interval = call.text(position, "INTERVAL", "null");
        const std::string upper = upperAscii(interval);
        if (upper == "NULL" || upper.empty())
            return Value();
        const std::optional<int64_t> next = evaluateJobInterval(preparer(call), interval);
        if (next && *next < toMicroseconds(call.context().now()))
            raise(23420);
        return Value::text(interval);
    }

    static void bind(sqlite::Statement &statement, int index, const Value &value)
    {
        if (value.isNull())
            statement.bindNull(index);
        else if (value.isDateLike())
            statement.bind(index, toMicroseconds(value.asDateTime()));
        else if (value.type() == OraType::Number)
            statement.bind(index, static_cast<int64_t>(value.asNumber().toDouble()));
        else
            statement.bind(index, value.asText());
    }

    // Runs a change of one of the caller's jobs in the caller's transaction; ORA-23421 when
    // the caller has no such job.
    static void change(BuiltinCall &call, const std::string &sql, const std::vector<Value> &values)
    {
        SessionImpl &session = call.requireSession();
        const int64_t job = jobNumber(call);
        requireOwnJob(session, job);
        session.beginWrite();
        sqlite::Statement statement(session.db, sql);
        int index = 1;
        for (const Value &value : values)
            bind(statement, index++, value);
        statement.bind(index, job).run();
    }

    static void requireOwnJob(SessionImpl &session, int64_t job)
    {
        sqlite::Statement owner(session.db, "SELECT 1 FROM cat_job WHERE job = ? AND priv_user = ?");
        owner.bind(1, job).bind(2, session.userName);
        if (!owner.step())
            raise(23421, {std::to_string(job)});
    }

    static void submit(BuiltinCall &call, bool givenNumber)
    {
        SessionImpl &session = call.requireSession();
        // A job runs in the submitter's own schema, so CREATE ANY JOB is not needed.
        if (!session.hasSystemPrivilege("CREATE JOB") && !session.hasSystemPrivilege("CREATE ANY JOB"))
            raise(27486);
        const std::string what = call.text(1, "WHAT");
        if (what.empty())
            raisePls(306, {"SUBMIT"});
        const Value nextDate = dateArgument(call, 2, "NEXT_DATE");
        const Value interval = intervalArgument(call, 3);
        session.beginWrite();
        int64_t job = 0;
        if (givenNumber) {
            job = jobNumber(call);
            sqlite::Statement taken(session.db, "SELECT 1 FROM cat_job WHERE job = ?");
            taken.bind(1, job);
            if (taken.step())
                raise(1, {"SYS", "I_JOB_JOB"});
        } else {
            job = sqlite::queryInteger(session.db, "SELECT coalesce(max(job), 0) + 1 FROM cat_job");
        }
        sqlite::Statement insert(session.db,
                                 "INSERT INTO cat_job(job, log_user, priv_user, schema_user, next_date, interval, "
                                 "what, nls_env, misc_env, instance) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, 0)");
        insert.bind(1, job).bind(2, session.userName).bind(3, session.userName).bind(4, session.schemaName);
        bind(insert, 5, nextDate.isNull() ? Value::date(call.context().now()) : nextDate);
        bind(insert, 6, interval);
        insert.bind(7, what).bind(8, nlsEnvironment(session)).bind(9, kMiscEnv).run();
        if (!givenNumber)
            call.assign(0, "JOB", Value::integer(job));
        // The host runs no queue while the instance has no job; the queue finds this one once
        // the caller commits.
        serviceLink(session)->wakeJobs();
    }

    static std::string nlsEnvironment(SessionImpl &session)
    {
        return "NLS_LANGUAGE='AMERICAN' NLS_TERRITORY='AMERICA' NLS_CURRENCY='$' NLS_ISO_CURRENCY='AMERICA' "
               "NLS_NUMERIC_CHARACTERS='.,' NLS_DATE_FORMAT='" + session.context.nlsDateFormat +
               "' NLS_DATE_LANGUAGE='AMERICAN' NLS_SORT='BINARY'";
    }

    static void broken(BuiltinCall &call)
    {
        const std::optional<bool> isBroken = call.boolean(1, "BROKEN");
        if (isBroken.value_or(false)) {
            change(call, "UPDATE cat_job SET broken = 'Y', next_date = ? WHERE job = ?",
                   {Value::date(DateTime{4000, 1, 1, 0, 0, 0, 0})});
            return;
        }
        // Mending a job also forgets its failures.
        change(call, "UPDATE cat_job SET broken = 'N', failures = 0, next_date = ? WHERE job = ?",
               {dateArgument(call, 2, "NEXT_DATE")});
    }

    static void changeAll(BuiltinCall &call)
    {
        const Value what = call.argument(1, "WHAT");
        const Value next = call.argument(2, "NEXT_DATE");
        const Value interval = call.has(3, "INTERVAL") && !call.argument(3, "INTERVAL").isNull()
                                   ? intervalArgument(call, 3)
                                   : Value();
        change(call, "UPDATE cat_job SET what = coalesce(?, what), next_date = coalesce(?, next_date), "
                     "interval = coalesce(?, interval) WHERE job = ?",
               {what, next.isNull() ? next : convert(next, OraType::Date, call.context()), interval});
    }

    // Runs the job now in the caller's session and commits, as Oracle does.
    static void run(BuiltinCall &call)
    {
        SessionImpl &session = call.requireSession();
        const int64_t job = jobNumber(call);
        requireOwnJob(session, job);
        session.commit();
        std::string error;
        if (!runDbmsJob(session, preparer(call), job, error))
            raise(12011, {error});
    }
};

}  // namespace

std::unique_ptr<Package> makeDbmsJob()
{
    return std::make_unique<DbmsJob>();
}

}  // namespace localdb::packages
