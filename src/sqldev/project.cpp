#include "sqldev/project.h"

#include "ui_project.h"

#include "common/IDialogs.h"
#include "common/IGridUtils.h"
#include "common/dbAction.h"
#include "common/dbFieldEdits.h"
#include "common/dialogService.h"
#include "common/settingsFolder.h"
#include "common/textFile.h"
#include "common/upperCaseEdit.h"
#include "oracle/oracleDataSet.h"
#include "oracle/oracleDataSetModel.h"
#include "oracle/oracleError.h"
#include "oracle/oracleQuery.h"
#include "oracle/oracleSession.h"
#include "sqldev/createScript.h"
#include "sqldev/editpl.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>

using namespace quvo;
using oracle::EOracleError;
using oracle::TOracleDataSet;
using oracle::TOracleQuery;

struct TfmProject::Texts {
    QString caption;
    QString nizActP;
    QString nizActT;
    QString nizDef;
    QString nizIzberi;
    QString nizEdit;
};

namespace {

const QString kAllProjects = QStringLiteral(
    "select project from quvo_util.quvo_pl\r\n"
    "group by project\r\n"
    "order by project  ");

const QString kProjectFiles = QStringLiteral(
    "select proj.*,proj.rowid\r\n"
    "from QUVO_UTIL.QUVO_PL  PROJ\r\n"
    "where PROJECT=:PROJECT and (:tip ='ALL'  or TYPE=:TIP) and \r\n"
    "          (name is null   or name like :name)\r\n"
    "order by position,name");

const QString kDirectoryRows = QStringLiteral(
    "select * from quvo_util.quvo_pl\r\n"
    "   where position=-1000 and project='DIRECTORY'");

const QString kSqlFiles = QStringLiteral("SQL files (*.sql *.SQL)");

// The grid's columns, in order, with their widths (0: as the grid sizes it).
const QList<QPair<QString, int>> kGridColumns = {
    {QStringLiteral("POSITION"), 0},
    {QStringLiteral("NAME"), 134},
    {QStringLiteral("DESCRIPTION"), 265},
    {QStringLiteral("FILE_DIR"), 121},
    {QStringLiteral("TYPE"), 100},
};

constexpr int kMaxFailures = 6;
constexpr qint64 kEventIntervalMs = 40;

}  // namespace

TfmProject::TfmProject(const WindowContext &context, ToolWindowOpener openWindow, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfmProject>()), m_texts(std::make_unique<Texts>()),
      m_context(context), m_openWindow(std::move(openWindow))
{
    ui->setupUi(this);
    setWindowFlag(Qt::Window);
    makeUpperCase(ui->edSearch);
    createDataSets();
    connectControls();
    FormCreate();
}

TfmProject::~TfmProject() = default;

void TfmProject::createDataSets()
{
    quQUVO_PL = new TOracleDataSet(this);
    quQUVO_PL->setObjectName(QStringLiteral("quQUVO_PL"));
    quQUVO_PL->SetSession(&m_context.session);
    quQUVO_PL->SetCachedUpdates(true);
    quQUVO_PL->SQL.SetText(kProjectFiles);
    for (const char *name : {"PROJECT", "TIP", "NAME"})
        quQUVO_PL->DeclareVariable(QLatin1String(name), oracle::otString);
    quQUVO_PL->SetBeforePost([this] { beforePost(); });
    quQUVO_PL->SetAfterPost([this] { applyAndCommit(); });
    ui->dbgProject->setModel(new oracle::TOracleDataSetModel(quQUVO_PL, this));
    m_commentEdit = new TDBFieldEdits(quQUVO_PL, true, this);
    m_commentEdit->link(ui->dbmOpis, QStringLiteral("COMMENT_LONG"));
}

void TfmProject::FormCreate()
{
    setLanguageTexts();
    m_activeFile.clear();
    setWindowTitle(m_texts->caption + QStringLiteral("  (") + m_context.logon.user + QLatin1Char('@')
                   + m_context.logon.server + QLatin1Char(')'));
    guarded([this] {
        const QSignalBlocker projectSignals(ui->cbActiveProject);
        const QSignalBlocker typeSignals(ui->cbType);
        fillProjects();
        ui->cbActiveProject->setCurrentText(m_context.settings.CurrentActiveProject);
        ui->cbType->setCurrentText(m_context.settings.CurrentActiveType);
    });
    if (!ui->cbActiveProject->currentText().isEmpty())
        cbActiveProjectChange();
    guarded([this] { loadDirectoryAliases(); });
}

void TfmProject::setLanguageTexts()
{
    const bool slovene = m_context.texts.slovene;
    auto say = [slovene](const char *english, const char *sloveneText) {
        return QString::fromUtf8(slovene ? sloveneText : english);
    };
    m_texts->caption = say("PROJECT", "PROJEKTI");
    m_texts->nizActP = say("ACTIVE PROJECT  ", "AKTIVNI PROJEKT  ");
    m_texts->nizActT = say("ACTIVE TYPE ", "AKTIVNI TIP  ");
    m_texts->nizDef = say("DEFINE ", "DEFINIRAJ ");
    m_texts->nizIzberi = say("Choose Type", "Izberi tip");
    m_texts->nizEdit = say("EDIT : ", "AŽURIRAJ : ");
    ui->laProject->setText(say("PROJECT : ", "PROJEKT"));
    ui->laType->setText(say("Type:", "Tip:"));
    ui->laName->setText(say("Name:", "Ime:"));
    ui->laSearch->setText(say("Search:", "Išči:"));
    if (!slovene)
        return;
    struct ButtonText {
        QToolButton *button;
        const char *caption;
        const char *hint;
    };
    const ButtonText buttons[] = {
        {ui->tbInsert, "Dodaj", "Dodaj v projekt"},
        {ui->tbDelete, "Briši", "Briši iz projekta"},
        {ui->btCompile, "Prevedi", "Prevedi izbrani PL/SQL blok"},
        {ui->btCompileAll, "Prevedi vse", "Prevedi vse"},
        {ui->tbEditPL, "Ažuriraj", "Ažuriranje"},
        {ui->tbNotCompiled, "Napake", "Napake"},
        {ui->tbCreateScript, "Skripta", "Kreiranje skripte"},
        {ui->tbGrants, "Pravice", "Pravice"},
        {ui->tbVersion, "Verzije", "Testiranje verzij PL/SQL blokov"},
        {ui->tbExit, "Izhod", "Izhod"},
    };
    for (const ButtonText &text : buttons) {
        text.button->setText(QString::fromUtf8(text.caption));
        text.button->setToolTip(QString::fromUtf8(text.hint));
    }
}

void TfmProject::connectControls()
{
    connect(ui->cbActiveProject, &QComboBox::currentTextChanged, this, &TfmProject::cbActiveProjectChange);
    connect(ui->cbType, &QComboBox::currentTextChanged, this, &TfmProject::cbTypeChange);
    connect(ui->edName, &QLineEdit::textChanged, this, [this] { guarded([this] { openProjectFiles(); }); });
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TfmProject::BitBtn1Click);
    connect(ui->tbInsert, &QToolButton::clicked, this, &TfmProject::tbInsertClick);
    connect(ui->tbDelete, &QToolButton::clicked, this, &TfmProject::tbDeleteClick);
    connect(ui->btCompile, &QToolButton::clicked, this, &TfmProject::btCompileClick);
    connect(ui->btCompileAll, &QToolButton::clicked, this, &TfmProject::btCompileAllClick);
    connect(ui->tbEditPL, &QToolButton::clicked, this, &TfmProject::tbEditPLClick);
    connect(ui->tbNotCompiled, &QToolButton::clicked, this, &TfmProject::tbNotCompiledClick);
    connect(ui->tbCreateScript, &QToolButton::clicked, this, &TfmProject::tbCreateScriptClick);
    connect(ui->tbGrants, &QToolButton::clicked, this, &TfmProject::tbGrantsClick);
    connect(ui->tbVersion, &QToolButton::clicked, this, &TfmProject::tbVersionClick);
    connect(ui->tbExit, &QToolButton::clicked, this, &QWidget::close);
    connect(ui->Findpath1, &QAction::triggered, this, &TfmProject::Findpath1Click);
    ui->dbgProject->addAction(ui->Findpath1);
    connect(ui->dbgProject, &QAbstractItemView::clicked, this, &TfmProject::dbgProjectCellClick);
    connect(ui->dbgProject, &QAbstractItemView::doubleClicked, this, [this] {
        if (!isDirectoryProject())
            tbEditPLClick();
    });
    connect(quQUVO_PL, &TOracleDataSet::afterScroll, ui->meFileCont, &QPlainTextEdit::clear);
    connect(quQUVO_PL, &TOracleDataSet::stateChanged, this, [this](oracle::TDataSetState state) {
        if (state == oracle::dsInsert)
            onNewRecord();
    });
    connect(quQUVO_PL, &TOracleDataSet::afterOpen, this, [this] {
        QHeaderView *header = ui->dbgProject->horizontalHeader();
        for (int column = 0; column < quQUVO_PL->FieldCount(); ++column)
            ui->dbgProject->setColumnHidden(column, true);
        for (int place = 0; place < kGridColumns.size(); ++place) {
            const int column = quQUVO_PL->FieldIndex(kGridColumns.at(place).first);
            ui->dbgProject->setColumnHidden(column, false);
            header->moveSection(header->visualIndex(column), place);
            if (kGridColumns.at(place).second > 0)
                FixColumnWidth(ui->dbgProject, column, kGridColumns.at(place).second);
        }
    });
    ui->dbgProject->installEventFilter(this);
    ui->meFileCont->viewport()->installEventFilter(this);
    connect(m_commentEdit, &TDBFieldEdits::errorOccurred, this, [this](const QString &message) {
        showError(message, {}, this);
    });
}

void TfmProject::fillProjects()
{
    TOracleQuery quALLProjects;
    quALLProjects.SetSession(&m_context.session);
    quALLProjects.SQL.SetText(kAllProjects);
    QStringList projects;
    for (quALLProjects.Execute(); !quALLProjects.Eof(); quALLProjects.Next())
        projects << quALLProjects.FieldAsString(0);
    ui->cbActiveProject->addItems(projects);
}

void TfmProject::loadDirectoryAliases()
{
    TOracleQuery quDir;
    quDir.SetSession(&m_context.session);
    quDir.SQL.SetText(kDirectoryRows);
    QList<DirectoryRow> rows;
    for (quDir.Execute(); !quDir.Eof(); quDir.Next())
        rows.append({quDir.FieldAsString(QStringLiteral("NAME")), quDir.FieldAsString(QStringLiteral("FILE_DIR"))});
    dirBuf.load(rows);
}

bool TfmProject::isDirectoryProject() const
{
    return ui->cbActiveProject->currentText() == kDirectoryProject;
}

// ---------------------------------------------------------------- project and type

void TfmProject::cbActiveProjectChange()
{
    const QString project = ui->cbActiveProject->currentText().toUpper();
    if (project != ui->cbActiveProject->currentText()) {
        ui->cbActiveProject->setCurrentText(project);
        return;
    }
    m_context.settings.CurrentActiveProject = project;
    guarded([this] { openProjectFiles(); });
    ui->dbgProject->setContextMenuPolicy(isDirectoryProject() ? Qt::NoContextMenu : Qt::ActionsContextMenu);
    if (isDirectoryProject()) {
        const QSignalBlocker typeSignals(ui->cbType);
        ui->cbType->setCurrentText(QStringLiteral("ALL"));
        cbTypeChange();
    }
}

void TfmProject::cbTypeChange()
{
    const QString type = ui->cbType->currentText().toUpper();
    if (type != ui->cbType->currentText()) {
        ui->cbType->setCurrentText(type);
        return;
    }
    m_context.settings.CurrentActiveType = type;
    guarded([this] { openProjectFiles(); });
}

void TfmProject::openProjectFiles()
{
    quQUVO_PL->Close();
    quQUVO_PL->SetVariable(QStringLiteral("PROJECT"), m_context.settings.CurrentActiveProject);
    quQUVO_PL->SetVariable(QStringLiteral("TIP"), m_context.settings.CurrentActiveType);
    quQUVO_PL->SetVariable(QStringLiteral("NAME"), QLatin1Char('%') + ui->edName->text() + QLatin1Char('%'));
    quQUVO_PL->Open();
}

// ---------------------------------------------------------------- the grid's rows

QString TfmProject::currentField(const QString &field)
{
    return quQUVO_PL->Active() && !quQUVO_PL->IsEmpty() ? quQUVO_PL->FieldByName(field).AsString() : QString();
}

void TfmProject::onNewRecord()
{
    quQUVO_PL->FieldByName(QStringLiteral("PROJECT")).SetAsString(ui->cbActiveProject->currentText());
    quQUVO_PL->FieldByName(QStringLiteral("TYPE")).SetAsString(ui->cbType->currentText());
    if (isDirectoryProject())
        quQUVO_PL->FieldByName(QStringLiteral("POSITION")).SetValue(kDirectoryPosition);
}

void TfmProject::beforePost()
{
    oracle::TField fileDir = quQUVO_PL->FieldByName(QStringLiteral("FILE_DIR"));
    if (!isDirectoryProject()) {
        fileDir.SetAsString(dirBuf.aliasForDirectory(fileDir.AsString()));
        return;
    }
    oracle::TField name = quQUVO_PL->FieldByName(QStringLiteral("NAME"));
    const DirectoryRow row = directoryRowForPost({name.AsString(), fileDir.AsString()});
    quQUVO_PL->FieldByName(QStringLiteral("POSITION")).SetValue(kDirectoryPosition);
    fileDir.SetAsString(row.fileDir);
    name.SetAsString(row.name);
}

void TfmProject::applyAndCommit()
{
    m_context.session.ApplyUpdates({quQUVO_PL}, true);
}

// A typed row is posted when the user leaves it or presses Enter; a post the server refuses
// leaves the row being edited.
void TfmProject::postGridRow()
{
    guarded([this] { quQUVO_PL->CheckBrowseMode(); });
}

void TfmProject::setActiveFile()
{
    const QString baseFolder = m_runFinder ? m_runBaseFolder : settingsFolder();
    m_activeFile = projectFilePath(dirBuf, currentField(QStringLiteral("FILE_DIR")),
                                   currentField(QStringLiteral("NAME")), baseFolder, m_runFinder.get());
}

void TfmProject::dbgProjectCellClick()
{
    const oracle::TDataSetState state = quQUVO_PL->State();
    if (state == oracle::dsInsert || state == oracle::dsEdit)
        return;
    setActiveFile();
    ui->meFileCont->clear();
    if (!QFileInfo(m_activeFile).isFile())
        return;
    try {
        ui->meFileCont->setPlainText(readTextFile(m_activeFile).lines.join(QLatin1Char('\n')));
    } catch (const std::runtime_error &error) {
        showError(QString::fromUtf8(error.what()), {}, this);
    }
}

// ---------------------------------------------------------------- editors

TfmEditPL *TfmProject::openInEditor(bool compile)
{
    setActiveFile();
    auto *editor = qobject_cast<TfmEditPL *>(m_openWindow ? m_openWindow(QStringLiteral("TfmEditPL")) : nullptr);
    if (!editor)
        return nullptr;
    editor->setWindowTitle(m_activeFile);
    editor->naloziFile(m_activeFile);
    editor->AutoCompile = compile;
    editor->show();
    QApplication::processEvents();
    if (compile)
        editor->spCompileClick();
    return editor;
}

void TfmProject::btCompileClick()
{
    if (!m_running)
        openInEditor(true);
}

void TfmProject::tbEditPLClick()
{
    if (!m_running)
        openInEditor(false);
}

// ---------------------------------------------------------------- adding and removing rows

void TfmProject::tbInsertClick()
{
    QString missing;
    if (ui->cbActiveProject->currentText().isEmpty())
        missing += m_texts->nizActP;
    if (ui->cbType->currentText().isEmpty())
        missing += m_texts->nizActT;
    if (!missing.isEmpty()) {
        showInformation(m_texts->nizDef + missing, {}, this);
        return;
    }
    const QStringList paths = askOpenFiles(ui->tbInsert->toolTip(), m_context.settings.CurrentEditInitDir, kSqlFiles, this);
    for (const QString &path : paths)
        insertChosenFile(path);
}

void TfmProject::insertChosenFile(const QString &path)
{
    const ChosenFile chosen = splitChosenPath(path);
    guarded([&] {
        quQUVO_PL->Insert();
        quQUVO_PL->FieldByName(QStringLiteral("FILE_DIR")).SetAsString(dirBuf.aliasForDirectory(chosen.folder));
        quQUVO_PL->FieldByName(QStringLiteral("NAME")).SetAsString(chosen.name);
        quQUVO_PL->FieldByName(QStringLiteral("DESCRIPTION")).SetAsString(QStringLiteral("desc"));
        quQUVO_PL->FieldByName(QStringLiteral("POSITION")).SetValue(1);
        quQUVO_PL->FieldByName(QStringLiteral("COMMENT_LONG")).Clear();
        quQUVO_PL->Post();
    });
}

void TfmProject::tbDeleteClick()
{
    if (m_running || !quQUVO_PL->Active() || quQUVO_PL->IsEmpty())
        return;
    guarded([this] {
        quQUVO_PL->Delete();
        applyAndCommit();
    });
}

void TfmProject::Findpath1Click()
{
    if (m_running || !quQUVO_PL->Active() || quQUVO_PL->IsEmpty())
        return;
    guarded([this] {
        quQUVO_PL->Edit();
        oracle::TField fileDir = quQUVO_PL->FieldByName(QStringLiteral("FILE_DIR"));
        fileDir.SetAsString(dirBuf.aliasForDirectory(fileDir.AsString()));
        quQUVO_PL->Post();
    });
}

// ---------------------------------------------------------------- compile-all

void TfmProject::btCompileAllClick()
{
    if (m_running)
        return;
    if (m_context.settings.CurrentActiveType.isEmpty()) {
        showInformation(m_texts->nizIzberi, {}, this);
        return;
    }
    if (!quQUVO_PL->Active() || quQUVO_PL->IsEmpty())
        return;
    QStringList failures;
    setRunning(true);
    // The grid and the memos follow the rows again when the run ends, not at each file.
    quQUVO_PL->DisableControls();
    guarded([&] { compileAllFrom(quQUVO_PL->RecNo(), failures); });
    quQUVO_PL->EnableControls();
    setRunning(false);
    if (!failures.isEmpty())
        showInformation(failures.join(QLatin1Char('\r')), {}, this);
}

int TfmProject::compileAllFrom(int recNo, QStringList &failures)
{
    quQUVO_PL->FetchAll();
    QList<int> rows;
    QStringList paths;
    for (int row = recNo; row <= quQUVO_PL->RecordCount(); ++row) {
        quQUVO_PL->SetRecNo(row);
        if (!takesPartInRuns(quQUVO_PL->FieldByName(QStringLiteral("POSITION")).AsInteger()))
            continue;
        setActiveFile();
        rows << row;
        paths << m_activeFile;
    }
    // Each file is read while the ones before it compile.
    TextFilesAhead files(paths);
    // The window repaints and answers between files, but not more often than the eye follows:
    // processing events costs about as much as compiling a small file.
    QElapsedTimer sinceEvents;
    for (int file = 0; file < rows.size() && failures.size() < kMaxFailures; ++file) {
        quQUVO_PL->SetRecNo(rows.at(file));
        m_activeFile = paths.at(file);
        if (!sinceEvents.isValid() || sinceEvents.hasExpired(kEventIntervalMs)) {
            QApplication::processEvents();
            sinceEvents.start();
        }
        if (!compileFile(files, file, failures))
            openInEditor(true);
        m_context.session.Commit();
    }
    return int(failures.size());
}

// False when the file failed (and was listed).
bool TfmProject::compileFile(TextFilesAhead &files, int index, QStringList &failures)
{
    TextFileContent file;
    try {
        file = files.take(index);
    } catch (const std::runtime_error &error) {
        failures << QString::fromUtf8(error.what());
        return true;  // nothing for an editor to open
    }
    if (compileProjectFile(m_context.session, file.lines))
        return true;
    failures << m_activeFile;
    return false;
}

// ---------------------------------------------------------------- search

void TfmProject::BitBtn1Click()
{
    if (m_running)
        return;
    setRunning(true);
    m_searching = true;
    guarded([this] { searchFiles(); });
    m_searching = false;
    setRunning(false);
    if (m_closeRequested)
        close();
}

void TfmProject::searchFiles()
{
    openProjectFiles();
    quQUVO_PL->FetchAll();
    for (int row = 1; row <= quQUVO_PL->RecordCount() && !m_closeRequested; ++row) {
        quQUVO_PL->SetRecNo(row);
        if (!searchRow())
            return;
    }
}

// False when the search ends here.
bool TfmProject::searchRow()
{
    setActiveFile();
    QString text;
    try {
        text = readTextFile(m_activeFile).lines.join(QLatin1Char('\n'));
    } catch (const std::runtime_error &error) {
        showError(QString::fromUtf8(error.what()), {}, this);
        return false;
    }
    const QString wanted = ui->edSearch->text();
    if (wanted.isEmpty() || !text.toUpper().contains(wanted))
        return true;
    const int answer = showMessageDialog(m_texts->nizEdit + currentField(QStringLiteral("NAME")), mtInformation,
                                         msgButtons({mbYes, mbNo, mbCancel}), 0);
    if (answer == mrCancel)
        return false;
    if (answer == mrYes) {
        nadaljuj = false;
        QApplication::restoreOverrideCursor();
        waitForEditor(openInEditor(false));
    }
    return !m_closeRequested;
}

// Waits for the editor to close; a close of this window ends the wait.
void TfmProject::waitForEditor(TfmEditPL *editor)
{
    if (!editor) {
        nadaljuj = true;
        return;
    }
    QEventLoop loop;
    m_editorWait = &loop;
    const QPointer<TfmEditPL> watched(editor);
    auto stop = [this, &loop] {
        nadaljuj = true;
        loop.quit();
    };
    connect(editor, &TfmEditPL::closed, &loop, stop);
    connect(editor, &QObject::destroyed, &loop, stop);
    if (watched && watched->isVisible() && !m_closeRequested)
        loop.exec();
    nadaljuj = true;
}

// ---------------------------------------------------------------- other windows

void TfmProject::tbNotCompiledClick()
{
    if (m_openWindow)
        m_openWindow(QStringLiteral("TfmErrors"));
}

void TfmProject::tbGrantsClick()
{
    if (m_openWindow)
        m_openWindow(QStringLiteral("TfmGrantAll"));
}

void TfmProject::tbVersionClick()
{
    if (m_openWindow)
        m_openWindow(QStringLiteral("TfmCheckVersion"));
}

void TfmProject::tbCreateScriptClick()
{
    if (m_running)
        return;
    TfmCreateScript::ProjectFiles files{ui->cbType->currentText(),
                                        [this](const QString &type) { return filesForAssembly(type); }};
    setRunning(true);
    {
        TfmCreateScript script(m_context, files, this);
        script.exec();
    }
    setRunning(false);
}

QStringList TfmProject::filesForAssembly(const QString &type)
{
    QStringList paths;
    guarded([&] {
        quQUVO_PL->Close();
        quQUVO_PL->SetVariable(QStringLiteral("PROJECT"), m_context.settings.CurrentActiveProject);
        quQUVO_PL->SetVariable(QStringLiteral("TIP"), type);
        quQUVO_PL->Open();
        quQUVO_PL->FetchAll();
        for (int row = 1; row <= quQUVO_PL->RecordCount(); ++row) {
            quQUVO_PL->SetRecNo(row);
            if (!takesPartInRuns(quQUVO_PL->FieldByName(QStringLiteral("POSITION")).AsInteger()))
                continue;
            setActiveFile();
            paths << m_activeFile;
        }
    });
    return paths;
}

// ---------------------------------------------------------------- events

bool TfmProject::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->meFileCont->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        tbEditPLClick();
        return true;
    }
    if (watched == ui->dbgProject && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Insert && !m_running) {
            guarded([this] { quQUVO_PL->Insert(); });
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            postGridRow();
            return false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Compile-all and the search process events: the window stays until they end, except that a
// close during the search (while it waits for an editor) ends the search and then closes the window.
void TfmProject::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        if (m_searching) {
            m_closeRequested = true;
            if (m_editorWait)
                m_editorWait->quit();
        }
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TfmProject::setRunning(bool running)
{
    m_running = running;
    m_runFinder = running ? std::make_unique<CaseInsensitivePathFinder>() : nullptr;
    m_runBaseFolder = running ? settingsFolder() : QString();
    for (QWidget *control : {static_cast<QWidget *>(ui->tbInsert), static_cast<QWidget *>(ui->tbDelete),
                             static_cast<QWidget *>(ui->btCompile), static_cast<QWidget *>(ui->btCompileAll),
                             static_cast<QWidget *>(ui->tbEditPL), static_cast<QWidget *>(ui->tbCreateScript),
                             static_cast<QWidget *>(ui->BitBtn1), static_cast<QWidget *>(ui->tbExit)})
        control->setEnabled(!running);
}

bool TfmProject::guarded(const std::function<void()> &action)
{
    return runDbAction(m_context.session, action, [this] { cancelPendingRows(); });
}

// A row the server refused is dropped with every cached change.
void TfmProject::cancelPendingRows()
{
    if (!quQUVO_PL->Active())
        return;
    if (quQUVO_PL->State() == oracle::dsInsert || quQUVO_PL->State() == oracle::dsEdit)
        quQUVO_PL->Cancel();
    quQUVO_PL->CancelUpdates();
}
