#include "app/setup.h"

#include "ui_setup.h"

#include "app/Main.h"
#include "app/settings.h"
#include "app/talmoraSys.h"

#include "common/dialogService.h"
#include "common/iKript.h"
#include "common/iniFile.h"
#include "common/secretStore.h"

#include "oracle/oci/ociLibrary.h"
#include "oracle/oracleError.h"

#include <QMenuBar>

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
    FormCreate();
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
    // The shortcut and popup macro pages are edited by the macro editor.
    mmShortCuts = macros->addAction(QStringLiteral("ShortCuts"));
    mmMacros = macros->addAction(QStringLiteral("Macros-PopUp"));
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
    setLanguageTexts();
    trenUser = m_main.connUser;
    autoSave = false;
    fillControls();
    ui->pcSetup->setCurrentWidget(ui->TabParam);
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
    if (!m_main.isSlovene())
        return;
    nizTrenDir = utf8("Tren.direktorij:");
    nizTrenDat = utf8("Tren.datoteka:");
    nizShortcuts = utf8("Okrajšave");
    nizMacro = utf8("Makroji");
    nizMcrOK = utf8("Okrajšave/Makroji uspešno shranjeni");
    nizMcrErr = utf8("Napaka pri shranjevanje v datoteko:  ");
    nizErrNiTabele = utf8("Tabela parametrov QUVO_UTIL.TALMORASYS ne obstaja!");
    nizTabNOK = utf8("Po znaku # mora biti število");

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
    const TfmMain &m = m_main;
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
    ui->edPrProject->setText(m.CurrentActiveProject);
    ui->edPrType->setText(m.CurrentActiveType);
    ui->edScriptDir->setText(m.currentScriptDir);
    ui->edScriptFile->setText(m.currentScript);
    ui->edMacroFile->setText(m.currMacroFile);
    ui->edRefreshDir->setText(m.currentRefreshDir);
    ui->edCompareDir->setText(m.CurrentCheckInitDir);
    ui->cbSmall->setChecked(m.currMinimizedMain == QLatin1String("D"));
    // A shrunk main window shows where it stands now, so a save keeps that place.
    ui->edTop->setText(QString::number(m.isShrunk() ? m.y() : m.currMinTop));
    ui->edLeft->setText(QString::number(m.isShrunk() ? m.x() : m.currMinLeft));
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
    const QString stored = m_main.isSlovene() ? utf8("(shranjeno)") : QStringLiteral("(stored)");
    const QString notSet = m_main.isSlovene() ? utf8("(ni nastavljeno)") : QStringLiteral("(not set)");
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

void TFmSetup::FormActivate()
{
    if (autoSave)
        tiAutoSave.start();
    else
        tiAutoSave.stop();
}

// Copies the controls into the main window's fields. Returns false when the
// session rejected the date format (the rest is applied all the same).
bool TFmSetup::applySettings()
{
    TfmMain &m = m_main;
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
    m.currVerFile = ui->edVerFile->text();
    m.currVerType = ui->edVerType->text();
    m.CurrentActiveProject = ui->edPrProject->text();
    m.CurrentActiveType = ui->edPrType->text();
    m.currLargeRBName = ui->edLargeRB->text();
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
    const bool dateFormatTaken = m.changeDateFormat(ui->edDateFormat->text());
    if (dateFormatTaken)
        m.currentDateFormat = ui->edDateFormat->text();
    m.currCubeCompany = ui->edCubeCompany->text();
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
        writeMonitorSettings(m_main, ui->edTop->text(), ui->edLeft->text(), ini);
        if (m_main.currShrani == monitor::kStorePasswords)
            TKript::shraniGeslo(ini, m_main.connServer, m_main.connUser, m_passwords.connPassword,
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
    m_main.currMinimizedMain =
        ui->cbSmall->isChecked() ? QStringLiteral("D") : QStringLiteral("N");
}

void TFmSetup::edDescExit()
{
    if (isValidDescriptor(ui->edDesc->text()))
        return;
    showError(nizTabNOK, {}, this);
    ui->edDesc->setText(m_main.currDescriptor);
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
