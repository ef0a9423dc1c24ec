#include "sqldev/editpl.h"

#include "ui_editpl.h"

#include "app/mainOps.h"
#include "common/dbAction.h"
#include "common/IDialogs.h"
#include "common/dialogService.h"
#include "common/iniFile.h"
#include "common/settingsFolder.h"
#include "common/sharedOps.h"
#include "oracle/oracleError.h"
#include "oracle/oracleQuery.h"
#include "oracle/oracleSession.h"
#include "sqldev/execScr.h"
#include "sqldev/twinFinder.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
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
    setWindowTitle(m_texts->caption + QStringLiteral("  (") + m_context.logon.user + QLatin1Char('@')
                   + m_context.logon.server + QLatin1Char(')'));
    showEditPositions();
    rememberContent();
    ui->mePLSQL->installEventFilter(this);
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
    connect(ui->wpFind, &QToolButton::clicked, this, &TfmEditPL::findClick);
    connect(ui->wpReplace, &QToolButton::clicked, this, &TfmEditPL::replaceClick);
    connect(ui->sbFontSize, &QSpinBox::valueChanged, editor, &SqlCodeEditor::setFontSize);
    connect(editor, &SqlCodeEditor::cursorPositionChanged, this, &TfmEditPL::showEditPositions);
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
}

// ---------------------------------------------------------------- find and replace

void TfmEditPL::findClick()
{
    if (askText(ui->wpFind->toolTip(), ui->wpFind->toolTip(), m_searchText, this) && !m_searchText.isEmpty())
        ui->mePLSQL->findFirst(m_searchText, false, false, false, true);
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
    openErrorsWindow();
}

// ---------------------------------------------------------------- events

bool TfmEditPL::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->mePLSQL && event->type() == QEvent::KeyPress
        && isCompileKey(*static_cast<QKeyEvent *>(event))) {
        spCompileClick();
        return true;
    }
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

void TfmEditPL::showFileCaption()
{
    setWindowTitle(currFName);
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
