#include "admin/cmpstru.h"
#include "ui_cmpstru.h"

#include "app/Main.h"
#include "common/dbAction.h"
#include "common/desktop.h"
#include "common/dialogService.h"
#include "common/panelPlace.h"
#include "common/sharedOps.h"
#include "common/textEditorTools.h"
#include "common/textFile.h"
#include "admin/structureReader.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>

namespace quvo {

namespace {

const QString kStructureFilter = QStringLiteral("SFG (*.sfg)");
const QString kDifferenceFilter = QStringLiteral("DFR (*.dfr)");

QString withExtension(const QString &path, const QString &extension)
{
    return QFileInfo(path).suffix().isEmpty() ? path + QLatin1Char('.') + extension : path;
}

// Structure files and reports go out as the reference files were made: Windows code page,
// CR LF, no byte-order mark.
void writeWindowsText(const QString &path, const QStringList &lines)
{
    writeTextFile(path, {lines, TextEncoding::Windows1250, LineEnd::CrLf, true});
}

QStringList editorLines(const QPlainTextEdit *editor)
{
    return editor->toPlainText().split(QLatin1Char('\n'));
}

}  // namespace

TfmCmpStru::TfmCmpStru(const WindowContext &context, std::function<QStringList()> reportHeader,
                       QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TfmCmpStru>()), m_context(context),
      m_reportHeader(std::move(reportHeader))
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    ui->cbType->addItems({QStringLiteral("ALL"), QStringLiteral("TABLE"), QStringLiteral("TRIGGER "),
                          QStringLiteral("PROCEDURE"), QStringLiteral("FUNCTION"),
                          QStringLiteral("PACKAGE"), QStringLiteral("PACKAGE BODY"),
                          QStringLiteral("SEQUENCE"), QStringLiteral("INDEX")});
    ui->cbType->setCurrentText(QStringLiteral("TABLE"));
    ui->edUser->setText(m_context.logon.user.toUpper());
    // The page's title under the tool bar: beside the buttons' captions it needs more than
    // the window's own width.
    moveToNewRow(ui->layPanel7, ui->layMain, 1, {ui->laKind});
    keepPlaceWhileHidden(ui->pcCmp);
    ui->pcCmp->hide();
    ui->meTemp->setReadOnly(true);
    ui->sgError->setColumnCount(3);
    ui->sgError->setRowCount(1);
    ui->sgError->setColumnWidth(0, 80);
    ui->sgError->setColumnWidth(1, 89);
    ui->sgError->setColumnWidth(2, 506);
    ui->sgError->horizontalHeader()->setStretchLastSection(true);
    ui->sgError->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->sgError->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->sgError->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->sgError->verticalHeader()->hide();
    tiStart.setInterval(1000);
    tiStart.setSingleShot(true);
    applyLanguage();
    connectControls();
}

TfmCmpStru::~TfmCmpStru() = default;

void TfmCmpStru::applyLanguage()
{
    const bool slo = m_context.texts.slovene;
    auto text = [slo](const char *english, const char *slovene) {
        return QString::fromUtf8(slo ? slovene : english);
    };
    nizCrSrc = text("CREATE SOURCE", "KREIRAJ PRIMERJALNO SHEMO");
    nizSrc = text("SOURCE", "PRIMERJALNA SHEMA");
    nizDest = text("DESTINATION", "TRENUTNA SHEMA");
    nizEmpSrc = text("SOURCE IS EMPTY", "PRAZNA PRIMERJALNA SHEMA");
    nizEmpDest = text("DESTINATION IS EMPTY", "PRAZNA TRENUTNA SHEMA");
    nizCr = text("CREATING", "KREIRANJE");
    nizPrep = text("PREPARING SCRIPT", "PRIPRAVA SHEME");
    nizCmp = text("COMPARE STRUCTURE", "PRIMERJAVA SHEM");
    nizNeObstaja = text("DOES NOT EXISTS", "NE OBSTAJA");
    nizNiEnako = text("NOT EQUAL", "NI ENAKO");
    nizNiNapak = text("SHEMAS ARE EQUAL", "NI RAZLIK");
    nizToMuch = text("MORE THAN 500 ERRORS", "VEČ KOT 500 NAPAK");
    ui->sgError->setHorizontalHeaderLabels({text("TYPE", "TIP"), text("NAME", "IME"),
                                            text("SOURCE   -->  ORIGINAL", "NEPRAVILNO   -->  PRAVILNO")});
    // The tool bar's buttons carry their hints as captions.
    ui->spCreate->setText(text("Create script", "Kreiraj shemo"));
    ui->spCompare->setText(text("Compare", "Primerjaj shemi"));
    ui->spOpen->setText(text("Open original script", "Prikaži primerjalno shemo"));
    ui->spDest->setText(text("Open current script", "Prikaži trenutno shemo"));
    ui->spSave->setText(m_context.texts.nizSave);
    if (slo) {
        ui->btCreateScript->setText(text("", "Kreiraj"));
        for (const QString &prefix : {QStringLiteral("tbSource"), QStringLiteral("tbDest")}) {
            findChild<QToolButton *>(prefix + QStringLiteral("Save"))->setText(m_context.texts.nizSave);
            setSloveneEditorToolBar(this, prefix);
        }
        setWindowTitle(text("", "Primerjanje struktur"));
        ui->miFile->setTitle(text("", "Datoteka"));
        ui->miShowOriginal->setText(text("", "Prikaži primerjalno shemo"));
        ui->miShowCurrent->setText(text("", "Prikaži trenutno shemo"));
        ui->miCreate->setText(text("", "Kreiraj shemo"));
        ui->mmCompare->setText(text("", "Primerjaj"));
        ui->mmExit->setText(text("", "&Izhod"));
        ui->spOpen->setToolTip(text("", "Prikaži primerjalno shemo"));
        ui->spDest->setToolTip(text("", "Prikaži trenutno shemo"));
        ui->spCreate->setToolTip(text("", "Kreiraj shemo"));
        ui->btCreateScript->setToolTip(text("", "Kreiraj shemo"));
        ui->spCompare->setToolTip(text("", "Primerjaj shemi"));
        ui->laSource->setText(text("", "Prava:"));
        ui->laOriginal->setText(text("", "Trenutna:"));
        ui->laFileSource->setText(text("", "Datoteka:"));
        ui->laFileDest->setText(text("", "Datoteka:"));
        ui->laUser->setText(text("", "Upor:"));
        ui->laName->setText(text("", "Ime:"));
        ui->laType->setText(text("", "Tip:"));
        ui->btCompare->setText(text("", "&Primerjaj"));
        ui->btSaveDiff->setText(text("", "Shrani razlike"));
        ui->btSaveDiff->setToolTip(text("", "&Shrani razlike"));
    }
    setWindowTitle(windowTitle() + QStringLiteral("  (") + m_context.logon.user + QLatin1Char('@')
                   + m_context.logon.server + QLatin1Char(')'));
}

void TfmCmpStru::connectControls()
{
    connect(ui->spCreate, &QToolButton::clicked, this, [this] { showPage(Page::Build); });
    connect(ui->miCreate, &QAction::triggered, this, [this] { showPage(Page::Build); });
    connect(ui->spCompare, &QToolButton::clicked, this, [this] { showPage(Page::Compare); });
    connect(ui->mmCompare, &QAction::triggered, this, [this] { showPage(Page::Compare); });
    connect(ui->spOpen, &QToolButton::clicked, this, [this] { showPage(Page::Source); });
    connect(ui->miShowOriginal, &QAction::triggered, this, [this] { showPage(Page::Source); });
    connect(ui->spDest, &QToolButton::clicked, this, [this] { showPage(Page::Current); });
    connect(ui->miShowCurrent, &QAction::triggered, this, [this] { showPage(Page::Current); });
    connect(ui->mmExit, &QAction::triggered, this, &QWidget::close);
    connect(ui->btCreateScript, &QPushButton::clicked, this, [this] { guarded([this] { btCreateScriptClick(); }); });
    connect(ui->spSave, &QToolButton::clicked, this, [this] { guarded([this] { spSaveClick(); }); });
    connect(ui->btSourceSearch, &QPushButton::clicked, this, [this] { guarded([this] { btSourceSearchClick(); }); });
    connect(ui->btSource, &QPushButton::clicked, this, [this] { guarded([this] { btSourceSearchClick(); }); });
    connect(ui->btDestSearch, &QPushButton::clicked, this, [this] { guarded([this] { btDestSearchClick(); }); });
    connect(ui->btDest, &QPushButton::clicked, this, [this] { guarded([this] { btDestSearchClick(); }); });
    connect(ui->btCompare, &QPushButton::clicked, this, [this] { btCompareClick(); });
    connect(ui->btSaveDiff, &QPushButton::clicked, this, [this] { guarded([this] { btSaveDiffClick(); }); });
    connect(ui->sgError, &QTableWidget::itemSelectionChanged, this, &TfmCmpStru::showSelectedDifference);
    connect(&tiStart, &QTimer::timeout, this, &TfmCmpStru::tiStartTimer);
    connectEditorBar(QStringLiteral("tbSource"), ui->meSource);
    connectEditorBar(QStringLiteral("tbDest"), ui->meDest);
}

void TfmCmpStru::connectEditorBar(const QString &prefix, QPlainTextEdit *editor)
{
    auto button = [this, &prefix](const char *name) {
        return findChild<QToolButton *>(prefix + QLatin1String(name));
    };
    auto *tools = new TextEditorTools(editor, m_context.texts.slovene);
    connect(button("Find"), &QToolButton::clicked, tools, &TextEditorTools::find);
    connect(button("Replace"), &QToolButton::clicked, tools, &TextEditorTools::replace);
    connect(button("Print"), &QToolButton::clicked, tools, &TextEditorTools::print);
    connect(button("PrintSetup"), &QToolButton::clicked, tools, &TextEditorTools::pageSetup);
    connect(button("Save"), &QToolButton::clicked, this, [this, editor] { guarded([this, editor] { saveEditor(editor); }); });
    connect(button("Copy"), &QToolButton::clicked, editor, &QPlainTextEdit::copy);
    connect(button("Cut"), &QToolButton::clicked, editor, &QPlainTextEdit::cut);
    connect(button("Paste"), &QToolButton::clicked, editor, &QPlainTextEdit::paste);
    connect(button("SelectAll"), &QToolButton::clicked, editor, &QPlainTextEdit::selectAll);
    auto *fontSize = findChild<QSpinBox *>(prefix + QStringLiteral("FontSize"));
    // In a tool bar, the tools the window's width cannot show fold behind its extension button.
    auto *row = findChild<QHBoxLayout *>(QStringLiteral("lay") + prefix + QStringLiteral("Tools"));
    auto *bar = new QToolBar(editor->parentWidget());
    for (QWidget *tool : std::initializer_list<QWidget *>{fontSize, button("Save"), button("Print"), button("PrintSetup"),
                                                          button("Copy"), button("Cut"), button("Paste"),
                                                          button("SelectAll"), button("Find"), button("Replace")}) {
        row->removeWidget(tool);
        bar->addWidget(tool);
    }
    row->insertWidget(0, bar, 1);
    connect(fontSize, &QSpinBox::valueChanged, editor, [editor](int size) {
        QFont font = editor->font();
        font.setPointSize(size);
        editor->setFont(font);
    });
}

void TfmCmpStru::setSourceFile(const QString &path)
{
    ui->edfSource->setText(path);
}

void TfmCmpStru::setCurrentFile(const QString &path)
{
    ui->edfDest->setText(path);
}

void TfmCmpStru::showPage(Page page)
{
    switch (page) {
    case Page::Build:
        ui->pcCmp->setCurrentWidget(ui->TabCreateSource);
        ui->laKind->setText(nizCrSrc);
        break;
    case Page::Compare:
        ui->pcCmp->setCurrentWidget(ui->TabCompare);
        ui->laKind->setText(nizCmp);
        break;
    case Page::Source:
        ui->pcCmp->setCurrentWidget(ui->tabSource);
        ui->laKind->setText(nizSrc);
        break;
    case Page::Current:
        ui->pcCmp->setCurrentWidget(ui->tabDest);
        ui->laKind->setText(nizDest);
        break;
    }
    ui->pcCmp->show();
}

void TfmCmpStru::closePages()
{
    ui->pcCmp->hide();
    ui->laKind->clear();
    ui->spSave->setEnabled(false);
}

bool TfmCmpStru::guarded(const std::function<void()> &action)
{
    const bool done = runDbAction(m_context.session, action, [this] {
        ui->laStatus->clear();
        ui->meTemp->show();
        m_failed = true;
    });
    return done;
}

// ---------------------------------------------------------------- build and save

void TfmCmpStru::btCreateScriptClick()
{
    ui->meTemp->clear();
    ui->meTemp->hide();
    ui->laStatus->setText(nizCr);
    QApplication::processEvents();
    ui->meTemp->setPlainText(buildStructure());
    ui->spSave->setEnabled(true);
    ui->laStatus->clear();
    ui->meTemp->show();
}

QString TfmCmpStru::buildStructure()
{
    const QString chosen = ui->cbType->currentText();
    const QString type = chosen == QLatin1String("ALL") ? QString() : chosen;
    admin::StructureReader reader(m_context.session);
    reader.prepare(ui->edUser->text(), ui->edName->text(), type);
    ui->laStatus->setText(nizPrep);
    QApplication::processEvents();
    return reader.lines().join(QLatin1Char('\n'));
}

void TfmCmpStru::spSaveClick()
{
    QString path = ui->edfDest->text();
    if (!pAuto) {
        path = askSaveFile(windowTitle(), chooseFolder(), kStructureFilter, this);
        if (path.isEmpty())
            return;
        path = withExtension(path, QStringLiteral("sfg"));
        rememberFolder(path);
    }
    writeWindowsText(path, editorLines(ui->meTemp));
    closePages();
}

QString TfmCmpStru::chooseFolder() const
{
    return m_context.settings.CurrentCheckInitDir;
}

void TfmCmpStru::rememberFolder(const QString &path)
{
    m_context.settings.CurrentCheckInitDir = FileDirName(path).folder;
}

void TfmCmpStru::saveEditor(QPlainTextEdit *editor)
{
    const QString path = askSaveFile(windowTitle(), chooseFolder(), kStructureFilter, this);
    if (path.isEmpty())
        return;
    writeWindowsText(withExtension(path, QStringLiteral("sfg")), editorLines(editor));
    rememberFolder(path);
}

// ---------------------------------------------------------------- load

void TfmCmpStru::btSourceSearchClick()
{
    loadStructure(ui->edfSource, ui->edFileSource, ui->meSource);
}

void TfmCmpStru::btDestSearchClick()
{
    loadStructure(ui->edfDest, ui->edFileDest, ui->meDest);
}

void TfmCmpStru::loadStructure(QLineEdit *fullName, QLineEdit *shownName, QPlainTextEdit *editor)
{
    QString path = fullName->text();
    if (!pAuto) {
        path = askOpenFile(windowTitle(), chooseFolder(), kStructureFilter, this);
        if (path.isEmpty())
            return;
        rememberFolder(path);
        const QString name = FileDirName(path).fileName;
        fullName->setText(name);
        shownName->setText(name);
    }
    editor->setPlainText(readTextFile(path).lines.join(QLatin1Char('\n')));
}

// ---------------------------------------------------------------- compare

bool TfmCmpStru::btCompareClick()
{
    m_comparison = {};
    ui->sgError->clearContents();
    ui->sgError->setRowCount(1);
    ui->meError->clear();
    QApplication::processEvents();
    const QString source = ui->meSource->toPlainText();
    const QString current = ui->meDest->toPlainText();
    if (current.size() < 3) {
        showInformation(nizEmpDest, windowTitle(), this);
        return false;
    }
    if (source.size() < 3) {
        showInformation(nizEmpSrc, windowTitle(), this);
        return false;
    }
    m_comparison = admin::compareStructures(source, current, {nizNeObstaja, nizNiEnako});
    // Unattended, the limit is no question: the report ends with it instead.
    if (m_comparison.cut && !pAuto)
        showWarning(nizToMuch, windowTitle(), this);
    showDifferences();
    if (!m_comparison.differences.isEmpty())
        pNapake = true;
    else if (!pAuto)
        showInformation(nizNiNapak, windowTitle(), this);
    return true;
}

void TfmCmpStru::showDifferences()
{
    const auto &differences = m_comparison.differences;
    ui->sgError->setRowCount(qMax(1, int(differences.size())));
    for (int row = 0; row < differences.size(); ++row) {
        const admin::StructureDifference &difference = differences.at(row);
        ui->sgError->setItem(row, 0, new QTableWidgetItem(difference.type));
        ui->sgError->setItem(row, 1, new QTableWidgetItem(difference.name));
        ui->sgError->setItem(row, 2, new QTableWidgetItem(admin::gridDifferenceText(difference.text)));
    }
    ui->btSaveDiff->setEnabled(!differences.isEmpty());
    if (!differences.isEmpty())
        ui->sgError->selectRow(0);
}

void TfmCmpStru::showSelectedDifference()
{
    const int row = ui->sgError->currentRow();
    const auto &differences = m_comparison.differences;
    ui->meError->setPlainText(row >= 0 && row < differences.size()
                                  ? QString(differences.at(row).text).replace(admin::kCrLf, u"\n"_qs)
                                  : QString());
}

void TfmCmpStru::btSaveDiffClick()
{
    QString path = pShraniDir;
    if (!pAuto) {
        path = askSaveFile(windowTitle(), chooseFolder(), kDifferenceFilter, this);
        if (path.isEmpty()) {
            close();
            return;
        }
        path = withExtension(path, QStringLiteral("dfr"));
        rememberFolder(path);
    }
    QStringList report = admin::buildDifferenceReport(m_reportHeader(), m_comparison.differences);
    if (m_comparison.cut)
        report.append(nizToMuch);
    writeWindowsText(path, report);
    closePages();
    ui->btSaveDiff->setEnabled(false);
}

// ---------------------------------------------------------------- automatic mode

void TfmCmpStru::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (pAuto && !m_started) {
        m_started = true;
        tiStart.start();
    }
}

void TfmCmpStru::tiStartTimer()
{
    tiStart.stop();
    if (runAutomatic())
        close();
    else
        closeWhenNobodyCanLook(this);
}

// Any failure leaves the window open with its error shown, as a person must look at it.
bool TfmCmpStru::runAutomatic()
{
    ui->edUser->setText(QStringLiteral("ZELK"));
    ui->edName->setText(QStringLiteral("%"));
    ui->cbType->setCurrentText(QStringLiteral("TABLE"));
    showPage(Page::Build);
    if (!guarded([this] { btCreateScriptClick(); }) || !guarded([this] { spSaveClick(); }))
        return false;
    showPage(Page::Compare);
    if (!guarded([this] { btSourceSearchClick(); }) || !guarded([this] { btDestSearchClick(); }))
        return false;
    if (!btCompareClick()) {
        m_failed = true;
        return false;
    }
    return !pNapake || guarded([this] { btSaveDiffClick(); });
}

void TfmCmpStru::closeEvent(QCloseEvent *event)
{
    event->accept();
    emit closed({m_failed, pNapake});
}

void registerStructureCompareWindow(TfmMain &main)
{
    main.windowRegistry().provide(QStringLiteral("TfmCmpStru"), [&main](const WindowContext &context) {
        return new TfmCmpStru(context, [&main] { return main.meVhod; });
    });
}

}  // namespace quvo
