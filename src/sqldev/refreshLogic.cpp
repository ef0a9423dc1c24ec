#include "sqldev/refreshLogic.h"

#include <QRegularExpression>

namespace quvo {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kInsertBreak = kCrLf + QString(7, QLatin1Char(' '));
constexpr int kInsertColumnsPerLine = 7;
constexpr int kUpdateEntriesPerLine = 3;
constexpr int kKeyTypeLength = 30;
constexpr int kFileValueLength = 200;
constexpr int kPipeTextLength = 100;

bool isCharacterType(const QString &type)
{
    return type == QLatin1String("CHAR") || type == QLatin1String("VARCHAR")
           || type == QLatin1String("VARCHAR2");
}

// Neither compared nor updated: who changed a row and when stay as the refreshed table has them.
bool isPlainColumn(const QString &name)
{
    return name != QLatin1String("DATUMIPL") && name != QLatin1String("USER_IPL");
}

QString keyParameter(int index)
{
    return QStringLiteral("sUnique%1").arg(index + 1);
}

// The texts the block builds from the key and the columns.
struct KeyClauses {
    QString parameters;   // P
    QString condition;    // W
    QString readKeys;     // KR
    QString refreshedKeys;  // KD
    QString readText;     // TS
    QString refreshedText;  // TD
};

QString keyText(const QString &record, const RefreshKey &key)
{
    const QString field = record + QLatin1Char('.') + key.name;
    return isCharacterType(key.type) ? field : QStringLiteral("to_char(%1)").arg(field);
}

KeyClauses keyClauses(const QList<RefreshKey> &keys)
{
    QStringList parameters, conditions, readKeys, refreshedKeys, readTexts, refreshedTexts;
    for (int index = 0; index < keys.size(); ++index) {
        const RefreshKey &key = keys.at(index);
        parameters << keyParameter(index) + QLatin1Char(' ') + key.type;
        conditions << key.name + QLatin1Char('=') + keyParameter(index) + QLatin1Char(' ');
        readKeys << QStringLiteral("rS.") + key.name;
        refreshedKeys << QStringLiteral("rD.") + key.name;
        readTexts << keyText(QStringLiteral("rS"), key);
        refreshedTexts << keyText(QStringLiteral("rD"), key);
    }
    const QString between = QStringLiteral("||'  '||");
    return {parameters.join(QLatin1Char(',')), conditions.join(QStringLiteral("and ")),
            readKeys.join(QLatin1Char(',')),  refreshedKeys.join(QLatin1Char(',')),
            readTexts.join(between),          refreshedTexts.join(between)};
}

struct ColumnClauses {
    QString insert;     // I
    QString update;     // U
    QString compare;    // C; "#" when matched rows are left alone
};

QString compareTerm(const QString &column)
{
    return QStringLiteral("((rS.%1<> rD.%1) or ( ( rS.%1 is null or rD.%1 is null) and not "
                          "(rS.%1 is null and rD.%1 is null)) )")
        .arg(column);
}

ColumnClauses columnClauses(const RefreshChoices &choices)
{
    bool anyMarked = false;
    for (const RefreshColumn &column : choices.columns)
        anyMarked = anyMarked || column.marked;
    QString names, values, update, compare;
    int inserted = 0;
    int updated = 0;
    for (const RefreshColumn &column : choices.columns) {
        const bool sequenceColumn = choices.sequence && column.name == choices.sequenceField;
        if (inserted > 0) {
            names += QLatin1Char(',');
            values += QLatin1Char(',');
        }
        if (++inserted % kInsertColumnsPerLine == 0) {
            names += kInsertBreak;
            values += kInsertBreak;
        }
        names += column.name;
        values += sequenceColumn ? QStringLiteral("iSeq") : QStringLiteral("rS.") + column.name;
        if (!isPlainColumn(column.name) || (anyMarked && !column.marked))
            continue;
        if (!sequenceColumn) {
            if (updated > 0)
                update += QLatin1Char(',');
            if (updated > 0 && updated % kUpdateEntriesPerLine == 0)
                update += kInsertBreak;
            update += column.name + QStringLiteral("=rS.") + column.name;
            ++updated;
        }
        if (column.marked) {
            compare += (compare.isEmpty() ? QStringLiteral("IF ") : QStringLiteral(" or "))
                       + compareTerm(column.name) + kCrLf + QString(5, QLatin1Char(' '));
        }
    }
    if (!compare.isEmpty())
        compare += QStringLiteral("        THEN");
    ColumnClauses clauses;
    clauses.insert = QStringLiteral("     (") + names + QLatin1Char(')') + kCrLf
                     + QStringLiteral("    values ") + kCrLf + QStringLiteral("     (") + values
                     + QStringLiteral(");");
    clauses.update = update;
    clauses.compare = choices.update ? compare : QStringLiteral("#");
    return clauses;
}

class BlockWriter {
public:
    BlockWriter(const RefreshChoices &choices)
        : c(choices), k(keyClauses(choices.keys)), col(columnClauses(choices)),
          pipe(QLatin1Char('\'') + choices.pipeName + QLatin1Char('\''))
    {
    }

    QString text()
    {
        declarations();
        body();
        return lines.join(kCrLf);
    }

private:
    void add(std::initializer_list<QString> more) { lines.append(more); }

    void declarations()
    {
        if (!c.procedureName.isEmpty())
            add({QStringLiteral("CREATE OR REPLACE PROCEDURE ") + c.procedureName + QStringLiteral(" IS")});
        else
            add({QStringLiteral("DECLARE")});
        add({QStringLiteral("  CURSOR cPrava is select * from ") + c.read + QLatin1Char(';'),
             QStringLiteral("  rS ") + c.read + QStringLiteral("%ROWTYPE;"),
             QStringLiteral(" CURSOR cOrig(") + k.parameters + QStringLiteral(") is select * from ") + c.refreshed,
             QStringLiteral("    where ") + k.condition + QStringLiteral("for update;"),
             QStringLiteral("  rD ") + c.refreshed + QStringLiteral("%ROWTYPE;")});
        if (c.deleteRows)
            add({QStringLiteral(" CURSOR cOrigDelete is select * from ") + c.refreshed + QStringLiteral(" for update;"),
                 QStringLiteral(" CURSOR cPravaDelete(") + k.parameters + QStringLiteral(") is select * from ") + c.read,
                 QStringLiteral("    where ") + k.condition + QStringLiteral("for update;")});
        add({QStringLiteral("  popr INTEGER:=0;"), QStringLiteral("  ni INTEGER:=0;"),
             QStringLiteral("  st INTEGER:=0;"), QStringLiteral("  pipe INTEGER;"),
             QStringLiteral("  stDel INTEGER:=0;"), QStringLiteral("  stDelNe INTEGER:=0;"),
             QStringLiteral("  intSt INTEGER:=0;"), QStringLiteral("  rt INTEGER;"),
             QStringLiteral("  iError INTEGER:=0;")});
        if (col.compare == QLatin1String("#"))
            add({QStringLiteral("  dovoliUpdate BOOLEAN:=false;")});
        if (c.sequence)
            add({QStringLiteral("  iSeq INTEGER;"), QStringLiteral("  FUNCTION f_getSequence RETURN INTEGER IS"),
                 QStringLiteral("    cursor cSeq is select ") + c.sequenceName + QStringLiteral(".nextval from dual;"),
                 QStringLiteral("    seq INTEGER;"), QStringLiteral("  BEGIN"), QStringLiteral("    OPEN cSeq;"),
                 QStringLiteral("    FETCH cSeq INTO seq;"), QStringLiteral("    CLOSE cSeq;"),
                 QStringLiteral("    RETURN seq;"), QStringLiteral("  END;"), QString()});
        if (!c.pipe) {
            add({QString(), QStringLiteral("  PROCEDURE f_error(type CHAR,cont CHAR) IS"), QStringLiteral("  BEGIN")});
            if (c.saveErrors)
                add({QStringLiteral("    insert into quvo_util.quvo_err (error_type,error_cont) values (type,cont);")});
            else
                add({QStringLiteral("    dbms_output.put_line(type||'  '||cont);")});
            add({QStringLiteral("  END;"), QString()});
        }
    }

    void body()
    {
        add({QStringLiteral("BEGIN")});
        if (c.pipe)
            add({QStringLiteral("  Pipe:=dbms_pipe.create_pipe(%1,20000);").arg(pipe),
                 QStringLiteral("  dbms_pipe.purge(%1);").arg(pipe), QStringLiteral("  dbms_pipe.reset_buffer;"),
                 QStringLiteral("  rt:=dbms_pipe.send_message(%1);").arg(pipe)});
        add({QStringLiteral("  LOCK TABLE ") + c.refreshed + QStringLiteral(" IN EXCLUSIVE MODE NOWAIT;"),
             QStringLiteral("  open cPrava;"), QStringLiteral("  LOOP"), QStringLiteral("    FETCH cPrava into rS;"),
             QStringLiteral("    EXIT when cPrava%NOTFOUND;"), QStringLiteral("    st:=st+1;"),
             QStringLiteral("    open cOrig(") + k.readKeys + QStringLiteral(");"),
             QStringLiteral("    FETCH cOrig INTO rD;"), QStringLiteral("    IF cOrig%FOUND THEN")});
        updatePart();
        insertPart();
        add({QStringLiteral("    IF intST=100 THEN "), QStringLiteral("       intST:=1;")});
        if (c.pipe)
            add({QStringLiteral("       sendtoPipe(%1,' ?S'||to_char(st)||'?U'||to_char(popr)||'?I'||to_char(ni)||'?');")
                     .arg(pipe)});
        add({QStringLiteral("    ELSE "), QStringLiteral("       intST:=intst+1; "), QStringLiteral("    END if; "),
             QStringLiteral("  END LOOP;"), QStringLiteral("  close cPrava;")});
        if (c.deleteRows)
            deletePart();
        summary();
        add({QStringLiteral("  END;")});
    }

    void updatePart()
    {
        if (col.compare == QLatin1String("#")) {
            add({QStringLiteral("      null;")});
            return;
        }
        if (!col.compare.isEmpty())
            add({QStringLiteral("      ") + col.compare});
        add({QStringLiteral("         popr:=popr+1;"),
             QStringLiteral("         update ") + c.refreshed + QStringLiteral(" set "),
             QStringLiteral("         ") + col.update, QStringLiteral("         where current of cOrig;")});
        if (!col.compare.isEmpty())
            add({QStringLiteral("      END if;  ")});
    }

    void insertPart()
    {
        add({QStringLiteral("    ELSE "), QStringLiteral("      BEGIN")});
        if (c.sequence)
            add({QStringLiteral("       iSeq:=f_getSequence;")});
        add({QStringLiteral("       INSERT INTO ") + c.refreshed, QStringLiteral("         ") + col.insert,
             QStringLiteral("        ni:=ni+1;"), QStringLiteral("      EXCEPTION"),
             QStringLiteral("        WHEN OTHERS THEN"), QStringLiteral("            iError:=iError+1;")});
        if (c.pipe)
            add({QStringLiteral("            sendtoPipe(%1,'# ?+'||substr(%2||chr(13)||chr(10)||'    '||SQLERRM,1,95)||'?');")
                     .arg(pipe, k.readText)});
        else
            add({QStringLiteral("            f_error('UNIQUE+',substr(%1||'    '||SQLERRM,1,95));").arg(k.readText)});
        add({QStringLiteral("      END;"), QStringLiteral("    END if;"), QStringLiteral("    close cOrig;")});
    }

    void deletePart()
    {
        add({QString(), QStringLiteral("  -- DELETE"), QStringLiteral("  open cOrigDelete;"),
             QStringLiteral("  intST:=1;"), QStringLiteral("  LOOP"), QStringLiteral("    FETCH cOrigDelete INTO rD;"),
             QStringLiteral("    EXIT WHEN cOrigDelete%NOTFOUND;"), QStringLiteral("    st:=st+1;"),
             QStringLiteral("    IF intST=100 THEN "), QStringLiteral("       intST:=1;")});
        if (c.pipe)
            add({QStringLiteral("       sendtoPipe(%1,' ?S'||to_char(st)||'?D'||to_char(stDel)||'?');").arg(pipe)});
        add({QStringLiteral("    ELSE "), QStringLiteral("       intST:=intst+1; "), QStringLiteral("    END if; "),
             QStringLiteral("    open cPravaDelete(") + k.refreshedKeys + QStringLiteral(");"),
             QStringLiteral("    FETCH cPravaDelete INTO rS;"), QStringLiteral("    IF cPravaDelete%NOTFOUND THEN"),
             QStringLiteral("      BEGIN"),
             QStringLiteral("        DELETE ") + c.refreshed + QStringLiteral(" where current of cOrigDelete;"),
             QStringLiteral("        stDel:=stDel+1;"), QStringLiteral("      EXCEPTION"),
             QStringLiteral("        WHEN OTHERS THEN"), QStringLiteral("            iError:=iError+1;")});
        if (c.pipe)
            add({QStringLiteral("            sendtoPipe(%1,'# ?-'||substr(%2||chr(13)||chr(10)||'    '||SQLERRM,1,95)||'?');")
                     .arg(pipe, k.refreshedText)});
        else
            add({QStringLiteral("         f_error('DELETE',substr(%1||'    '||SQLERRM,1,95));").arg(k.refreshedText)});
        add({QStringLiteral("      END;"), QStringLiteral("    END if;"), QStringLiteral("    close cPravaDelete;"),
             QStringLiteral("  END loop;"), QStringLiteral("  close cOrigDelete;")});
    }

    void summary()
    {
        const QString counts = QStringLiteral(
            "'ALL:'|| to_char(st)||'  UPDATED:'||to_char(popr)||'  INSERTED:'||to_char(ni)||'  "
            "DELETED:'||to_char(stDel)||'  ERRORS:'||to_char(iError));");
        if (c.pipe) {
            add({QStringLiteral("  sendtoPipe(%1,'#/?S'||to_char(st)||'?U'||to_char(popr)||'?I'||to_char(ni)||'?D'||to_char(stDel)||'?');")
                     .arg(pipe)});
            return;
        }
        add({QStringLiteral("  dbms_output.put_line('") + c.refreshed + QStringLiteral("'||'  '||") + counts,
             QStringLiteral("  f_error('") + c.refreshed + QStringLiteral("',") + counts});
    }

    const RefreshChoices &c;
    KeyClauses k;
    ColumnClauses col;
    QString pipe;
    QStringList lines;
};

}  // namespace

RefreshKey keyFromEntry(const QString &entry)
{
    const qsizetype blank = entry.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return {entry, QString()};
    return {entry.left(blank), entry.mid(blank + 1).left(kKeyTypeLength)};
}

QString keyEntry(const RefreshKey &key)
{
    return key.name + QLatin1Char(' ') + key.type;
}

QString buildRefreshBlock(const RefreshChoices &choices)
{
    return BlockWriter(choices).text();
}

bool isPlainOracleName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]{0,127}$"));
    return pattern.match(name).hasMatch();
}

QList<RefreshFileBlock> refreshFileBlocks(const QStringList &lines)
{
    QList<RefreshFileBlock> blocks;
    RefreshFileBlock current;
    bool open = false;
    for (const QString &typed : lines) {
        const QString line = typed.toUpper();
        if (line.startsWith(QLatin1Char('#'))) {
            if (open)
                blocks.append(current);
            current = {};
            open = false;
            continue;
        }
        open = true;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            current.entries.append({QString(), QString()});
        else
            current.entries.append({line.left(equals), line.mid(equals + 1).left(kFileValueLength)});
    }
    return blocks;
}

bool splitSequenceValue(const QString &value, QString &field, QString &sequence)
{
    const qsizetype comma = value.indexOf(QLatin1Char(','));
    if (comma < 0)
        return false;
    static const QRegularExpression trailing(QStringLiteral("\\s+$"));
    static const QRegularExpression leading(QStringLiteral("^\\s+"));
    field = value.left(comma).remove(trailing);
    sequence = value.mid(comma + 1).left(50).remove(leading);
    return true;
}

QList<PipeItem> pipeItems(const QString &messageText)
{
    QList<PipeItem> items;
    QString text = messageText.left(kPipeTextLength);
    while (text.contains(QLatin1Char('?'))) {
        const qsizetype mark = text.indexOf(QLatin1Char('?'));
        items.append({text.at(0), mark > 0 ? text.mid(1, mark - 1) : QString()});
        text = text.mid(mark + 1, kPipeTextLength);
    }
    return items;
}

QString refreshFileHelpText()
{
    return QStringList{
        QStringLiteral("STRUCTURE OF RFS SCRIPT FILE:"),
        QString(),
        QStringLiteral("#comment"),
        QStringLiteral("OWNERS=          Source Owner Name"),
        QStringLiteral("TABLES=          Source Table Name"),
        QStringLiteral("DBLD=            Destination Database Link"),
        QStringLiteral("OWNERD=          Destination Owner Name"),
        QStringLiteral("TABLED=          Destination Table Name"),
        QStringLiteral("FIELDS=          Fields Checked for Update"),
        QStringLiteral("UPDATE=          True,False (default False)"),
        QStringLiteral("DELETE=          True,False (default False)"),
        QStringLiteral("UNIQUE=          unique key structure"),
        QStringLiteral("SEQUENCE=        SEQUENCE=field_name,sequence_name"),
        QStringLiteral("COMMIT=          Commit After Successful "),
        QStringLiteral("                 Execution"),
        QStringLiteral("#next table"),
        QStringLiteral("..."),
        QStringLiteral("#                Obligatory at the End of File"),
    }.join(QLatin1Char('\n'));
}

}  // namespace quvo
