#include "sqldev/partSQL.h"

#include "ui_partSQL.h"

#include "common/IDialogs.h"
#include "common/dbAction.h"
#include "common/desktop.h"
#include "common/dialogService.h"
#include "common/sharedOps.h"
#include "common/windowButtons.h"
#include "oracle/dbmsOutput.h"
#include "oracle/oracleDataSet.h"
#include "oracle/oracleDataSetModel.h"
#include "oracle/oracleError.h"
#include "oracle/oracleNavigator.h"
#include "oracle/oracleSession.h"
#include "sqldev/gridText.h"
#include "sqldev/partSQLLogic.h"
#include "sqldev/workSheetLogic.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>

#include <algorithm>
#include <exception>
#include <stdexcept>

using namespace quvo;

namespace {

constexpr int kServerOutputBytes = 100000;
constexpr int kReadBuffer = 50;
constexpr int kStartDelayMs = 1000;
constexpr qint64 kRepaintIntervalMs = 25;
const QByteArray kResultLineEnd = QByteArrayLiteral("\r\n");
const QString kSqlFilter = QStringLiteral("SQL (*.sql *.SQL);;All files (*)");

QString errorMessage(const std::exception &error)
{
    if (const auto *oracleError = dynamic_cast<const oracle::EOracleError *>(&error))
        return oracleError->Message();
    return QString::fromUtf8(error.what());
}

QStringList textLines(const QString &text)
{
    return splitLines(text).lines;
}

}  // namespace

TfmSQLPart::TfmSQLPart(const WindowContext &context, QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TfmSQLPart>()), m_context(context)
{
    ui->setupUi(this);
    WindowButtons &buttons = WindowButtons::of(this);
    buttons.setDefault(ui->btCommit);
    buttons.setCancel(ui->btRollback);
    setAttribute(Qt::WA_DeleteOnClose);
    FormCreate();
}

TfmSQLPart::~TfmSQLPart()
{
    ui->dgResult->setModel(nullptr);
}

// ---------------------------------------------------------------- creation

void TfmSQLPart::FormCreate()
{
    quDyn = new oracle::TOracleDataSet(this);
    quDyn->SetSession(&m_context.session);
    quDyn->SetReadBuffer(kReadBuffer);
    quDyn->SetQueryAllRecords(false);
    m_gridModel = new oracle::TOracleDataSetModel(quDyn, this);
    ui->dgResult->setModel(m_gridModel);
    m_serverOutput = new oracle::TDBMS_Output(this);
    m_serverOutput->SetSession(&m_context.session);
    ui->oNavigator->SetDataSet(quDyn);
    ui->oNavigator->SetVisibleButtons({oracle::nbInsert, oracle::nbDelete, oracle::nbEdit, oracle::nbRefresh});
    tiStart.setSingleShot(true);
    tiStart.setInterval(kStartDelayMs);
    setLanguageTexts();
    connectControls();
    ui->pcPart->setCurrentWidget(ui->tabMemo);
    setWindowTitle(windowTitle() + QStringLiteral("  (") + m_context.logon.user + QLatin1Char('@')
                   + m_context.logon.server + QLatin1Char(')'));
    const MonitorSettings &settings = m_context.settings;
    // A last file that is gone is reported; the window still opens ready for work.
    if (!settings.CurrentPartFile.isEmpty()) {
        try {
            loadStatementFile(QDir(settings.CurrentPartInitDir).filePath(settings.CurrentPartFile));
        } catch (const std::runtime_error &error) {
            showError(QString::fromUtf8(error.what()), {}, this);
        }
    }
    setEditMode(true);
    setTransactionButtons(hasPendingChanges(m_context.session));
}

void TfmSQLPart::setLanguageTexts()
{
    const LanguageTexts &language = m_context.texts;
    if (!language.slovene) {
        nizClear = QStringLiteral("Clear text buffer?");
        nizCommit = QStringLiteral("Commit current transaction?");
        nizEnd = QStringLiteral("END");
        return;
    }
    nizClear = QStringLiteral("Brisanje teksta ?");
    nizCommit = QStringLiteral("Potrdi transakcijo?");
    nizEnd = QStringLiteral("KONEC");
    ui->mmFile->setTitle(QStringLiteral("&Datoteka"));
    ui->mmLoad->setText(QString::fromUtf8("Naloži"));
    ui->mmSaveAs->setText(QStringLiteral("Shrani kot"));
    ui->mmNew->setText(QStringLiteral("Nova"));
    ui->mmExecute->setText(QStringLiteral("&Izvedi"));
    ui->mmExit->setText(language.nizExit);
    ui->btCommit->setText(language.nizCommit);
    ui->btRollback->setText(language.nizRollback);
    struct ButtonTexts {
        QToolButton *button;
        const char *caption;
        const char *hint;
    };
    const ButtonTexts buttons[] = {
        {ui->spExe, "Izvedi", "Izvedi"},           {ui->spBack, "Prejšnji", "Prejšnji ukaz"},
        {ui->spNext, "Naslednji", "Naslednji ukaz"}, {ui->spEdit, "Ažuriranje", "Ažuriranje"},
        {ui->spClearMemo, "Brisanje", "Brisanje"}, {ui->spAll, "Vse", "Izvajanje vseh ukazov"}};
    for (const ButtonTexts &texts : buttons) {
        texts.button->setText(QString::fromUtf8(texts.caption));
        texts.button->setToolTip(QString::fromUtf8(texts.hint));
    }
    ui->spShraniVText->setText(QStringLiteral("Mreža v tekst"));
}

void TfmSQLPart::connectControls()
{
    connect(ui->spExe, &QToolButton::clicked, this, &TfmSQLPart::spExeClick);
    connect(ui->spBack, &QToolButton::clicked, this, &TfmSQLPart::spBackClick);
    connect(ui->spNext, &QToolButton::clicked, this, &TfmSQLPart::spNextClick);
    connect(ui->spAll, &QToolButton::clicked, this, &TfmSQLPart::spAllClick);
    connect(ui->spEdit, &QToolButton::clicked, this, &TfmSQLPart::spEditClick);
    connect(ui->spClearMemo, &QToolButton::clicked, this, &TfmSQLPart::spClearMemoClick);
    connect(ui->spShraniVText, &QPushButton::clicked, this, &TfmSQLPart::spShraniVTextClick);
    connect(ui->btCommit, &QPushButton::clicked, this, &TfmSQLPart::btCommitClick);
    connect(ui->btRollback, &QPushButton::clicked, this, &TfmSQLPart::btRollbackClick);
    connect(ui->mmLoad, &QAction::triggered, this, &TfmSQLPart::mmLoadClick);
    connect(ui->mmSaveAs, &QAction::triggered, this, &TfmSQLPart::mmSaveAsClick);
    connect(ui->mmNew, &QAction::triggered, this, &TfmSQLPart::mmNewClick);
    connect(ui->mmExecute, &QAction::triggered, this, &TfmSQLPart::mmExecuteClick);
    connect(ui->mmExit, &QAction::triggered, this, &QWidget::close);
    connect(&tiStart, &QTimer::timeout, this, &TfmSQLPart::tiStartTimer);
    connect(ui->mePart, &SqlCodeEditor::textChanged, this, [this] { m_partTextValid = false; });
    connect(quDyn, &oracle::TOracleDataSet::stateChanged, this, &TfmSQLPart::dsDynDataChange);
    connect(ui->oNavigator, &oracle::TOracleNavigator::clicked, this,
            [this](oracle::TNavigateBtn button) { oNavigatorClick(button); });
    connect(ui->oNavigator, &oracle::TOracleNavigator::errorOccurred, this,
            [](const QString &message) { showMessageDialog(message, mtError, msgButtons({mbOK}), 0); });
    ui->mePart->installEventFilter(this);
    ui->mePart->viewport()->installEventFilter(this);
}

// ---------------------------------------------------------------- running

void TfmSQLPart::executeCurrentStatement()
{
    const QString selected = ui->mePart->selectedText();
    if (selected.size() >= kSelectionRunsAlone) {
        runStatement(trimmedLeft(selected));
        return;
    }
    selectCurrentStatement();
    runStatement(trimmedLeft(ui->mePart->selectedText()));
}

// A failing statement is reported in the memo; it never ends a run of all statements.
void TfmSQLPart::runStatement(const QString &statement)
{
    m_resultSetOpened = false;
    if (pAuto)
        appendResult(QStringList{statementOpeningRule()} + textLines(statement) + QStringList{statementClosingRule()});
    try {
        m_serverOutput->Enable(kServerOutputBytes);
        quDyn->Close();
        quDyn->SQL.SetText(statement);
        quDyn->Open();
        // Whatever opened a result set (a WITH query, a query after a comment) shows its rows.
        if (quDyn->FieldCount() > 0) {
            m_resultSetOpened = true;
            ui->pcPart->setCurrentWidget(ui->tabResult);
            return;
        }
        ui->pcPart->setCurrentWidget(ui->tabMemo);
        if (!pAuto)
            ui->MeResult->clear();
        const QStringList output = m_serverOutput->GetLines();
        appendResult(output.isEmpty() ? QStringList{QStringLiteral("Done")} : output);
    } catch (const std::exception &error) {
        if (!pAuto)
            ui->MeResult->clear();
        appendResult(statementErrorBlock(errorMessage(error), statement));
        ui->pcPart->setCurrentWidget(ui->tabMemo);
    }
}

void TfmSQLPart::spExeClick()
{
    executeCurrentStatement();
    // A run of all statements lets the window repaint every few hundredths of a second, not
    // after each of its statements: thousands of short statements spent much of their time
    // asking for events that were not there.
    if (!lIzvediVse || !m_eventsProcessed.isValid() || m_eventsProcessed.hasExpired(kRepaintIntervalMs)) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        m_eventsProcessed.start();
    }
    // Shown pressed while the results are written; checking it instead made each run of a
    // statement search the window's whole tree of buttons.
    ui->spExe->setDown(true);
    setTransactionButtons(hasPendingChanges(m_context.session));
    setEditMode(false);
    if (pAuto) {
        if (m_resultSetOpened)
            spShraniVTextClick();
        appendResult({QString(), QString(), QString()});
    }
    ui->spExe->setDown(false);
}

void TfmSQLPart::mmExecuteClick()
{
    executeCurrentStatement();
}

void TfmSQLPart::mePartDblClick()
{
    selectCurrentStatement();
    executeCurrentStatement();
}

void TfmSQLPart::spBackClick()
{
    setEditMode(false);
    moveToStatement(-1);
}

void TfmSQLPart::spNextClick()
{
    setEditMode(false);
    moveToStatement(+1);
}

void TfmSQLPart::selectCurrentStatement()
{
    selectStatementAround(ui->mePart->caretOffset());
}

// The caret ends at the statement's end, where the selection leaves it.
void TfmSQLPart::selectStatementAround(int caret)
{
    const TextSpan span = statementAround(partText(), caret);
    ui->mePart->selectCharacters(span.start, span.end);
}

bool TfmSQLPart::moveToStatement(int direction)
{
    const QString &text = partText();
    const int caret = ui->mePart->caretOffset();
    const int target = direction > 0 ? nextStatementCaret(text, caret) : previousStatementCaret(text, caret);
    selectStatementAround(target);
    if (!lIzvediVse)
        return true;
    const bool moved = target != lLastPoz;
    lLastPoz = target;
    return moved;
}

// Separator lines after the last statement (or two in a row) leave blank stretches: they
// run nothing, and the run still ends at the text's end.
void TfmSQLPart::spAllClick()
{
    lIzvediVse = true;
    lLastPoz = -1;
    m_eventsProcessed.invalidate();
    for (;;) {
        const QString &text = partText();
        const bool longSelection = ui->mePart->selectedText().size() >= kSelectionRunsAlone;
        const TextSpan span = statementAround(text, ui->mePart->caretOffset());
        if (longSelection || !isBlankStatement(text.mid(span.start, span.length())))
            spExeClick();
        if (!moveToStatement(+1) || lLastPoz >= partText().size())
            break;
    }
    lIzvediVse = false;
    if (!pAuto)
        showInformation(nizEnd, {}, this);
}

void TfmSQLPart::spShraniVTextClick()
{
    if (!quDyn->Active())
        return;
    guarded([&] {
        QVector<int> fields;
        QStringList labels;
        for (int column = 0; column < quDyn->FieldCount(); ++column) {
            fields << column;
            labels << m_gridModel->headerData(column, Qt::Horizontal).toString();
        }
        const QString separator = pretvoriDescriptor(m_context.settings.currDescriptor);
        // Nobody sees the memo: the rows go straight into the result file's text.
        if (pAuto && !m_keepResultLines) {
            const qsizetype before = m_autoResult.size();
            appendResult({gridTextHeader(labels), gridTextRule()});
            try {
                appendDataSetRowBytes(m_autoResult, *quDyn, fields, separator, kResultLineEnd);
            } catch (...) {
                m_autoResult.truncate(before);  // nothing of a grid that could not be read
                throw;
            }
            return;
        }
        QStringList rows = dataSetRowLines(*quDyn, fields, separator);
        // A value with line breaks goes on lines of its own, as the memo shows it.
        if (std::any_of(rows.cbegin(), rows.cend(), [](const QString &row) { return row.contains(QLatin1Char('\n')); }))
            rows = rows.join(QLatin1Char('\n')).split(QLatin1Char('\n'));
        appendResult({gridTextHeader(labels), gridTextRule()});
        appendResult(std::move(rows));
    });
}

// An automatic run collects its lines for the result file and shows them once at its end:
// laid out line by line, a large query's text took many times the run itself.
void TfmSQLPart::appendResult(QStringList lines)
{
    if (pAuto) {
        for (const QString &line : std::as_const(lines))
            appendUtf8Line(m_autoResult, line, LineEnd::CrLf);
        if (m_keepResultLines)
            m_autoResultLines.append(std::move(lines));
        return;
    }
    for (const QString &line : lines)
        ui->MeResult->appendPlainText(line);
}

// The statements' text, read from the editor again only after it changed.
const QString &TfmSQLPart::partText()
{
    if (!m_partTextValid) {
        m_partText = ui->mePart->text();
        m_partTextValid = true;
    }
    return m_partText;
}

// ---------------------------------------------------------------- automatic run

void TfmSQLPart::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Plain X servers send no activation: the start follows the first show instead.
    if (pAuto && !m_startQueued) {
        m_startQueued = true;
        QMetaObject::invokeMethod(&tiStart, qOverload<>(&QTimer::start), Qt::QueuedConnection);
    }
}

void TfmSQLPart::tiStartTimer()
{
    tiStart.stop();
    try {
        loadStatementFile(pFile);
    } catch (const std::runtime_error &error) {
        m_failed = true;
        showError(QString::fromUtf8(error.what()), {}, this);
        // Nobody could close the window that stays open for a person.
        if (unattendedWithoutDesktop())
            close();
        return;
    }
    m_keepResultLines = isVisible() && !unattendedWithoutDesktop();
    if (reportHeader)
        appendResult(reportHeader());
    spAllClick();
    // Made for a person only: a large result's text takes long to lay out. A window shown
    // only during the run gets its lines back from the file's text.
    if (isVisible() && !unattendedWithoutDesktop()) {
        ui->MeResult->setPlainText(m_keepResultLines ? m_autoResultLines.join(QLatin1Char('\n'))
                                                     : utf8LinesText(m_autoResult, LineEnd::CrLf));
    }
    saveResultFile();
    close();
}

void TfmSQLPart::saveResultFile()
{
    try {
        // Every run writes it anew: it need not wait for the disk.
        writeBytesAtomically(pShraniFile, m_autoResult, DiskSync::Skip);
    } catch (const std::runtime_error &error) {
        m_failed = true;
        showError(QString::fromUtf8(error.what()), {}, this);
    }
}

// ---------------------------------------------------------------- files and editing

void TfmSQLPart::loadStatementFile(const QString &path)
{
    m_fileForm = readTextFile(path);
    ui->mePart->clear();
    const QString lineEnd = QStringLiteral("\r\n");
    ui->mePart->setText(m_fileForm.lines.join(lineEnd) + (m_fileForm.endsWithLineEnd ? lineEnd : QString()));
    m_fileForm.lines.clear();
    ui->mePart->setCaretOffset(0);
}

void TfmSQLPart::rememberPartFile(const QString &path)
{
    const FileAndFolder parts = FileDirName(path);
    m_context.settings.CurrentPartInitDir = parts.folder;
    m_context.settings.CurrentPartFile = parts.fileName;
}

void TfmSQLPart::mmLoadClick()
{
    const QString path = askOpenFile(ui->mmLoad->text().remove(QLatin1Char('&')),
                                     m_context.settings.CurrentPartInitDir, kSqlFilter, this);
    if (path.isEmpty())
        return;
    try {
        loadStatementFile(path);
    } catch (const std::runtime_error &error) {
        showError(QString::fromUtf8(error.what()), {}, this);
        return;
    }
    rememberPartFile(path);
}

void TfmSQLPart::mmSaveAsClick()
{
    QString path = askSaveFile(ui->mmSaveAs->text().remove(QLatin1Char('&')),
                               m_context.settings.CurrentPartInitDir, kSqlFilter, this);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".sql");
    TextFileContent content = splitLines(ui->mePart->text());
    content.encoding = m_fileForm.encoding;
    content.lineEnd = m_fileForm.lineEnd;
    try {
        writeTextFile(path, content);
    } catch (const std::runtime_error &error) {
        showError(QString::fromUtf8(error.what()), {}, this);
        return;
    }
    rememberPartFile(path);
}

void TfmSQLPart::mmNewClick()
{
    ui->mePart->clear();
    m_fileForm = TextFileContent{};
    m_context.settings.CurrentPartFile.clear();
}

void TfmSQLPart::spEditClick()
{
    setEditMode(ui->spEdit->isChecked());
}

void TfmSQLPart::setEditMode(bool on)
{
    ui->spEdit->setChecked(on);
    ui->mePart->setReadOnly(!on);
    ui->spClearMemo->setVisible(on);
}

void TfmSQLPart::spClearMemoClick()
{
    if (showMessageDialog(nizClear, mtInformation, msgButtons({mbYes, mbNo}), 0) == mrYes)
        ui->mePart->clear();
}

bool TfmSQLPart::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->mePart->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        mePartDblClick();
        return true;
    }
    if (watched != ui->mePart || event->type() != QEvent::KeyPress || !ui->mePart->isReadOnly())
        return QMainWindow::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool control = key->modifiers() == Qt::ControlModifier;
    if (key->key() == Qt::Key_F9 || (control && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))) {
        mmExecuteClick();
        return true;
    }
    if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && !control) {
        moveToStatement(key->key() == Qt::Key_Down ? +1 : -1);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- transactions

bool TfmSQLPart::guarded(const std::function<void()> &action)
{
    return runDbAction(m_context.session, action);
}

void TfmSQLPart::setTransactionButtons(bool on)
{
    ui->btCommit->setEnabled(on);
    ui->btRollback->setEnabled(on);
}

void TfmSQLPart::dsDynDataChange()
{
    const oracle::TDataSetState state = quDyn->State();
    if ((state == oracle::dsEdit || state == oracle::dsInsert) && !ui->btCommit->isEnabled())
        setTransactionButtons(true);
}

void TfmSQLPart::oNavigatorClick(int button)
{
    if (button == oracle::nbInsert || button == oracle::nbDelete || button == oracle::nbEdit)
        setTransactionButtons(true);
    else
        setTransactionButtons(hasPendingChanges(m_context.session));
}

void TfmSQLPart::btCommitClick()
{
    guarded([this] {
        quDyn->CheckBrowseMode();
        m_context.session.Commit();
        setTransactionButtons(false);
    });
}

// A rollback the server refused leaves the transaction, and its locks, where they were: the
// error is shown and the buttons stay on.
void TfmSQLPart::btRollbackClick()
{
    guarded([this] {
        cancelEdit();
        m_context.session.Rollback();
        setTransactionButtons(false);
    });
}

void TfmSQLPart::cancelEdit()
{
    try {
        quDyn->Cancel();
    } catch (const std::exception &) {
        // The edited row goes with the rows the rollback reads again.
    }
}

bool TfmSQLPart::jeVTransakciji(const QString &database) const
{
    return m_context.session.LogonDatabase().toUpper() == database.toUpper() && ui->btCommit->isEnabled();
}

// False when the commit or rollback the user chose failed: the error has been shown and the
// transaction is still open.
bool TfmSQLPart::endTransactionAtClose()
{
    oracle::TOracleSession &session = m_context.session;
    if (!session.Connected() || !(hasPendingChanges(session) || ui->btCommit->isEnabled()))
        return true;
    const bool commit = showMessageDialog(nizCommit, mtInformation, msgButtons({mbYes, mbNo}), 0) == mrYes;
    return guarded([&] {
        if (commit) {
            quDyn->CheckBrowseMode();
            session.Commit();
        } else {
            cancelEdit();
            session.Rollback();
        }
        setTransactionButtons(false);
    });
}

// The window stays open over a transaction it could not end, so that the user neither believes
// the work saved nor loses the buttons that end it; without a desktop nobody could close it
// later, so it closes as a failed run.
void TfmSQLPart::closeEvent(QCloseEvent *event)
{
    tiStart.stop();
    if (!endTransactionAtClose()) {
        m_failed = true;
        setTransactionButtons(true);
        if (!unattendedWithoutDesktop()) {
            event->ignore();
            return;
        }
    }
    emit closed({m_failed});
    event->accept();
}
