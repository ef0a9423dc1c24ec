#pragma once
// A fresh embedded instance "LOCAL" in a temporary settings folder for each test, with
// helpers to log on and run statements through the access layer. The instance is reached
// through the localdb driver, or (DriverKind::OracleClient) through the Oracle client's driver
// with the test double of the client library standing in for Oracle's, as a user would set it
// up: the library in CURR_ORACLE_CLIENT and the alias in tnsnames.ora.
#include "localdb/localdb.h"
#include "oracle/driverRegistry.h"
#include "oracle/oci/ociLibrary.h"
#include "oracle/oracleQuery.h"
#include "oracle/oracleSession.h"
#include "support/tempSettings.h"

#include <QDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>
#include <memory>

namespace oracle::test {

constexpr const char *sysPassword = "manager";

enum class DriverKind { LocalDb, OracleClient };

// The ORA code `action` fails with (0 when it succeeds); `message` gets the error's text.
inline int errorCodeOf(const std::function<void()> &action, QString *message = nullptr)
{
    try {
        action();
    } catch (const EOracleError &error) {
        if (message)
            *message = error.Message();
        return error.ErrorCode();
    }
    return 0;
}

inline std::string driverName(const ::testing::TestParamInfo<DriverKind> &info)
{
    return info.param == DriverKind::LocalDb ? "localdb" : "oracleClient";
}

class LocalDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_instance = createInstance(QStringLiteral("LOCAL"));
        if (driverKind() == DriverKind::OracleClient)
            routeThroughOracleClient();
    }

    void TearDown() override
    {
        m_sessions.clear();
        if (m_instance)
            m_instance->close();
        if (driverKind() == DriverKind::OracleClient) {
            setServersDown(false);
            qunsetenv("TNS_ADMIN");
            qunsetenv("QUVO_OCI_DOUBLE_ROOT");
            oci_driver::OciLibrary::setConfiguredLocation(QString());
        }
    }

    virtual DriverKind driverKind() const { return DriverKind::LocalDb; }

    // tnsnames.ora names LOCAL; the double serves the instance folders as services.
    void routeThroughOracleClient()
    {
        const QString network = m_settings.path() + QStringLiteral("/network");
        QDir().mkpath(network);
        m_settings.writeFile(QStringLiteral("network/tnsnames.ora"),
                             "# aliases of the test\n"
                             "LOCAL =\n  (DESCRIPTION =\n    (ADDRESS = (PROTOCOL = TCP)(HOST = localhost)(PORT = 1521))\n"
                             "    (CONNECT_DATA = (SERVICE_NAME = LOCAL)))\n");
        qputenv("TNS_ADMIN", network.toLocal8Bit());
        qputenv("QUVO_OCI_DOUBLE_ROOT", (m_settings.path() + QStringLiteral("/localdb")).toLocal8Bit());
        oci_driver::OciLibrary::setConfiguredLocation(QStringLiteral(QUVO_OCI_DOUBLE_LIBRARY));
        ASSERT_EQ(DriverRegistry::instance().driverFor(QStringLiteral("LOCAL")).name(), QStringLiteral("oci"));
    }

    // The server goes away under its sessions; returns the error its sessions get then.
    int shutDownServer()
    {
        if (driverKind() == DriverKind::LocalDb) {
            m_instance->close();
            return 1034;  // ORACLE not available
        }
        setServersDown(true);
        return 3113;  // end-of-file on communication channel
    }

    static void setServersDown(bool down)
    {
        void *library = dlopen(QUVO_OCI_DOUBLE_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
        if (!library)
            return;  // not loaded yet: nothing is down
        reinterpret_cast<void (*)(bool)>(dlsym(library, "quvoOciDoubleShutDown"))(down);
        dlclose(library);
    }

    std::shared_ptr<localdb::Instance> createInstance(const QString &alias)
    {
        const QString folder = m_settings.path() + QStringLiteral("/localdb/") + alias;
        QDir().mkpath(folder);
        return localdb::Instance::create(folder.toStdString(), sysPassword);
    }

    TOracleSession &logOn(const QString &user = QStringLiteral("SYSTEM"),
                          const QString &password = QString::fromLatin1(sysPassword),
                          const QString &database = QStringLiteral("LOCAL"))
    {
        auto session = std::make_unique<TOracleSession>();
        session->SetLogonUsername(user);
        session->SetLogonPassword(password);
        session->SetLogonDatabase(database);
        session->LogOn();
        m_sessions.push_back(std::move(session));
        return *m_sessions.back();
    }

    static qint64 exec(TOracleSession &session, const QString &sql)
    {
        TOracleQuery query;
        query.SetSession(&session);
        query.SQL.SetText(sql);
        query.Execute();
        return query.RowsProcessed();
    }

    static QVariant scalar(TOracleSession &session, const QString &sql)
    {
        TOracleQuery query;
        query.SetSession(&session);
        query.SQL.SetText(sql);
        query.Execute();
        return query.Eof() ? QVariant() : query.Field(0);
    }

    // Table T (ID, NAME, NOTE with a default) holding `rows` rows with ID 1..rows.
    static void createNumbered(TOracleSession &session, int rows)
    {
        exec(session, QStringLiteral("create table t (id number(10) primary key, name varchar2(30), "
                                     "note varchar2(30) default 'fresh')"));
        TOracleQuery insert;
        insert.SetSession(&session);
        insert.SQL.SetText(QStringLiteral("insert into t (id, name, note) values (:id, :name, 'old')"));
        insert.DeclareVariable(QStringLiteral("id"), otInteger);
        insert.DeclareVariable(QStringLiteral("name"), otString);
        for (int i = 1; i <= rows; ++i) {
            insert.SetVariable(QStringLiteral("id"), i);
            insert.SetVariable(QStringLiteral("name"), QStringLiteral("name%1").arg(i));
            insert.Execute();
        }
        session.Commit();
    }

    quvo::test::TempSettingsFolder m_settings;
    std::shared_ptr<localdb::Instance> m_instance;
    std::vector<std::unique_ptr<TOracleSession>> m_sessions;
};

// A suite run once through each driver: TEST_P in place of TEST_F, and
// INSTANTIATE_FOR_EVERY_DRIVER(Suite) once.
template <typename Base = LocalDbTest>
class EveryDriver : public Base, public ::testing::WithParamInterface<DriverKind> {
protected:
    DriverKind driverKind() const override { return this->GetParam(); }
};

#define INSTANTIATE_FOR_EVERY_DRIVER(Suite)                                                             \
    INSTANTIATE_TEST_SUITE_P(Drivers, Suite,                                                            \
                             ::testing::Values(::oracle::test::DriverKind::LocalDb,                        \
                                               ::oracle::test::DriverKind::OracleClient),                  \
                             ::oracle::test::driverName)

}  // namespace oracle::test
