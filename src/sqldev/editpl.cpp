#include "sqldev/editpl.h"

#include "ui_editpl.h"

#include "app/mainOps.h"
#include "app/windowRegistry.h"
#include "common/dbAction.h"
#include "common/desktop.h"
#include "common/IDialogs.h"
#include "common/dialogService.h"
#include "common/iniFile.h"
#include "common/settingsFolder.h"
#include "common/sharedOps.h"
#include "common/textEditorTools.h"
#include "common/upperCaseEdit.h"
#include "common/windowButtons.h"
#include "oracle/oracleDataSet.h"
#include "oracle/oracleDataSetModel.h"
#include "oracle/oracleError.h"
#include "oracle/oracleQuery.h"
#include "oracle/oracleSession.h"
#include "sqldev/execScr.h"
#include "sqldev/keyMacros.h"
#include "sqldev/twinFinder.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QSignalBlocker>
#include <QDateTime>
#include <QFileInfo>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>

using namespace quvo;
using oracle::EOracleError;
using oracle::TOracleQuery;

struct TfmEditPL::Texts {
    QString caption;
    QString neObstaja;
    QString nizNoActive;
    QString nizSaveChanges;
    QString nizVTrans;
    QString nizLine;
    QString nizFile;
};

namespace {

constexpr int kErrorPanelHeight = 100;
constexpr int kWindowWidth = 620;
constexpr int kTallScreen = 1024;
constexpr int kTallScreenGrowth = 300;
constexpr int kSavedWidthAllowance = 140;

const QString kStatusCompiling = QStringLiteral("COMP");
const QString kStatusOk = QStringLiteral("OK");
const QString kStatusFailed = QStringLiteral("NOK");

const QString kUnitErrors = QStringLiteral(
    "select line,position,text from all_errors\r\n"
    " where owner=:upor and name=:ime and type=:tip\r\n"
    " order by sequence");

const QString kUsers = QStringLiteral("SELECT USERNAME FROM ALL_USERS\r\norder by USERNAME");
const QString kTables = QStringLiteral(
    "SELECT OWNER,TABLE_NAME FROM ALL_TABLES\r\n"
    " WHERE OWNER=:UPOR\r\n"
    "ORDER BY TABLE_NAME");
const QString kColumns = QStringLiteral(
    "SELECT COLUMN_NAME,DATA_TYPE,DATA_LENGTH \r\n"
    " FROM  ALL_TAB_COLUMNS\r\n"
    "WHERE OWNER=:upor AND TABLE_NAME=:tabela\r\n"
    "order by column_id");
const QString kTemplates = QStringLiteral("select * from quvo_util.quvo_pl_tpl\r\nwhere tpl_sifra like :template");
// DESC is a reserved word, which the server refuses as a bind variable's name.
const QString kInsertTemplate = QStringLiteral(
    "insert into quvo_util.quvo_pl_tpl (tpl_sifra,tpl_desc,tpl_cont)\r\n"
    " values(:sifra,:opis,:cont)");
const QString kUpdateTemplate = QStringLiteral(
    "update quvo_util.quvo_pl_tpl set tpl_desc=:opis,tpl_cont=:cont \r\n"
    " where tpl_sifra=:sifra");

constexpr int kToolsLeft = 70;
constexpr int kTemplateTextLength = 200;

const QString kHistoryFile = QStringLiteral("PL_SQL.INI");
const QString kSqlFilter = QStringLiteral("SQL FILES (*.sql *.SQL)");

bool isCompileKey(const QKeyEvent &key)
{
    const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return key.key() == Qt::Key_F9 || (enter && modifiers == Qt::ControlModifier);
}

}  // namespace

TfmEditPL::TfmEditPL(const WindowContext &context, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfmEditPL>()), m_texts(std::make_unique<Texts>()),
      m_context(context)
{
    ui->setupUi(this);
    setWindowFlag(Qt::Window);
    FormCreate();
    connectControls();
}

TfmEditPL::~TfmEditPL() = default;

QString TfmEditPL::substitutedTextPath()
{
    return QDir(settingsFolder()).filePath(QStringLiteral("EDITPL_SUBSTITUTED"));
}

void TfmEditPL::FormCreate()
{
    ui->mePLSQL->usePlSqlLexer();
    applyEditorFont();
    setLanguageTexts();
    setWindowSize();
    ui->paPLSQLError->setVisible(false);
    ui->edStatus->clear();
    ui->cbTranslate->setChecked(m_context.hosted.active);
    setWindowTitle(logonCaption());
    showEditPositions();
    rememberContent();
    ui->mePLSQL->installEventFilter(this);
    createMacros();
    createToolsPanel();
}

void TfmEditPL::setLanguageTexts()
{
    const bool slovene = m_context.texts.slovene;
    auto say = [slovene](const char *english, const char *sloveneText) {
        return QString::fromUtf8(slovene ? sloveneText : english);
    };
    m_texts->caption = say("Edit PL/SQL", "PL/SQL Urejevalnik");
    m_texts->nizVTrans = say("Open transaction. Compiling is not available!",
                             "Odprta transakcija. Prevajanje ni možno!");
    m_texts->nizLine = say("Line:", "Vrsta:");
    m_texts->nizFile = say("File Name:", "Datoteka:");
    m_texts->neObstaja = say("File does not exists", "Datoteka ne obstaja");
    m_texts->nizNoActive = say("NO ACTIVE FILE!  USE \"SAVE AS\" OPTION", "Ni aktivne datoteke!  Izberi \"SHRANI KOT\" OPCIJO");
    m_texts->nizSaveChanges = QStringLiteral("Save Changes");
    ui->spLoad->setText(say("Load", "Naloži"));
    ui->spNew->setText(say("New", "Nova"));
    ui->spSave->setText(say("Save", "Shrani"));
    ui->spSaveAs->setText(say("Save As", "Shrani kot"));
    ui->spNew->setToolTip(say("New", "Nova datoteka"));
    ui->spFindEQ->setText(say("Twin", "Dvojček"));
    for (QToolButton *button : {ui->spLoad, ui->spSave, ui->spSaveAs})
        button->setToolTip(button->text());
    ui->spCompile->setToolTip(say("Compile", "Prevedi"));
    ui->spErrors->setToolTip(say("Status of objects", "Napake"));
    ui->spExit->setToolTip(say("Exit", "Izhod"));
    ui->laStErr->setText(say("Errors:", "Napake"));
    ui->btCloseErrorScreen->setText(say("&Close Errors", "Zapri napake"));
    // The buttons show words where a glyph would be; they say what their hints say.
    ui->spCompile->setText(say("Compile", "Prevedi"));
    ui->spErrors->setText(say("Errors", "Napake"));
    ui->spExit->setText(say("Exit", "Izhod"));
    ui->spDebug->setText(say("Debug", "Razhrošči"));
    ui->spDebug->setToolTip(ui->spDebug->text());
    // The tool bars of the source text ("wp") and of the compare text ("wpCompare").
    if (slovene) {
        setSloveneEditorToolBar(this, QStringLiteral("wp"));
        setSloveneEditorToolBar(this, QStringLiteral("wpCompare"));
    }
    ui->sbFontSize->setToolTip(say("Font size", "Velikost pisave"));
    setToolTexts();
}

void TfmEditPL::connectControls()
{
    connect(ui->spCompile, &QToolButton::clicked, this, &TfmEditPL::spCompileClick);
    connect(ui->spErrors, &QToolButton::clicked, this, &TfmEditPL::spErrorsClick);
    connect(ui->spExit, &QToolButton::clicked, this, &QWidget::close);
    connect(ui->spbNazaj, &QToolButton::clicked, this, &TfmEditPL::spbNazajClick);
    connect(ui->spbNaprej, &QToolButton::clicked, this, &TfmEditPL::spbNaprejClick);
    connect(ui->btCloseErrorScreen, &QPushButton::clicked, this, &TfmEditPL::btCloseErrorScreenClick);
    connect(ui->spFindEQ, &QToolButton::clicked, this, &TfmEditPL::spFindEQClick);
    connect(ui->spLoad, &QToolButton::clicked, this, &TfmEditPL::spLoadClick);
    connect(ui->spNew, &QToolButton::clicked, this, &TfmEditPL::spNewClick);
    connect(ui->spSave, &QToolButton::clicked, this, &TfmEditPL::spSaveClick);
    connect(ui->spSaveAs, &QToolButton::clicked, this, &TfmEditPL::spSaveAsClick);
    connect(ui->lbHistFile, &QListWidget::itemDoubleClicked, this, &TfmEditPL::lbHistFileDblClick);
    miHistFileDelete = new QAction(m_context.texts.slovene ? QString::fromUtf8("Briši") : QStringLiteral("Delete"), this);
    miHistFileDelete->setObjectName(QStringLiteral("miHistFileDelete"));
    connect(miHistFileDelete, &QAction::triggered, this, &TfmEditPL::miHistFileDeleteClick);
    ui->lbHistFile->addAction(miHistFileDelete);
    ui->lbHistFile->installEventFilter(this);
    SqlCodeEditor *editor = ui->mePLSQL;
    connect(ui->wpUndo, &QToolButton::clicked, editor, &SqlCodeEditor::undo);
    connect(ui->wpCopy, &QToolButton::clicked, editor, &SqlCodeEditor::copy);
    connect(ui->wpCut, &QToolButton::clicked, editor, &SqlCodeEditor::cut);
    connect(ui->wpPaste, &QToolButton::clicked, editor, &SqlCodeEditor::paste);
    connect(ui->wpSelectAll, &QToolButton::clicked, editor, [editor] { editor->selectAll(); });
    connect(ui->wpFind, &QToolButton::clicked, this, [this] { findClick(ui->mePLSQL, ui->wpFind); });
    connect(ui->wpReplace, &QToolButton::clicked, this, &TfmEditPL::replaceClick);
    connect(ui->sbFontSize, &QSpinBox::valueChanged, editor, &SqlCodeEditor::setFontSize);
    connect(editor, &SqlCodeEditor::cursorPositionChanged, this, &TfmEditPL::showEditPositions);
    connectTools();
}

// A saved size wins; otherwise a tall screen gives a taller window.
void TfmEditPL::setWindowSize()
{
    int height = this->height();
    if (m_context.settings.currEditWidth > 0) {
        height = m_context.settings.currEditHeight;
    } else if (const QScreen *screen = QGuiApplication::primaryScreen();
               screen && screen->geometry().height() >= kTallScreen) {
        height += kTallScreenGrowth;
    }
    resize(kWindowWidth, height);
}

// The font of the settings when the system has it, else a fixed one.
void TfmEditPL::applyEditorFont()
{
    const QString family = m_context.settings.currEditPLFont;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (!family.isEmpty() && QFontDatabase::families().contains(family))
        font.setFamily(family);
    ui->mePLSQL->setCodeFont(font);
    ui->sbFontSize->setValue(font.pointSize());
}

// ---------------------------------------------------------------- the compile run

void TfmEditPL::spCompileClick()
{
    if (m_running)
        return;
    if (quvo::SessionInTransaction(m_context.logon.server)) {
        showInformation(m_texts->nizVTrans, {}, this);
        return;
    }
    m_running = true;
    m_closeAfterRun = false;
    guarded([this] { compileRun(); });
    m_running = false;
    if (m_closeAfterRun)
        close();
}

void TfmEditPL::compileRun()
{
    ui->spCompile->setEnabled(false);
    ui->edStatus->clear();
    m_errors.clear();
    ui->mePLSQL->clearErrorMarks();
    ui->paPLSQLError->setVisible(false);
    ui->edStatus->setText(kStatusCompiling);
    QApplication::processEvents();
    if (ui->cbTranslate->isChecked()) {
        ui->mePLSQL->setVisible(false);
        const HostedUsers users{m_context.hosted.userAsZelk, m_context.hosted.userAsPorvik};
        ui->mePLSQL->setText(zamenjave(ui->mePLSQL->text(), QStringLiteral("SKRIPTA"), users));
        ui->mePLSQL->setVisible(true);
    }
    bool blockFailed = false;
    for (const PlSqlBlock &block : splitPlSqlBlocks(ui->mePLSQL->lines())) {
        if (!block.lines.isEmpty() && !compileBlock(block))
            blockFailed = true;
    }
    endRun(blockFailed);
}

// False when the server refused the block: its message is shown and the run goes on.
bool TfmEditPL::compileBlock(const PlSqlBlock &block)
{
    TOracleQuery quDyn;
    quDyn.SetSession(&m_context.session);
    quDyn.SQL.SetText(f_venPodpicje(block.text()));
    quDyn.SetDebug(ui->spDebug->isChecked());
    try {
        quDyn.Execute();
    } catch (const EOracleError &error) {
        ui->spDebug->setChecked(false);
        quvo::showError(error.Message(), {}, this);
        return false;
    }
    ui->spDebug->setChecked(false);
    if (const std::optional<CompiledObject> object = compiledObjectOf(block, m_context.logon.user))
        readCompileErrors(block, *object);
    return true;
}

void TfmEditPL::readCompileErrors(const PlSqlBlock &block, const CompiledObject &object)
{
    trenutnaNapaka = 1;
    lastnik = object.owner;
    TOracleQuery quError;
    quError.SetSession(&m_context.session);
    quError.SQL.SetText(kUnitErrors);
    for (const char *name : {"upor", "ime", "tip"})
        quError.DeclareVariable(QLatin1String(name), oracle::otString);
    quError.SetVariable(QStringLiteral("upor"), lastnik);
    quError.SetVariable(QStringLiteral("ime"), object.name);
    quError.SetVariable(QStringLiteral("tip"), object.type);
    for (quError.Execute(); !quError.Eof() && m_errors.size() < kMaxCompileErrors; quError.Next()) {
        TNapake error;
        error.objekt = object.name;
        error.vrsta = editorErrorLine(block, object, int(quError.FieldAsInteger(QStringLiteral("LINE"))));
        error.kolona = int(quError.FieldAsInteger(QStringLiteral("POSITION")));
        error.napaka = quError.FieldAsString(QStringLiteral("TEXT"));
        m_errors << error;
    }
}

void TfmEditPL::endRun(bool blockFailed)
{
    ui->spCompile->setEnabled(true);
    if (!m_errors.isEmpty()) {
        ui->laAllErr->setText(QString::number(m_errors.size()));
        ui->paPLSQLError->setFixedHeight(kErrorPanelHeight);
        ui->paPLSQLError->setVisible(true);
        markListedErrors();
        trenutnaNapaka = 1;
        showError(0);
        ui->edStatus->setText(kStatusFailed);
        if (ui->cbTranslate->isChecked())
            saveSubstitutedText();
        return;
    }
    if (blockFailed) {
        ui->edStatus->setText(kStatusFailed);
        return;
    }
    ui->edStatus->setText(kStatusOk);
    if (AutoCompile) {
        AutoCompile = false;
        m_closeAfterRun = true;
    }
}

void TfmEditPL::markListedErrors()
{
    const QStringList lines = ui->mePLSQL->lines();
    for (const TNapake &error : std::as_const(m_errors)) {
        const int line = caretLineOfNonBlank(lines, error.vrsta);
        const int column = qMax(0, error.kolona - 1);
        ui->mePLSQL->addErrorMark(line, column, tokenLengthAt(lines.value(line), column));
    }
}

void TfmEditPL::showError(int step)
{
    if (m_errors.isEmpty())
        return;
    trenutnaNapaka = qBound(1, trenutnaNapaka + step, int(m_errors.size()));
    const TNapake &error = m_errors.at(trenutnaNapaka - 1);
    ui->meError->setPlainText(QString::number(error.vrsta) + QLatin1Char('/') + QString::number(error.kolona)
                              + QStringLiteral("   ") + error.napaka);
    ui->laError->setText(error.objekt);
    const int line = caretLineOfNonBlank(ui->mePLSQL->lines(), error.vrsta);
    ui->mePLSQL->setFocus();
    ui->mePLSQL->setCursorPosition(line, qMax(0, error.kolona - 1));
    ui->btErrCodeNr->setText(QString::number(trenutnaNapaka));
    ui->spbNazaj->setEnabled(trenutnaNapaka != 1);
    ui->spbNaprej->setEnabled(trenutnaNapaka != int(m_errors.size()));
}

void TfmEditPL::saveSubstitutedText()
{
    QFile file(substitutedTextPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        quvo::showError(file.errorString() + QStringLiteral(": ") + file.fileName(), {}, this);
        return;
    }
    file.write(ui->mePLSQL->text().toUtf8());
}

void TfmEditPL::showEditPositions()
{
    int line = 0;
    int column = 0;
    ui->mePLSQL->getCursorPosition(&line, &column);
    ui->sbEdit->showMessage(m_texts->nizLine + QString::number(line + 1) + QStringLiteral("    ")
                            + m_texts->nizFile);
    showComparePosition();
}

void TfmEditPL::showComparePosition()
{
    int line = 0;
    int column = 0;
    ui->meCompare->getCursorPosition(&line, &column);
    ui->wpStatusFile->setText(m_texts->nizFile);
    ui->wpStatusLine->setText(m_texts->nizLine + QString::number(line + 1));
}

// ---------------------------------------------------------------- find and replace

void TfmEditPL::findClick(SqlCodeEditor *editor, QToolButton *button)
{
    if (askText(button->toolTip(), button->toolTip(), m_searchText, this) && !m_searchText.isEmpty())
        editor->findFirst(m_searchText, false, false, false, true);
}

// Every occurrence after the caret, from the first one found.
void TfmEditPL::replaceClick()
{
    if (!askText(ui->wpFind->toolTip(), ui->wpFind->toolTip(), m_searchText, this) || m_searchText.isEmpty())
        return;
    QString replacement;
    if (!askText(ui->wpReplace->toolTip(), ui->wpReplace->toolTip(), replacement, this))
        return;
    ui->mePLSQL->beginUndoAction();
    for (bool found = ui->mePLSQL->findFirst(m_searchText, false, false, false, false); found;
         found = ui->mePLSQL->findNext())
        ui->mePLSQL->replace(replacement);
    ui->mePLSQL->endUndoAction();
}

// ---------------------------------------------------------------- the error panel

void TfmEditPL::spbNazajClick()
{
    showError(-1);
}

void TfmEditPL::spbNaprejClick()
{
    showError(1);
}

void TfmEditPL::btCloseErrorScreenClick()
{
    ui->paPLSQLError->setVisible(false);
}

void TfmEditPL::spErrorsClick()
{
    openErrorsWindow(m_context);
}

// ---------------------------------------------------------------- events

bool TfmEditPL::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->mePLSQL && event->type() == QEvent::KeyPress
        && isCompileKey(*static_cast<QKeyEvent *>(event))) {
        spCompileClick();
        return true;
    }
    if (watched == ui->meTemplate->viewport() && event->type() == QEvent::MouseButtonDblClick)
        meTemplateDblClick();
    // Leaving the history list closes it; its own popup menu does not.
    if (watched == ui->lbHistFile && event->type() == QEvent::FocusOut
        && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        ui->lbHistFile->hide();
    return QWidget::eventFilter(watched, event);
}

void TfmEditPL::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        ui->mePLSQL->setFocus();
}

// A run processes events: the window stays until it ends.
void TfmEditPL::closeEvent(QCloseEvent *event)
{
    if (m_running || !askSaveChanges()) {
        event->ignore();
        return;
    }
    m_context.settings.currEditHeight = height();
    m_context.settings.currEditWidth = width() - kSavedWidthAllowance;
    QWidget::closeEvent(event);
    emit closed();
}

bool TfmEditPL::guarded(const std::function<void()> &action)
{
    return runDbAction(m_context.session, action, [this] { restoreAfterFailure(); });
}

void TfmEditPL::restoreAfterFailure()
{
    m_running = false;
    ui->spCompile->setEnabled(true);
    ui->spDebug->setChecked(false);
    ui->edStatus->setText(kStatusFailed);
}

// ---------------------------------------------------------------- files

bool TfmEditPL::naloziFile(const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        showInformation(m_texts->neObstaja, {}, this);
        return false;
    }
    try {
        m_fileForm = readTextFile(path);
    } catch (const std::runtime_error &error) {
        quvo::showError(QString::fromUtf8(error.what()), {}, this);
        return false;
    }
    CurrentFile = path;
    ui->mePLSQL->clear();
    applyEditorFont();
    ui->mePLSQL->setText(m_fileForm.lines.join(QStringLiteral("\r\n")));
    m_fileForm.lines.clear();
    rememberContent();
    return true;
}

void TfmEditPL::setEditorText(const QString &text)
{
    ui->mePLSQL->setText(text);
}

void TfmEditPL::rememberContent()
{
    currCont = ui->mePLSQL->lines();
}

bool TfmEditPL::askSaveChanges()
{
    if (ui->mePLSQL->lines() == currCont)
        return true;
    if (showMessageDialog(m_texts->nizSaveChanges, mtConfirmation, msgButtons({mbYes, mbNo}), 0) != mrYes)
        return true;
    return CurrentFile.isEmpty() ? saveFileAs() : saveCurrentFile();
}

void TfmEditPL::writeEditorText(const QString &path)
{
    TextFileContent content = m_fileForm;
    content.lines = ui->mePLSQL->lines();
    writeTextFile(path, content);
}

bool TfmEditPL::saveCurrentFile()
{
    if (CurrentFile.isEmpty()) {
        showInformation(m_texts->nizNoActive, {}, this);
        return false;
    }
    try {
        writeEditorText(CurrentFile);
    } catch (const std::runtime_error &error) {
        quvo::showError(QString::fromUtf8(error.what()), {}, this);
        return false;
    }
    rememberContent();
    return true;
}

bool TfmEditPL::saveFileAs()
{
    QString path = askSaveFile(ui->spSaveAs->text(), m_context.settings.TmpCurrentEditInitDir, kSqlFilter, this);
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".sql");
    try {
        writeEditorText(path);
    } catch (const std::runtime_error &error) {
        quvo::showError(QString::fromUtf8(error.what()), {}, this);
        return false;
    }
    const FileAndFolder parts = FileDirName(path);
    m_context.settings.TmpCurrentEditInitDir = parts.folder;
    CurrentFile = parts.folder + parts.fileName;
    currFName = parts.fileName;
    rememberContent();
    showFileCaption();
    return true;
}

void TfmEditPL::spSaveClick()
{
    saveCurrentFile();
}

void TfmEditPL::spSaveAsClick()
{
    saveFileAs();
}

void TfmEditPL::spNewClick()
{
    if (!askSaveChanges())
        return;
    CurrentFile.clear();
    currFName.clear();
    ui->mePLSQL->clear();
    m_fileForm = TextFileContent{};
    rememberContent();
    showFileCaption();
}

QString TfmEditPL::logonCaption() const
{
    return m_texts->caption + QStringLiteral("  (") + m_context.logon.user + QLatin1Char('@')
           + m_context.logon.server + QLatin1Char(')');
}

// A new text has no file name to show: the window keeps a caption of its own, so that the window
// list and the task bar never show an editor without a name.
void TfmEditPL::showFileCaption()
{
    setWindowTitle(currFName.isEmpty() ? logonCaption() : currFName);
    ui->wpStatusFile->setText(m_texts->nizFile + CurrentFile);
}

// The first click offers the history, the next one (or one without history) the dialog.
void TfmEditPL::spLoadClick()
{
    if (!askSaveChanges())
        return;
    loadFileHistory();
    if (!m_history.entries().isEmpty() && ui->lbHistFile->isHidden()) {
        ui->lbHistFile->clear();
        ui->lbHistFile->addItems(m_history.listItems());
        ui->lbHistFile->show();
        ui->lbHistFile->setFocus();
        return;
    }
    ui->lbHistFile->hide();
    const QString path = askOpenFile(ui->spLoad->text(), m_context.settings.TmpCurrentEditInitDir, kSqlFilter, this);
    if (path.isEmpty() || !naloziFile(path))
        return;
    const FileAndFolder parts = FileDirName(path);
    currFName = parts.fileName;
    m_context.settings.TmpCurrentEditInitDir = parts.folder;
    addToHistory(parts.fileName, parts.folder);
    showFileCaption();
}

void TfmEditPL::lbHistFileDblClick()
{
    const int row = ui->lbHistFile->currentRow();
    if (row < 0 || row >= m_history.entries().size())
        return;
    const Tdatoteke entry = m_history.entries().at(row);
    CurrentFile = entry.dir + entry.ime;
    currFName = entry.ime;
    addToHistory(entry.ime, entry.dir);
    ui->lbHistFile->hide();
    showFileCaption();
    naloziFile(CurrentFile);
}

void TfmEditPL::miHistFileDeleteClick()
{
    const int row = ui->lbHistFile->currentRow();
    if (row < 0)
        return;
    m_history.remove(row);
    ui->lbHistFile->hide();
    saveHistory();
    spLoadClick();
}

void TfmEditPL::loadFileHistory()
{
    m_history.load(IniFile(settingsFile(kHistoryFile)));
}

void TfmEditPL::addToHistory(const QString &name, const QString &folder)
{
    m_history.add(name, folder, historyStamp(QDateTime::currentDateTime()));
    saveHistory();
}

void TfmEditPL::saveHistory()
{
    try {
        IniFile ini(settingsFile(kHistoryFile));
        m_history.save(ini);
        ini.save();
    } catch (const std::runtime_error &error) {
        quvo::showError(QString::fromUtf8(error.what()), {}, this);
    }
}

// ---------------------------------------------------------------- twin finder

// The search starts right after the selected word.
void TfmEditPL::spFindEQClick()
{
    SqlCodeEditor *editor = ui->mePLSQL;
    const QString text = editor->text();
    const int end = editor->selectionEndOffset();
    const int line = int(text.left(end).count(QLatin1Char('\n')));
    const int lineStart = end > 0 ? int(text.lastIndexOf(QLatin1Char('\n'), end - 1)) + 1 : 0;
    const std::optional<TwinPlace> twin = findTwin(editor->lines(), line, end - lineStart, editor->selectedText());
    if (!twin)
        return;
    int start = 0;
    for (int skipped = 0; skipped < twin->line; ++skipped)
        start = int(text.indexOf(QLatin1Char('\n'), start)) + 1;
    editor->setFocus();
    // The caret on the twin's first character.
    editor->selectCharacters(start + twin->column + twin->length, start + twin->column);
}

// ---------------------------------------------------------------- macros

void TfmEditPL::createMacros()
{
    const ParsedMacros *macros = m_context.macros ? m_context.macros() : nullptr;
    // Installed after the window's own filter, so it sees the keys first.
    m_keyMacros = new KeyMacroFilter(macros, [this](const QString &text) { insertEditorText(false, text); }, this);
    ui->mePLSQL->installEventFilter(m_keyMacros);
    pmMacros = new QMenu(this);
    pmMacros->setObjectName(QStringLiteral("pmMacros"));
    if (macros)
        addMacroPopupItems(*macros, pmMacros, this, [this](int index) { macroMenuClick(index); });
    // Without popup macros the editor keeps its own menu.
    ui->mePLSQL->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->mePLSQL, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        const QPoint global = ui->mePLSQL->mapToGlobal(position);
        if (!pmMacros->isEmpty()) {
            pmMacros->popup(global);
            return;
        }
        QMenu *standard = ui->mePLSQL->createStandardContextMenu();
        standard->setAttribute(Qt::WA_DeleteOnClose);
        standard->popup(global);
    });
}

void TfmEditPL::macroMenuClick(int index)
{
    const ParsedMacros *macros = m_context.macros ? m_context.macros() : nullptr;
    if (!macros || index < 0 || index >= macros->popupBodies.size())
        return;
    insertEditorText(true, brezNL(macros->popupBodies.at(index)));
}

void TfmEditPL::insertEditorText(bool withLineBreaks, const QString &text)
{
    ui->mePLSQL->insertTemplate(withLineBreaks, text);
}

// ---------------------------------------------------------------- the tools panel

void TfmEditPL::createToolsPanel()
{
    ui->spTools->setStretchFactor(0, 0);
    ui->spTools->setStretchFactor(1, 1);
    ui->paPLUtil->hide();
    ui->pcUtil->setCurrentWidget(ui->tabUtilTable);
    ui->sgColumns->setColumnWidth(0, 101);
    ui->sgColumns->setColumnWidth(1, 79);
    ui->sgColumns->setColumnWidth(2, 64);
    ui->sgColumns->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    ui->btConstraints->setEnabled(false);
    ui->btRef->setEnabled(false);
    makeUpperCase(ui->edTemplate);
    quTemplate = new oracle::TOracleDataSet(this);
    quTemplate->SetSession(&m_context.session);
    quTemplate->SetReadOnly(true);
    quTemplate->SQL.SetText(kTemplates);
    quTemplate->DeclareVariable(QStringLiteral("template"), oracle::otString);
    ui->dbgTemplate->setModel(new oracle::TOracleDataSetModel(quTemplate, this));
    ui->meCompare->usePlSqlLexer();
    ui->meCompare->setCodeFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    ui->sbCompareFontSize->setValue(ui->sbFontSize->value());
    ui->meTemplate->viewport()->installEventFilter(this);
}

void TfmEditPL::connectTools()
{
    connect(ui->spDataBase, &QToolButton::clicked, this, &TfmEditPL::spDataBaseClick);
    connect(ui->spUtilBack, &QToolButton::clicked, this, &TfmEditPL::spDataBaseClick);
    connect(ui->spUtilStructure, &QToolButton::clicked, this, &TfmEditPL::spUtilStructureClick);
    connect(ui->spUtilTemplate, &QToolButton::clicked, this, &TfmEditPL::spUtilTemplateClick);
    connect(ui->spUtilFile, &QToolButton::clicked, this, &TfmEditPL::spUtilFileClick);
    connect(ui->lcbUsers, &QComboBox::currentIndexChanged, this, [this] { guarded([this] { openTables(); }); });
    connect(ui->lcbTables, &QComboBox::currentIndexChanged, this, [this] { guarded([this] { fillColumns(); }); });
    connect(ui->spInsert, &QToolButton::clicked, this, &TfmEditPL::spInsertClick);
    connect(ui->sgColumns, &QTableWidget::cellDoubleClicked, this, &TfmEditPL::sgColumnsDblClick);
    connect(ui->btConstraints, &QPushButton::clicked, this, &TfmEditPL::btConstraintsClick);
    connect(ui->btRef, &QPushButton::clicked, this, &TfmEditPL::btRefClick);
    connect(ui->btFindTpl, &QPushButton::clicked, this, &TfmEditPL::btFindTplClick);
    connect(quTemplate, &oracle::TOracleDataSet::afterScroll, this, &TfmEditPL::dsTemplateDataChange);
    connect(ui->meTemplate, &QPlainTextEdit::textChanged, this, &TfmEditPL::limitTemplateText);
    connect(ui->btNew, &QPushButton::clicked, this, &TfmEditPL::btNewClick);
    connect(ui->btUpdate, &QPushButton::clicked, this, &TfmEditPL::btUpdateClick);
    connect(ui->btSaveTemplate, &QPushButton::clicked, this, &TfmEditPL::btSaveTemplateClick);
    connect(ui->btCancel, &QPushButton::clicked, this, &TfmEditPL::btCancelClick);
    WindowButtons::of(this).setCancel(ui->btCancel);
    connect(ui->btCopy, &QPushButton::clicked, this, &TfmEditPL::btCopyClick);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TfmEditPL::OpenFile);
    SqlCodeEditor *compare = ui->meCompare;
    connect(ui->wpCompareCopy, &QToolButton::clicked, compare, &SqlCodeEditor::copy);
    connect(ui->wpComparePaste, &QToolButton::clicked, compare, &SqlCodeEditor::paste);
    connect(ui->wpCompareSelectAll, &QToolButton::clicked, compare, [compare] { compare->selectAll(); });
    connect(ui->wpCompareFind, &QToolButton::clicked, this, [this] { findClick(ui->meCompare, ui->wpCompareFind); });
    connect(ui->sbCompareFontSize, &QSpinBox::valueChanged, compare, &SqlCodeEditor::setFontSize);
    connect(compare, &SqlCodeEditor::cursorPositionChanged, this, &TfmEditPL::showComparePosition);
}

void TfmEditPL::setToolTexts()
{
    const bool slovene = m_context.texts.slovene;
    auto say = [slovene](const char *english, const char *sloveneText) {
        return QString::fromUtf8(slovene ? sloveneText : english);
    };
    const std::initializer_list<std::pair<QAbstractButton *, QString>> buttons = {
        {ui->spDataBase, say("Tools", "Orodja")},
        {ui->spUtilStructure, say("Tables (structure)", "Tabele(strukture)")},
        {ui->spUtilTemplate, say("Template", "Predefinirani teksti")},
        {ui->spUtilFile, say("Open File", "Odpri datototeko")},
        {ui->spUtilBack, say("Close tools", "Zapri orodja")},
        {ui->spInsert, say("Import", "Preberi")},
        {ui->btConstraints, say("Table construct.", "Konstrainti")},
        {ui->btRef, say("Table Ref.", "Reference")},
        {ui->btNew, say("&New", "&Nov")},
        {ui->btUpdate, say("&Update", "&Popravi")},
        {ui->btCopy, say("&Copy", "&Kopiraj")},
        {ui->btCancel, say("Cancel", "p&Rekini")},
        {ui->btSaveTemplate, say("&Save", "&Shrani")}};
    for (const auto &[button, text] : buttons) {
        button->setText(text);
        button->setToolTip(QString(text).remove(QLatin1Char('&')));
    }
    ui->SpeedButton1->setToolTip(ui->spUtilFile->text());
    ui->laUser->setText(say("User:", "Upor.:"));
    ui->laTable->setText(say("Table:", "Tabela:"));
    ui->laOpis->setText(say("Description:", "Opis:"));
    ui->laTEmplate->setText(say("Template:", "&Predloga"));
    ui->sgColumns->setHorizontalHeaderLabels(slovene ? QStringList{QStringLiteral("Ime stolpca"), QStringLiteral("Tip"),
                                                                   QString::fromUtf8("Dolžina")}
                                                     : QStringList{QStringLiteral("Column"), QStringLiteral("Type"),
                                                                   QStringLiteral("Length")});
}

bool TfmEditPL::toolsPanelOpen() const
{
    return !ui->paPLUtil->isHidden();
}

// The panel opens to the right of the text, the window moving left to make room; closing
// gives the window its width and place back, and the panel keeps its width for next time.
// Either way the window stays within the screen: on a narrow one the panel gets what is left.
void TfmEditPL::spDataBaseClick()
{
    if (toolsPanelOpen()) {
        SirinaLeft = ui->paPLUtil->width();
        ui->paPLUtil->hide();
        // The window's minimum counts the hidden panel until the layout hears of it.
        ui->spTools->updateGeometry();
        layout()->activate();
        move(pozicijaLeft, y());
        resize(SirinaAll, height());
        keepWithinScreen(*this);
        closeUserLists();
        return;
    }
    SirinaAll = width();
    pozicijaLeft = x();
    const int textWidth = ui->paText->width();
    move(availableArea(*this).left() + kToolsLeft, y());
    ui->paPLUtil->show();
    resize(SirinaAll + SirinaLeft, height());
    keepWithinScreen(*this);
    ui->spTools->setSizes({textWidth, ui->spTools->width() - textWidth});
    guarded([this] { openUsers(); });
}

void TfmEditPL::spUtilStructureClick()
{
    ui->pcUtil->setCurrentWidget(ui->tabUtilTable);
}

void TfmEditPL::spUtilTemplateClick()
{
    ui->pcUtil->setCurrentWidget(ui->tabUtilTemplate);
}

void TfmEditPL::spUtilFileClick()
{
    ui->pcUtil->setCurrentWidget(ui->TabUtilFile);
}

// ---------------------------------------------------------------- the Structure page

// The logon user's tables are listed first, so the usual case needs no choice.
void TfmEditPL::openUsers()
{
    TOracleQuery quUsers;
    quUsers.SetSession(&m_context.session);
    quUsers.SQL.SetText(kUsers);
    QStringList users;
    for (quUsers.Execute(); !quUsers.Eof(); quUsers.Next())
        users << quUsers.FieldAsString(QStringLiteral("USERNAME"));
    {
        const QSignalBlocker blocker(ui->lcbUsers);
        ui->lcbUsers->clear();
        ui->lcbUsers->addItems(users);
        ui->lcbUsers->setCurrentIndex(int(users.indexOf(m_context.logon.user.toUpper())));
    }
    openTables();
}

void TfmEditPL::closeUserLists()
{
    const QSignalBlocker users(ui->lcbUsers);
    const QSignalBlocker tables(ui->lcbTables);
    ui->lcbUsers->clear();
    ui->lcbTables->clear();
    ui->sgColumns->setRowCount(0);
    ui->btConstraints->setEnabled(false);
    ui->btRef->setEnabled(false);
}

void TfmEditPL::openTables()
{
    {
        const QSignalBlocker blocker(ui->lcbTables);
        ui->lcbTables->clear();
    }
    fillColumns();
    if (ui->lcbUsers->currentIndex() < 0)
        return;
    TOracleQuery quTables;
    quTables.SetSession(&m_context.session);
    quTables.SQL.SetText(kTables);
    quTables.DeclareVariable(QStringLiteral("UPOR"), oracle::otString);
    quTables.SetVariable(QStringLiteral("UPOR"), ui->lcbUsers->currentText());
    const QSignalBlocker blocker(ui->lcbTables);
    for (quTables.Execute(); !quTables.Eof(); quTables.Next())
        ui->lcbTables->addItem(quTables.FieldAsString(QStringLiteral("TABLE_NAME")),
                               quTables.FieldAsString(QStringLiteral("OWNER")));
    ui->lcbTables->setCurrentIndex(-1);
}

void TfmEditPL::fillColumns()
{
    ui->sgColumns->setRowCount(0);
    const bool chosen = ui->lcbTables->currentIndex() >= 0;
    ui->btConstraints->setEnabled(chosen);
    ui->btRef->setEnabled(chosen);
    if (!chosen)
        return;
    TOracleQuery quColumns;
    quColumns.SetSession(&m_context.session);
    quColumns.SQL.SetText(kColumns);
    quColumns.DeclareVariable(QStringLiteral("upor"), oracle::otString);
    quColumns.DeclareVariable(QStringLiteral("tabela"), oracle::otString);
    quColumns.SetVariable(QStringLiteral("upor"), ui->lcbTables->currentData().toString());
    quColumns.SetVariable(QStringLiteral("tabela"), ui->lcbTables->currentText());
    for (quColumns.Execute(); !quColumns.Eof(); quColumns.Next()) {
        const int row = ui->sgColumns->rowCount();
        ui->sgColumns->insertRow(row);
        for (int column = 0; column < 3; ++column)
            ui->sgColumns->setItem(row, column, new QTableWidgetItem(quColumns.FieldAsString(column)));
    }
}

// A short clipboard text is a table alias put before each name.
void TfmEditPL::spInsertClick()
{
    QList<int> rows;
    for (const QModelIndex &index : ui->sgColumns->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    QStringList names;
    for (const int row : std::as_const(rows))
        names << ui->sgColumns->item(row, 0)->text();
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QString prefix = clipboard ? clipboardWord(clipboard->text()) : QString();
    ui->mePLSQL->insertAtCaret(columnListText(prefix, names));
}

void TfmEditPL::sgColumnsDblClick(int row)
{
    const QTableWidgetItem *name = ui->sgColumns->item(row, 0);
    if (!name)
        return;
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QString prefix = clipboard ? clipboardWord(clipboard->text()) : QString();
    ui->mePLSQL->insertAtCaret(prefix + name->text() + QLatin1Char(','));
}

void TfmEditPL::btConstraintsClick()
{
    showTableWindow(QStringLiteral("TfmTableContent"), "cUpor", "cTabela", ui->btConstraints);
}

void TfmEditPL::btRefClick()
{
    showTableWindow(QStringLiteral("TfmRef"), "currUser", "currTable", ui->btRef);
}

// The window is shown modally for the chosen table and freed when it closes.
void TfmEditPL::showTableWindow(const QString &windowClass, const char *ownerField, const char *tableField,
                                const QAbstractButton *button)
{
    if (ui->lcbTables->currentIndex() < 0)
        return;
    QPointer<QWidget> window = m_context.createWindow ? m_context.createWindow(windowClass) : nullptr;
    if (!window) {
        showInformation(windowNotInThisVersionText(button->text(), m_context.texts.slovene), {}, this);
        return;
    }
    window->setProperty(ownerField, ui->lcbTables->currentData().toString());
    window->setProperty(tableField, ui->lcbTables->currentText());
    auto *dialog = qobject_cast<QDialog *>(window.data());
    if (!dialog) {
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        return;
    }
    dialog->exec();
    delete window.data();
}

// ---------------------------------------------------------------- the Template page

void TfmEditPL::btFindTplClick()
{
    guarded([this] {
        quTemplate->Close();
        quTemplate->SetVariable(QStringLiteral("template"), ui->edTemplate->text() + QLatin1Char('%'));
        quTemplate->Open();
        ui->dbgTemplate->show();
        dsTemplateDataChange();
    });
}

// The chosen template fills the fields; without one they stay as they are.
void TfmEditPL::dsTemplateDataChange()
{
    if (!quTemplate->Active() || quTemplate->IsEmpty())
        return;
    const QString text = quTemplate->FieldByName(QStringLiteral("TPL_CONT")).AsString();
    m_fillingTemplate = true;
    ui->meTemplate->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_fillingTemplate = false;
    ui->edTemplate->setText(quTemplate->FieldByName(QStringLiteral("TPL_SIFRA")).AsString());
    ui->edDesc->setText(quTemplate->FieldByName(QStringLiteral("TPL_DESC")).AsString());
}

// What is typed stops at 200 characters; a stored template may be longer.
void TfmEditPL::limitTemplateText()
{
    if (m_fillingTemplate || ui->meTemplate->toPlainText().size() <= kTemplateTextLength)
        return;
    m_fillingTemplate = true;
    ui->meTemplate->setPlainText(ui->meTemplate->toPlainText().left(kTemplateTextLength));
    ui->meTemplate->moveCursor(QTextCursor::End);
    m_fillingTemplate = false;
}

QString TfmEditPL::templateText() const
{
    return ui->meTemplate->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

void TfmEditPL::meTemplateDblClick()
{
    ui->dbgTemplate->hide();
}

void TfmEditPL::setTemplateEditing(bool editing)
{
    ui->dbgTemplate->hide();
    ui->btSaveTemplate->setEnabled(editing);
    ui->meTemplate->setEnabled(true);
    if (editing)
        return;
    for (QPushButton *button : {ui->btNew, ui->btUpdate, ui->btFindTpl})
        button->setEnabled(true);
}

void TfmEditPL::btNewClick()
{
    ui->edTemplate->clear();
    ui->edDesc->clear();
    ui->btFindTpl->setEnabled(false);
    ui->btUpdate->setEnabled(false);
    setTemplateEditing(true);
}

void TfmEditPL::btUpdateClick()
{
    ui->btFindTpl->setEnabled(false);
    ui->btNew->setEnabled(false);
    setTemplateEditing(true);
}

// The change waits for the main session's next commit. A refused statement (a code that
// exists already) is reported and the buttons stay as they are.
void TfmEditPL::btSaveTemplateClick()
{
    const bool isNew = ui->btNew->isEnabled();
    guarded([&] {
        TOracleQuery quUpdate;
        quUpdate.SetSession(&m_context.session);
        quUpdate.SQL.SetText(isNew ? kInsertTemplate : kUpdateTemplate);
        for (const char *name : {"sifra", "opis", "cont"})
            quUpdate.DeclareVariable(QLatin1String(name), oracle::otString);
        quUpdate.SetVariable(QStringLiteral("sifra"), ui->edTemplate->text());
        quUpdate.SetVariable(QStringLiteral("opis"), ui->edDesc->text());
        quUpdate.SetVariable(QStringLiteral("cont"), templateText());
        quUpdate.Execute();
        setTemplateEditing(false);
    });
}

void TfmEditPL::btCancelClick()
{
    setTemplateEditing(false);
    ui->edTemplate->clear();
    ui->edDesc->clear();
}

void TfmEditPL::btCopyClick()
{
    insertEditorText(true, templateText());
}

// ---------------------------------------------------------------- the File page

int TfmEditPL::OpenFile()
{
    const QString path = askOpenFile(ui->spUtilFile->text(), m_context.settings.TmpCurrentEditInitDir, QString(), this);
    ui->meCompare->clear();
    if (path.isEmpty())
        return 0;
    TextFileContent content;
    try {
        content = readTextFile(path);
    } catch (const std::runtime_error &error) {
        quvo::showError(QString::fromUtf8(error.what()), {}, this);
        return 0;
    }
    ui->meCompare->setText(content.lines.join(QStringLiteral("\r\n")));
    return 1;
}
