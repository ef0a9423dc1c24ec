#include "app/setup.h"

#include "ui_setup.h"

#include "app/Main.h"
#include "app/lastVersionStore.h"
#include "app/mainCaptions.h"
#include "app/settings.h"
#include "app/talmoraSys.h"

#include "common/dialogService.h"
#include "common/iKript.h"
#include "common/iniFile.h"
#include "common/secretStore.h"
#include "common/textFile.h"

#include "oracle/oci/ociLibrary.h"
#include "oracle/oracleError.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>

#include <stdexcept>

using namespace quvo;

namespace {

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

// The password fields of the secret store; they never show a stored value.
struct SecretField {
    const char *edit;
    const QString *secretName;
};

const SecretField kSecretFields[] = {
    {"edCodePassword1", &secret::kCodePassword1}, {"edCodePassword2", &secret::kCodePassword2},
    {"edCodePassword3", &secret::kCodePassword3}, {"edCodePassword4", &secret::kCodePassword4},
    {"edCodePassword5", &secret::kCodePassword5}, {"edAuditPassword", &secret::kAuditHostPassword},
    {"edDesKey", &secret::kDesKey},
    {"edInstUserPassword", &secret::kInstallationUserPassword},
};

// Controls whose Slovene caption is fixed text.
struct SloveneCaption {
    const char *name;
    const char *text;
};

const SloveneCaption kSloveneCaptions[] = {
    {"laUser", "Uporabnik:"},          {"laLanguage", "Jezik:"},
    {"cbSavePassword", "Shrani"},      {"laPassword", "Geslo:"},
    {"laPasswordUtil", "Geslo util:"},
    {"laServer", "Strežnik:"},         {"laLastVer", "Zad.ver.:"},
    {"laDateFormat", "Format dat:"},   {"laTalmoraUser", "Talmora upor:"},
    {"gbWorkSheet", "Poizvedbe"},      {"laEditPLFont", "Font"},
    {"laForceOCI", "OCI"},             {"gbPartSQL", "Delni SQL"},
    {"laOracleClient", "Oracle odjemalec:"},
    {"laMacroFile", "Makro dat.:"},    {"laRefreshDir", "Osveževalni dir.:"},
    {"laCompareDir", "Primerjalni dir.:"}, {"laShowLog", "LOG parametri:"},
    {"gbVersionCheck", "Test verzije"}, {"laVerUser", "Upor:"},
    {"laVerType", "Tip:"},             {"laVerFile", "Datoteka:"},
    {"gbScript", "Skripte"},           {"gbEditPL", "Ažuriranje PL/SQL blokov"},
    {"laPLFont", "Font:"},             {"gbProject", "Projekt"},
    {"laPrProject", "Trenutni projekt:"}, {"laPrType", "Trenutni tip:"},
    {"cbSmall", "Minimiziran ekran"},  {"laTop", "Vrh:"},
    {"laLeft", "Levo:"},               {"laComment", "Dir.za komentarje:"},
    {"laLargeRB", "Ime za LARGERB:"},  {"btChangeParam", "S&premeni"},
    {"sysSysSave", "Shrani"},          {"laLastnik", "Lastnik:"},
    {"laSysOpis", "Vse nastavitve so v tabeli   QUVO_UTIL.TalmoraSys"},
    {"laSysVersion", "Verzija Oracla"}, {"gbSecrets", "Shranjena gesla"},
    {"laCodePassword1", "Koda 1:"},    {"laCodePassword2", "Koda 2:"},
    {"laCodePassword3", "Koda 3:"},    {"laCodePassword4", "Koda 4:"},
    {"laCodePassword5", "Koda 5:"},    {"laAuditPassword", "Revizija:"},
    {"laDesKey", "DES ključ:"},        {"laInstUserPassword", "Novi upor. instalacij:"},        {"laCharSet", "Nabor znakov:"},
    {"laCubeCompany", " Kocka podj.:"}, {"laDesc", "Deskriptor(ASC):"},
};

void setCaption(QWidget *widget, const QString &text)
{
    if (auto *label = qobject_cast<QLabel *>(widget))
        label->setText(text);
    else if (auto *button = qobject_cast<QAbstractButton *>(widget))
        button->setText(text);
    else if (auto *group = qobject_cast<QGroupBox *>(widget))
        group->setTitle(text);
}

// "#" followed by a decimal code stands for that character; anything else after
// the "#" cannot be turned into a separator.
bool isValidDescriptor(const QString &text)
{
    if (!text.startsWith(QLatin1Char('#')))
        return true;
    bool ok = false;
    text.mid(1, 10).toInt(&ok);
    return ok;
}

}  // namespace

TFmSetup::TFmSetup(TfmMain &main, LogonPasswords &passwords, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFmSetup>()), m_main(main), m_passwords(passwords)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    createMenu();
    tiAutoSave.setInterval(500);
    tiAutoSave.setSingleShot(true);
    connect(&tiAutoSave, &QTimer::timeout, this, &TFmSetup::tiAutoSaveTimer);
    connect(ui->btChangeParam, &QPushButton::clicked, this, &TFmSetup::btChangeParamClick);
    connect(ui->btSaveToDisk, &QPushButton::clicked, this, &TFmSetup::btSaveToDiskClick);
    connect(ui->btExit, &QPushButton::clicked, this, &TFmSetup::btExitClick);
    connect(ui->Button2, &QPushButton::clicked, this, &TFmSetup::btExitClick);
    connect(ui->sysSysSave, &QPushButton::clicked, this, &TFmSetup::sysSysSaveClick);
    connect(ui->cbSmall, &QCheckBox::clicked, this, &TFmSetup::cbSmallClick);
    connect(ui->edDesc, &QLineEdit::editingFinished, this, &TFmSetup::edDescExit);
    connectMacroPages();
    FormCreate();
    openAtFullSize();
}

// The parameters page scrolls, so that the window fits a low screen; where the screen has room
// the window opens tall enough to show the whole page (the screen's fitting takes off the rest).
void TFmSetup::openAtFullSize()
{
    const QSize around = sizeHint() - ui->pcSetup->sizeHint();
    const QSize whole = ui->paParam->sizeHint() + QSize(ui->saParam->verticalScrollBar()->sizeHint().width(), 0);
    resize((around + whole.expandedTo(ui->pcSetup->sizeHint())).expandedTo(size()));
}

TFmSetup::~TFmSetup() = default;

void TFmSetup::createMenu()
{
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("mmSetup"));
    layout()->setMenuBar(m_menuBar);
    QMenu *file = m_menuBar->addMenu(QStringLiteral("File"));
    mmFile = file->menuAction();
    mmSave = file->addAction(QStringLiteral("Save"), this, &TFmSetup::mmSaveClick);
    mmParams = file->addAction(QStringLiteral("Params"), this, &TFmSetup::mmParamsClick);
    QMenu *macros = file->addMenu(QStringLiteral("Shortcuts/Macros"));
    mmShortcutsMacros = macros->menuAction();
    mmShortCuts = macros->addAction(QStringLiteral("ShortCuts"), this, &TFmSetup::mmShortCutsClick);
    mmMacros = macros->addAction(QStringLiteral("Macros-PopUp"), this, &TFmSetup::mmMacrosPopUpClick);
    mmSpecial = file->addAction(QStringLiteral("Special"), this, &TFmSetup::mmSpecialClick);
    mmExit = file->addAction(QStringLiteral("Exit"), this, &TFmSetup::mmExitClick);
    const std::pair<QAction *, const char *> names[] = {
        {mmFile, "mmFile"},       {mmSave, "mmSave"},         {mmParams, "mmParams"},
        {mmShortcutsMacros, "mmShortcutsMacros"}, {mmShortCuts, "mmShortCuts"},
        {mmMacros, "mmMacros"},   {mmSpecial, "mmSpecial"},   {mmExit, "mmExit"},
    };
    for (const auto &[entry, name] : names)
        entry->setObjectName(QLatin1String(name));
}

void TFmSetup::FormCreate()
{
    setWindowTitle(menuEntryTitle("mmSetup", m_main.settings().isSlovene()));
    setLanguageTexts();
    trenUser = m_main.settings().connUser;
    autoSave = false;
    fillControls();
    ui->pcSetup->setCurrentWidget(ui->TabParam);
    ui->laStat->clear();
    ui->pcMacros->setCurrentWidget(ui->tab1Short);
    ui->edShortFile->setText(m_main.settings().currMacroFile);
    setMacroGridTitles();
}

void TFmSetup::setLanguageTexts()
{
    nizTrenDir = QStringLiteral("Current dir:");
    nizTrenDat = QStringLiteral("Current file:");
    nizShortcuts = QStringLiteral("Shortcuts");
    nizMacro = QStringLiteral("Macro");
    nizMcrOK = QStringLiteral("ShortCuts/Macros successfuly saved");
    nizMcrErr = QStringLiteral("Error on Writing to file ");
    nizErrNiTabele = QStringLiteral("Parameter table QUVO_UTIL.TALMORASYS doesn't exists");
    nizTabNOK = QStringLiteral("After # there must be a valid number");
    nizSplitLine = QStringLiteral("In %1 \"%2\" the line\n%3\nbegins with \"#\" or \"/\": when the file is read "
                                  "again it starts a new macro there.\n\nSave all the same?");
    if (!m_main.settings().isSlovene())
        return;
    nizTrenDir = utf8("Tren.direktorij:");
    nizTrenDat = utf8("Tren.datoteka:");
    nizShortcuts = utf8("Okrajšave");
    nizMacro = utf8("Makroji");
    nizMcrOK = utf8("Okrajšave/Makroji uspešno shranjeni");
    nizMcrErr = utf8("Napaka pri shranjevanje v datoteko:  ");
    nizErrNiTabele = utf8("Tabela parametrov QUVO_UTIL.TALMORASYS ne obstaja!");
    nizTabNOK = utf8("Po znaku # mora biti število");
    nizSplitLine = utf8("V %1 \"%2\" se vrstica\n%3\nzačne z \"#\" ali \"/\": ko bo datoteka spet prebrana, "
                        "se tam začne nov makro.\n\nVseeno shranim?");
    ui->laShortFile->setText(utf8("Datoteka:"));
    ui->btRead->setText(utf8("&Preberi"));
    ui->spNew->setToolTip(utf8("Nov makro"));
    ui->spDelete->setToolTip(utf8("Briši makro"));
    ui->spSave->setToolTip(utf8("Shrani"));
    ui->spSave->setText(utf8("Shrani"));

    mmFile->setText(utf8("&Datoteka"));
    mmSave->setText(utf8("&Shrani"));
    mmSpecial->setText(utf8("&Specialne nastavitve"));
    mmParams->setText(utf8("&Parametri"));
    mmShortcutsMacros->setText(utf8("&Okrajšave/makroji"));
    mmShortCuts->setText(utf8("Okrajšave"));
    mmMacros->setText(utf8("Makroji"));
    mmExit->setText(m_main.texts().nizExit);
    for (const SloveneCaption &caption : kSloveneCaptions)
        setCaption(findChild<QWidget *>(QLatin1String(caption.name)), utf8(caption.text));
    for (QLabel *label : {ui->laMDQDir, ui->laPartDir, ui->laPLDir, ui->laScriptDir})
        label->setText(nizTrenDir);
    for (QLabel *label : {ui->laMDQFile, ui->laPartFile, ui->laScriptFile})
        label->setText(nizTrenDat);
    ui->btSaveToDisk->setText(m_main.texts().nizSave);
    ui->btSaveToDisk->setToolTip(m_main.texts().nizSave);
    ui->btExit->setText(m_main.texts().nizExit);
    ui->edDesc->setToolTip(utf8("Tabulator izberete z nizom #9 "));
}

void TFmSetup::fillControls()
{
    const MonitorSettings &m = m_main.settings();
    ui->edDateFormat->setText(m.currentDateFormat);
    ui->edUser->setText(m.connUser);
    ui->edPassword->setText(m_passwords.connPassword);
    ui->edPasswordUtil->setText(m_passwords.connPasswordUtil);
    ui->edServer->setText(m.connServer);
    ui->cbSavePassword->setChecked(m.currShrani == monitor::kStorePasswords);
    ui->edTalmoraUser->setText(m.CurrentUserIpl);
    ui->edLanguage->setText(m.currLanguage);
    ui->edLastnik->setText(m.currOwnerFile);
    ui->cbEditPLFont->setCurrentText(m.currEditPLFont);
    ui->cbForceOCI->setCurrentText(m.currForceOCI);
    ui->edOracleClient->setText(m.currOracleClient);
    ui->edDesc->setText(m.currDescriptor);
    ui->edMDQDir->setText(m.CurrentMDQInitDir);
    ui->edMDQFile->setText(m.CurrentMDQLast);
    ui->edPartDir->setText(m.CurrentPartInitDir);
    ui->edPartFile->setText(m.CurrentPartFile);
    ui->edPLDir->setText(m.TmpCurrentEditInitDir);
    ui->edPLFont->setText(m.currEditPLFont);
    ui->edVerUser->setText(m.currVerOwner);
    ui->edVerType->setText(m.currVerType);
    ui->edVerFile->setText(m.currVerFile);
    ui->edLastVer->setText(GetLastVer(m));
    ui->edPrProject->setText(m.CurrentActiveProject);
    ui->edPrType->setText(m.CurrentActiveType);
    ui->edScriptDir->setText(m.currentScriptDir);
    ui->edScriptFile->setText(m.currentScript);
    ui->edMacroFile->setText(m.currMacroFile);
    ui->edRefreshDir->setText(m.currentRefreshDir);
    ui->edCompareDir->setText(m.CurrentCheckInitDir);
    ui->cbSmall->setChecked(m.currMinimizedMain == QLatin1String("D"));
    // A shrunk main window shows where it stands now, so a save keeps that place.
    ui->edTop->setText(QString::number(m_main.isShrunk() ? m_main.y() : m.currMinTop));
    ui->edLeft->setText(QString::number(m_main.isShrunk() ? m_main.x() : m.currMinLeft));
    ui->edComment->setText(m.currCommentsFile);
    ui->edShowLog->setText(m.currShowLogType);
    ui->edLoader->setText(m.currLoader);
    ui->edLargeRB->setText(m.currLargeRBName);
    ui->edTalmoraDir->setText(m.currTALMORADir);
    ui->cbCharSet->setCurrentText(m.currCharset);
    ui->cbUnicode->setChecked(m.currUnicode);
    ui->edCubeCompany->setText(m.currCubeCompany);
    fillSecretFields();
}

void TFmSetup::fillSecretFields()
{
    const SecretStore store;
    const QString stored = m_main.settings().isSlovene() ? utf8("(shranjeno)") : QStringLiteral("(stored)");
    const QString notSet = m_main.settings().isSlovene() ? utf8("(ni nastavljeno)") : QStringLiteral("(not set)");
    for (const SecretField &field : kSecretFields) {
        auto *edit = control<QLineEdit>(field.edit);
        edit->clear();
        edit->setPlaceholderText(store.hasSecret(*field.secretName) ? stored : notSet);
    }
}

void TFmSetup::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormActivate();
}

// The macro file is read when the window first shows, not at every activation: under Qt
// an activation follows every message box, and unsaved grid edits would vanish.
void TFmSetup::FormActivate()
{
    if (!m_macrosRead) {
        m_macrosRead = true;
        btReadClick();
    }
    if (autoSave)
        tiAutoSave.start();
    else
        tiAutoSave.stop();
}

// Copies the controls into the main window's fields. Returns false when the
// session rejected the date format (the rest is applied all the same).
bool TFmSetup::applySettings()
{
    MonitorSettings &m = m_main.settings();
    m.currEditPLFont = ui->cbEditPLFont->currentText();
    m.currForceOCI = ui->cbForceOCI->currentText();
    m.currOracleClient = ui->edOracleClient->text().trimmed();
    oracle::oci_driver::OciLibrary::setConfiguredLocation(m.currOracleClient);
    m.connUser = ui->edUser->text();
    m_passwords.connPassword = ui->edPassword->text();
    m_passwords.connPasswordUtil = ui->edPasswordUtil->text();
    m.connServer = ui->edServer->text();
    m.CurrentMDQInitDir = ui->edMDQDir->text();
    m.CurrentMDQLast = ui->edMDQFile->text();
    m.CurrentPartInitDir = ui->edPartDir->text();
    m.CurrentPartFile = ui->edPartFile->text();
    m.currOwner = ui->edLastnik->text();
    m.currOwnerFile = ui->edLastnik->text();
    m.currVerOwner = ui->edVerUser->text();
    // The store writes VER_LAST at once; an unchanged name writes nothing.
    if (ui->edLastVer->text() != GetLastVer(m))
        ShraniLastVer(m, ui->edLastVer->text(), monitorIniPath());
    m.currVerFile = ui->edVerFile->text();
    m.currVerType = ui->edVerType->text();
    m.CurrentActiveProject = ui->edPrProject->text();
    m.CurrentActiveType = ui->edPrType->text();
    m.currLargeRBName = ui->edLargeRB->text();
    const bool languageChanged = m.currLanguage != ui->edLanguage->text();
    m.currLanguage = ui->edLanguage->text();
    m.currLoader = ui->edLoader->text();
    m.currTALMORADir = ui->edTalmoraDir->text();
    m.TmpCurrentEditInitDir = ui->edPLDir->text();
    // The Edit PL/SQL group's font wins over the WorkSheet group's.
    m.currEditPLFont = ui->edPLFont->text();
    m.currentScript = ui->edScriptFile->text();
    m.currentScriptDir = ui->edScriptDir->text();
    m.CurrentCheckInitDir = ui->edCompareDir->text();
    m.currentRefreshDir = ui->edRefreshDir->text();
    m.CurrentUserIpl = ui->edTalmoraUser->text();
    m.currMacroFile = ui->edMacroFile->text();
    m.currShowLogType = ui->edShowLog->text();
    m.currDescriptor = ui->edDesc->text();
    m.currUnicode = ui->cbUnicode->isChecked();
    m.currCharset = ui->cbCharSet->currentText();
    m.currCommentsFile = withTrailingSeparator(ui->edComment->text());
    m.currShrani = ui->cbSavePassword->isChecked() ? monitor::kStorePasswords
                                                   : QStringLiteral("N");
    const bool dateFormatTaken = m_main.changeDateFormat(ui->edDateFormat->text());
    if (dateFormatTaken)
        m.currentDateFormat = ui->edDateFormat->text();
    m.currCubeCompany = ui->edCubeCompany->text();
    if (languageChanged && m_main.applyLanguage(this))
        showInformation(m_main.settings().isSlovene()
                            ? utf8("Okna, ki so že odprta, ostanejo v prejšnjem jeziku, dokler jih ne odprete znova.")
                            : QStringLiteral("Windows that are already open keep their former language until they "
                                             "are opened again."),
                        {}, this);
    return dateFormatTaken;
}

void TFmSetup::btChangeParamClick()
{
    if (applySettings())
        close();
}

void TFmSetup::saveSecrets()
{
    SecretStore store;
    for (const SecretField &field : kSecretFields) {
        const QString value = control<QLineEdit>(field.edit)->text();
        if (!value.isEmpty())
            store.setSecret(*field.secretName, value);
    }
}

void TFmSetup::save()
{
    applySettings();
    try {
        IniFile ini(monitorIniPath(), IniFile::Access::OwnerOnly);
        writeMonitorSettings(m_main.settings(), ui->edTop->text(), ui->edLeft->text(), ini);
        if (m_main.settings().currShrani == monitor::kStorePasswords)
            TKript::shraniGeslo(ini, m_main.settings().connServer, m_main.settings().connUser, m_passwords.connPassword,
                                trenUser);
        ini.save();
        saveSecrets();
    } catch (const std::runtime_error &error) {
        showError(QString::fromStdString(error.what()), {}, this);
        return;
    }
    close();
}

void TFmSetup::btSaveToDiskClick()
{
    save();
}

void TFmSetup::mmSaveClick()
{
    save();
}

void TFmSetup::btExitClick()
{
    close();
}

void TFmSetup::mmExitClick()
{
    close();
}

void TFmSetup::cbSmallClick()
{
    m_main.settings().currMinimizedMain =
        ui->cbSmall->isChecked() ? QStringLiteral("D") : QStringLiteral("N");
}

void TFmSetup::edDescExit()
{
    if (isValidDescriptor(ui->edDesc->text()))
        return;
    showError(nizTabNOK, {}, this);
    ui->edDesc->setText(m_main.settings().currDescriptor);
}

void TFmSetup::tiAutoSaveTimer()
{
    tiAutoSave.stop();
    save();
}

void TFmSetup::mmParamsClick()
{
    ui->pcSetup->setCurrentWidget(ui->TabParam);
}

void TFmSetup::mmSpecialClick()
{
    ui->pcSetup->setCurrentWidget(ui->tabQuvoSys);
    ui->edSysVersion->setText(readSysParameter(*m_main.osOracle, kOracleVersionParameter));
}

void TFmSetup::sysSysSaveClick()
{
    saveSysParameter(kOracleVersionParameter, ui->edSysVersion->text(), QString());
    close();
}

void TFmSetup::saveSysParameter(const QString &name, const QString &value,
                                const QString &description)
{
    try {
        if (quvo::saveSysParameter(*m_main.osOracle, name, value, description)
            == SysParameterSave::NoTable)
            showError(nizErrNiTabele, {}, this);
    } catch (const oracle::EOracleError &error) {
        showError(error.Message(), {}, this);
    }
}

// ---------------------------------------------------------------- macro pages

namespace {

// Grid rows are the file's rows from 1; the titles are the grids' headers.
QString cellText(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

QTableWidgetItem *cellItem(QTableWidget *grid, int row, int column)
{
    QTableWidgetItem *item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row, column, item);
    }
    return item;
}

// The rows in the order they show, after any the user moved.
QList<int> rowsInShownOrder(const QTableWidget *grid)
{
    QList<int> rows;
    for (int visual = 0; visual < grid->rowCount(); ++visual)
        rows << grid->verticalHeader()->logicalIndex(visual);
    return rows;
}

QString bodyOf(const QTableWidget *grid, int row)
{
    const QTableWidgetItem *item = grid->item(row, 0);
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void resetGrid(QTableWidget *grid, int rows)
{
    grid->clearContents();
    grid->setRowCount(0);  // also forgets moved rows
    grid->setRowCount(std::max(rows, 1));
}

}  // namespace

void TFmSetup::connectMacroPages()
{
    connect(ui->btRead, &QPushButton::clicked, this, &TFmSetup::btReadClick);
    connect(ui->spNew, &QToolButton::clicked, this, &TFmSetup::spNewClick);
    connect(ui->spDelete, &QToolButton::clicked, this, &TFmSetup::spDeleteClick);
    connect(ui->spSave, &QToolButton::clicked, this, &TFmSetup::spSaveClick);
    connect(ui->sgMC, &QTableWidget::currentCellChanged, this, &TFmSetup::sgMCCurrentChanged);
    connect(ui->sgMC, &QTableWidget::itemChanged, this, &TFmSetup::sgMCCurrentChanged);
    connect(ui->meMacro, &QPlainTextEdit::textChanged, this, &TFmSetup::meMacroChange);
    for (QTableWidget *grid : {ui->sgMacro, ui->sgMC}) {
        grid->verticalHeader()->setSectionsMovable(true);
        grid->horizontalHeader()->setStretchLastSection(true);
    }
    connect(ui->sgMC->verticalHeader(), &QHeaderView::sectionMoved, this, &TFmSetup::sgMCRowMoved);
    ui->sgMacro->setColumnWidth(0, 60);
}

void TFmSetup::setMacroGridTitles()
{
    const bool slovene = m_main.settings().isSlovene();
    ui->sgMacro->setHorizontalHeaderLabels({slovene ? utf8("Tipka") : QStringLiteral("Key"),
                                           slovene ? utf8("Vrednost okrajšave") : QStringLiteral("ShortCut Value")});
    ui->sgMC->setHorizontalHeaderLabels({slovene ? utf8("Besedilo v meniju") : QStringLiteral("PopUp Text")});
}

void TFmSetup::mmShortCutsClick()
{
    ui->pcSetup->setCurrentWidget(ui->TabSM);
    ui->pcMacros->setCurrentWidget(ui->tab1Short);
    ui->laStat->setText(nizShortcuts);
}

void TFmSetup::mmMacrosPopUpClick()
{
    ui->pcSetup->setCurrentWidget(ui->TabSM);
    ui->pcMacros->setCurrentWidget(ui->Tab1Macro);
    ui->laStat->setText(nizMacro);
}

bool TFmSetup::onShortcutPage() const
{
    return ui->laStat->text() == nizShortcuts;
}

// A missing file leaves the grids as they are.
void TFmSetup::btReadClick()
{
    setMacroGridTitles();
    const QString name = ui->edShortFile->text();
    const QString path = macroFilePath(name);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    try {
        m_macroFileForm = readTextFile(path);
    } catch (const std::runtime_error &error) {
        showError(QString::fromStdString(error.what()), {}, this);
        return;
    }
    m_main.settings().currMacroFile = name;
    m_macroFilePath = path;
    fillMacroGrids(readMacroRows(m_macroFileForm.lines));
    m_macroFileForm.lines.clear();
}

void TFmSetup::fillMacroGrids(const MacroFileRows &rows)
{
    const QSignalBlocker blockMacro(ui->sgMC);
    resetGrid(ui->sgMacro, int(rows.keyMacros.size()));
    for (int row = 0; row < rows.keyMacros.size(); ++row) {
        cellItem(ui->sgMacro, row, 0)->setText(rows.keyMacros.at(row).key);
        cellItem(ui->sgMacro, row, 1)->setText(rows.keyMacros.at(row).body);
    }
    resetGrid(ui->sgMC, int(rows.popupMacros.size()));
    for (int row = 0; row < rows.popupMacros.size(); ++row) {
        QTableWidgetItem *item = cellItem(ui->sgMC, row, 0);
        item->setText(rows.popupMacros.at(row).caption);
        item->setData(Qt::UserRole, rows.popupMacros.at(row).body);
    }
    ui->sgMC->setCurrentCell(0, 0);
    sgMCCurrentChanged();
}

MacroFileRows TFmSetup::macroGridRows() const
{
    MacroFileRows rows;
    for (int row : rowsInShownOrder(ui->sgMacro))
        rows.keyMacros.append({cellText(ui->sgMacro, row, 0), cellText(ui->sgMacro, row, 1)});
    for (int row : rowsInShownOrder(ui->sgMC))
        rows.popupMacros.append({cellText(ui->sgMC, row, 0), bodyOf(ui->sgMC, row)});
    return rows;
}

void TFmSetup::spNewClick()
{
    QTableWidget *grid = onShortcutPage() ? ui->sgMacro : ui->sgMC;
    grid->setRowCount(grid->rowCount() + 1);
    grid->setCurrentCell(grid->rowCount() - 1, 0);
    if (grid == ui->sgMC) {
        const QSignalBlocker block(ui->meMacro);
        ui->meMacro->clear();
    }
}

// The rows below move up with their bodies, which live in their own rows.
void TFmSetup::spDeleteClick()
{
    QTableWidget *grid = onShortcutPage() ? ui->sgMacro : ui->sgMC;
    if (grid->rowCount() <= 1 || grid->currentRow() < 0)
        return;
    grid->removeRow(grid->currentRow());
    sgMCCurrentChanged();
}

// A body line beginning with "#" or "/" would start a new macro when the file is read again.
bool TFmSetup::confirmSplittingLines(const MacroFileRows &rows)
{
    for (const SplittingLine &line : splittingLines(rows)) {
        const QString kind = line.popup ? nizMacro : nizShortcuts;
        if (askYesNo(nizSplitLine.arg(kind, line.header, line.line), {}, this) != mrYes)
            return false;
    }
    return true;
}

void TFmSetup::spSaveClick()
{
    const MacroFileRows rows = macroGridRows();
    if (!confirmSplittingLines(rows))
        return;
    const QString name = ui->edShortFile->text();
    const QString path = macroFilePath(name);
    // The file read keeps its encoding and line ends; another gets UTF-8 with CR LF.
    TextFileContent content = path == m_macroFilePath ? m_macroFileForm : TextFileContent{};
    content.lines = macroFileLines(rows);
    try {
        writeTextFile(path, content);
    } catch (const std::runtime_error &) {
        showError(nizMcrErr + name + QStringLiteral(" !"), {}, this);
        return;
    }
    m_main.settings().currMacroFile = name;
    showInformation(nizMcrOK, {}, this);
}

// The memo shows the current row's body whenever the row has a caption.
void TFmSetup::sgMCCurrentChanged()
{
    const int row = ui->sgMC->currentRow();
    if (row < 0 || cellText(ui->sgMC, row, 0).isEmpty())
        return;
    m_showingBody = true;
    ui->meMacro->setPlainText(QString(bodyOf(ui->sgMC, row)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_showingBody = false;
}

void TFmSetup::meMacroChange()
{
    const int row = ui->sgMC->currentRow();
    if (m_showingBody || row < 0)
        return;
    const QSignalBlocker block(ui->sgMC);
    const QString body = ui->meMacro->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    cellItem(ui->sgMC, row, 0)->setData(Qt::UserRole, body);
}

// The body lives in its row, so it moves with it; the memo follows the moved row.
void TFmSetup::sgMCRowMoved()
{
    sgMCCurrentChanged();
}
