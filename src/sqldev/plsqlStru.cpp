#include "sqldev/plsqlStru.h"

#include "ui_plsqlStru.h"

#include "common/dbAction.h"
#include "common/dialogService.h"
#include "common/textEditorTools.h"
#include "common/textFile.h"
#include "common/upperCaseEdit.h"
#include "oracle/oracleQuery.h"
#include "oracle/oracleSession.h"
#include "sqldev/editpl.h"
#include "sqldev/plsqlStruLogic.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QScreen>

using namespace quvo;
using oracle::TOracleQuery;

namespace {

const QString kUsers = QStringLiteral("SELECT USERNAME FROM ALL_USERS\r\norder by USERNAME");

const QString kObjects = QStringLiteral(
    "select object_type,object_name,timestamp from all_objects\r\n"
    "where owner =:upor  and object_name like :objekt and \r\n"
    " object_type in ('PROCEDURE','FUNCTION','PACKAGE','PACKAGE BODY','TRIGGER')\r\n"
    " and ( :filter='ALL' or \r\n"
    "        object_type<>'TRIGGER' and   0<> (  select count(*) from  all_source\r\n"
    "                        where owner=:upor and name=all_objects.object_name and\r\n"
    "                        type=all_objects.object_type and upper(text) like :filter) )\r\n"
    "order by object_type,object_name");

const QString kSource = QStringLiteral(
    "select text from all_source\r\n"
    "  where owner=:upor and name=:objekt and type=:tip\r\n"
    "order by line");

const QString kTrigger = QStringLiteral(
    "select * from all_triggers\r\n"
    "where table_owner=:upor and trigger_name=:objekt");

const QString kSqlFilter = QStringLiteral("SQL Files (*.sql)");

void declareStrings(TOracleQuery &query, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        query.DeclareVariable(QLatin1String(name), oracle::otString);
}

}  // namespace

TfmplSQLStru::TfmplSQLStru(const WindowContext &context, ToolWindowOpener openWindow, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfmplSQLStru>()), m_context(context),
      m_openWindow(std::move(openWindow))
{
    ui->setupUi(this);
    setWindowFlag(Qt::Window);
    makeUpperCase(ui->edObjekt);
    connectControls();
    FormCreate();
}

TfmplSQLStru::~TfmplSQLStru() = default;

void TfmplSQLStru::FormCreate()
{
    setLanguageTexts();
    for (int i = 0; i < ui->tvSQL->topLevelItemCount(); ++i)
        m_topNodes << ui->tvSQL->topLevelItem(i);
    const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    ui->meSource->setFont(font);
    ui->sbFontSize->setValue(font.pointSize());
    ui->meSource->clear();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    guarded([this] {
        fillOwners();
        ui->cbUpor->setCurrentText(m_context.settings.currOwner.toUpper());
        btRefreshClick();
    });
}

void TfmplSQLStru::setLanguageTexts()
{
    if (!m_context.texts.slovene)
        return;
    ui->laOwner->setText(QStringLiteral("Upor.:"));
    ui->laName->setText(QStringLiteral("Ime:"));
    ui->btRefresh->setText(m_context.texts.nizRefresh);
    ui->btExit->setText(m_context.texts.nizExit);
    setWindowTitle(QStringLiteral("PL/SQL bloki"));
    setSloveneEditorToolBar(this, QStringLiteral("wp"));
}

void TfmplSQLStru::connectControls()
{
    connect(ui->btRefresh, &QPushButton::clicked, this, [this] { guarded([this] { btRefreshClick(); }); });
    connect(ui->btExit, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->tvSQL, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *node) { tvSQLClick(node); });
    connect(ui->tvSQL, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *node) { tvSQLClick(node); });
    connect(ui->spButton, &QToolButton::clicked, this, &TfmplSQLStru::spButtonClick);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TfmplSQLStru::SpeedButton1Click);
    QPlainTextEdit *source = ui->meSource;
    connect(ui->wpCopy, &QToolButton::clicked, source, &QPlainTextEdit::copy);
    connect(ui->wpSelectAll, &QToolButton::clicked, source, &QPlainTextEdit::selectAll);
    connect(ui->wpFind, &QToolButton::clicked, this, &TfmplSQLStru::findClick);
    connect(ui->sbFontSize, &QSpinBox::valueChanged, source, [source](int size) {
        QFont font = source->font();
        font.setPointSize(size);
        source->setFont(font);
    });
}

void TfmplSQLStru::fillOwners()
{
    TOracleQuery quUsers;
    quUsers.SetSession(&m_context.session);
    quUsers.SQL.SetText(kUsers);
    QStringList users;
    for (quUsers.Execute(); !quUsers.Eof(); quUsers.Next())
        users << quUsers.FieldAsString(0);
    ui->cbUpor->addItems(users);
}

QString TfmplSQLStru::owner() const
{
    return ui->cbUpor->currentText();
}

void TfmplSQLStru::clearTreeChildren()
{
    for (QTreeWidgetItem *top : std::as_const(m_topNodes))
        qDeleteAll(top->takeChildren());
}

void TfmplSQLStru::btRefreshClick()
{
    clearTreeChildren();
    ui->meSource->clear();
    TOracleQuery quObjekti;
    quObjekti.SetSession(&m_context.session);
    quObjekti.SQL.SetText(kObjects);
    declareStrings(quObjekti, {"upor", "objekt", "filter"});
    quObjekti.SetVariable(QStringLiteral("upor"), owner());
    quObjekti.SetVariable(QStringLiteral("objekt"), ui->edObjekt->text() + QLatin1Char('%'));
    quObjekti.SetVariable(QStringLiteral("filter"), plsqlSourceFilter(ui->edFilter->text()));
    const QStringList types = plsqlStructureTypes();
    for (quObjekti.Execute(); !quObjekti.Eof(); quObjekti.Next()) {
        const int top = int(types.indexOf(quObjekti.FieldAsString(QStringLiteral("OBJECT_TYPE"))));
        if (top >= 0)
            new QTreeWidgetItem(m_topNodes.at(top), {quObjekti.FieldAsString(QStringLiteral("OBJECT_NAME"))});
    }
}

void TfmplSQLStru::tvSQLClick(QTreeWidgetItem *node)
{
    if (!node || !node->parent()) {
        zacLista.clear();
        ui->meSource->clear();
        return;
    }
    guarded([this, node] { showSource(node); });
}

void TfmplSQLStru::showSource(QTreeWidgetItem *node)
{
    ui->meSource->setVisible(false);
    zacLista.clear();
    ui->meSource->clear();
    const QString type = node->parent()->text(0).toUpper();
    zacLista = type == QLatin1String("TRIGGER") ? triggerSourceLines(node->text(0))
                                                : unitSourceLines(node->text(0), type);
    ui->meSource->setPlainText(zacLista.join(QLatin1Char('\n')));
    ui->meSource->setVisible(true);
}

QStringList TfmplSQLStru::unitSourceLines(const QString &name, const QString &type)
{
    TOracleQuery quSource;
    quSource.SetSession(&m_context.session);
    quSource.SQL.SetText(kSource);
    declareStrings(quSource, {"upor", "objekt", "tip"});
    quSource.SetVariable(QStringLiteral("upor"), owner());
    quSource.SetVariable(QStringLiteral("objekt"), name);
    quSource.SetVariable(QStringLiteral("tip"), type);
    QStringList lines;
    for (quSource.Execute(); !quSource.Eof(); quSource.Next())
        lines << sourceLineOfRow(quSource.FieldAsString(QStringLiteral("TEXT")));
    return lines;
}

QStringList TfmplSQLStru::triggerSourceLines(const QString &name)
{
    TOracleQuery quTrigger;
    quTrigger.SetSession(&m_context.session);
    quTrigger.SQL.SetText(kTrigger);
    declareStrings(quTrigger, {"upor", "objekt"});
    quTrigger.SetVariable(QStringLiteral("upor"), owner());
    quTrigger.SetVariable(QStringLiteral("objekt"), name);
    quTrigger.Execute();
    if (quTrigger.Eof())
        return {};
    StoredTrigger trigger;
    trigger.owner = quTrigger.FieldAsString(QStringLiteral("OWNER"));
    trigger.tableOwner = quTrigger.FieldAsString(QStringLiteral("TABLE_OWNER"));
    trigger.description = quTrigger.FieldAsString(QStringLiteral("DESCRIPTION"));
    trigger.whenClause = quTrigger.FieldAsString(QStringLiteral("WHEN_CLAUSE"));
    trigger.body = quTrigger.FieldAsString(QStringLiteral("TRIGGER_BODY"));
    return splitLines(triggerSourceText(trigger)).lines;
}

QStringList TfmplSQLStru::shownLines() const
{
    const QString text = ui->meSource->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void TfmplSQLStru::spButtonClick()
{
    const QString path = askSaveFile(ui->spButton->toolTip(), m_context.settings.CurrentEditInitDir, kSqlFilter, this);
    if (path.isEmpty())
        return;
    TextFileContent content;
    content.lines = shownLines();
    const QString target = QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".sql") : path;
    try {
        writeTextFile(target, content);
    } catch (const std::runtime_error &error) {
        showError(QString::fromUtf8(error.what()), {}, this);
    }
}

void TfmplSQLStru::SpeedButton1Click()
{
    auto *editor = qobject_cast<TfmEditPL *>(m_openWindow ? m_openWindow(QStringLiteral("TfmEditPL")) : nullptr);
    if (!editor)
        return;
    QStringList lines = shownLines();
    if (!lines.isEmpty())
        lines[0] = editCompileHeader(lines.at(0), owner());
    editor->setEditorText(lines.join(QStringLiteral("\r\n")));
}

void TfmplSQLStru::findClick()
{
    if (askText(ui->wpFind->toolTip(), ui->wpFind->toolTip(), m_searchText, this) && !m_searchText.isEmpty())
        ui->meSource->find(m_searchText);
}

bool TfmplSQLStru::guarded(const std::function<void()> &action)
{
    return runDbAction(m_context.session, action, [] {});
}
