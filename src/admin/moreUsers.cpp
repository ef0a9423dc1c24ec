#include "admin/moreUsers.h"

#include "ui_moreUsers.h"

#include "admin/moreUsersLogic.h"
#include "common/CThemedDBGrid.h"
#include "common/dbAction.h"
#include "common/dialogService.h"
#include "common/hostedInstallations.h"
#include "common/panelPlace.h"
#include "common/paths.h"
#include "common/secretStore.h"
#include "common/settingsFolder.h"
#include "common/textFile.h"
#include "common/windowButtons.h"

#include "oracle/oracleDataSet.h"
#include "oracle/oracleDataSetModel.h"
#include "oracle/oracleError.h"
#include "oracle/oracleNavigator.h"
#include "oracle/oracleQuery.h"
#include "oracle/oracleSession.h"

#include "sqldev/projectLogic.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <exception>
#include <stdexcept>

using namespace quvo;
using oracle::TOracleDataSet;
using oracle::TOracleQuery;

namespace {

const QString kLineBreak = QStringLiteral("\r\n");


const QString kInvalidTypes =
    QStringLiteral("('FUNCTION','PACKAGE','PACKAGE BODY','PROCEDURE','TRIGGER','VIEW')");

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

TOracleDataSet *newDataSet(QObject *owner, oracle::TOracleSession &session, bool readOnly = true)
{
    auto *dataSet = new TOracleDataSet(owner);
    dataSet->SetSession(&session);
    dataSet->SetReadOnly(readOnly);
    return dataSet;
}

void bindText(TOracleDataSet &dataSet, const QString &name, const QString &value)
{
    dataSet.DeclareVariable(name, oracle::otString);
    dataSet.SetVariable(name, value);
}

QString currentText(TOracleDataSet &dataSet, const QString &field)
{
    if (!dataSet.Active() || dataSet.RecNo() == 0 || dataSet.FieldIndex(field) < 0)
        return {};
    return dataSet.FieldByName(field).AsString();
}

// The time of an installation's last batch run tells two runs of one day apart: that column
// shows the date with its time, whatever the session's date format. The model gives that text,
// so the grid's fitting measures what the cell shows.
class InstallationsModel : public oracle::TOracleDataSetModel {
public:
    using TOracleDataSetModel::TOracleDataSetModel;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (role == Qt::DisplayRole && index.isValid() && DataSet() && index.column() < DataSet()->FieldCount()
            && DataSet()->FieldDef(index.column()).name.compare(QLatin1String("LASTSCRIPTDATE"), Qt::CaseInsensitive) == 0) {
            const QVariant value = TOracleDataSetModel::data(index, ValueRole);
            if (value.metaType() == QMetaType::fromType<QDateTime>())
                return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        }
        return TOracleDataSetModel::data(index, role);
    }
};

void showOn(QWidget *grid, TOracleDataSet *dataSet, QObject *owner)
{
    static_cast<QAbstractItemView *>(grid)->setModel(new InstallationsModel(dataSet, owner));
}

void placeInto(QWidget *placeholder, QWidget *widget)
{
    auto *layout = new QHBoxLayout(placeholder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(widget);
}

// The keys after which a grid's new row counts as chosen, as a click does.
bool isRowKey(const QEvent *event)
{
    if (event->type() != QEvent::KeyRelease)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Up || key == Qt::Key_Down;
}

// Calls `chosen` after a click on a cell of `grid` and after the row keys are released in it.
class RowChoice : public QObject {
public:
    RowChoice(TThemedDBGrid *grid, std::function<void()> chosen)
        : QObject(grid), m_chosen(std::move(chosen))
    {
        grid->installEventFilter(this);
        connect(grid, &QAbstractItemView::clicked, this, [this] { m_chosen(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (isRowKey(event))
            m_chosen();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_chosen;
};

// An edit that shows a field of the current record and writes what is typed into it.
void bindEdit(QLineEdit *edit, TOracleDataSet *dataSet, const QString &field)
{
    const auto show = [edit, dataSet, field] {
        const QSignalBlocker blocker(edit);
        edit->setText(currentText(*dataSet, field));
    };
    QObject::connect(dataSet, &TOracleDataSet::afterScroll, edit, show);
    QObject::connect(dataSet, &TOracleDataSet::dataReset, edit, show);
    QObject::connect(dataSet, &TOracleDataSet::recordChanged, edit, show);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [dataSet, field](const QString &text) {
        runDbAction(*dataSet->Session(), [&] {
            if (dataSet->State() == oracle::dsBrowse)
                dataSet->Edit();
            dataSet->FieldByName(field).SetAsString(text);
        });
    });
}

// A refusal of the window's own: the post or deletion does not happen and the navigator
// shows why.
[[noreturn]] void refuse(const QString &message)
{
    throw oracle::EOracleError(20000, message);
}

}  // namespace

TfmMoreUsers::TfmMoreUsers(const WindowContext &context, MoreUsersHooks hooks, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfmMoreUsers>()), m_context(context),
      m_hooks(std::move(hooks)), m_session(m_context.session)
{
    ui->setupUi(this);
    // The order box shows its longest item whole; for that room the status boxes and the
    // refresh button stand in a second row at the window's own width.
    ui->cbZap->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ui->cbZap->setSizePolicy(QSizePolicy::Minimum, ui->cbZap->sizePolicy().verticalPolicy());
    moveToNewRow(ui->layIzvedeneTop, ui->layIzvedene, 1,
                 {ui->cbIzvedeno, ui->cbNapake, ui->cbNeizvedeno, ui->rbManjkajoce, nullptr, ui->btOsvezi});
    WindowButtons::of(this).setDefault(ui->btPrikazi);
    setWindowFlag(Qt::Window);
    osOracleTMP = new oracle::TOracleSession(this);
    osOracleTMP->SetName(QStringLiteral("osOracleTMP"));
    osOracleTMP->SetThreadSafe(true);
    // The import logs lie in the settings folder, with everything else the program keeps.
    ui->edLogFile->setText(settingsFile(QStringLiteral("importlog")) + QLatin1Char('/'));
    createDataSets();
    connectControls();
    FormCreate();
}

TfmMoreUsers::~TfmMoreUsers() = default;

void TfmMoreUsers::createDataSets()
{
    quInstal = newDataSet(this, m_session, false);
    quInstal->SQL.SetText(QStringLiteral("select rowid,") + installationColumns()
                          + QStringLiteral(" from quvo_util.quvo_instalations xxx") + kLineBreak
                          + QStringLiteral("order by userIndex"));
    quInstal->SetAfterPost([this] { afterInstallationPost(); });
    connect(quInstal, &TOracleDataSet::stateChanged, this, &TfmMoreUsers::installationStateChanged);
    quSCR_Pregled = newDataSet(this, m_session);
    quSkripte = newDataSet(this, m_session);
    quNapake = newDataSet(this, m_session);
    quInst = newDataSet(this, m_session);
    quInstUpor = newDataSet(this, m_session, false);
    quInstUpor->SQL.SetText(QStringLiteral("select rowid,xxx.* from quvo_util.quvo_inst_users xxx")
                            + kLineBreak + QStringLiteral("where xxx.userIndex=:userIndex"));
    quInstUpor->DeclareVariable(QStringLiteral("userIndex"), oracle::otInteger);
    quInstUpor->SetBeforePost([this] { beforeUserPost(); });
    quInstUpor->SetAfterPost([this] { m_session.Commit(); });
    quInstUpor->SetBeforeDelete([this] { beforeUserDelete(); });
    quInvalid = newDataSet(this, m_session);
    quInvalid->SQL.SetText(invalidObjectsSql());
    quInvalidTmp = newDataSet(this, *osOracleTMP);
    quInvalidTmp->SQL.SetText(invalidObjectsSql());
    quErrorUpor = newDataSet(this, m_session);
    quErrorUpor->SQL.SetText(
        QStringLiteral("select owner,count(*)\r\nfrom all_objects\r\nwhere  owner in\r\n"
                       "       (select user_zelk uporabnik   from quvo_util.quvo_instalations\r\n"
                       "      union\r\n"
                       "      select user_porvik uporabnik   from quvo_util.quvo_instalations\r\n"
                       "      union\r\n      select 'ZELK' uporabnik from dual\r\n      union\r\n"
                       "      select 'QUVO_UTIL' uporabnik from dual) and\r\n"
                       "    status='INVALID'  and\r\n    object_type in ")
        + kInvalidTypes + QStringLiteral("\r\ngroup by owner"));
    quErrors = newDataSet(this, m_session);
    quErrors->SQL.SetText(
        QStringLiteral("select substr(object_name,1,40) object_name,object_type||'     ' object_type,\r\n"
                       "  substr(timestamp,9,2)||'.'||substr(timestamp,6,2)||'.'||substr(timestamp,1,4)"
                       "||'  '||substr(timestamp,12,5)||'                ' last_modification,\r\n"
                       "  decode(object_Name,'GETSEQUENCE','@',decode(object_type,'PACKAGE','A',"
                       "decode(object_type,'PACKAGE BODY','B','C'))) poz\r\nfrom all_objects\r\n"
                       "where owner=:lastnik and status='INVALID' and object_type in ")
        + kInvalidTypes + QStringLiteral("\r\norder by Poz,object_type,object_name"));
    quErrorsVrstice = newDataSet(this, m_session);
    quErrorsVrstice->SQL.SetText(QStringLiteral(
        "select line,position,text,message_number  from all_errors \r\n"
        " where owner=:lastnik and name=:imeProcedure\r\n order by sequence"));
    quPrikaziZaBrisanje = newDataSet(this, m_session);

    showOn(ui->dbgInstall, quSCR_Pregled, this);
    showOn(ui->dbgSkripte, quSkripte, this);
    showOn(ui->dbgNapake, quNapake, this);
    showOn(ui->DBGrid1, quErrorUpor, this);
    showOn(ui->DBGrid2, quErrors, this);
    showOn(ui->DBGrid3, quErrorsVrstice, this);
    showOn(ui->dbUsers, quInstal, this);
    for (TThemedDBGrid *grid : {ui->dbgLog, ui->dbgPrevedi, ui->dbgInst})
        showOn(grid, quInst, this);
    showOn(ui->DBGUserNapake, quInvalid, this);
    showOn(ui->dbgUpor, quInstUpor, this);
    showOn(ui->sbBrisaneSkripte, quPrikaziZaBrisanje, this);
    keepPlaceWhileHidden(ui->dbgSkripte);
    ui->dbgSkripte->hide();

    DBNavigator1 = new oracle::TOracleNavigator(ui->paNavigator1);
    placeInto(ui->paNavigator1, DBNavigator1);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->SetDataSet(quInstal);
    DBNavigator1->SetVisibleButtons({oracle::nbPrior, oracle::nbNext, oracle::nbInsert, oracle::nbPost,
                                     oracle::nbCancel, oracle::nbRefresh});
    DBNavigator2 = new oracle::TOracleNavigator(ui->paNavigator2);
    placeInto(ui->paNavigator2, DBNavigator2);
    DBNavigator2->setObjectName(QStringLiteral("DBNavigator2"));
    DBNavigator2->SetDataSet(quInstUpor);
    DBNavigator2->SetVisibleButtons({oracle::nbInsert, oracle::nbDelete, oracle::nbPost});
    // The user is dropped before its row goes; the row's deletion is kept at once, like the drop.
    connect(DBNavigator2, &oracle::TOracleNavigator::clicked, this, [this](oracle::TNavigateBtn button) {
        if (button == oracle::nbDelete)
            guarded([this] { m_session.Commit(); });
        // The new row shows the installation it belongs to while the name is typed.
        else if (button == oracle::nbInsert)
            guarded([this] {
                quInstUpor->FieldByName(QStringLiteral("USERINDEX"))
                    .SetAsString(currentText(*quInst, QStringLiteral("USERINDEX")));
            });
    });
    for (oracle::TOracleNavigator *navigator : {DBNavigator1, DBNavigator2}) {
        connect(navigator, &oracle::TOracleNavigator::errorOccurred, this,
                [this](const QString &message) {
                    showError(message, {}, this);
                });
    }
    bindInstallationEdits();
}

void TfmMoreUsers::bindInstallationEdits()
{
    bindEdit(ui->DBEdit1, quInstal, QStringLiteral("USERINDEX"));
    bindEdit(ui->DBEInstanca, quInstal, QStringLiteral("INSTANCE"));
    bindEdit(ui->DBEdit2, quInstal, QStringLiteral("USERNAME"));
    bindEdit(ui->DBEdit3, quInstal, QStringLiteral("FULLNAME"));
    bindEdit(ui->dbeZelk, quInstal, QStringLiteral("USER_ZELK"));
    bindEdit(ui->dbePorvik, quInstal, QStringLiteral("USER_PORVIK"));
    // A new password puts the row into editing, so that posting it stores the password.
    for (QLineEdit *password : {ui->DBEGesloZelk, ui->DBEGesloPorvik}) {
        connect(password, &QLineEdit::textEdited, this, [this] {
            guarded([this] {
                if (quInstal->State() == oracle::dsBrowse && quInstal->RecNo() > 0)
                    quInstal->Edit();
            });
        });
    }
    connect(quInstal, &TOracleDataSet::afterScroll, this, [this] {
        ui->DBEGesloZelk->clear();
        ui->DBEGesloPorvik->clear();
    });
}

void TfmMoreUsers::connectControls()
{
    connect(ui->pcMU, &QTabWidget::currentChanged, this, &TfmMoreUsers::pcMUChange);
    connect(ui->btOsvezi, &QPushButton::clicked, this, &TfmMoreUsers::btOsveziClick);
    connect(ui->rbManjkajoce, &QRadioButton::clicked, this, &TfmMoreUsers::rbManjkajoceClick);
    connect(ui->dbgNapake, &QAbstractItemView::doubleClicked, this, &TfmMoreUsers::dbgNapakeDblClick);
    new RowChoice(ui->dbgInstall, [this] { guarded([this] { refreshScriptDetail(); }); });
    connect(quNapake, &TOracleDataSet::afterScroll, this, &TfmMoreUsers::showScriptText);
    connect(quNapake, &TOracleDataSet::dataReset, this, &TfmMoreUsers::showScriptText);

    connect(ui->btNapakeOsvezi, &QPushButton::clicked, this, &TfmMoreUsers::btNapakeOsveziClick);
    connect(ui->DBGrid1, &QAbstractItemView::clicked, this,
            [this] { guarded([this] { showOwnerInvalidObjects(); }); });
    connect(ui->DBGrid2, &QAbstractItemView::clicked, this,
            [this] { guarded([this] { showObjectErrors(); }); });

    connect(ui->dbgLog, &QAbstractItemView::clicked, this, &TfmMoreUsers::dbgLogCellClick);
    connect(ui->btPreberi, &QPushButton::clicked, this, &TfmMoreUsers::btPreberiClick);
    connect(ui->btPopraviLog, &QPushButton::clicked, this, &TfmMoreUsers::btPopraviLogClick);
    connect(ui->btPrepisiEXS, &QPushButton::clicked, this, &TfmMoreUsers::btPrepisiEXSClick);
    connect(ui->btPosebnosti, &QPushButton::clicked, this, &TfmMoreUsers::btPosebnostiClick);

    const auto chooseOwner = [this] {
        ui->meProcedura->clear();
        guarded([this] { selectInvalidOwner(); });
    };
    new RowChoice(ui->dbgPrevedi, chooseOwner);
    new RowChoice(ui->dbgInst, [this, chooseOwner] {
        chooseOwner();
        guarded([this] { openInstallationUsers(); });
    });
    connect(ui->spInvalidZelk, &QToolButton::clicked, this, [this, chooseOwner](bool down) {
        if (down)
            ui->spInvalidPorvik->setChecked(false);
        chooseOwner();
    });
    connect(ui->spInvalidPorvik, &QToolButton::clicked, this, [this, chooseOwner](bool down) {
        if (down)
            ui->spInvalidZelk->setChecked(false);
        chooseOwner();
    });
    connect(ui->btInvalidOsvezi, &QPushButton::clicked, this, &TfmMoreUsers::btInvalidOsveziClick);
    connect(ui->DBGUserNapake, &QAbstractItemView::clicked, this, &TfmMoreUsers::showInvalidObjectSource);
    ui->DBGUserNapake->installEventFilter(this);

    connect(ui->btUporabnikiOsvezi, &QPushButton::clicked, this, &TfmMoreUsers::btUporabnikiOsveziClick);

    connect(ui->btPrikazi, &QPushButton::clicked, this, &TfmMoreUsers::btPrikaziClick);
    connect(ui->btBrisanjeSkript, &QPushButton::clicked, this, &TfmMoreUsers::btBrisanjeSkriptClick);
    connect(ui->brBrisanje, &QPushButton::clicked, this, &TfmMoreUsers::brBrisanjeClick);
    connect(ui->btPravice, &QPushButton::clicked, this, &TfmMoreUsers::btPraviceClick);
    connect(ui->btPrevediInvalide, &QPushButton::clicked, this, &TfmMoreUsers::btPrevediInvalideClick);
    connect(ui->btPrevediVse, &QPushButton::clicked, this, &TfmMoreUsers::btPrevediVseClick);
    connect(ui->btPrepisiRevu, &QPushButton::clicked, this, &TfmMoreUsers::btPrepisiRevuClick);
    connect(ui->edBrisiSkripteManjse, &QLineEdit::editingFinished, this,
            &TfmMoreUsers::edBrisiSkripteManjseExit);
    connect(ui->sbBrisaneSkripte, &QAbstractItemView::doubleClicked, this,
            &TfmMoreUsers::sbBrisaneSkripteDblClick);

    for (QPushButton *close : {ui->btNapakeKonec, ui->btNastavitevKonec, ui->btLogKonec,
                               ui->btInvalidKonec, ui->btUporabnikiKonec, ui->btBrisiKonec})
        connect(close, &QPushButton::clicked, this, &QWidget::close);
}

bool TfmMoreUsers::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->DBGUserNapake && event->type() == QEvent::FocusIn)
        showInvalidObjectSource();
    return QWidget::eventFilter(watched, event);
}

bool TfmMoreUsers::guarded(const std::function<void()> &action)
{
    return runDbAction(m_session, action);
}

bool TfmMoreUsers::guardedOn(oracle::TOracleSession &session, const std::function<void()> &action)
{
    return runDbAction(session, action);
}

// ---------------------------------------------------------------- opening

void TfmMoreUsers::FormCreate()
{
    ui->laUpor->clear();
    m_replacementZelk = m_context.hosted.userAsZelk;
    m_replacementPorvik = m_context.hosted.userAsPorvik;
    guarded([this] { quInstal->Open(); });
    ui->pcMU->setCurrentWidget(ui->tsIzvedeneSkripte);
    guarded([this] { openExecutedScripts(); });
    m_trenutniLastnik = m_context.hosted.userAsZelk;
    guarded([this] {
        refreshInstallations();
        selectInvalidOwner();
    });
}

void TfmMoreUsers::pcMUChange()
{
    QWidget *page = ui->pcMU->currentWidget();
    if (page == ui->tsIzvedeneSkripte)
        guarded([this] { openExecutedScripts(); });
    else if (page == ui->tsUporabniki)
        guarded([this] { openInstallationUsers(); });
    else if (page == ui->tsBrisiSkripte)
        btPrikaziClick();
    else if (page == ui->tsNapake)
        btNapakeOsveziClick();
}

// ---------------------------------------------------------------- executed scripts

// From the day of the newest script row that has an owner.
void TfmMoreUsers::openExecutedScripts()
{
    TOracleDataSet quSCR_OD;
    quSCR_OD.SetSession(&m_session);
    quSCR_OD.SQL.SetText(QStringLiteral("select trunc(max(script_date))  datum from quvo_util.quvo_exs")
                         + kLineBreak + QStringLiteral("where script_owner is not null"));
    quSCR_OD.Open();
    ui->eddatumOD->setText(quSCR_OD.FieldByName(QStringLiteral("DATUM")).DisplayText());
    btOsveziClick();
}

void TfmMoreUsers::btOsveziClick()
{
    guarded([this] {
        const QString scripts = ui->edSkripte->text() + QLatin1Char('%');
        quSkripte->Close();
        quSkripte->SQL.SetText(
            QStringLiteral("select script_name from quvo_util.quvo_exs where Script_Date>=:datum \r\n"
                           "   and script_owner is not null and script_name like :skripte\r\n"
                           "group by script_name"));
        bindText(*quSkripte, QStringLiteral("datum"), ui->eddatumOD->text());
        bindText(*quSkripte, QStringLiteral("skripte"), scripts);
        quSkripte->Open();
        ui->dbgSkripte->show();
        const QString order = installationOrderColumn(ui->cbZap->currentText());
        quSCR_Pregled->Close();
        quSCR_Pregled->DeleteVariables();
        bindText(*quSCR_Pregled, QStringLiteral("datum"), ui->eddatumOD->text());
        bindText(*quSCR_Pregled, QStringLiteral("skripte"), scripts);
        if (m_missingMode) {
            quSCR_Pregled->SQL.SetText(missingScriptsSql(order));
        } else {
            quSCR_Pregled->SQL.SetText(executedScriptsSql(order));
            bindText(*quSCR_Pregled, QStringLiteral("status"),
                     scriptStatusSet(ui->cbIzvedeno->isChecked(), ui->cbNapake->isChecked(),
                                     ui->cbNeizvedeno->isChecked()));
        }
        quSCR_Pregled->Open();
        refreshScriptDetail();
    });
}

void TfmMoreUsers::refreshScriptDetail()
{
    const QString scripts = ui->edSkripte->text() + QLatin1Char('%');
    quNapake->Close();
    quNapake->DeleteVariables();
    bindText(*quNapake, QStringLiteral("datum"), ui->eddatumOD->text());
    bindText(*quNapake, QStringLiteral("skripte"), scripts);
    bindText(*quNapake, QStringLiteral("upor"), currentText(*quSCR_Pregled, QStringLiteral("USERNAME")));
    if (m_missingMode) {
        quNapake->SQL.SetText(missingScriptsOfInstallationSql());
    } else {
        quNapake->SQL.SetText(
            QStringLiteral("select * from quvo_util.quvo_exs where \r\n"
                           "        Script_Date>=:datum  and \r\n        script_owner=:upor  and \r\n"
                           "         instr(:status,script_stat )>0  and\r\n"
                           "        script_name like :skripte"));
        bindText(*quNapake, QStringLiteral("status"),
                 scriptStatusSet(ui->cbIzvedeno->isChecked(), ui->cbNapake->isChecked(),
                                 ui->cbNeizvedeno->isChecked()));
    }
    quNapake->Open();
}

void TfmMoreUsers::showScriptText()
{
    if (m_missingMode)
        return;
    ui->meScriptCont->setPlainText(currentText(*quNapake, QStringLiteral("SCRIPT_CONT")));
    ui->meScriptErr->setPlainText(currentText(*quNapake, QStringLiteral("SCRIPT_ERR")));
}

// The missing list has no statement text or error; the mode stays for the window's life.
void TfmMoreUsers::rbManjkajoceClick()
{
    ui->rbManjkajoce->setChecked(true);
    m_missingMode = true;
    ui->meScriptCont->clear();
    ui->meScriptErr->clear();
    ui->meScriptCont->hide();
    ui->meScriptErr->hide();
}

void TfmMoreUsers::dbgNapakeDblClick()
{
    const QString script = currentText(*quNapake, QStringLiteral("SCRIPT_NAME"));
    if (!script.isEmpty() && m_hooks.openScriptRunner)
        m_hooks.openScriptRunner(script);
}

// ---------------------------------------------------------------- invalid objects per owner

void TfmMoreUsers::btNapakeOsveziClick()
{
    guarded([this] {
        quErrorUpor->Close();
        quErrorUpor->Open();
        showOwnerInvalidObjects();
    });
}

void TfmMoreUsers::showOwnerInvalidObjects()
{
    quErrors->Close();
    quErrors->DeleteVariables();
    bindText(*quErrors, QStringLiteral("lastnik"), currentText(*quErrorUpor, QStringLiteral("OWNER")));
    quErrors->Open();
    showObjectErrors();
}

void TfmMoreUsers::showObjectErrors()
{
    quErrorsVrstice->Close();
    quErrorsVrstice->DeleteVariables();
    bindText(*quErrorsVrstice, QStringLiteral("lastnik"), currentText(*quErrorUpor, QStringLiteral("OWNER")));
    bindText(*quErrorsVrstice, QStringLiteral("imeProcedure"),
             currentText(*quErrors, QStringLiteral("OBJECT_NAME")).trimmed());
    quErrorsVrstice->Open();
}

// ---------------------------------------------------------------- installation rows

void TfmMoreUsers::installationStateChanged()
{
    if (quInstal->State() == oracle::dsInsert) {
        trenStateUser = QStringLiteral("INSERT");
        guarded([this] { setInstallationDefaults(); });
    } else if (quInstal->State() == oracle::dsEdit) {
        trenStateUser = QStringLiteral("EDIT");
    }
}

void TfmMoreUsers::setInstallationDefaults()
{
    TOracleQuery highest;
    highest.SetSession(&m_session);
    highest.SQL.SetText(QStringLiteral("select max(userIndex) userIndex , max(instance) instance\r\n"
                                       "from quvo_util.quvo_instalations"));
    highest.Execute();
    const InstallationDefaults defaults = installationDefaults(highest.Field(0).toLongLong());
    quInstal->FieldByName(QStringLiteral("USERINDEX")).SetAsString(QString::number(defaults.userIndex));
    quInstal->FieldByName(QStringLiteral("INSTANCE")).SetAsString(highest.FieldAsString(1));
    quInstal->FieldByName(QStringLiteral("USERNAME")).SetAsString(defaults.userName);
    quInstal->FieldByName(QStringLiteral("USER_ZELK")).SetAsString(defaults.userZelk);
    quInstal->FieldByName(QStringLiteral("USER_PORVIK")).SetAsString(defaults.userPorvik);
    refreshInstallations();
}

bool TfmMoreUsers::execDdl(const SetupStatement &statement, bool showError)
{
    TOracleQuery quDyn;
    quDyn.SetSession(&m_session);
    quDyn.SQL.SetText(statement.sql);
    try {
        quDyn.Execute();
    } catch (const oracle::EOracleError &) {
        if (!showError)
            return true;
        showInformation(QStringLiteral("NAPAKA: ") + statement.shown, {}, this);
        return false;
    }
    return true;
}

// The users of a new installation, with the passwords typed for them; only plain names and
// passwords a quoted IDENTIFIED BY can hold are sent.
void TfmMoreUsers::createInstallationUsers()
{
    for (const auto &[userField, password] : {std::pair{"USER_ZELK", ui->DBEGesloZelk},
                                              std::pair{"USER_PORVIK", ui->DBEGesloPorvik}}) {
        const QString typed = currentText(*quInstal, QLatin1String(userField));
        const QString user = plainOracleUserName(typed);
        if (typed.isEmpty() || password->text().isEmpty())
            continue;
        if (user.isEmpty() || !acceptableUserPassword(password->text())) {
            showInformation(utf8("Ime ali geslo uporabnika ni veljavno: ") + typed, {}, this);
            continue;
        }
        for (const SetupStatement &statement : newInstallationUserStatements(user, password->text()))
            execDdl(statement, true);
    }
}

void TfmMoreUsers::alterChangedPasswords()
{
    for (const auto &[userField, password] : {std::pair{"USER_ZELK", ui->DBEGesloZelk},
                                              std::pair{"USER_PORVIK", ui->DBEGesloPorvik}}) {
        const QString user = plainOracleUserName(currentText(*quInstal, QLatin1String(userField)));
        // The stored password is never shown: any password typed is a changed one.
        if (user.isEmpty() || password->text().isEmpty())
            continue;
        if (!acceptableUserPassword(password->text())) {
            showInformation(utf8("Ime ali geslo uporabnika ni veljavno: ") + user, {}, this);
            continue;
        }
        execDdl(changedPasswordStatement(user, password->text()), true);
    }
}

// A password typed for a user goes into the password store under the row's instance; the
// table only learns that the row has one.
void TfmMoreUsers::afterInstallationPost()
{
    const QString state = trenStateUser;
    if (state == QLatin1String("INSERT"))
        createInstallationUsers();
    else if (state == QLatin1String("EDIT"))
        alterChangedPasswords();
    const QString instance = currentText(*quInstal, QStringLiteral("INSTANCE"));
    const QString index = currentText(*quInstal, QStringLiteral("USERINDEX"));
    const struct {
        QLineEdit *edit;
        const char *userField;
        const char *passwordColumn;
    } passwords[] = {{ui->DBEGesloZelk, "USER_ZELK", "pass_zelk"},
                     {ui->DBEGesloPorvik, "USER_PORVIK", "pass_porvik"}};
    for (const auto &password : passwords) {
        const QString user = currentText(*quInstal, QLatin1String(password.userField));
        if (password.edit->text().isEmpty() || user.isEmpty())
            continue;
        storeInstallationPassword(instance, user, password.edit->text());
        password.edit->clear();
        TOracleQuery update;
        update.SetSession(&m_session);
        update.SQL.SetText(QStringLiteral("update quvo_util.quvo_instalations set ")
                           + QLatin1String(password.passwordColumn)
                           + QStringLiteral("=:geslo where userIndex=:idx"));
        update.DeclareVariable(QStringLiteral("geslo"), oracle::otString);
        update.SetVariable(QStringLiteral("geslo"), kInstallationPasswordPlaceholder);
        update.DeclareVariable(QStringLiteral("idx"), oracle::otInteger);
        update.SetVariable(QStringLiteral("idx"), index.toLongLong());
        update.Execute();
    }
    m_session.Commit();
    if (state == QLatin1String("INSERT")) {
        setRights(*quInstal, QStringLiteral("GRUPE"));
        trenStateUser = QStringLiteral("NONE");
    }
}

// U's group role "G" + U from its second character: created and granted to U's users by
// the block on the installation's own session, every statement's error ignored.
void TfmMoreUsers::runRightsBlock(const QString &user, const QString &steps)
{
    TOracleQuery quPravice;
    quPravice.SetSession(osOracleTMP);
    quPravice.SQL.SetText(rightsBlock());
    quPravice.DeclareVariable(QStringLiteral("vUporabnik"), oracle::otString);
    quPravice.SetVariable(QStringLiteral("vUporabnik"), user);
    quPravice.DeclareVariable(QStringLiteral("narediGrupe"), oracle::otString);
    quPravice.SetVariable(QStringLiteral("narediGrupe"), steps);
    quPravice.Execute();
}

void TfmMoreUsers::setRights(TOracleDataSet &row, const QString &step)
{
    setReplacementUsersFromRow(row);
    const QString zelk = plainOracleUserName(m_replacementZelk);
    const QString porvik = plainOracleUserName(m_replacementPorvik);
    if (zelk.isEmpty() || !connectInstance(QStringLiteral("ZELK")))
        return;
    if (step == QLatin1String("GRUPE")) {
        runRightsBlock(zelk, QStringLiteral("GX"));
        if (!porvik.isEmpty() && connectInstance(QStringLiteral("PORVIK")))
            runRightsBlock(porvik, QStringLiteral("X"));
    } else {
        runRightsBlock(zelk, QStringLiteral("U"));
    }
    osOracleTMP->LogOff();
}

void TfmMoreUsers::btPraviceClick()
{
    if (m_stepRunning)
        return;
    guarded([this] {
        setRights(*quInst, QStringLiteral("GRUPE"));
        setRights(*quInst, QStringLiteral("USERJI"));
        showInformation(QStringLiteral("PRAVICE nastavljene"), {}, this);
    });
}

// Errors are ignored: what stays invalid shows in the list read again afterwards.
void TfmMoreUsers::btPrevediInvalideClick()
{
    guarded([this] {
        const QString owner = currentText(*quErrorUpor, QStringLiteral("OWNER"));
        quErrors->FetchAll();
        const int name = quErrors->FieldIndex(QStringLiteral("OBJECT_NAME"));
        const int type = quErrors->FieldIndex(QStringLiteral("OBJECT_TYPE"));
        QList<std::pair<QString, QString>> objects;
        for (int row = 0; row < quErrors->RecordCount(); ++row)
            objects.append({quErrors->RowValue(row, type).toString(), quErrors->RowValue(row, name).toString().trimmed()});
        for (const auto &[objectType, objectName] : std::as_const(objects)) {
            QApplication::processEvents();
            execDdl({compileStatement(objectType, owner, objectName), {}}, false);
        }
        showOwnerInvalidObjects();
    });
}

// The second session stays logged on after a failed statement; the replacement users are
// put back also then.
void TfmMoreUsers::btPrevediVseClick()
{
    if (m_stepRunning)
        return;
    m_stepRunning = true;
    const QString instance = currentText(*quInst, QStringLiteral("INSTANCE"));
    const bool porvik = m_trenutniLastnik != m_replacementZelk;
    guarded([&] { recompileInstance(instance, porvik ? m_replacementPorvik : m_replacementZelk); });
    ui->meProcedura->clear();
    m_stepRunning = false;
}

// Whatever the run's end, the replacement users are put back and the grid shows the main
// list read again: the objects re-created before a failed one are valid by now.
void TfmMoreUsers::recompileInstance(const QString &instance, const QString &user)
{
    const QString zelk = m_replacementZelk;
    const QString porvik = m_replacementPorvik;
    std::exception_ptr failure;
    try {
        recompileInvalidOnInstance(instance, user);
    } catch (...) {
        failure = std::current_exception();
    }
    m_replacementZelk = zelk;
    m_replacementPorvik = porvik;
    if (m_hooks.setReplacementUsers)
        m_hooks.setReplacementUsers(zelk, porvik);
    try {
        quInvalid->Close();
        quInvalid->Open();
    } catch (const oracle::EOracleError &) {
        // The run's own failure is the one to show.
        if (!failure)
            throw;
    }
    showOn(ui->DBGUserNapake, quInvalid, this);
    if (failure)
        std::rethrow_exception(failure);
}

void TfmMoreUsers::recompileInvalidOnInstance(const QString &instance, const QString &user)
{
    if (!logOnSecondSession(instance, user))
        return;
    quInvalidTmp->Close();
    quInvalidTmp->DeleteVariables();
    bindText(*quInvalidTmp, QStringLiteral("lastnik"), user);
    quInvalidTmp->Open();
    showOn(ui->DBGUserNapake, quInvalidTmp, this);
    quInvalidTmp->FetchAll();
    const int name = quInvalidTmp->FieldIndex(QStringLiteral("OBJECT_NAME"));
    const int type = quInvalidTmp->FieldIndex(QStringLiteral("OBJECT_TYPE"));
    QList<NamedObject> objects;
    for (int row = 0; row < quInvalidTmp->RecordCount(); ++row)
        objects.append({quInvalidTmp->RowValue(row, name).toString().trimmed(), quInvalidTmp->RowValue(row, type).toString()});
    recreateObjects(m_session, *osOracleTMP, user, objects, m_hooks.substituteScript, [] { QApplication::processEvents(); });
    quInvalidTmp->Close();
    quInvalidTmp->Open();
    osOracleTMP->LogOff();
}

// The installation's parameter trigger and audit objects made again from the scripts of the
// script folder, on the installation's own session; a script that cannot be read ends the
// run, and the second session is logged off also then.
void TfmMoreUsers::btPosebnostiClick()
{
    if (m_stepRunning)
        return;
    m_stepRunning = true;
    runDbAction(m_session, [this] { compileAuditObjects(); }, [this] { osOracleTMP->LogOff(); });
    m_stepRunning = false;
}

// The old trigger and audit package are dropped first (errors ignored: they may not exist);
// only a plain user name is put into those statements.
void TfmMoreUsers::compileAuditObjects()
{
    const QString instance = currentText(*quInst, QStringLiteral("INSTANCE"));
    if (!logOnSecondSession(instance, m_replacementZelk))
        return;
    const QString owner = plainOracleUserName(m_replacementZelk);
    const auto dropOld = [this, &owner](const QString &statement) {
        if (!owner.isEmpty())
            execDdl({statement.arg(owner), {}}, false);
    };
    const QStringList scripts = auditScriptFiles();
    int failed = 0;
    dropOld(QStringLiteral("DROP TRIGGER %1.BTPR107PAR"));
    failed += runScriptFile(scripts.first()) ? 0 : 1;
    dropOld(QStringLiteral("drop package %1.PCKAUDITSERVER"));
    for (const QString &script : scripts.mid(1))
        failed += runScriptFile(script) ? 0 : 1;
    refreshInstallations();
    osOracleTMP->LogOff();
    showInformation(auditScriptsMessage(failed), {}, this);
}

// A script with the installation's users in place of the maker's schema names, run on the
// second session block by block as the PL/SQL editor cuts it at its "/" lines; false when a
// block fails or stores its unit with compile errors. A file that cannot be read raises.
bool TfmMoreUsers::runScriptFile(const QString &file)
{
    const QString path = findPathCaseInsensitive(settingsFile(kAuditScriptFolder + QLatin1Char('/') + file));
    QString text = readTextFile(path).lines.join(kLineBreak);
    if (m_hooks.substituteScript)
        text = m_hooks.substituteScript(text);
    QApplication::processEvents();
    return compileProjectFile(*osOracleTMP, text.split(kLineBreak));
}

bool TfmMoreUsers::createCopiedUser(const QString &name)
{
    try {
        createInstallationUser(name);
        return true;
    } catch (const oracle::EOracleError &) {
        return false;
    }
}

// Each application user of the installation's own REVU_USERS not yet registered becomes the
// Oracle user "I" + number + name; only a user that exists is registered and renamed there.
void TfmMoreUsers::btPrepisiRevuClick()
{
    if (m_stepRunning)
        return;
    m_stepRunning = true;
    guarded([this] {
        setReplacementUsersFromRow(*quInst);
        if (!connectInstance(QStringLiteral("ZELK")))
            return;
        const QString index = currentText(*quInst, QStringLiteral("USERINDEX"));
        QStringList names;
        ForEachRow(*osOracleTMP,
                   QStringLiteral("select upper(username) uporabnik\r\nfrom revu_users\r\nwhere username not in "
                                  "('ZELK') \r\n\r\nminus\r\n\r\nselect upper(username) uporabnik \r\n from "
                                  "quvo_util.quvo_inst_users \r\n where userindex in\r\n  ( select userIndex from "
                                  "quvo_util.quvo_instalations where userName=:upor)"),
                   {{QStringLiteral("upor"), currentText(*quInst, QStringLiteral("USERNAME"))}},
                   [&names](const TOracleQuery &row) { names << row.FieldAsString(0); });
        for (const QString &oldName : std::as_const(names)) {
            const QString newName = plainOracleUserName(QStringLiteral("I") + index + oldName);
            if (newName.isEmpty() || !createCopiedUser(newName))
                continue;
            TOracleQuery copy;
            copy.SetSession(osOracleTMP);
            copy.SQL.SetText(QStringLiteral("insert into quvo_util.quvo_inst_users\r\n (userIndex,userName)\r\n"
                                            "values\r\n(:IDX,:UPOR)"));
            copy.DeclareVariable(QStringLiteral("IDX"), oracle::otInteger);
            copy.SetVariable(QStringLiteral("IDX"), index.toLongLong());
            copy.DeclareVariable(QStringLiteral("UPOR"), oracle::otString);
            copy.SetVariable(QStringLiteral("UPOR"), newName);
            copy.Execute();
            TOracleQuery rename;
            rename.SetSession(osOracleTMP);
            rename.SQL.SetText(QStringLiteral("update revu_users\r\nset userName=:uporNew\r\nwhere username=:uporOld"));
            for (const auto &[variable, value] : {std::pair{"uporNew", newName}, std::pair{"uporOld", oldName}}) {
                rename.DeclareVariable(QString::fromLatin1(variable), oracle::otString);
                rename.SetVariable(QString::fromLatin1(variable), value);
            }
            rename.Execute();
            osOracleTMP->Commit();
        }
        osOracleTMP->LogOff();
        openInstallationUsers();
    });
    m_stepRunning = false;
}

// The installation's further users are dropped; its own two users stay.
void TfmMoreUsers::brBrisanjeClick()
{
    if (quInstal->IsEmpty())
        return;
    DialogRequest request;
    request.kind = DialogKind::Warning;
    request.text = QStringLiteral("BRISANJE UPORABNIKA - PAZITE !!!");
    request.buttons = {{mrYes, {}}, {mrNo, {}}};
    request.parent = this;
    if (DialogService::instance().ask(request).result != mrYes)
        return;
    guarded([this] {
        const qlonglong index = currentText(*quInstal, QStringLiteral("USERINDEX")).toLongLong();
        // The installation's script rows are those of its default name, DUDA and its number,
        // under which its hosted runs log on; USERNAME can be changed to any text, another
        // installation's name among them.
        const QString owner = QStringLiteral("DUDA") + QString::number(index);
        QStringList users;
        ForEachRow(m_session,
                   QStringLiteral("select userName from quvo_util.quvo_inst_users where userIndex=:idx"),
                   {{QStringLiteral("idx"), QString::number(index)}},
                   [&users](const TOracleQuery &row) { users << row.FieldAsString(0); });
        for (const QString &user : std::as_const(users)) {
            const QString name = plainOracleUserName(user);
            if (!name.isEmpty())
                execDdl({QStringLiteral("DROP USER ") + name, QStringLiteral("DROP USER ") + name}, true);
        }
        for (const QString &sql : {QStringLiteral("delete quvo_util.quvo_exs\r\nwhere script_owner=:upor"),
                                   QStringLiteral("delete quvo_util.quvo_inst_users \r\nwhere userIndex= :userIndex"),
                                   QStringLiteral("delete quvo_util.quvo_instalations where userIndex= :userIndex")}) {
            TOracleQuery remove;
            remove.SetSession(&m_session);
            remove.SQL.SetText(sql);
            if (sql.contains(QLatin1String(":upor"))) {
                remove.DeclareVariable(QStringLiteral("upor"), oracle::otString);
                remove.SetVariable(QStringLiteral("upor"), owner);
            } else {
                remove.DeclareVariable(QStringLiteral("userIndex"), oracle::otInteger);
                remove.SetVariable(QStringLiteral("userIndex"), index);
            }
            remove.Execute();
        }
        m_session.Commit();
        trenStateUser = QStringLiteral("NONE");
        quInstal->Close();
        quInstal->Open();
        refreshInstallations();
        openInstallationUsers();
    });
}

// ---------------------------------------------------------------- log tab

void TfmMoreUsers::setReplacementUsersFromRow(TOracleDataSet &row)
{
    m_replacementZelk = currentText(row, QStringLiteral("USER_ZELK"));
    m_replacementPorvik = currentText(row, QStringLiteral("USER_PORVIK"));
    m_replacementInstance = currentText(row, QStringLiteral("INSTANCE"));
    if (m_hooks.setReplacementUsers)
        m_hooks.setReplacementUsers(m_replacementZelk, m_replacementPorvik);
}

void TfmMoreUsers::dbgLogCellClick()
{
    m_trenutniLastnik = currentText(*quInst, QStringLiteral("USER_ZELK"));
    setReplacementUsersFromRow(*quInst);
    ui->laUpor->setText(m_replacementZelk);
}

QString TfmMoreUsers::importLogPath(const QString &kind) const
{
    const QString name = kind == QLatin1String("ZELK") ? m_replacementZelk
                                                       : QStringLiteral("f") + m_replacementZelk.mid(1, 100);
    return findPathCaseInsensitive(ui->edLogFile->text() + name + QStringLiteral(".log"));
}

// A log that cannot be read shows nothing and gives false.
bool TfmMoreUsers::loadImportLog(const QString &kind)
{
    try {
        ui->meLogFile->setPlainText(readTextFile(importLogPath(kind)).lines.join(QLatin1Char('\n')));
    } catch (const std::runtime_error &) {
        ui->meLogFile->clear();
        return false;
    }
    return true;
}

void TfmMoreUsers::btPreberiClick()
{
    loadImportLog(QStringLiteral("ZELK"));
}

// The triggers the import of each schema failed to create are created again on the main
// session; the logon as the kind's user only checks that the installation can be reached.
void TfmMoreUsers::btPopraviLogClick()
{
    if (m_stepRunning)
        return;
    guarded([this] {
        // Both kinds' failures stay listed together.
        ui->meTrigg->clear();
        for (const QString &kind : {QStringLiteral("ZELK"), QStringLiteral("PORVIK")}) {
            if (!loadImportLog(kind) || !connectInstance(kind))
                continue;
            osOracleTMP->LogOff();
            const QStringList lines = ui->meLogFile->toPlainText().split(QLatin1Char('\n'));
            for (const LogTrigger &trigger : triggersFromImportLog(lines))
                createLogTrigger(trigger);
        }
        showInformation(QStringLiteral("KONEC PREVAJANJA NAPAK IZ LOG DATOTEKE!"), {}, this);
    });
}

void TfmMoreUsers::createLogTrigger(const LogTrigger &trigger)
{
    TOracleQuery quPrevedi;
    quPrevedi.SetSession(&m_session);
    quPrevedi.SQL.SetText(m_hooks.substituteScript ? m_hooks.substituteScript(trigger.statement)
                                                   : trigger.statement);
    try {
        quPrevedi.Execute();
    } catch (const oracle::EOracleError &) {
        ui->meTrigg->appendPlainText(QStringLiteral("NOK:  ") + trigger.header);
    }
}

bool TfmMoreUsers::logOnSecondSession(const QString &instance, const QString &user)
{
    osOracleTMP->LogOff();
    osOracleTMP->SetLogonDatabase(instance);
    osOracleTMP->SetLogonUsername(user);
    osOracleTMP->SetLogonPassword(installationPassword(instance, user, QString()));
    try {
        osOracleTMP->LogOn();
    } catch (const oracle::EOracleError &) {
        showError(utf8("Neuspešna prijava na instanco:") + instance + QStringLiteral("  uporabnik:") + user,
                  {}, this);
        return false;
    }
    return true;
}

bool TfmMoreUsers::connectInstance(const QString &kind)
{
    const bool zelk = kind == QLatin1String("ZELK");
    const QString user = zelk ? m_replacementZelk : m_replacementPorvik;
    if (!logOnSecondSession(m_replacementInstance, user))
        return false;
    if (zelk)
        initLogParams();
    return true;
}

void TfmMoreUsers::initLogParams()
{
    if (!osOracleTMP->Connected())
        return;
    TOracleQuery query;
    query.SetSession(osOracleTMP);
    query.SQL.SetText(QStringLiteral("begin\r\n  pckLogParam.InitParam(:ipl);\r\nend;"));
    query.DeclareVariable(QStringLiteral("ipl"), oracle::otString);
    query.SetVariable(QStringLiteral("ipl"), m_context.settings.CurrentUserIpl);
    try {
        query.Execute();
    } catch (const oracle::EOracleError &) {
        // The installation may lack the parameter package; the copy does not need it.
    }
}

// The installation user's own copy of the script log, brought in by its import, goes into
// the shared log under the installation's name and is then dropped.
void TfmMoreUsers::btPrepisiEXSClick()
{
    if (m_stepRunning)
        return;
    const QString name = currentText(*quInst, QStringLiteral("USERNAME"));
    if (name.isEmpty())
        return;
    setReplacementUsersFromRow(*quInst);
    if (!connectInstance(QStringLiteral("ZELK")))
        return;
    guardedOn(*osOracleTMP, [this, &name] {
        TOracleQuery quQuvoEXSExists;
        quQuvoEXSExists.SetSession(osOracleTMP);
        quQuvoEXSExists.SQL.SetText(QStringLiteral("select * from quvo_util.quvo_exs where script_owner=:upor"));
        quQuvoEXSExists.DeclareVariable(QStringLiteral("upor"), oracle::otString);
        quQuvoEXSExists.SetVariable(QStringLiteral("upor"), name);
        quQuvoEXSExists.Execute();
        if (!quQuvoEXSExists.Eof()) {
            showInformation(utf8("Podatki že obstajajo v QUVO_UTIL.QUVO_EXS !!!"), {}, this);
            return;
        }
        TOracleQuery quQuvoEXS;
        quQuvoEXS.SetSession(osOracleTMP);
        quQuvoEXS.SQL.SetText(QStringLiteral(
            "DECLARE\r\n   CURSOR curEXS is select * from quvo_exs;\r\n   rw curEXS%ROWTYPE;\r\nBEGIN\r\n"
            "  OPEN curEXS;\r\n  LOOP\r\n   FETCH curEXS INTO rw;\r\n   EXIT WHEN curEXS%NOTFOUND;\r\n"
            "   INSERT INTO quvo_util.quvo_exs\r\n"
            "     (SCRIPT_NAME, SCRIPT_COUNTER, SCRIPT_STAT, SCRIPT_CONT, \r\n"
            "      SCRIPT_ERR,SCRIPT_OWNER, SCRIPT_DATE)\r\nVALUES\r\n"
            "     (rw.SCRIPT_NAME, rw.SCRIPT_COUNTER, rw.SCRIPT_STAT, rw.SCRIPT_CONT, \r\n"
            "      rw.SCRIPT_ERR ,:upor,sysdate);\r\n  END loop;\r\n  COMMIT;\r\n"
            "  EXECUTE immediate 'DROP TABLE QUVO_EXS';\r\n  COMMIT;\r\nEND;"));
        quQuvoEXS.DeclareVariable(QStringLiteral("upor"), oracle::otString);
        quQuvoEXS.SetVariable(QStringLiteral("upor"), name);
        quQuvoEXS.Execute();
        showInformation(QStringLiteral("Tabela QUVO_EXS prepisana"), {}, this);
    });
}

// ---------------------------------------------------------------- installations and owners

void TfmMoreUsers::btInvalidOsveziClick()
{
    guarded([this] { refreshInstallations(); });
}

void TfmMoreUsers::refreshInstallations()
{
    quInst->Close();
    quInst->DeleteVariables();
    if (ui->cbSamoInvalidni->isChecked()) {
        quInst->SQL.SetText(QStringLiteral("select ") + installationColumns()
                            + QStringLiteral(" from quvo_util.quvo_instalations where userName in \r\n"
                                             "   ( select owner userName from all_objects \r\n"
                                             "     where  status='INVALID'   and\r\n"
                                             "            object_type in ")
                            + kInvalidTypes
                            + QStringLiteral("\r\n     group by owner  )\r\norder by userIndex"));
    } else {
        quInst->SQL.SetText(QStringLiteral("select ") + installationColumns()
                            + QStringLiteral(" from quvo_util.quvo_instalations where userName like "
                                             ":inst  order by userIndex"));
        bindText(*quInst, QStringLiteral("inst"), ui->edInst->text());
    }
    quInst->Open();
    ui->laLastnik->setText(m_trenutniLastnik);
    quInvalid->Close();
    quInvalid->DeleteVariables();
    bindText(*quInvalid, QStringLiteral("lastnik"), currentText(*quInst, QStringLiteral("USERNAME")));
    quInvalid->Open();
}

void TfmMoreUsers::selectInvalidOwner()
{
    m_trenutniLastnik = currentText(*quInst, ui->spInvalidZelk->isChecked() ? QStringLiteral("USER_ZELK")
                                                                            : QStringLiteral("USER_PORVIK"));
    setReplacementUsersFromRow(*quInst);
    ui->laLastnik->setText(m_trenutniLastnik);
    quInvalid->Close();
    quInvalid->DeleteVariables();
    bindText(*quInvalid, QStringLiteral("lastnik"), m_trenutniLastnik);
    quInvalid->Open();
}

void TfmMoreUsers::showInvalidObjectSource()
{
    ui->meProcedura->clear();
    guarded([this] {
        const QString name = currentText(*quInvalid, QStringLiteral("OBJECT_NAME"));
        if (name.isEmpty())
            return;
        ui->meProcedura->setPlainText(objectSourceDDL(
            m_session, name, currentText(*quInvalid, QStringLiteral("OBJECT_TYPE")), ui->laLastnik->text()));
    });
}

// ---------------------------------------------------------------- users of an installation

void TfmMoreUsers::btUporabnikiOsveziClick()
{
    guarded([this] {
        const bool onlyInvalid = ui->cbSamoInvalidni->isChecked();
        ui->cbSamoInvalidni->setChecked(false);
        refreshInstallations();
        ui->cbSamoInvalidni->setChecked(onlyInvalid);
        openInstallationUsers();
    });
}

void TfmMoreUsers::openInstallationUsers()
{
    quInstUpor->Close();
    quInstUpor->SetVariable(QStringLiteral("userIndex"),
                            currentText(*quInst, QStringLiteral("USERINDEX")).toLongLong());
    quInstUpor->Open();
}

// A further user of an installation: a plain Oracle name that no installation has yet.
// A user new to the database is created, with a password that is never its name.
void TfmMoreUsers::beforeUserPost()
{
    const QString index = currentText(*quInst, QStringLiteral("USERINDEX"));
    quInstUpor->FieldByName(QStringLiteral("USERINDEX")).SetAsString(index);
    const QString typed = quInstUpor->FieldByName(QStringLiteral("USERNAME")).AsString();
    const QString name = plainOracleUserName(typed);
    if (name.isEmpty())
        refuse(utf8("Ime uporabnika ni veljavno: ") + typed);
    TOracleQuery check;
    check.SetSession(&m_session);
    check.SQL.SetText(QStringLiteral("select * from quvo_util.quvo_inst_users \r\nwhere userName=:upor"));
    check.DeclareVariable(QStringLiteral("upor"), oracle::otString);
    check.SetVariable(QStringLiteral("upor"), name);
    check.Execute();
    if (!check.Eof())
        refuse(utf8("Izbrani uporabnik že obstaja ! Index: ") + index + QStringLiteral("  ") + name);
    quInstUpor->FieldByName(QStringLiteral("USERNAME")).SetAsString(name);
    check.Close();
    check.SQL.SetText(QStringLiteral("select * from all_users where userName=:upor"));
    check.Execute();
    if (!check.Eof())
        return;
    // A failed creation refuses the post with the server's error.
    createInstallationUser(name);
}

// A user made without the right to connect is dropped again, so that no user stays half made.
void TfmMoreUsers::createInstallationUser(const QString &name)
{
    TOracleQuery create;
    create.SetSession(&m_session);
    create.SQL.SetText(QStringLiteral("create user ") + name + QStringLiteral(" identified by \"")
                       + newUserPassword()
                       + QStringLiteral("\" default tablespace zelk_pr  temporary tablespace temp"));
    create.Execute();
    try {
        create.SQL.SetText(QStringLiteral("grant connect to ") + name);
        create.Execute();
    } catch (const oracle::EOracleError &grantError) {
        create.SQL.SetText(QStringLiteral("drop user ") + name);
        try {
            create.Execute();
        } catch (const oracle::EOracleError &dropError) {
            refuse(grantError.Message() + QStringLiteral("\r\n") + utf8("Uporabnik ") + name
                   + utf8(" je ostal brez pravice CONNECT: ") + dropError.Message());
        }
        throw;
    }
}

// The operator's initial password of new installation users, else a random one that nobody
// learns (the administrator sets a real one).
QString TfmMoreUsers::newUserPassword() const
{
    const QString initial = SecretStore().secret(secret::kInstallationUserPassword);
    // The password is written between double quotes, which it cannot hold itself.
    if (!initial.isEmpty() && !initial.contains(QLatin1Char('"')))
        return initial;
    return QStringLiteral("P") + QString::fromLatin1(randomBytes(12).toHex());
}

void TfmMoreUsers::beforeUserDelete()
{
    const QString name = plainOracleUserName(quInstUpor->FieldByName(QStringLiteral("USERNAME")).AsString());
    if (name.isEmpty())
        return;
    TOracleQuery drop;
    drop.SetSession(&m_session);
    drop.SQL.SetText(QStringLiteral("drop user ") + name);
    drop.Execute();
}

// ---------------------------------------------------------------- deleting script rows

void TfmMoreUsers::btPrikaziClick()
{
    guarded([this] {
        const ScriptDeleteFilter filter = scriptDeleteFilter(
            ui->edBrisiSkripteManjse->text(), ui->edBrisiSkripteLike->text(), ui->edBrisiSkripteOd->text());
        quPrikaziZaBrisanje->Close();
        quPrikaziZaBrisanje->DeleteVariables();
        quPrikaziZaBrisanje->SQL.SetText(QStringLiteral(" select script_name from quvo_util.quvo_exs ")
                                         + filter.whereClause + kLineBreak
                                         + QStringLiteral(" group by script_name"));
        for (qsizetype i = 0; i < filter.variables.size(); ++i)
            bindText(*quPrikaziZaBrisanje, filter.variables.at(i), filter.values.at(i));
        quPrikaziZaBrisanje->Open();
    });
}

void TfmMoreUsers::btBrisanjeSkriptClick()
{
    const ScriptDeleteFilter filter = scriptDeleteFilter(
        ui->edBrisiSkripteManjse->text(), ui->edBrisiSkripteLike->text(), ui->edBrisiSkripteOd->text());
    if (filter.whereClause.isEmpty())
        return;
    DialogRequest request;
    request.kind = DialogKind::Warning;
    request.text = utf8("ALI ZARES HOČETE BRISATI IZBRANE SKRIPTE?  PAZLJIVO !!!");
    request.buttons = {{mrYes, {}}, {mrNo, {}}};
    request.defaultButton = mrNo;
    request.parent = this;
    if (DialogService::instance().ask(request).result != mrYes)
        return;
    const bool deleted = guarded([this, &filter] {
        TOracleQuery quBrisiSkripte;
        quBrisiSkripte.SetSession(&m_session);
        quBrisiSkripte.SQL.SetText(QStringLiteral(" delete quvo_util.quvo_exs ") + filter.whereClause);
        for (qsizetype i = 0; i < filter.variables.size(); ++i) {
            quBrisiSkripte.DeclareVariable(filter.variables.at(i), oracle::otString);
            quBrisiSkripte.SetVariable(filter.variables.at(i), filter.values.at(i));
        }
        quBrisiSkripte.Execute();
        m_session.Commit();
    });
    if (!deleted)
        return;
    showInformation(QStringLiteral("Skripte so brisane"), {}, this);
    for (QLineEdit *field : {ui->edBrisiSkripteManjse, ui->edBrisiSkripteLike, ui->edBrisiSkripteOd})
        field->setText(QStringLiteral("%"));
    btPrikaziClick();
}

void TfmMoreUsers::edBrisiSkripteManjseExit()
{
    ui->edBrisiSkripteLike->setText(ui->edBrisiSkripteManjse->text().left(1) + QLatin1Char('%'));
}

void TfmMoreUsers::sbBrisaneSkripteDblClick()
{
    ui->edBrisiSkripteLike->setText(currentText(*quPrikaziZaBrisanje, QStringLiteral("SCRIPT_NAME")));
}
