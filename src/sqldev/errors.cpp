#include "sqldev/errors.h"

#include "ui_errors.h"

#include "common/IGridUtils.h"
#include "common/dbAction.h"
#include "common/upperCaseEdit.h"
#include "common/dialogService.h"
#include "common/windowButtons.h"
#include "oracle/oracleDataSet.h"
#include "oracle/oracleDataSetModel.h"
#include "oracle/oracleError.h"
#include "oracle/oracleQuery.h"
#include "oracle/oracleSession.h"
#include "sqldev/objectList.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHash>

using namespace quvo;
using oracle::EOracleError;
using oracle::TOracleDataSet;
using oracle::TOracleQuery;

struct TfmErrors::Texts {
    QString nizInvalid;
    QString nizErrors;
    QString nizState;
    QString nizErrDrop;
    QString nizDroped;
    QString dropQuestion;
};

namespace {

const QString kErrorList = QStringLiteral("select * from all_errors where owner=:lastnik\r\n order by name,sequence");

void declareStrings(TOracleDataSet &dataSet, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        dataSet.DeclareVariable(QLatin1String(name), oracle::otString);
}

}  // namespace

TfmErrors::TfmErrors(const WindowContext &context, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfmErrors>()), m_texts(std::make_unique<Texts>()),
      m_context(context)
{
    ui->setupUi(this);
    WindowButtons::of(this).setDefault(ui->btRefresh);
    setWindowFlag(Qt::Window);
    quInvalid = new TOracleDataSet(this);
    quInvalid->SetSession(&m_context.session);
    quInvalid->SetReadOnly(true);
    quInvalid->SetTrimStringFields(true);
    declareStrings(*quInvalid, {"lastnik", "stat", "ime"});
    quErrors = new TOracleDataSet(this);
    quErrors->SetSession(&m_context.session);
    quErrors->SetReadOnly(true);
    quErrors->SQL.SetText(kErrorList);
    declareStrings(*quErrors, {"lastnik"});
    ui->DBGrid1->setModel(new oracle::TOracleDataSetModel(quInvalid, this));
    ui->DBGrid2->setModel(new oracle::TOracleDataSetModel(quErrors, this));
    FormCreate();
    connectControls();
}

TfmErrors::~TfmErrors() = default;

void TfmErrors::FormCreate()
{
    setLanguageTexts();
    ui->tbCompile->setEnabled(false);
    ui->cbPrekini->setVisible(false);
    if (ui->edOwner->text().isEmpty())
        ui->edOwner->setText(m_context.settings.currOwner.toUpper());
    guarded([this] { tbInvalidClick(); });
}

void TfmErrors::setLanguageTexts()
{
    const bool slovene = m_context.texts.slovene;
    auto say = [slovene](const char *english, const char *sloveneText) {
        return QString::fromUtf8(slovene ? sloveneText : english);
    };
    m_texts->nizInvalid = say("INVALID OBJECTS", "OBJEKTI Z NAPAKAMI");
    m_texts->nizErrors = say("ERRORS", "NAPAKE");
    m_texts->nizState = say("OBJECTS STATE", "OBJEKTI-STANJE,ZADNJI POPRAVKI");
    m_texts->nizErrDrop = say("ERROR ON DROPPING", "NAPAKA PRI BRISANJE OBJEKTA");
    m_texts->nizDroped = say("DROPED", "BRISAN");
    m_texts->dropQuestion = say("Drop %1 %2?", "Brišem %1 %2?");
    if (!slovene)
        return;
    ui->tbInvalid->setToolTip(say("", "Objekti z napakami"));
    ui->tbSP->setToolTip(say("", "Status objektov"));
    ui->tbErrors->setToolTip(say("", "Napake"));
    ui->tbCompile->setToolTip(say("", "Prevedi trenuten objekt"));
    ui->tbCompileAll->setToolTip(say("", "Prevedi vse objekte"));
    ui->tbExit->setToolTip(say("", "Izhod"));
    // The tool buttons show words where a glyph would be; they say in short what their hints say.
    const std::pair<QToolButton *, const char *> buttons[] = {
        {ui->tbInvalid, "Z napakami"}, {ui->tbSP, "Vsi"},          {ui->tbErrors, "Napake"},
        {ui->tbCompile, "Prevedi"},    {ui->tbCompileAll, "Prevedi vse"}, {ui->tbExit, "Izhod"}};
    for (const auto &[button, text] : buttons)
        button->setText(QString::fromUtf8(text));
    ui->laOwner->setText(say("", "Lastnik:"));
    ui->gbOrder->setTitle(say("", "Vrstni red"));
    ui->rbType->setText(say("", "Tip"));
    ui->rbObject->setText(say("", "Ime"));
    ui->rbLast->setText(say("", "Zadnji popravek"));
    ui->cbInvalid->setText(say("", "z napakami"));
    ui->laSearch->setText(say("", "Išči:"));
    ui->btDropObject->setText(say("", "Briši objekt"));
    ui->cbPrekini->setText(say("", "Prekini"));
}

void TfmErrors::connectControls()
{
    connect(ui->tbInvalid, &QToolButton::clicked, this, [this] { guarded([this] { tbInvalidClick(); }); });
    connect(ui->tbSP, &QToolButton::clicked, this, [this] { guarded([this] { tbSPClick(); }); });
    connect(ui->tbErrors, &QToolButton::clicked, this, [this] { guarded([this] { tbErrorsClick(); }); });
    connect(ui->tbCompile, &QToolButton::clicked, this, &TfmErrors::tbCompileClick);
    connect(ui->tbCompileAll, &QToolButton::clicked, this, &TfmErrors::tbCompileAllClick);
    connect(ui->tbExit, &QToolButton::clicked, this, &QWidget::close);
    for (QRadioButton *order : {ui->rbType, ui->rbObject, ui->rbLast})
        connect(order, &QRadioButton::clicked, this, &TfmErrors::rbTypeClick);
    connect(ui->btRefresh, &QPushButton::clicked, this, &TfmErrors::btRefreshClick);
    connect(ui->btDropObject, &QPushButton::clicked, this, &TfmErrors::btDropObjectClick);
    connect(ui->DBGrid1, &QAbstractItemView::doubleClicked, this, [this] {
        if (ui->tbCompile->isEnabled())
            tbCompileClick();
    });
    connect(ui->DBGrid2->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfmErrors::showErrorText);
    // Both edits are upper case, as the names they hold.
    for (QLineEdit *edit : {ui->edOwner, ui->edSearch})
        makeUpperCase(edit);
}

void TfmErrors::setOwner(const QString &owner)
{
    ui->edOwner->setText(owner.toUpper());
}

int TfmErrors::listedCount() const
{
    if (!quInvalid->Active())
        return 0;
    quInvalid->FetchAll();
    return quInvalid->RecordCount();
}

// ---------------------------------------------------------------- views

void TfmErrors::tbInvalidClick()
{
    openObjectList(QStringLiteral("INVALID"));
    setWindowTitle(m_texts->nizInvalid);
    ui->tbCompile->setEnabled(true);
}

void TfmErrors::tbSPClick()
{
    openObjectList(QStringLiteral("ALL"));
    setWindowTitle(m_texts->nizState);
    ui->tbCompile->setEnabled(false);
    ui->paDesno->setVisible(true);
}

void TfmErrors::tbErrorsClick()
{
    ui->paDesno->setVisible(false);
    quErrors->Close();
    quErrors->SetVariable(QStringLiteral("lastnik"), ui->edOwner->text());
    quErrors->Open();
    showErrorColumns();
    ui->PCMain->setCurrentWidget(ui->tabErrors);
    setWindowTitle(m_texts->nizErrors);
    ui->tbCompile->setEnabled(false);
    showErrorText();
}

// Name, type, line and position of each error; its text is in the memo under the grid.
void TfmErrors::showErrorColumns()
{
    static const QHash<QString, int> widths = {{QStringLiteral("NAME"), 288}, {QStringLiteral("TYPE"), 127},
                                               {QStringLiteral("LINE"), 0}, {QStringLiteral("POSITION"), 0}};
    for (int column = 0; column < quErrors->FieldCount(); ++column) {
        const QString field = quErrors->FieldDef(column).name.toUpper();
        const auto width = widths.constFind(field);
        ui->DBGrid2->setColumnHidden(column, width == widths.constEnd());
        if (width != widths.constEnd() && *width > 0)
            FixColumnWidth(ui->DBGrid2, column, *width);
    }
}

void TfmErrors::openObjectList(const QString &stat)
{
    const bool invalidView = stat == QLatin1String("INVALID");
    openList(stat, QStringLiteral("%"), invalidView ? ObjectOrder::Recompile : chosenOrder());
    const bool allObjects = stat != QLatin1String("INVALID");
    for (QWidget *control : {static_cast<QWidget *>(ui->gbOrder), static_cast<QWidget *>(ui->btDropObject),
                             static_cast<QWidget *>(ui->laSearch), static_cast<QWidget *>(ui->edSearch)})
        control->setVisible(allObjects);
    ui->PCMain->setCurrentWidget(ui->tabInvalid);
}

ObjectOrder TfmErrors::chosenOrder() const
{
    return ui->rbType->isChecked()   ? ObjectOrder::Type
           : ui->rbLast->isChecked() ? ObjectOrder::LastChange
                                     : ObjectOrder::Name;
}

void TfmErrors::openList(const QString &stat, const QString &namePattern, ObjectOrder order)
{
    quInvalid->Close();
    quInvalid->SQL.SetText(objectListQuery(order));
    quInvalid->SetVariable(QStringLiteral("stat"), stat);
    quInvalid->SetVariable(QStringLiteral("ime"), namePattern);
    quInvalid->SetVariable(QStringLiteral("lastnik"), ui->edOwner->text());
    quInvalid->Open();
}

bool TfmErrors::allObjectsView() const
{
    return !ui->gbOrder->isHidden() && ui->PCMain->currentWidget() == ui->tabInvalid;
}

void TfmErrors::rbTypeClick()
{
    guarded([this] {
        const QString stat = quInvalid->GetVariable(QStringLiteral("stat")).toString();
        openList(stat, quInvalid->GetVariable(QStringLiteral("ime")).toString(), chosenOrder());
    });
}

void TfmErrors::btRefreshClick()
{
    if (m_running)
        return;
    guarded([this] {
        if (!allObjectsView()) {
            if (ui->PCMain->currentWidget() == ui->tabErrors)
                tbErrorsClick();
            else
                tbInvalidClick();
            return;
        }
        openList(ui->cbInvalid->isChecked() ? QStringLiteral("INVALID") : QStringLiteral("ALL"),
                 QLatin1Char('%') + ui->edSearch->text() + QLatin1Char('%'), chosenOrder());
    });
}

void TfmErrors::showErrorText()
{
    const QModelIndex current = ui->DBGrid2->currentIndex();
    if (!quErrors->Active() || !current.isValid()) {
        ui->meText->clear();
        return;
    }
    quErrors->SetRecNo(current.row() + 1);
    ui->meText->setPlainText(quErrors->FieldByName(QStringLiteral("TEXT")).AsString());
}

// ---------------------------------------------------------------- compiling

bool TfmErrors::currentObject(ListedObject &object) const
{
    if (!quInvalid->Active() || quInvalid->IsEmpty())
        return false;
    object.owner = quInvalid->FieldByName(QStringLiteral("OWNER")).AsString();
    object.name = quInvalid->FieldByName(QStringLiteral("FULL_OBJECT_NAME")).AsString();
    object.type = quInvalid->FieldByName(QStringLiteral("OBJECT_TYPE")).AsString().trimmed();
    return true;
}

void TfmErrors::tbCompileClick()
{
    if (m_running)
        return;
    guarded([this] {
        const QModelIndex row = ui->DBGrid1->currentIndex();
        if (row.isValid())
            quInvalid->SetRecNo(row.row() + 1);
        ListedObject object;
        lNapaka = false;
        if (currentObject(object))
            compileObject(object);
    });
}

// A compile that leaves errors is a state, never a box; only a refused ALTER says so. The
// server answers an ALTER ... COMPILE that leaves the object invalid with its compilation
// warning, so no second look-up is needed.
void TfmErrors::compileObject(const ListedObject &object)
{
    lNapaka = false;
    TOracleQuery quExecute;
    quExecute.SetSession(&m_context.session);
    quExecute.SQL.SetText(alterCompileStatement(object.owner, object.name, object.type));
    try {
        quExecute.Execute();
    } catch (const EOracleError &error) {
        quvo::showError(error.Message(), {}, this);
        return;
    }
    lNapaka = quExecute.Warning();
}

void TfmErrors::tbCompileAllClick()
{
    if (m_running)
        return;
    setRunning(true);
    guarded([this] {
        compileAllRows();
        tbInvalidClick();
    });
    ui->cbPrekini->setVisible(false);
    ui->cbPrekini->setChecked(false);
    setRunning(false);
}

// The rows as they were listed: the list is read again only after the run.
void TfmErrors::compileAllRows()
{
    QList<ListedObject> objects;
    ListedObject object;
    for (quInvalid->First(); quInvalid->Active() && !quInvalid->Eof(); quInvalid->Next()) {
        if (currentObject(object))
            objects << object;
    }
    for (const ListedObject &listed : std::as_const(objects)) {
        if (ui->cbPrekini->isChecked())
            break;
        QApplication::processEvents();
        if (ui->cbPrekini->isChecked())
            break;
        compileObject(listed);
        if (lNapaka) {
            ui->cbPrekini->setVisible(true);
            ui->cbPrekini->setChecked(false);
        }
    }
}

// While compile-all processes events only its Cancel box may act.
void TfmErrors::setRunning(bool running)
{
    m_running = running;
    for (QWidget *control : {static_cast<QWidget *>(ui->tbInvalid), static_cast<QWidget *>(ui->tbSP),
                             static_cast<QWidget *>(ui->tbErrors), static_cast<QWidget *>(ui->tbCompileAll),
                             static_cast<QWidget *>(ui->tbExit), static_cast<QWidget *>(ui->paDesno),
                             static_cast<QWidget *>(ui->btRefresh), static_cast<QWidget *>(ui->DBGrid1)})
        control->setEnabled(!running);
    if (running)
        ui->tbCompile->setEnabled(false);
}

// ---------------------------------------------------------------- dropping

void TfmErrors::btDropObjectClick()
{
    if (m_running)
        return;
    const QModelIndex row = ui->DBGrid1->currentIndex();
    if (row.isValid())
        quInvalid->SetRecNo(row.row() + 1);
    ListedObject object;
    if (!currentObject(object))
        return;
    const QString name = object.owner + QLatin1Char('.') + object.name;
    if (askYesNo(m_texts->dropQuestion.arg(object.type, name), {}, this) != mrYes)
        return;
    guarded([&] {
        TOracleQuery quDyn;
        quDyn.SetSession(&m_context.session);
        quDyn.SQL.SetText(dropStatement(object.owner, object.name, object.type));
        try {
            quDyn.Execute();
        } catch (const EOracleError &) {
            quvo::showError(m_texts->nizErrDrop + QLatin1Char(' ') + name + QLatin1Char(' ') + object.type, {}, this);
            return;
        }
        showInformation(name + QLatin1Char(' ') + object.type + QStringLiteral("  ") + m_texts->nizDroped, {}, this);
    });
}

void TfmErrors::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

bool TfmErrors::guarded(const std::function<void()> &action)
{
    return runDbAction(m_context.session, action, [this] { setRunning(false); });
}
