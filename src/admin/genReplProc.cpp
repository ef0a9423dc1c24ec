#include "admin/genReplProc.h"

#include "app/mainCaptions.h"
#include "common/dbAction.h"
#include "common/dialogService.h"
#include "common/settingsFolder.h"
#include "common/textFile.h"
#include "oracle/oracleQuery.h"
#include "ui_genReplProc.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QStyle>

namespace quvo {

namespace {

const QString kOwnersTest = QStringLiteral("instr(','||:lastniki||',', ','||owner||',')>0");

void bindTexts(oracle::TOracleQuery &query,
               std::initializer_list<std::pair<const char *, QString>> binds)
{
    for (const auto &[name, value] : binds) {
        query.DeclareVariable(QString::fromLatin1(name), oracle::otString);
        query.SetVariable(QString::fromLatin1(name), value);
    }
}

QTableWidgetItem *cell(const QString &text)
{
    return new QTableWidgetItem(text);
}

}  // namespace

TfmGenReplProc::TfmGenReplProc(const WindowContext &context, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfmGenReplProc>()), m_context(context),
      m_session(context.session)
{
    ui->setupUi(this);
    ui->sgTab->setHorizontalHeaderLabels(
        {QStringLiteral("OWNER"), QStringLiteral("TABLE"), QStringLiteral("COLUMN")});
    ui->sgTab->verticalHeader()->hide();
    ui->edLastnik->setText(m_context.settings.currOwner);
    ui->btDodat->setText(QString());
    ui->btDodat->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    ui->btRefresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    ui->paDodatno->hide();
    applyLanguage();
    for (QLineEdit *edit : findChildren<QLineEdit *>()) {
        if (edit == ui->edOldNiz || edit == ui->edNewNiz)
            continue;
        connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
            if (text != text.toUpper())
                edit->setText(text.toUpper());
        });
    }
    connect(ui->edTabela, &QLineEdit::textChanged, this, &TfmGenReplProc::edTabelaChange);
    connect(ui->edTabela, &QLineEdit::editingFinished, this, &TfmGenReplProc::edTabelaExit);
    ui->edPolje->installEventFilter(this);
    connect(ui->btRefresh, &QPushButton::clicked, this, &TfmGenReplProc::btRefreshClick);
    connect(ui->btExit, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->spDelete, &QToolButton::clicked, this, &TfmGenReplProc::spDeleteClick);
    connect(ui->spInsert, &QToolButton::clicked, this, &TfmGenReplProc::spInsertClick);
    connect(ui->spSaveInsert, &QPushButton::clicked, this, &TfmGenReplProc::spSaveInsertClick);
    connect(ui->spSave, &QToolButton::clicked, this, &TfmGenReplProc::spSaveClick);
    connect(ui->btDodat, &QPushButton::clicked, this, &TfmGenReplProc::btDodatClick);
    connect(ui->spPrenos, &QToolButton::clicked, this, &TfmGenReplProc::spPrenosClick);
    connect(ui->btPripraviProc, &QPushButton::clicked, this, &TfmGenReplProc::btPripraviProcClick);
}

TfmGenReplProc::~TfmGenReplProc() = default;

void TfmGenReplProc::applyLanguage()
{
    setWindowTitle(menuEntryTitle("mmGenerateProc", m_context.texts.slovene));
    if (!m_context.texts.slovene)
        return;
    ui->sgTab->setHorizontalHeaderLabels(
        {QStringLiteral("Lastnik"), QStringLiteral("Tabela"), QStringLiteral("Kolona")});
    const std::pair<QWidget *, const char *> texts[] = {
        {ui->laOwner, "Lastnik:"}, {ui->laTable, "Tabela:"}, {ui->laOwners, "Vsi lastniki:"},
        {ui->laField, "Polje:"}, {ui->laType, "Tip:"}, {ui->laLength, "Dolžina:"},
        {ui->laOldNiz, "Staro:"}, {ui->laNewNiz, "Novo:"},
        {ui->btPripraviProc, "&Pripravi proceduro"}, {ui->spDelete, "Briši"},
        {ui->spInsert, "Vnesi"}, {ui->spSaveInsert, "Shrani vnešeno"}, {ui->spSave, "Shrani vse"},
        {ui->spPrenos, "Prenos"}, {ui->laPodobno, "Podobne kolone:"}, {ui->btExit, "Konec"}};
    for (const auto &[widget, text] : texts)
        widget->setProperty("text", QString::fromUtf8(text));
}

bool TfmGenReplProc::guarded(const std::function<void()> &action)
{
    return runDbAction(m_session, action);
}

bool TfmGenReplProc::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->edPolje && event->type() == QEvent::FocusIn)
        guarded([this] { loadPrimaryKey(); });
    return QWidget::eventFilter(watched, event);
}

QString TfmGenReplProc::replaceFolder() const
{
    QString folder = m_context.settings.currReplaceDir;
    if (folder.isEmpty())
        folder = settingsFolder() + QStringLiteral("/replace");
    QDir().mkpath(folder);
    return folder;
}

QString TfmGenReplProc::replaceFile(const QString &extension) const
{
    return QDir(replaceFolder())
        .filePath(replaceFileStem(ui->edLastnik->text(), ui->edTabela->text()) + extension);
}

void TfmGenReplProc::edTabelaChange()
{
    ui->edPolje->clear();
    ui->edPK->clear();
    ui->sgTab->setRowCount(0);
}

void TfmGenReplProc::edTabelaExit()
{
    guarded([this] { loadPrimaryKey(); });
    loadReplaceList();
}

// A missing or unreadable list leaves both lists empty, without a message.
void TfmGenReplProc::loadReplaceList()
{
    aIzbMinus.clear();
    aIzbPlus.clear();
    const QString path = replaceFile(QStringLiteral(".rpl"));
    if (!QFileInfo::exists(path))
        return;
    try {
        for (const QString &line : readTextFile(path).lines) {
            if (line.isEmpty())
                continue;
            const RplLine entry = parseRplLine(line);
            (entry.removed ? aIzbMinus : aIzbPlus) << entry.ref;
        }
    } catch (const std::exception &) {
        aIzbMinus.clear();
        aIzbPlus.clear();
    }
}

void TfmGenReplProc::loadPrimaryKey()
{
    if (!ui->edPolje->text().isEmpty())
        return;
    oracle::TOracleQuery quKey;
    quKey.SetSession(&m_session);
    quKey.SQL.SetText(QStringLiteral(
        "select con.owner,con.table_name,col.column_name,con.constraint_name,\n"
        "         kol.data_type,decode(kol.data_precision,null,kol.data_length,kol.data_precision) "
        "data_precision\n"
        " from all_CONSTRAINTS con,all_CONS_COLUMNS col, all_TAB_COLUMNS kol\n"
        "where con.owner=:lastnik and con.table_name=:tabela and  con.constraint_type='P'  and\n"
        "          col.owner=:lastnik and col.constraint_name=con.constraint_name and\n"
        "          kol.owner(+)=:lastnik and kol.table_name(+)=:tabela and "
        "kol.column_name(+)=col.column_name"));
    bindTexts(quKey, {{"lastnik", ui->edLastnik->text()}, {"tabela", ui->edTabela->text()}});
    quKey.Execute();
    if (quKey.Eof()) {
        ui->edPK->setText(QStringLiteral("******"));
        ui->edPolje->setText(QStringLiteral("*****"));
        ui->edType->setText(QStringLiteral("NUMBER"));
        ui->edLength->setText(QStringLiteral("6"));
        return;
    }
    ui->edPolje->setText(quKey.FieldAsString(2));
    ui->edPK->setText(quKey.FieldAsString(3));
    ui->edType->setText(quKey.FieldAsString(4));
    ui->edLength->setText(quKey.FieldAsString(5));
}

bool TfmGenReplProc::accepted(const QString &owner, const QString &table, const QString &type,
                              const QString &precision) const
{
    if (owner == ui->edLastnik->text() && table == ui->edTabela->text())
        return false;
    return typeAccepted(ui->edType->text(), type) && precision == ui->edLength->text();
}

void TfmGenReplProc::btRefreshClick()
{
    guarded([this] {
        loadPrimaryKey();
        oracle::TOracleQuery quKolone;
        quKolone.SetSession(&m_session);
        quKolone.SQL.SetText(
            QStringLiteral("select a.owner,a.table_name,a.column_name, data_type,\n"
                           "  decode(col.data_precision,null,col.data_length,col.data_precision) "
                           "data_precision\nfrom \n(select con.owner,con.table_name,col.column_name\n"
                           " from all_CONSTRAINTS con,all_CONS_COLUMNS col\n"
                           "where con.r_owner=:lastnik  and con.r_constraint_name=:kljuc and \n"
                           "          con.constraint_type='R'  and\n"
                           "          col.owner=con.owner and col.constraint_name=con.constraint_name\n"
                           "\nunion\n\nselect owner,table_name,column_name   \n  from all_TAB_COLUMNS \n"
                           "where ")
            + kOwnersTest
            + QStringLiteral(" and column_name=:kolona) a,all_tab_columns col\n\n"
                             "where col.owner=a.owner and col.table_name=a.table_name and "
                             "col.column_name=a.column_name\n \n"
                             "order by a.owner,col.table_name,col.column_name"));
        bindTexts(quKolone, {{"lastnik", ui->edLastnik->text()},
                             {"kljuc", ui->edPK->text()},
                             {"kolona", ui->edPolje->text()},
                             {"lastniki", ownersList(ui->edLastnik->text(), ui->edLastniki->text())}});
        aIzbvse.clear();
        for (quKolone.Execute(); !quKolone.Eof(); quKolone.Next()) {
            const ColumnRef ref{quKolone.FieldAsString(0), quKolone.FieldAsString(1),
                                quKolone.FieldAsString(2)};
            if (accepted(ref.owner, ref.table, quKolone.FieldAsString(3), quKolone.FieldAsString(4))
                && !aIzbMinus.contains(ref))
                aIzbvse << ref;
        }
        for (const ColumnRef &added : std::as_const(aIzbPlus))
            if (!aIzbvse.contains(added))
                aIzbvse << added;
        showList();
    });
}

void TfmGenReplProc::showList()
{
    ui->sgTab->setRowCount(0);
    for (const ColumnRef &ref : std::as_const(aIzbvse)) {
        if (ref.owner.isEmpty())
            continue;
        const int row = ui->sgTab->rowCount();
        ui->sgTab->insertRow(row);
        ui->sgTab->setItem(row, 0, cell(ref.owner));
        ui->sgTab->setItem(row, 1, cell(ref.table));
        ui->sgTab->setItem(row, 2, cell(ref.column));
    }
}

void TfmGenReplProc::spDeleteClick()
{
    const int row = ui->sgTab->currentRow();
    if (row < 0)
        return;
    const auto text = [&](int column) {
        const QTableWidgetItem *item = ui->sgTab->item(row, column);
        return item ? item->text() : QString();
    };
    const ColumnRef removed{text(0), text(1), text(2)};
    aIzbMinus << removed;
    for (QList<ColumnRef> *list : {&aIzbvse, &aIzbPlus})
        for (ColumnRef &entry : *list)
            if (entry == removed)
                entry.owner.clear();
    ui->sgTab->removeRow(row);
}

void TfmGenReplProc::setInserting(bool inserting)
{
    ui->spInsert->setEnabled(!inserting);
    ui->spDelete->setEnabled(!inserting);
    ui->spSaveInsert->setEnabled(inserting);
    ui->sgTab->setSelectionBehavior(inserting ? QAbstractItemView::SelectItems
                                              : QAbstractItemView::SelectRows);
    ui->sgTab->setEditTriggers(inserting ? QAbstractItemView::AllEditTriggers
                                         : QAbstractItemView::NoEditTriggers);
}

void TfmGenReplProc::spInsertClick()
{
    const int row = ui->sgTab->rowCount();
    ui->sgTab->insertRow(row);
    for (int column = 0; column < 3; ++column)
        ui->sgTab->setItem(row, column, cell(QString()));
    setInserting(true);
    ui->sgTab->setCurrentCell(row, 0);
}

void TfmGenReplProc::spSaveInsertClick()
{
    const int row = ui->sgTab->rowCount() - 1;
    if (row < 0)
        return;
    ui->sgTab->setCurrentItem(nullptr);  // ends an edit in progress
    const auto text = [&](int column) { return ui->sgTab->item(row, column)->text().toUpper(); };
    const ColumnRef added{text(0), text(1), text(2)};
    aIzbPlus << added;
    aIzbvse << added;
    setInserting(false);
}

void TfmGenReplProc::spSaveClick()
{
    TextFileContent content;
    content.lines = rplLines(aIzbMinus, aIzbPlus);
    content.encoding = TextEncoding::Windows1250;
    content.lineEnd = LineEnd::CrLf;
    try {
        writeTextFile(replaceFile(QStringLiteral(".rpl")), content);
    } catch (const std::exception &error) {
        showError(QString::fromStdString(error.what()), {}, this);
    }
}

void TfmGenReplProc::btDodatClick()
{
    guarded([this] {
        ui->cbDodatno->clear();
        oracle::TOracleQuery quDodatno;
        quDodatno.SetSession(&m_session);
        quDodatno.SQL.SetText(
            QStringLiteral("select owner,table_name,column_name,data_type,   \n"
                           "decode(data_precision,null,data_length,data_precision) data_precision\n"
                           "  from all_TAB_COLUMNS \nwhere ")
            + kOwnersTest + QStringLiteral(" and column_name like :kolona"));
        const QString pattern = ui->edFilter->text().trimmed().toUpper();
        bindTexts(quDodatno,
                  {{"lastniki", ownersList(ui->edLastnik->text(), ui->edLastniki->text())},
                   {"kolona", pattern.isEmpty() ? ui->edPolje->text() : pattern}});
        for (quDodatno.Execute(); !quDodatno.Eof(); quDodatno.Next()) {
            const ColumnRef ref{quDodatno.FieldAsString(0), quDodatno.FieldAsString(1),
                                quDodatno.FieldAsString(2)};
            if (!accepted(ref.owner, ref.table, quDodatno.FieldAsString(3),
                          quDodatno.FieldAsString(4))
                || aIzbMinus.contains(ref) || aIzbPlus.contains(ref) || aIzbvse.contains(ref))
                continue;
            auto *item = new QListWidgetItem(ref.owner + QLatin1Char(' ') + ref.table
                                             + QLatin1Char(' ') + ref.column);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            ui->cbDodatno->addItem(item);
        }
        ui->paDodatno->setVisible(ui->cbDodatno->count() > 0);
    });
}

void TfmGenReplProc::spPrenosClick()
{
    for (int i = 0; i < ui->cbDodatno->count(); ++i) {
        const QListWidgetItem *item = ui->cbDodatno->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        const ColumnRef added = parseRplLine(QLatin1Char('+') + item->text()).ref;
        aIzbPlus << added;
        aIzbvse << added;
    }
    showList();
    ui->edFilter->setText(QStringLiteral("%"));
    ui->cbDodatno->clear();
    ui->paDodatno->hide();
}

void TfmGenReplProc::btPripraviProcClick()
{
    TextFileContent content;
    content.lines = replaceBlock(ui->edType->text(), ui->edLength->text(), ui->edOldNiz->text(),
                                 ui->edNewNiz->text(), aIzbvse);
    content.encoding = TextEncoding::Windows1250;
    content.lineEnd = LineEnd::CrLf;
    const QString path = replaceFile(QStringLiteral(".sql"));
    try {
        writeTextFile(path, content);
    } catch (const std::exception &error) {
        showError(QString::fromStdString(error.what()), {}, this);
        return;
    }
    showInformation(m_context.texts.slovene
                        ? QStringLiteral("PROCEDURA ") + path + QStringLiteral("  JE KREIRANA !")
                        : QStringLiteral("PROCEDURE ") + path + QStringLiteral("  IS CREATED !"),
                    {}, this);
}

}  // namespace quvo
