/*
 * Salvages rows from a damaged Oracle table and drives the server's DBMS_REPAIR package, building
 * every statement through the local Statement wrapper, which binds variables, executes and hands
 * back the query for reading fields or out variables. inspectTable learns whether the table reads,
 * its primary-key index and columns, and its row count. findReadableRows bisects a row count with
 * a predicate that firstRowsRead can serve, and moveFirstRows and copyThroughIndex move readable
 * rows into a new table and commit. Oracle errors turn into false only in countReads,
 * firstRowsRead and the first read of inspectTable; moveFirstRows cleans up and rethrows, and the
 * rest let them through.
 */
#include "admin/tableRepair.h"

#include "common/oracleNames.h"
#include "oracle/oracleError.h"
#include "oracle/oracleQuery.h"

namespace quvo::admin {

namespace {

// The owner is joined as given and only the table goes through quotedOracleName, so the owner must
// already work unquoted in SQL text.
QString qualified(const QString &owner, const QString &table)
{
    return owner + QLatin1Char('.') + quotedOracleName(table);
}

// A statement with its variables, run once.
class Statement {
public:
    Statement(oracle::TOracleSession &session, const QString &sql)
    {
        m_query.SetSession(&session);
        m_query.SQL.SetText(sql);
    }
    // Each variable is declared with its type before its value is set; a null QVariant with
    // otInteger serves as an out variable read back with GetVariable after run. Returning itself
    // lets binds chain.
    Statement &bind(const QString &name, const QVariant &value, oracle::TOracleType type = oracle::otString)
    {
        m_query.DeclareVariable(name, type);
        m_query.SetVariable(name, value);
        return *this;
    }
    oracle::TOracleQuery &run()
    {
        m_query.Execute();
        return m_query;
    }

private:
    oracle::TOracleQuery m_query;
};

// Field 0 of the one count row goes into count. On an Oracle error, count is left as it was and
// false comes back, which lets inspectTable try a second count into the same optional.
bool countReads(oracle::TOracleSession &session, const QString &sql, std::optional<qint64> &count)
{
    try {
        Statement counting(session, sql);
        count = counting.run().Field(0).toLongLong();
        return true;
    } catch (const oracle::EOracleError &) {
        return false;
    }
}

// The fix block of the repair package, its count in :n.
const char *const kFixBlock = "DECLARE\n"
                              "  v_num_fix INT;\n"
                              "BEGIN\n"
                              "  v_num_fix := 0; \n"
                              "  Dbms_Repair.Fix_Corrupt_Blocks (\n"
                              "    schema_name => :upor,\n"
                              "    object_name=> :tabela, \n"
                              "    object_type => Dbms_Repair.Table_Object,\n"
                              "    repair_table_name => 'REPAIR_TABLE',\n"
                              "    fix_count=> v_num_fix);\n"
                              "  :n:=v_num_fix;\n"
                              "END;";

// :n is declared as an integer with no value so that the block's assignment to it can be read back
// once it has run.
qint64 runCountingBlock(oracle::TOracleSession &session, const QString &block, const QString &owner,
                        const QString &table)
{
    Statement statement(session, block);
    statement.bind(QStringLiteral("upor"), owner).bind(QStringLiteral("tabela"), table);
    statement.bind(QStringLiteral("n"), QVariant(), oracle::otInteger);
    return statement.run().GetVariable(QStringLiteral("n")).toLongLong();
}

void runTableBlock(oracle::TOracleSession &session, const QString &block, const QString &owner, const QString &table)
{
    Statement(session, block).bind(QStringLiteral("upor"), owner).bind(QStringLiteral("tabela"), table).run();
}

}  // namespace

// Keeps reads as a count known to read (0, taken without a probe) and fails as one known to fail
// (total + 1, taken without a probe), so every probe lies strictly between them and the loop stops
// when they are adjacent. Example, total 10 with 7 rows reading: the probes are 5 (reads), 8
// (fails), then 6 and 7 (both read), giving rows 7 after 4 probes. A total of 0 or less makes no
// probe and gives 0.
ReadableRows findReadableRows(qint64 total, const std::function<bool(qint64 count)> &readsUpTo)
{
    ReadableRows found;
    qint64 reads = 0;             // known to read
    qint64 fails = total + 1;     // known to fail (total + 1 stands for "past the end")
    while (fails - reads > 1) {
        const qint64 probe = reads + (fails - reads) / 2;
        ++found.probes;
        (readsUpTo(probe) ? reads : fails) = probe;
    }
    found.rows = reads;
    return found;
}

TableInspection inspectTable(oracle::TOracleSession &session, const QString &owner, const QString &table)
{
    TableInspection seen;
    const QString name = qualified(owner, table);
    // A one-row read decides exists; if even that fails, the defaults come back with exists false,
    // no count and both OK flags true.
    try {
        Statement(session, QStringLiteral("select * from ") + name + QStringLiteral(" where rownum=1")).run();
    } catch (const oracle::EOracleError &) {
        return seen;
    }
    seen.exists = true;
    Statement quPK(session, QStringLiteral("select * from  all_INDEXES where owner=:lastnik and table_name=:tabela \n"
                                           " and  (index_name like 'PK_%' or index_name like '%_PK')"));
    quPK.bind(QStringLiteral("lastnik"), owner).bind(QStringLiteral("tabela"), table);
    oracle::TOracleQuery &pk = quPK.run();
    // Only the first matching index is taken. With none, the table counts as existing but no count
    // is tried and count stays empty.
    if (pk.Eof())
        return seen;
    seen.pkIndex = pk.FieldAsString(QStringLiteral("INDEX_NAME"));
    Statement columns(session, QStringLiteral("select * from  ALL_IND_COLUMNS where index_owner=:lastnik and "
                                              "index_name=:konstraint\norder by column_position"));
    columns.bind(QStringLiteral("lastnik"), owner).bind(QStringLiteral("konstraint"), seen.pkIndex);
    for (oracle::TOracleQuery &column = columns.run(); !column.Eof(); column.Next())
        seen.pkColumns << column.FieldAsString(QStringLiteral("COLUMN_NAME"));
    // The full count is tried first. Only if it fails is the count forced through the primary-key
    // index with an optimizer hint, so pkOK stays true (untried) whenever tableOK is true; both
    // failing leaves count empty.
    seen.tableOK = countReads(session, QStringLiteral("select count(*) vseh from ") + name, seen.count);
    if (!seen.tableOK)
        seen.pkOK = countReads(session,
                               QStringLiteral("select /*+INDEX(") + quotedOracleName(table) + QLatin1Char(',')
                                   + quotedOracleName(seen.pkIndex) + QStringLiteral(")*/ count(*) vseh from ") + name,
                               seen.count);
    return seen;
}

bool firstRowsRead(oracle::TOracleSession &session, const QString &owner, const QString &table, qint64 count)
{
    // The count is bounded by rownum<=n, while moveFirstRows uses rownum<bound, so moving the n
    // rows confirmed here takes bound n + 1.
    Statement probe(session, QStringLiteral("select count(*) from ") + qualified(owner, table)
                                 + QStringLiteral(" where rownum<=:n"));
    probe.bind(QStringLiteral("n"), count, oracle::otInteger);
    try {
        probe.run();
        return true;
    } catch (const oracle::EOracleError &) {
        return false;
    }
}

QString firstUnplainName(const QStringList &names)
{
    for (const QString &name : names)
        if (!isPlainOracleIdentifier(name))
            return name;
    return {};
}

qint64 moveFirstRows(oracle::TOracleSession &session, const QString &owner, const QString &table,
                     const QString &newTable, qint64 bound)
{
    const QString from = qualified(owner, table);
    const QString into = qualified(owner, newTable);
    // The copy gets the table's columns but no rows (where 1=0). It is made before the try, so if
    // this fails there is nothing to drop and the error goes straight out.
    Statement(session, QStringLiteral(" create table ") + into + QStringLiteral(" as select * from ") + from
                           + QStringLiteral(" where 1=0"))
        .run();
    qint64 moved = 0;
    try {
        // All rowids are read first, so no cursor over the table is still being walked while its
        // rows are inserted and deleted one by one.
        QStringList rowids;
        Statement chosen(session, QStringLiteral("select rowid from ") + from
                                      + QStringLiteral(" where rownum<:n"));
        chosen.bind(QStringLiteral("n"), bound, oracle::otInteger);
        for (oracle::TOracleQuery &row = chosen.run(); !row.Eof(); row.Next())
            rowids << row.FieldAsString(0);
        for (const QString &rowid : rowids) {
            Statement(session, QStringLiteral("insert into ") + into + QStringLiteral(" select * from ") + from
                                   + QStringLiteral(" where rowid=:r"))
                .bind(QStringLiteral("r"), rowid)
                .run();
            moved += Statement(session, QStringLiteral("delete ") + from + QStringLiteral(" where rowid=:r"))
                         .bind(QStringLiteral("r"), rowid)
                         .run()
                         .RowsProcessed();
        }
        // One commit covers every copy and delete; moved counts the rows the deletes removed.
        session.Commit();
    } catch (const oracle::EOracleError &) {
        // The rollback comes before the drop because the drop, as DDL, commits implicitly and
        // would otherwise make the partial moves permanent.
        session.Rollback();
        try {
            Statement(session, QStringLiteral("drop table ") + into).run();
        } catch (const oracle::EOracleError &) {
            // The copy's error is the one to tell; an empty table left behind is harmless.
        }
        throw;
    }
    return moved;
}

CopyCounts copyThroughIndex(oracle::TOracleSession &session, const QString &owner, const QString &table,
                            const QString &newTable, const QString &index, const QStringList &columns)
{
    // Each key column becomes column=rec.column, so the loop's insert and delete find rows by
    // primary-key value, not by rowid.
    QStringList conditions;
    for (const QString &column : columns)
        conditions << column + QStringLiteral("=rec.") + column;
    const QString condition = conditions.join(QStringLiteral(" and "));
    const QString from = qualified(owner, table);
    // For each key fetched through the index hint, the block sets a savepoint, copies and deletes
    // the matching rows and counts the key as copied. Any error rolls back to the savepoint and
    // counts the key as failed, so the loop goes on past unreadable rows. Example: three keys
    // whose second row sits in a damaged block give copied 2, failed 1.
    const QString block =
        QStringLiteral("DECLARE\n  copied PLS_INTEGER := 0;\n  failed PLS_INTEGER := 0;\nBEGIN\n")
        + QStringLiteral("   FOR rec IN (select /*+INDEX(") + quotedOracleName(table) + QLatin1Char(',')
        + quotedOracleName(index) + QStringLiteral(")*/ ") + columns.join(QLatin1Char(',')) + QStringLiteral(" from ")
        + from + QStringLiteral(" ) LOOP \n     BEGIN\n        SAVEPOINT one_row;\n        INSERT INTO ")
        + qualified(owner, newTable) + QStringLiteral(" select * from ") + from + QStringLiteral(" where ") + condition
        + QStringLiteral(";\n        DELETE ") + from + QStringLiteral(" WHERE ") + condition
        + QStringLiteral(";\n        copied := copied + 1;\n     EXCEPTION\n        WHEN OTHERS THEN\n"
                         "          ROLLBACK TO one_row;\n          failed := failed + 1;\n     END;\n   END loop;\n"
                         "   :copied := copied;\n   :failed := failed;\nEND;");
    Statement statement(session, block);
    // Both are out variables declared with no value and read after the run; they count keys, not
    // rows.
    statement.bind(QStringLiteral("copied"), QVariant(), oracle::otInteger);
    statement.bind(QStringLiteral("failed"), QVariant(), oracle::otInteger);
    oracle::TOracleQuery &ran = statement.run();
    session.Commit();
    return {ran.GetVariable(QStringLiteral("copied")).toLongLong(), ran.GetVariable(QStringLiteral("failed")).toLongLong()};
}

void createRepairTables(oracle::TOracleSession &session)
{
    // Makes both work tables in the USERS tablespace; REPAIR_TABLE is the name that checkObject
    // and the fix block write to.
    Statement(session, QStringLiteral("BEGIN    Dbms_Repair.Admin_Tables (    table_name => 'REPAIR_TABLE',    table_type "
                                      "=> Dbms_Repair.Repair_Table,    action => Dbms_Repair.Create_Action,    tablespace "
                                      "=> 'USERS');  Dbms_Repair.Admin_Tables (    table_name => 'ORPHAN_KEY_TABLE',    "
                                      "table_type => Dbms_Repair.Orphan_Table,    action => Dbms_Repair.Create_Action,    "
                                      "tablespace => 'USERS');END;"))
        .run();
}

qint64 checkObject(oracle::TOracleSession &session, const QString &owner, const QString &table)
{
    return runCountingBlock(session,
                            QStringLiteral("DECLARE\n  v_napak INT;\nBEGIN\n  v_napak := 0;\n  Dbms_Repair.Check_Object (\n"
                                           "    schema_name => :upor,\n    object_name => :tabela,\n"
                                           "    object_type => Dbms_Repair.Table_Object,\n"
                                           "    repair_table_name => 'REPAIR_TABLE',\n    corrupt_count => v_napak);\n"
                                           "  :n := v_napak;\nEND;"),
                            owner, table);
}

FixOutcome fixCorruptBlocks(oracle::TOracleSession &session, const QString &owner, const QString &table)
{
    FixOutcome outcome;
    outcome.repaired = runCountingBlock(session, QString::fromLatin1(kFixBlock), owner, table);
    // A count of 0 or less means nothing was marked, and the second pass and both follow-up blocks
    // are skipped.
    if (outcome.repaired <= 0)
        return outcome;
    outcome.indexesBroken = runCountingBlock(session, QString::fromLatin1(kFixBlock), owner, table) > 0;
    // After marking, the freelists are rebuilt, and then Skip_Corrupt_Blocks with Skip_Flag lets
    // later scans pass over the marked blocks instead of raising an error.
    runTableBlock(session,
                  QStringLiteral("BEGIN\n  Dbms_Repair.Rebuild_Freelists (\n    schema_name => :upor,\n"
                                 "    object_name => :tabela,\n    object_type => Dbms_Repair.Table_Object);\nEND;"),
                  owner, table);
    runTableBlock(session,
                  QStringLiteral("BEGIN\n  Dbms_Repair.Skip_Corrupt_Blocks (\n    schema_name => :upor,\n"
                                 "    object_name => :tabela,\n    object_type => Dbms_Repair.Table_Object,\n"
                                 "    flags => Dbms_Repair.Skip_Flag);\nEND;"),
                  owner, table);
    return outcome;
}

}  // namespace quvo::admin
