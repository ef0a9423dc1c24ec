// The Oracle client's driver: its wire forms, its names, the missing or old library, and the
// cases of the client's reference where a driver goes wrong, checked against the test double.
#include "localDbFixture.h"

#include "oracle/oci/ociDriver.h"
#include "oracle/oci/ociFormats.h"
#include "oracle/oci/ociSession.h"
#include "oracle/oci/ociStatement.h"
#include "oracle/oci/ociValues.h"
#include "oracle/oci/tnsNames.h"
#include "oracle/oracleDataSet.h"
#include "oracle/oracleDataSetModel.h"
#include "support/scopedState.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cmath>

namespace oracle::test {
namespace {

using namespace oci_driver;

QByteArray numberBytes(const std::string &text)
{
    unsigned char buffer[oci::numberBufferSize] = {0};
    if (!oci::encodeNumber(text, buffer))
        return QByteArray("invalid");
    return QByteArray(reinterpret_cast<const char *>(buffer + 1), buffer[0]);
}

TEST(OciFormats, NumbersInTheReferencesFormAndBackWithoutLoss)
{
    // The reference's own examples of the exponent and base-100 digit bytes.
    EXPECT_EQ(numberBytes("0").toHex(), "80");
    EXPECT_EQ(numberBytes("1").toHex(), "c102");
    EXPECT_EQ(numberBytes("100").toHex(), "c202");
    EXPECT_EQ(numberBytes("12.5").toHex(), "c10d33");
    EXPECT_EQ(numberBytes("-1").toHex(), "3e6466");
    EXPECT_EQ(numberBytes("12a"), "invalid");

    const struct {
        std::string in;
        std::string text;
        bool integer;
    } cases[] = {
        {"0", "0", true},
        {"-0.001", "-0.001", false},
        {"1e-30", "0.000000000000000000000000000001", false},
        {"1E+40", "10000000000000000000000000000000000000000", false},
        {"9223372036854775807", "9223372036854775807", true},
        {"-9223372036854775808", "-9223372036854775808", true},
        {"9223372036854775808", "9223372036854775808", false},
        {"12345678901234567890.123456789012345678", "12345678901234567890.123456789012345678", false},
        {"+007.50", "7.5", false},
    };
    for (const auto &c : cases) {
        unsigned char buffer[oci::numberBufferSize];
        ASSERT_TRUE(oci::encodeNumber(c.in, buffer)) << c.in;
        const auto decoded = oci::decodeNumber(buffer);
        ASSERT_TRUE(decoded) << c.in;
        EXPECT_EQ(decoded->text, c.text);
        EXPECT_EQ(decoded->isInteger, c.integer) << c.in;
    }
}

TEST(OciFormats, NumbersReachTheLayerAsIntegersDoublesOrExactText)
{
    const auto valueOf = [](const std::string &text) {
        unsigned char buffer[oci::numberBufferSize];
        oci::encodeNumber(text, buffer);
        return numberValue(*oci::decodeNumber(buffer));
    };
    EXPECT_EQ(valueOf("42"), QVariant(qlonglong(42)));
    EXPECT_EQ(valueOf("0.1"), QVariant(0.1));
    // More digits than a double holds: the exact text, nothing rounded.
    EXPECT_EQ(valueOf("12345678901234567890.5"), QVariant(QStringLiteral("12345678901234567890.5")));
    unsigned char buffer[oci::numberBufferSize];
    encodeNumberValue(QStringLiteral("7.9"), true, buffer);
    EXPECT_EQ(oci::decodeNumber(buffer)->text, "7");
    EXPECT_THROW(encodeNumberValue(QStringLiteral("seven"), false, buffer), EOracleError);
}

TEST(OciFormats, DatesInSevenBytesOnBothSidesOfYearZero)
{
    const struct {
        oci::DateFields date;
        QByteArray bytes;
    } cases[] = {
        {{2024, 2, 29, 13, 45, 59}, QByteArray::fromHex("787c021d0e2e3c")},
        {{-4712, 1, 1, 0, 0, 0}, QByteArray::fromHex("3558010101010101")},
        {{1, 1, 1, 0, 0, 0}, QByteArray::fromHex("6465010101010101")},
    };
    for (const auto &c : cases) {
        unsigned char buffer[oci::dateSize];
        oci::encodeDate(c.date, buffer);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(buffer), oci::dateSize), c.bytes.left(oci::dateSize));
        const oci::DateFields back = oci::decodeDate(buffer);
        EXPECT_EQ(std::tie(back.year, back.month, back.day, back.hour, back.minute, back.second),
                  std::tie(c.date.year, c.date.month, c.date.day, c.date.hour, c.date.minute, c.date.second));
    }
}

TEST(TnsNames, AliasesWithCommentsSeveralNamesAndNestedLists)
{
    const QMap<QString, QString> names = parseTnsNames(QStringLiteral(
        "# the customers\n"
        "prod, prod.world =\n"
        "  (DESCRIPTION =\n"
        "    (ADDRESS_LIST = (ADDRESS = (PROTOCOL = TCP)(HOST = db1)(PORT = 1521)))  # primary\n"
        "    (CONNECT_DATA = (SERVICE_NAME = prod)))\n"
        "TEST=(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=db2)(PORT=1522))(CONNECT_DATA=(SID=t1)))\n"));
    EXPECT_EQ(names.keys(), QStringList({"PROD", "PROD.WORLD", "TEST"}));
    EXPECT_EQ(names.value("PROD"), "(DESCRIPTION=(ADDRESS_LIST=(ADDRESS=(PROTOCOL=TCP)(HOST=db1)(PORT=1521)))"
                                   "(CONNECT_DATA=(SERVICE_NAME=prod)))");
    EXPECT_EQ(names.value("TEST"), "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=db2)(PORT=1522))(CONNECT_DATA=(SID=t1)))");
}

TEST(TnsNames, FileFromTnsAdminBeforeOracleHome)
{
    QTemporaryDir admin, home;
    QDir().mkpath(home.filePath("network/admin"));
    QFile homeFile(home.filePath("network/admin/tnsnames.ora"));
    ASSERT_TRUE(homeFile.open(QIODevice::WriteOnly));
    homeFile.write("HOME_DB = (DESCRIPTION = (CONNECT_DATA = (SERVICE_NAME = h)))\n");
    homeFile.close();
    const suite::ScopedEnvironment oracleHome("ORACLE_HOME", home.path().toStdString());
    const suite::ScopedEnvironment tnsAdmin("TNS_ADMIN", admin.path().toStdString());
    EXPECT_EQ(readTnsNames().keys(), QStringList({"HOME_DB"}));  // no file in TNS_ADMIN
    QFile adminFile(admin.filePath("tnsnames.ora"));
    ASSERT_TRUE(adminFile.open(QIODevice::WriteOnly));
    adminFile.write("ADMIN_DB = (DESCRIPTION = (CONNECT_DATA = (SERVICE_NAME = a)))\n");
    adminFile.close();
    EXPECT_EQ(readTnsNames().keys(), QStringList({"ADMIN_DB"}));
    EXPECT_TRUE(OciDriver().serves("admin_db"));
    EXPECT_FALSE(OciDriver().serves("home_db"));
}

TEST(TnsNames, EasyConnectStringsAndWhatIsNoneOfThem)
{
    const struct {
        const char *text;
        bool easy;
    } cases[] = {
        {"db1/prod", true},         {"db1.example.com:1522/prod.world", true}, {"//db1:1521/prod", true},
        {"10.0.0.5/XE", true},      {"LOCAL", false},                          {"db1:port/prod", false},
        {"db1/prod x", false},      {"db1/(prod)", false},                     {"db1/prod'--", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isEasyConnect(c.text), c.easy) << c.text;
}

using BothDrivers = EveryDriver<>;

class OracleClient : public LocalDbTest {
protected:
    DriverKind driverKind() const override { return DriverKind::OracleClient; }

    void TearDown() override
    {
        OciDriver::setFetchBatchSize(OciDriver::defaultFetchBatchSize);
        qunsetenv("QUVO_OCI_DOUBLE_CLIENT_VERSION");
        qunsetenv("QUVO_OCI_DOUBLE_DESCRIBED_SIZE");
        serveColumn(nullptr, nullptr);
        OciDriver::setCallTimeout(0);
        if (auto hook = doubleHook<void (*)(const char *)>("quvoOciDoubleDatabaseCharacterSet"))
            hook(nullptr);
        LocalDbTest::TearDown();
    }

    // The double's test hooks, once a logon has loaded it.
    template <typename Function>
    static Function doubleHook(const char *name)
    {
        void *library = dlopen(QUVO_OCI_DOUBLE_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
        if (!library)
            return nullptr;
        auto hook = reinterpret_cast<Function>(dlsym(library, name));
        dlclose(library);
        return hook;
    }
    // A result column served as a type localdb does not have (see the double).
    static void serveColumn(const char *column, const char *kind)
    {
        if (auto hook = doubleHook<void (*)(const char *, const char *)>("quvoOciDoubleServeColumn"))
            hook(column, kind);
    }
    static int temporaryLobs() { return doubleHook<int (*)()>("quvoOciDoubleTemporaryLobs")(); }
    static int callsAfterSessionEnd() { return doubleHook<int (*)()>("quvoOciDoubleCallsAfterSessionEnd")(); }
    static int liveObjects() { return doubleHook<int (*)()>("quvoOciDoubleLiveObjects")(); }
    static QString lastBoundZone()
    {
        return QString::fromUtf8(doubleHook<const char *(*)()>("quvoOciDoubleLastBoundZone")());
    }

    // A session straight on the client's calls, for what the access layer never shows.
    std::shared_ptr<OciSession> rawSession()
    {
        return std::make_shared<OciSession>(OciLibrary::load(), QByteArray("localhost:1521/LOCAL"),
                                            QStringLiteral("SYSTEM"), QString::fromLatin1(sysPassword), oci::Default);
    }
};

TEST_F(OracleClient, MissingLibraryNamesWhereItLookedAndLocalInstancesStayUsable)
{
    QTemporaryDir nowhere;
    OciLibrary::setConfiguredLocation(nowhere.path());
    qputenv("ORACLE_HOME", nowhere.filePath("home").toLocal8Bit());
    m_settings.writeFile(QStringLiteral("network/tnsnames.ora"),
                         "REMOTE = (DESCRIPTION = (CONNECT_DATA = (SERVICE_NAME = LOCAL)))\n");
    TOracleSession session;
    session.SetLogonUsername("SYSTEM");
    session.SetLogonPassword("secret-word");
    session.SetLogonDatabase("REMOTE");
    QString message;
    EXPECT_EQ(errorCodeOf([&] { session.LogOn(); }, &message), errors::ClientLibraryMissing);
    qunsetenv("ORACLE_HOME");
    EXPECT_TRUE(message.contains(nowhere.path() + "/libclntsh.so")) << message.toStdString();
    EXPECT_TRUE(message.contains(nowhere.filePath("home") + "/lib/libclntsh.so")) << message.toStdString();
    EXPECT_TRUE(message.contains("CURR_ORACLE_CLIENT"));
    EXPECT_FALSE(message.contains("secret-word"));

    session.SetLogonDatabase("LOCAL");  // no longer in tnsnames.ora: the local instance serves it
    session.SetLogonPassword(sysPassword);
    session.LogOn();
    EXPECT_EQ(session.LogonUser(), "SYSTEM");
}

TEST_F(OracleClient, TooOldLibraryIsRefusedWithItsVersion)
{
    QTemporaryDir copy;
    const QString oldClient = copy.filePath("libclntsh.so");
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUVO_OCI_DOUBLE_LIBRARY), oldClient));
    qputenv("QUVO_OCI_DOUBLE_CLIENT_VERSION", "11");
    OciLibrary::setConfiguredLocation(copy.path());
    QString message;
    EXPECT_EQ(errorCodeOf([&] { logOn(); }, &message), errors::ClientLibraryMissing);
    EXPECT_TRUE(message.contains(oldClient + ": version 11.3.0.0.0 is too old")) << message.toStdString();
}

TEST_F(OracleClient, WrongPasswordIsNotRepeatedInTheMessage)
{
    QString message;
    EXPECT_EQ(errorCodeOf([&] { logOn("SYSTEM", "not-the-password"); }, &message), 1017);
    EXPECT_FALSE(message.contains("not-the-password"));
}

TEST_F(OracleClient, ConnectModesReachTheServer)
{
    TOracleSession session;
    session.SetLogonUsername("SYS");
    session.SetLogonPassword(sysPassword);
    session.SetLogonDatabase("LOCAL");
    session.SetConnectAs(caSYSDBA);
    session.LogOn();
    EXPECT_EQ(session.LogonUser(), "SYS");
    session.SetConnectAs(caSYSOPER);
    session.LogOn();
    EXPECT_EQ(session.LogonUser(), "PUBLIC");
    session.SetLogonUsername("NOBODY");
    EXPECT_EQ(errorCodeOf([&] { session.LogOn(); }), 1017);
}

TEST_F(OracleClient, EasyConnectStringReachesTheService)
{
    TOracleSession &session = logOn("SYSTEM", sysPassword, "localhost:1521/local");
    EXPECT_EQ(scalar(session, "select 40 + 2 from dual").toLongLong(), 42);
}

TEST_F(OracleClient, ArrayFetchEndsOnTheShortBatchAndOnAnEmptyOne)
{
    OciDriver::setFetchBatchSize(7);
    TOracleSession &session = logOn();
    createNumbered(session, 20);
    for (const int rows : {0, 6, 7, 14, 20}) {
        TOracleQuery query;
        query.SetSession(&session);
        query.SQL.SetText(QStringLiteral("select id from t where id <= %1 order by id").arg(rows));
        QList<qlonglong> ids;
        for (query.Execute(); !query.Eof(); query.Next())
            ids.append(query.Field(0).toLongLong());
        ASSERT_EQ(ids.size(), rows);
        for (int i = 0; i < rows; ++i)
            EXPECT_EQ(ids[i], i + 1);
    }
}

TEST_F(OracleClient, LongValuesArriveWholeInPieces)
{
    TOracleSession &session = logOn();
    exec(session, "create table notes (id number, body long)");
    const QString body = QString(70000, QLatin1Char('a')) + QStringLiteral("čž") + QString(70000, QLatin1Char('b'));
    TOracleQuery insert;
    insert.SetSession(&session);
    insert.SQL.SetText("insert into notes values (:id, :body)");
    insert.DeclareVariable("id", otInteger);
    insert.DeclareVariable("body", otLong);
    insert.SetVariable("id", 1);
    insert.SetVariable("body", body);
    insert.Execute();
    insert.SetVariable("id", 2);
    insert.SetVariable("body", QVariant());
    insert.Execute();

    TOracleQuery query;
    query.SetSession(&session);
    query.SQL.SetText("select id, body from notes order by id");
    query.Execute();
    EXPECT_EQ(query.Field(1).toString(), body);
    query.Next();
    EXPECT_EQ(query.Field(0).toLongLong(), 2);
    EXPECT_TRUE(query.Field(1).isNull());
    query.Next();
    EXPECT_TRUE(query.Eof());
}

// A grid shows the start of a long LOB; the rest is read when the value is asked for, and an
// edit of another column leaves the LOB alone.
TEST_F(OracleClient, LongLobsAreReadInPartUntilTheirValueIsAsked)
{
    TOracleSession &session = logOn();
    exec(session, "create table docs (id number, body clob, data blob, note varchar2(10))");
    const QString body = QStringLiteral("čž") + QString(30, QLatin1Char('a'));
    const QByteArray data(40, 'x');
    TOracleQuery insert;
    insert.SetSession(&session);
    insert.SQL.SetText("insert into docs values (1, :body, :data, 'n')");
    insert.DeclareVariable("body", otClob);
    insert.DeclareVariable("data", otBlob);
    insert.SetVariable("body", body);
    insert.SetVariable("data", data);
    insert.Execute();
    exec(session, "insert into docs values (2, 'short', null, 'n')");
    session.Commit();

    TOracleDataSet rows;
    rows.SetSession(&session);
    rows.SetLobReadLimit(10);
    rows.SQL.SetText("select rowid, id, body, data, note from docs order by id");
    rows.Open();
    const QVariant fetched = rows.RowValueAsFetched(0, 2);
    ASSERT_EQ(fetched.metaType(), QMetaType::fromType<PartialLob>());
    EXPECT_EQ(fetched.value<PartialLob>().head.toString(), body.left(10));
    EXPECT_EQ(fetched.value<PartialLob>().length, 32);
    TOracleDataSetModel model(&rows);
    EXPECT_EQ(model.index(0, 2).data().toString(), body.left(10) + QStringLiteral("..."));
    EXPECT_EQ(model.index(1, 2).data().toString(), QStringLiteral("short")) << "a short LOB comes whole";

    EXPECT_EQ(rows.FieldByName("BODY").AsString(), body);
    EXPECT_EQ(rows.FieldByName("DATA").Value().toByteArray(), data);
    EXPECT_EQ(rows.RowValue(0, 2).toString(), body);

    rows.Edit();
    rows.FieldByName("NOTE").SetAsString("edited");
    rows.Post();
    EXPECT_EQ(scalar(session, "select length(body) from docs where id = 1").toInt(), 32);
    EXPECT_EQ(scalar(session, "select note from docs where id = 1").toString(), QStringLiteral("edited"));
}

// What the double does where the reference sets traps: a value cut to its buffer and a NULL
// show in the indicators and return codes, the call says OCI_SUCCESS_WITH_INFO, and a NULL
// without an indicator is an error.
TEST_F(OracleClient, DoubleReportsTruncationAndNullsAsTheReferenceDescribes)
{
    auto session = rawSession();
    const OciFunctions &f = session->api();
    const QByteArray sql = "select 'abcdefgh', cast(null as varchar2(10)) from dual";
    OCIStmt *statement = nullptr;
    ASSERT_EQ(f.stmtPrepare2(session->service(), &statement, session->error(),
                             reinterpret_cast<const OraText *>(sql.constData()), ub4(sql.size()), nullptr, 0,
                             oci::NativeSyntax, oci::Default),
              oci::Success);
    ASSERT_EQ(f.stmtExecute(session->service(), statement, session->error(), 0, 0, nullptr, nullptr, oci::Default),
              oci::Success);
    char cut[5];
    char empty[10];
    sb2 indicators[2] = {0, 0};
    ub4 lengths[2] = {0, 0};
    ub2 codes[2] = {0, 0};
    OCIDefine *defines[2] = {nullptr, nullptr};
    f.defineByPos2(statement, &defines[0], session->error(), 1, cut, sizeof cut, oci::SqltChr, &indicators[0],
                   &lengths[0], &codes[0], oci::Default);
    f.defineByPos2(statement, &defines[1], session->error(), 2, empty, sizeof empty, oci::SqltChr, &indicators[1],
                   &lengths[1], &codes[1], oci::Default);
    EXPECT_EQ(f.stmtFetch2(statement, session->error(), 1, oci::FetchNext, 0, oci::Default), oci::SuccessWithInfo);
    EXPECT_EQ(session->warningCode(), oci::ErrColumnTruncated);
    EXPECT_EQ(QByteArray(cut, qsizetype(lengths[0])), "abcde");
    EXPECT_EQ(indicators[0], 8);  // the whole length
    EXPECT_EQ(codes[0], oci::ErrValueTruncated);
    EXPECT_EQ(indicators[1], -1);
    EXPECT_EQ(codes[1], 1405);

    // Again without an indicator for the NULL column: ORA-01405.
    ASSERT_EQ(f.stmtExecute(session->service(), statement, session->error(), 0, 0, nullptr, nullptr, oci::Default),
              oci::Success);
    char whole[64];
    f.defineByPos2(statement, &defines[0], session->error(), 1, whole, sizeof whole, oci::SqltChr, &indicators[0],
                   &lengths[0], &codes[0], oci::Default);
    f.defineByPos2(statement, &defines[1], session->error(), 2, empty, sizeof empty, oci::SqltChr, nullptr,
                   &lengths[1], &codes[1], oci::Default);
    EXPECT_EQ(f.stmtFetch2(statement, session->error(), 1, oci::FetchNext, 0, oci::Default), oci::Error);
    EXPECT_THROW(session->check(oci::Error), EOracleError);
    f.stmtRelease(statement, session->error(), nullptr, 0, oci::Default);
}

TEST_F(OracleClient, ValueWiderThanItsDescribedColumnIsAnErrorNotACutValue)
{
    TOracleSession &session = logOn();
    exec(session, "create table words (w varchar2(20))");
    exec(session, "insert into words values ('abcdefghijklmnop')");
    qputenv("QUVO_OCI_DOUBLE_DESCRIBED_SIZE", "2");  // eight bytes of room: two characters of four
    EXPECT_EQ(errorCodeOf([&] { scalar(session, "select w from words"); }), oci::ErrValueTruncated);
    qunsetenv("QUVO_OCI_DOUBLE_DESCRIBED_SIZE");
    EXPECT_EQ(scalar(session, "select w from words").toString(), "abcdefghijklmnop");
}

TEST_F(OracleClient, StatementKindsByTheirLeadingWords)
{
    const struct {
        const char *sql;
        StatementKind kind;
    } cases[] = {
        {"  -- note\n select 1 from dual", StatementKind::Query},
        {"(select 1 from dual)", StatementKind::Query},
        {"/* a */ with x as (select 1 from dual) select * from x", StatementKind::Query},
        {"merge into t using s on (1 = 1) when matched then update set a = 1", StatementKind::Dml},
        {"declare x number; begin null; end;", StatementKind::PlsqlBlock},
        {"alter session set nls_date_format = 'YYYY'", StatementKind::SessionControl},
        {"alter table t add (c number)", StatementKind::Ddl},
        {"set transaction read only", StatementKind::TransactionControl},
        {"explain plan for select 1 from dual", StatementKind::Other},
    };
    for (const auto &c : cases)
        EXPECT_EQ(statementKindOf(c.sql), c.kind) << c.sql;
}

TEST_F(OracleClient, SavepointNamesMustBePlainIdentifiers)
{
    TOracleSession &session = logOn();
    EXPECT_EQ(errorCodeOf([&] { session.Savepoint("a; drop table t"); }), 911);
    session.Savepoint("before_change");
    session.RollbackToSavepoint("before_change");
}

TEST_F(OracleClient, NlsDateFormatFollowsAlterSession)
{
    TOracleSession &session = logOn();
    const QString before = session.NlsDateFormat();
    EXPECT_FALSE(before.isEmpty());
    exec(session, "alter session set nls_date_format = 'YYYY-MM-DD HH24:MI'");
    EXPECT_EQ(session.NlsDateFormat(), "YYYY-MM-DD HH24:MI");
}

// Oracle's RETURNING-LOB demo hands the callback's buffer the locator itself; the driver
// handed the address of its pointer, and the client wrote a locator over it.
TEST_P(BothDrivers, ReturningIntoLobAndTimestampVariables)
{
    TOracleSession &session = logOn();
    exec(session, "create table docs (id number, body clob, data blob, made timestamp)");
    const QString body = QStringLiteral("čž") + QString(50, QLatin1Char('a'));
    const QByteArray data("\x00\x01\xfe\xff", 4);
    const QDateTime made(QDate(2024, 2, 29), QTime(13, 45, 59, 250), Qt::UTC);
    TOracleQuery insert;
    insert.SetSession(&session);
    insert.SQL.SetText("insert into docs values (1, :body, :data, :made) returning body, data, made into :b, :d, :m");
    insert.DeclareVariable("body", otClob);
    insert.DeclareVariable("data", otBlob);
    insert.DeclareVariable("made", otTimestamp);
    insert.DeclareVariable("b", otClob);
    insert.DeclareVariable("d", otBlob);
    insert.DeclareVariable("m", otTimestamp);
    insert.SetVariable("body", body);
    insert.SetVariable("data", data);
    insert.SetVariable("made", made);
    insert.Execute();
    EXPECT_EQ(insert.GetVariable("b").toString(), body);
    EXPECT_EQ(insert.GetVariable("d").toByteArray(), data);
    EXPECT_EQ(insert.GetVariable("m").toDateTime(), made);

    exec(session, "insert into docs values (2, 'second', null, null)");
    TOracleQuery update;
    update.SetSession(&session);
    update.SQL.SetText("update docs set id = id + 10 returning body, data, made into :b, :d, :m");
    update.DeclareVariable("b", otClob);
    update.DeclareVariable("d", otBlob);
    update.DeclareVariable("m", otTimestamp);
    update.Execute();
    QStringList bodies;
    for (const QVariant &value : update.GetReturnedValues("b"))
        bodies.append(value.toString());
    bodies.sort();
    EXPECT_EQ(bodies, QStringList({"second", body}));
    EXPECT_EQ(update.GetReturnedValues("m").size(), 2);
}

// A describe gives TIMESTAMP as 187 and INTERVAL DAY TO SECOND as 190; read as text they
// would come in the session's format, not as date-time values.
TEST_P(BothDrivers, TimestampAndIntervalColumnsArriveAsTheirOwnValues)
{
    TOracleSession &session = logOn();
    exec(session, "create table events (at timestamp(6), took interval day(2) to second(6))");
    exec(session, "insert into events values (timestamp '2024-02-29 13:45:59.125', "
                  "interval '2 03:04:05.5' day to second)");
    exec(session, "insert into events values (null, interval '-0 00:00:01' day to second)");
    TOracleQuery query;
    query.SetSession(&session);
    query.SQL.SetText("select at, took from events order by at nulls last");
    query.Execute();
    EXPECT_EQ(query.FieldType(0), otTimestamp);
    EXPECT_EQ(query.FieldType(1), otInterval);
    ASSERT_EQ(query.Field(0).metaType(), QMetaType::fromType<QDateTime>());
    EXPECT_EQ(query.Field(0).toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(13, 45, 59, 125), Qt::UTC));
    EXPECT_EQ(query.Field(1).toString(), "+000000002 03:04:05.500000");
    query.Next();
    EXPECT_TRUE(query.Field(0).isNull());
    EXPECT_EQ(query.Field(1).toString(), "-000000000 00:00:01.000000");
}

// A date-time variable holds milliseconds; a TIMESTAMP(9) bound and read as text in the session's
// format keeps its nanoseconds on either driver, and they decide comparisons.
TEST_P(BothDrivers, TimestampNanosecondsTravelAsText)
{
    TOracleSession &session = logOn();
    exec(session, "alter session set nls_timestamp_format = 'YYYY-MM-DD HH24:MI:SS.FF9'");
    exec(session, "create table fine (at timestamp(9))");
    TOracleQuery insert;
    insert.SetSession(&session);
    insert.SQL.SetText("insert into fine values (:at)");
    insert.DeclareVariable("at", otString);
    for (const char *at : {"2020-01-01 00:00:00.000000001", "2020-01-01 00:00:00", "2019-12-31 23:59:59.999999999"}) {
        insert.SetVariable("at", QString::fromLatin1(at));
        insert.Execute();
    }
    TOracleQuery query;
    query.SetSession(&session);
    query.SQL.SetText("select to_char(at) from fine where at >= :since order by at desc");
    query.DeclareVariable("since", otString);
    query.SetVariable("since", QStringLiteral("2020-01-01 00:00:00"));
    query.Execute();
    QStringList read;
    for (; !query.Eof(); query.Next())
        read.append(query.Field(0).toString());
    EXPECT_EQ(read, QStringList({"2020-01-01 00:00:00.000000001", "2020-01-01 00:00:00.000000000"}));
}

// Ending a session through the client commits (OCISessionEnd); what the user did not commit
// must be undone on every way out, as the local database does.
TEST_P(BothDrivers, DisconnectLeavesPendingChangesUncommitted)
{
    TOracleSession &session = logOn();
    createNumbered(session, 3);
    exec(session, "delete from t where id = 1");
    session.LogOff();
    {
        TOracleSession destroyed;
        destroyed.SetLogonUsername("SYSTEM");
        destroyed.SetLogonPassword(sysPassword);
        destroyed.SetLogonDatabase("LOCAL");
        destroyed.LogOn();
        exec(destroyed, "delete from t where id = 2");
        destroyed.LogOn();  // a new logon ends the old session
        exec(destroyed, "delete from t where id = 3");
    }
    TOracleSession &other = logOn();
    EXPECT_EQ(scalar(other, "select count(*) from t").toInt(), 3);
}

INSTANTIATE_FOR_EVERY_DRIVER(BothDrivers);

// A TIMESTAMP WITH TIME ZONE read as text is cut when its region name is long (ORA-01406
// for the whole query); read into descriptors of their own kinds, each arrives as a value.
TEST_F(OracleClient, TimestampsWithZonesArriveAsValuesWhateverTheRegionName)
{
    TOracleSession &session = logOn();
    exec(session, "create table events (id number, at timestamp(6))");
    exec(session, "insert into events values (1, timestamp '2024-02-29 13:45:59.125')");
    serveColumn("AT_ZONE", "TIMESTAMP WITH TIME ZONE America/Argentina/Buenos_Aires -03:00");
    serveColumn("AT_LOCAL", "TIMESTAMP WITH LOCAL TIME ZONE");
    TOracleQuery query;
    query.SetSession(&session);
    query.SQL.SetText("select at as at_zone, at as at_local, id from events");
    query.Execute();
    EXPECT_EQ(query.FieldType(0), otTimestamp);
    EXPECT_EQ(query.FieldType(1), otTimestamp);
    const QDateTime zoned = query.Field(0).toDateTime();
    EXPECT_EQ(zoned.offsetFromUtc(), -3 * 3600);
    EXPECT_EQ(zoned.date(), QDate(2024, 2, 29));
    EXPECT_EQ(zoned.time(), QTime(13, 45, 59, 125));
    EXPECT_EQ(query.Field(1).toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(13, 45, 59, 125), Qt::UTC));
    EXPECT_EQ(query.Field(2).toInt(), 1);
}

// An NCLOB is read in its own character set form; SQLCS_IMPLICIT fails with ORA-24806.
TEST_F(OracleClient, NclobIsReadInTheNationalForm)
{
    TOracleSession &session = logOn();
    exec(session, "create table notes (id number, body nclob)");
    const QString body = QStringLiteral("čšž ") + QString(40, QLatin1Char('n'));
    exec(session, QStringLiteral("insert into notes values (1, '%1')").arg(body));
    serveColumn("BODY", "NCLOB");
    EXPECT_EQ(scalar(session, "select body from notes").toString(), body);

    TOracleDataSet rows;  // the part a grid reads first, and the rest through a copy
    rows.SetSession(&session);
    rows.SetLobReadLimit(10);
    rows.SQL.SetText("select id, body from notes");
    rows.Open();
    EXPECT_EQ(rows.RowValueAsFetched(0, 1).value<PartialLob>().head.toString(), body.left(10));
    EXPECT_EQ(rows.FieldByName("BODY").AsString(), body);
}

// A LOB a function makes (TO_CLOB, DBMS_METADATA.GET_DDL) is a temporary LOB of the session
// until the client frees it: a long session must not pile them up on the server.
TEST_F(OracleClient, TemporaryLobsOfFetchedRowsAreFreed)
{
    OciDriver::setFetchBatchSize(4);
    TOracleSession &session = logOn();
    createNumbered(session, 10);
    serveColumn("TEXT", "TEMPORARY LOB");
    const int before = temporaryLobs();
    TOracleQuery query;
    query.SetSession(&session);
    query.SQL.SetText("select id, to_clob(name) as text from t order by id");
    QStringList texts;
    for (query.Execute(); !query.Eof(); query.Next())
        texts.append(query.Field(1).toString());
    EXPECT_EQ(texts.size(), 10);
    EXPECT_EQ(texts.last(), "name10");
    query.Close();
    EXPECT_EQ(temporaryLobs(), before);

    TOracleDataSet rows;  // a value read in part keeps its own copy until it is let go
    rows.SetSession(&session);
    rows.SetLobReadLimit(3);
    rows.SQL.SetText("select id, to_clob(name) as text from t where id = 10");
    rows.Open();
    EXPECT_EQ(rows.FieldByName("TEXT").AsString(), "name10");
    rows.Close();
    EXPECT_EQ(temporaryLobs(), before);
}

// Logging off while statements, cursors, LOB copies and temporary-LOB binds live on: they are
// closed first, and nothing calls the client on the ended session afterwards.
TEST_F(OracleClient, LogoffWithLiveStatementsAndLobsLeavesNothingBehind)
{
    TOracleSession &session = logOn();
    createNumbered(session, 5);
    exec(session, "create table docs (id number, body clob)");
    exec(session, QStringLiteral("insert into docs values (1, '%1')").arg(QString(30, QLatin1Char('x'))));
    const int before = callsAfterSessionEnd();
    {
        TOracleQuery open;  // a cursor with rows still to come
        open.SetSession(&session);
        open.SQL.SetText("select id from t");
        open.Execute();
        TOracleQuery bound;  // a temporary LOB of a bind
        bound.SetSession(&session);
        bound.SQL.SetText("insert into docs values (2, :body)");
        bound.DeclareVariable("body", otClob);
        bound.SetVariable("body", QStringLiteral("bound"));
        bound.Execute();
        TOracleDataSet rows;  // a copy of a locator for the rest of a long LOB
        rows.SetSession(&session);
        rows.SetLobReadLimit(5);
        rows.SQL.SetText("select id, body from docs where id = 1");
        rows.Open();
        ASSERT_EQ(rows.RowValueAsFetched(0, 1).metaType(), QMetaType::fromType<PartialLob>());
        session.LogOff();
        EXPECT_EQ(temporaryLobs(), 0);
    }
    EXPECT_EQ(callsAfterSessionEnd(), before);
}

TEST_F(OracleClient, LogonWarningIsKeptToBeShown)
{
    logOn();
    doubleHook<void (*)(const char *)>("quvoOciDoubleWarnAtLogon")("the password will expire within 7 days");
    TOracleSession &warned = logOn();
    EXPECT_EQ(warned.LogonWarning(), "ORA-28002: the password will expire within 7 days");
    EXPECT_EQ(logOn().LogonWarning(), QString());
}

// An object, REF or collection column does not convert to text: it shows a placeholder, and
// the query of the rest of the row goes on (a queue table's SELECT *).
TEST_F(OracleClient, ObjectColumnShowsAPlaceholderAndTheQueryGoesOn)
{
    TOracleSession &session = logOn();
    createNumbered(session, 3);
    serveColumn("PAYLOAD", "OBJECT");
    TOracleQuery query;
    query.SetSession(&session);
    query.SQL.SetText("select id, name as payload from t order by id");
    QStringList seen;
    for (query.Execute(); !query.Eof(); query.Next())
        seen.append(query.Field(0).toString() + "=" + query.Field(1).toString());
    EXPECT_EQ(seen, QStringList({"1=(OBJECT)", "2=(OBJECT)", "3=(OBJECT)"}));
}

// A value that arrives in the text buffers of a batch takes 4 bytes per character at most; a
// row of wide columns is fetched in fewer rows at a time rather than into bigger arrays.
TEST_F(OracleClient, WideRowsComeWholeInFewerRowsPerFetch)
{
    TOracleSession &session = logOn();
    exec(session, "create table wide (id number, a varchar2(4000), b varchar2(4000), c varchar2(4000 char), "
                  "d varchar2(4000), e varchar2(4000))");
    const QString full = QString(3998, QLatin1Char('w')) + QStringLiteral("ž");  // 4000 bytes
    TOracleQuery insert;
    insert.SetSession(&session);
    insert.SQL.SetText("insert into wide values (:id, :v, :v, :v, :v, :v)");
    insert.DeclareVariable("id", otInteger);
    insert.DeclareVariable("v", otString);
    for (int id = 1; id <= 60; ++id) {
        insert.SetVariable("id", id);
        insert.SetVariable("v", id % 27 == 0 ? full : QStringLiteral("v%1").arg(id));
        insert.Execute();
    }
    TOracleQuery query;
    query.SetSession(&session);
    query.SQL.SetText("select id, a, b, c, d, e from wide order by id");
    int rows = 0;
    for (query.Execute(); !query.Eof(); query.Next()) {
        ++rows;
        const int id = query.Field(0).toInt();
        ASSERT_EQ(id, rows);
        for (int column = 1; column <= 5; ++column)
            EXPECT_EQ(query.Field(column).toString(), id % 27 == 0 ? full : QStringLiteral("v%1").arg(id));
    }
    EXPECT_EQ(rows, 60);
}

// The client takes a bind's declared size for its possible length: one over 4000 bytes after a
// LOB bind is ORA-24816. The grid's INSERT ... RETURNING ROWID with a LOB value, and its UPDATE
// of a LOB and a long text, must keep within that.
TEST_F(OracleClient, GridWritesLobValuesWithinTheBindLengthRule)
{
    TOracleSession &session = logOn();
    exec(session, "create table docs (id number, body clob, note varchar2(4000 char))");
    TOracleDataSet rows;
    rows.SetSession(&session);
    rows.SQL.SetText("select rowid, id, body, note from docs");
    rows.Open();
    rows.Insert();
    rows.FieldByName("ID").SetValue(1);
    rows.FieldByName("BODY").SetAsString(QStringLiteral("first body"));
    rows.FieldByName("NOTE").SetAsString(QStringLiteral("short"));
    rows.Post();
    EXPECT_EQ(scalar(session, "select body from docs where id = 1").toString(), "first body");

    // 4200 bytes of 2100 characters, as a database with MAX_STRING_SIZE = EXTENDED holds them.
    const QString longNote = QString(2100, QChar(0x17E));
    rows.Edit();
    rows.FieldByName("BODY").SetAsString(QStringLiteral("second body"));
    rows.FieldByName("NOTE").SetAsString(longNote);
    rows.Post();
    EXPECT_EQ(scalar(session, "select body from docs where id = 1").toString(), "second body");
    EXPECT_EQ(scalar(session, "select note from docs where id = 1").toString(), longNote);

    // A PL/SQL OUT value keeps the room of a PL/SQL variable.
    TOracleQuery block;
    block.SetSession(&session);
    block.SQL.SetText("begin :text := rpad('x', 20000, 'x'); end;");
    block.DeclareVariable("text", otString);
    block.Execute();
    EXPECT_EQ(block.GetVariable("text").toString().size(), 20000);
}

// A block whose SELECT INTO finds nothing ends with OCI_NO_DATA and ORA-01403 on the error
// handle: it failed, it did not run. OCI_NO_DATA without a record stays a success.
TEST_F(OracleClient, BlockWhoseSelectIntoFindsNothingFails)
{
    TOracleSession &session = logOn();
    createNumbered(session, 2);
    TOracleQuery block;
    block.SetSession(&session);
    block.SQL.SetText("declare n number; begin delete from t where id = 1; "
                      "select id into n from t where id = 99; :found := n; end;");
    block.DeclareVariable("found", otInteger);
    QString message;
    EXPECT_EQ(errorCodeOf([&] { block.Execute(); }, &message), errors::NoDataFound);
    EXPECT_TRUE(message.contains("ORA-01403")) << message.toStdString();

    block.SQL.SetText("declare n number; begin select id into n from t where id = 2; :found := n; end;");
    block.DeclareVariable("found", otInteger);
    block.Execute();
    EXPECT_EQ(block.GetVariable("found").toInt(), 2);
    exec(session, "update t set name = 'none' where id = 99");  // no row: still done
}

// A select list of objects, REFs and BFILEs only: each is defined as its own kind, since a
// fetch with nothing defined fails (ORA-24374), and shows its placeholder; the instances the
// client made for them are freed with the cursor.
TEST_F(OracleClient, SelectListOfObjectsOnlyShowsTheirPlaceholders)
{
    OciDriver::setFetchBatchSize(2);
    TOracleSession &session = logOn();
    createNumbered(session, 3);
    exec(session, "update t set name = null where id = 2");
    serveColumn("PAYLOAD", "OBJECT");
    serveColumn("POINTER", "REF");
    serveColumn("SOURCE", "BFILE");
    const int before = liveObjects();
    {
        TOracleQuery query;
        query.SetSession(&session);
        query.SQL.SetText("select name as payload, name as pointer, name as source from t order by id");
        QStringList seen;
        for (query.Execute(); !query.Eof(); query.Next()) {
            for (int column = 0; column < 3; ++column)
                seen.append(query.Field(column).isNull() ? QStringLiteral("NULL") : query.Field(column).toString());
        }
        EXPECT_EQ(seen, QStringList({"(OBJECT)", "(REF)", "(BFILE)", "NULL", "NULL", "NULL", "(OBJECT)", "(REF)",
                                     "(BFILE)"}));
    }
    EXPECT_EQ(liveObjects(), before);
}

// An NCLOB that comes through an OUT bind or a RETURNING INTO is read in its own form, which
// its locator tells; SQLCS_IMPLICIT fails with ORA-24806.
TEST_F(OracleClient, NclobOfOutBindsAndReturningIsReadInItsOwnForm)
{
    TOracleSession &session = logOn();
    exec(session, "create table notes (id number, body clob)");
    const QString body = QStringLiteral("čšž ") + QString(20, QLatin1Char('n'));
    serveColumn("OUT_BODY", "NCLOB");
    serveColumn("NEW_BODY", "NCLOB");
    TOracleQuery block;
    block.SetSession(&session);
    block.SQL.SetText(QStringLiteral("begin :out_body := to_clob('%1'); end;").arg(body));
    block.DeclareVariable("out_body", otClob);
    block.Execute();
    EXPECT_EQ(block.GetVariable("out_body").toString(), body);

    TOracleQuery insert;
    insert.SetSession(&session);
    insert.SQL.SetText(QStringLiteral("insert into notes values (1, '%1') returning body into :new_body").arg(body));
    insert.DeclareVariable("new_body", otClob);
    insert.Execute();
    EXPECT_EQ(insert.GetVariable("new_body").toString(), body);
}

// A TIMESTAMP WITH TIME ZONE read keeps its region, and an edit in the grid writes it back
// with that zone: bound without one, the server would take the session's and move the instant.
TEST_F(OracleClient, ZonedTimestampEditedInTheGridKeepsItsZone)
{
    TOracleSession &session = logOn();
    exec(session, "create table events (id number, at timestamp(6))");
    exec(session, "insert into events values (1, timestamp '2024-02-29 13:45:59')");
    serveColumn("AT", "TIMESTAMP WITH TIME ZONE America/Argentina/Buenos_Aires -03:00");
    TOracleDataSet rows;
    rows.SetSession(&session);
    rows.SQL.SetText("select rowid, id, at from events");
    rows.Open();
    const QDateTime read = rows.FieldByName("AT").Value().toDateTime();
    EXPECT_EQ(read.timeSpec(), Qt::TimeZone);
    EXPECT_EQ(read.timeZone().id(), QByteArray("America/Argentina/Buenos_Aires"));
    EXPECT_EQ(read.offsetFromUtc(), -3 * 3600);

    rows.Edit();
    rows.FieldByName("AT").SetValue(read.addSecs(3600));
    rows.Post();
    EXPECT_EQ(lastBoundZone(), "America/Argentina/Buenos_Aires");
    EXPECT_EQ(scalar(session, "select to_char(at, 'HH24:MI:SS') from events").toString(), "14:45:59");

    // A value with an offset only goes with the offset.
    rows.Edit();
    rows.FieldByName("AT").SetValue(QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::OffsetFromUTC, 5 * 3600 + 1800));
    rows.Post();
    EXPECT_EQ(lastBoundZone(), "+05:30");
}

// NCHAR, NVARCHAR2 and NCLOB values go in the national form: through the database character
// set (here one that is not Unicode) they would lose the characters it lacks, as an ordinary
// VARCHAR2's value does.
TEST_F(OracleClient, NationalColumnsKeepWhatTheDatabaseCharacterSetLacks)
{
    TOracleSession &session = logOn();
    exec(session, "create table names (id number, national nvarchar2(20), plain varchar2(20), body clob)");
    exec(session, "insert into names values (1, 'n', 'p', 'b')");
    serveColumn("BODY", "NCLOB");
    doubleHook<void (*)(const char *)>("quvoOciDoubleDatabaseCharacterSet")("WE8ISO8859P1");
    const QString text = QStringLiteral("čšž é");
    TOracleDataSet rows;
    rows.SetSession(&session);
    rows.SQL.SetText("select rowid, id, national, plain, body from names");
    rows.Open();
    rows.Edit();
    rows.FieldByName("NATIONAL").SetAsString(text);
    rows.FieldByName("PLAIN").SetAsString(text);
    rows.FieldByName("BODY").SetAsString(text);
    rows.Post();
    EXPECT_EQ(scalar(session, "select national from names").toString(), text);
    EXPECT_EQ(scalar(session, "select plain from names").toString(), QStringLiteral("¿¿¿ é"));
    serveColumn(nullptr, nullptr);
    EXPECT_EQ(scalar(session, "select body from names").toString(), text);
}

// A double bound as a NUMBER: beyond 1E126 no NUMBER holds it (ORA-01426), below 1E-130 it is
// 0, NaN is no number; an infinity takes Oracle's bytes for it.
TEST_F(OracleClient, DoublesANumberCannotHoldAreRefusedOrRounded)
{
    TOracleSession &session = logOn();
    const struct {
        double value;
        int error;
        const char *read;
    } cases[] = {
        {1e-131, 0, "0"},
        {-4e-140, 0, "0"},
        {1.5e125, 0, "1.5E+125"},
        {1e126, errors::NumericOverflow, nullptr},
        {-2e200, errors::NumericOverflow, nullptr},
        {std::nan(""), errors::InvalidNumber, nullptr},
    };
    for (const auto &c : cases) {
        TOracleQuery query;
        query.SetSession(&session);
        query.SQL.SetText("select to_char(:v) from dual");
        query.DeclareVariable("v", otFloat);
        query.SetVariable("v", c.value);
        if (c.error) {
            EXPECT_EQ(errorCodeOf([&] { query.Execute(); }), c.error) << c.value;
            continue;
        }
        query.Execute();
        EXPECT_EQ(query.Field(0).toString(), QString::fromLatin1(c.read)) << c.value;
    }
    unsigned char buffer[oci::numberBufferSize];
    ASSERT_TRUE(oci::encodeDouble(INFINITY, buffer));
    EXPECT_EQ(numberValue(*oci::decodeNumber(buffer)).toDouble(), INFINITY);
    ASSERT_TRUE(oci::encodeDouble(-INFINITY, buffer));
    EXPECT_EQ(numberValue(*oci::decodeNumber(buffer)).toDouble(), -INFINITY);
}

// An AL32UTF8 database counts a CLOB in UCS-2 units, two for a character beyond the BMP: the
// length and a part's amount are in those units, and the value arrives whole all the same.
TEST_F(OracleClient, ClobBeyondTheBmpIsCountedInUcs2Units)
{
    TOracleSession &session = logOn();
    exec(session, "create table docs (id number, body clob)");
    const QString body = QStringLiteral("a\U0001F600b") + QString(20, QLatin1Char('c'));
    exec(session, QStringLiteral("insert into docs values (1, '%1')").arg(body));
    TOracleDataSet rows;
    rows.SetSession(&session);
    rows.SetLobReadLimit(3);
    rows.SQL.SetText("select id, body from docs");
    rows.Open();
    const PartialLob part = rows.RowValueAsFetched(0, 1).value<PartialLob>();
    EXPECT_EQ(part.length, 24);
    EXPECT_EQ(part.head.toString(), QStringLiteral("a\U0001F600"));
    EXPECT_EQ(rows.FieldByName("BODY").AsString(), body);
}

// OCI_INVALID_HANDLE comes from the client, not the server: a fault of this program, reported
// as such, and the connection is not taken for lost.
TEST_F(OracleClient, InvalidHandleIsAFaultNotALostConnection)
{
    auto session = rawSession();
    QString message;
    EXPECT_EQ(errorCodeOf([&] { session->check(oci::InvalidHandle); }, &message), errors::ClientInvalidHandle);
    EXPECT_TRUE(message.contains("OCI_INVALID_HANDLE")) << message.toStdString();
    EXPECT_TRUE(session->alive());
}

// The call timeout reaches each new session's service context in milliseconds; none is set
// when the setting is 0.
TEST_F(OracleClient, CallTimeoutReachesTheClient)
{
    logOn();
    auto timeout = doubleHook<unsigned (*)(bool)>("quvoOciDoubleCallTimeout");
    timeout(true);
    OciDriver::setCallTimeout(45);
    EXPECT_EQ(scalar(logOn(), "select 1 from dual").toInt(), 1);
    EXPECT_EQ(timeout(true), 45000u);
    OciDriver::setCallTimeout(0);
    logOn();
    EXPECT_EQ(timeout(false), 0u);
}

TEST(OciFormats, TheSmallestNumbersAndTheInfinities)
{
    unsigned char buffer[oci::numberBufferSize];
    for (const std::string text : {"1e-130", "5e-129", "-1e-130"}) {
        ASSERT_TRUE(oci::encodeNumber(text, buffer)) << text;
        const auto decoded = oci::decodeNumber(buffer);
        ASSERT_TRUE(decoded) << text;
        EXPECT_NE(decoded->text, "0") << text;
        EXPECT_DOUBLE_EQ(std::stod(decoded->text), std::stod(text));
    }
    const unsigned char positiveInfinity[] = {2, 0xFF, 101};
    const unsigned char negativeInfinity[] = {1, 0x00};
    EXPECT_EQ(numberValue(*oci::decodeNumber(positiveInfinity)).toDouble(), INFINITY);
    EXPECT_EQ(numberValue(*oci::decodeNumber(negativeInfinity)).toDouble(), -INFINITY);
}

}  // namespace
}  // namespace oracle::test
