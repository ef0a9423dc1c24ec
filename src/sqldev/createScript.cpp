#include "sqldev/createScript.h"

#include "ui_createScript.h"

#include "common/dialogService.h"
#include "common/paths.h"
#include "common/textFile.h"
#include "common/upperCaseEdit.h"
#include "sqldev/projectLogic.h"

#include <QDir>

using namespace quvo;

struct TfmCreateScript::Texts {
    QString nizDef;
    QString nizPrep;
};

TfmCreateScript::TfmCreateScript(const WindowContext &context, ProjectFiles project, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfmCreateScript>()), m_texts(std::make_unique<Texts>()),
      m_context(context), m_project(std::move(project))
{
    ui->setupUi(this);
    makeUpperCase(ui->edName);
    connect(ui->btCreate, &QPushButton::clicked, this, &TfmCreateScript::btCreateClick);
    connect(ui->btFolder, &QToolButton::clicked, this, &TfmCreateScript::btFolderClick);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &QDialog::close);
    FormCreate();
}

TfmCreateScript::~TfmCreateScript() = default;

void TfmCreateScript::FormCreate()
{
    setLanguageTexts();
    ui->edFolder->setText(m_context.settings.CurrentEditInitDir.isEmpty() ? QDir::homePath()
                                                                          : m_context.settings.CurrentEditInitDir);
    ui->meCreate->clear();
    ui->meCreate->setVisible(false);
    for (const QString &type : assemblyTypes(m_project.typeBoxText))
        appendProjectFiles(type);
    ui->meCreate->moveCursor(QTextCursor::Start);
    ui->meCreate->setVisible(true);
}

void TfmCreateScript::setLanguageTexts()
{
    const bool slovene = m_context.texts.slovene;
    auto say = [slovene](const char *english, const char *sloveneText) {
        return QString::fromUtf8(slovene ? sloveneText : english);
    };
    setWindowTitle(say("CREATE SCRIPT", "KREIRANJE SKRIPTE"));
    ui->laName->setText(say("Script Name:", "Ime skripte:"));
    ui->btCreate->setText(say("&Generate Script", "Generiraj skripto"));
    ui->SpeedButton1->setText(say("Exit", "Izhod"));
    m_texts->nizDef = say("DEFINE SCRIPT NAME!", "Definiraj ime skripte!");
    m_texts->nizPrep = say("SCRIPT IS PREPARED", "Skripta je pripravljena");
}

void TfmCreateScript::appendProjectFiles(const QString &type)
{
    if (!m_project.filesOfType)
        return;
    for (const QString &path : m_project.filesOfType(type)) {
        try {
            for (const QString &line : readTextFile(path).lines)
                ui->meCreate->appendPlainText(line);
            ui->meCreate->appendPlainText(QStringLiteral("/"));
        } catch (const std::runtime_error &error) {
            showError(QString::fromUtf8(error.what()), {}, this);
        }
    }
}

void TfmCreateScript::btFolderClick()
{
    const QString folder = askFolder(ui->btFolder->toolTip(), ui->edFolder->text(), this);
    if (!folder.isEmpty())
        ui->edFolder->setText(folder);
}

void TfmCreateScript::btCreateClick()
{
    if (ui->edName->text().isEmpty()) {
        showInformation(m_texts->nizDef, {}, this);
        return;
    }
    TextFileContent script;
    const QString text = ui->meCreate->toPlainText();
    script.lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    try {
        writeTextFile(joinPath(ui->edFolder->text(), ui->edName->text() + QStringLiteral(".SQL")), script);
    } catch (const std::runtime_error &error) {
        showError(QString::fromUtf8(error.what()), {}, this);
        return;
    }
    showInformation(m_texts->nizPrep, {}, this);
}
