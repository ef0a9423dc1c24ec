#include "sqldev/tableUtil.h"
#include "ui_tableUtil.h"

#include "common/dbAction.h"
#include "common/dialogService.h"
#include "common/windowButtons.h"
#include "oracle/oracleError.h"
#include "oracle/oracleQuery.h"
#include "oracle/oracleSession.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextOption>

namespace quvo {

namespace {

// The memos list a name, three tabs and a value a line. In a fixed-pitch font, with all three
// tab stops just past the widest name, the values form one straight column and the counts,
// padded to ten characters, line up at their last digit.
void startColumnLines(QPlainTextEdit *memo)
{
    memo->clear();
    QTextOption option = memo->document()->defaultTextOption();
    option.setTabs({});
    memo->document()->setDefaultTextOption(option);
}

void appendColumnLine(QPlainTextEdit *memo, const QString &line)
{
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    if (tab > 0) {
        const qreal column = QFontMetricsF(memo->font()).horizontalAdvance(line.left(tab) + QStringLiteral("  "));
        QTextOption option = memo->document()->defaultTextOption();
        if (option.tabs().isEmpty() || option.tabs().constFirst().position < column) {
            option.setTabs({QTextOption::Tab(column, QTextOption::LeftTab),
                            QTextOption::Tab(column + 1, QTextOption::LeftTab),
                            QTextOption::Tab(column + 2, QTextOption::LeftTab)});
            memo->document()->setDefaultTextOption(option);
        }
    }
    memo->appendPlainText(line);
}

// The block counts through DBMS_SQL so that a table it may not read gives -1 instead of
// ending the whole count.
const char *const kAllRowsBlock = R"SQL(declare
  tabel number := 0;
  vseh number := 0;
  stevec number;
  function prestej(p_owner varchar2, p_table varchar2) return number is
    c integer;
    n number := -1;
    r integer;
  begin
    c := dbms_sql.open_cursor;
    dbms_sql.parse(c, 'select count(*) from "' || replace(p_owner, '"', '""') || '"."'
                      || replace(p_table, '"', '""') || '"', dbms_sql.v7);
    dbms_sql.define_column(c, 1, n);
    r := dbms_sql.execute(c);
    r := dbms_sql.fetch_rows(c);
    dbms_sql.column_value(c, 1, n);
    dbms_sql.close_cursor(c);
    return n;
  exception
    when others then
      if dbms_sql.is_open(c) then
        dbms_sql.close_cursor(c);
      end if;
      return -1;
  end;
begin
  for t in (select owner, table_name from dba_tables where owner in ('ZELK', 'PORVIK')) loop
    stevec := prestej(t.owner, t.table_name);
    tabel := tabel + 1;
    if stevec > 0 then
      vseh := vseh + stevec;
    end if;
  end loop;
  dbms_output.put_line('Tabel   : ' || tabel);
  dbms_output.put_line('Zapisov : ' || vseh);
  :retTabel := tabel;
  :retVseh := vseh;
end;)SQL";

QString quotedName(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void bindOwnerAndPrefix(oracle::TOracleQuery &query, const QString &owner, const QString &prefix)
{
    query.DeclareVariable(QStringLiteral("owner"), oracle::otString);
    query.SetVariable(QStringLiteral("owner"), owner.toUpper());
    query.DeclareVariable(QStringLiteral("prefix"), oracle::otString);
    query.SetVariable(QStringLiteral("prefix"), prefix.toUpper() + QLatin1Char('%'));
}

}  // namespace

QStringList countRecordLines(oracle::TOracleSession &session, const QString &owner,
                             const QString &prefix, qint64 minimum,
                             const std::function<void(const QString &line)> &tableDone)
{
    oracle::TOracleQuery tables;
    tables.SetSession(&session);
    tables.SQL.SetText(QStringLiteral("select table_name from all_tables where owner=:owner "
                                      "and table_name like :prefix order by table_name"));
    bindOwnerAndPrefix(tables, owner, prefix);
    tables.Execute();
    QStringList lines;
    oracle::TOracleQuery count;
    count.SetSession(&session);
    const QString tabs = QStringLiteral("\t\t\t");
    for (; !tables.Eof(); tables.Next()) {
        const QString table = tables.FieldAsString(0);
        count.SQL.SetText(QStringLiteral("select count(*) stevec from ") + quotedName(owner.toUpper())
                          + QLatin1Char('.') + quotedName(table));
        QString line;
        try {
            count.Execute();
            const qint64 rows = count.FieldAsInteger(QStringLiteral("STEVEC"));
            if (rows >= minimum)
                line = table + tabs + QStringLiteral("%1").arg(rows, 10);
        } catch (const oracle::EOracleError &error) {
            line = table + tabs + error.Message();
        }
        if (!line.isEmpty())
            lines.append(line);
        if (tableDone)
            tableDone(line);
    }
    return lines;
}

QStringList lastUpdateLines(oracle::TOracleSession &session, const QString &owner,
                            const QString &prefix)
{
    oracle::TOracleQuery query;
    query.SetSession(&session);
    query.SQL.SetText(QStringLiteral("select object_name,timestamp cas from all_OBJECTS where "
                                     "object_type='TABLE' and owner=:owner and object_name like "
                                     ":prefix  order by timestamp desc"));
    bindOwnerAndPrefix(query, owner, prefix);
    query.Execute();
    QStringList lines;
    for (; !query.Eof(); query.Next())
        lines.append(query.FieldAsString(0) + QStringLiteral("\t\t\t")
                     + query.FieldAsString(QStringLiteral("CAS")));
    return lines;
}

AllRowsTotal countAllRows(oracle::TOracleSession &session)
{
    oracle::TOracleQuery block;
    block.SetSession(&session);
    block.SQL.SetText(QString::fromLatin1(kAllRowsBlock));
    block.DeclareVariable(QStringLiteral("retTabel"), oracle::otInteger);
    block.DeclareVariable(QStringLiteral("retVseh"), oracle::otInteger);
    block.Execute();
    return {block.GetVariable(QStringLiteral("retTabel")).toLongLong(),
            block.GetVariable(QStringLiteral("retVseh")).toLongLong()};
}

TfmtableUtil::TfmtableUtil(const WindowContext &context, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfmtableUtil>()), m_context(context)
{
    ui->setupUi(this);
    WindowButtons::of(this).setDefault(ui->btRefresh);
    setAttribute(Qt::WA_DeleteOnClose);
    ui->edOwner->setText(m_context.settings.currOwner.toUpper());
    for (QLineEdit *edit : {ui->edOwner, ui->edTable}) {
        connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
            const int cursor = edit->cursorPosition();
            edit->setText(text.toUpper());
            edit->setCursorPosition(cursor);
        });
    }
    connect(ui->btRefresh, &QPushButton::clicked, this, &TfmtableUtil::btRefreshClick);
    connect(ui->btVseh, &QPushButton::clicked, this, &TfmtableUtil::btVsehClick);
    connect(ui->btExit, &QPushButton::clicked, this, &TfmtableUtil::btExitClick);
    ui->btRefresh->setText(m_context.texts.nizRefresh);
    setLanguageTexts();
    for (QPlainTextEdit *memo : {ui->meReccounts, ui->meLastUpdates})
        memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

TfmtableUtil::~TfmtableUtil() = default;

void TfmtableUtil::setLanguageTexts()
{
    if (!m_context.texts.slovene)
        return;
    setWindowTitle(QStringLiteral("Tabele- pomožni programi"));
    ui->PageControl1->setTabText(0, QString::fromUtf8("Št.Zapisov"));
    ui->PageControl1->setTabText(1, QString::fromUtf8("Zadnja ažuriranja"));
    ui->laOwner->setText(QStringLiteral("Lastnik:"));
    ui->laTable->setText(QStringLiteral("Tabela:"));
    ui->laRecc->setText(QStringLiteral("Zapisov >:"));
    ui->btExit->setText(QStringLiteral("Konec"));
    errNumber = QString::fromUtf8("Številka je napačna");
}

void TfmtableUtil::btRefreshClick()
{
    if (ui->PageControl1->currentWidget() == ui->tabReccounts)
        countRecords();
    else
        listLastUpdates();
}

void TfmtableUtil::countRecords()
{
    bool isNumber = false;
    const qint64 minimum = ui->edRecc->text().trimmed().toLongLong(&isNumber);
    if (!isNumber) {
        showError(errNumber, {}, this);
        ui->edRecc->setFocus();
        return;
    }
    startColumnLines(ui->meReccounts);
    runDbAction(m_context.session, [&] {
        countRecordLines(m_context.session, ui->edOwner->text(), ui->edTable->text(), minimum,
                         [this](const QString &line) {
                             if (!line.isEmpty())
                                 appendColumnLine(ui->meReccounts, line);
                             QApplication::processEvents();
                         });
    });
}

void TfmtableUtil::listLastUpdates()
{
    startColumnLines(ui->meLastUpdates);
    runDbAction(m_context.session, [&] {
        for (const QString &line : lastUpdateLines(m_context.session, ui->edOwner->text(), ui->edTable->text()))
            appendColumnLine(ui->meLastUpdates, line);
    });
}

void TfmtableUtil::btVsehClick()
{
    runDbAction(m_context.session, [&] {
        const AllRowsTotal total = countAllRows(m_context.session);
        ui->meReccounts->appendPlainText(QStringLiteral("Tabel   : ") + QString::number(total.tables));
        ui->meReccounts->appendPlainText(QStringLiteral("Zapisov : ") + QString::number(total.rows));
    });
}

void TfmtableUtil::btExitClick()
{
    close();
}

}  // namespace quvo
