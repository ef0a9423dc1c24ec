#include "admin/beriFile.h"

#include "common/dbAction.h"
#include "common/dialogService.h"
#include "common/textEditorTools.h"
#include "common/textFile.h"
#include "common/windowButtons.h"
#include "oracle/oracleQuery.h"
#include "ui_beriFile.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTextDocument>

namespace quvo {

// Opened with the largest line size: the default of 1,024 fails any longer line although
// the buffer holds 3,000. A read that fails closes the file before the error travels on.
const QString kReadServerFileBlock = QStringLiteral(
    "DECLARE\n"
    "  niz VARCHAR2(3000);\n"
    "  fd UTL_FILE.FILE_TYPE;\n"
    "  lnRetNiz PLS_INTEGER:=0;\n"
    "BEGIN\n"
    "    :retNiz:='';\n"
    "    BEGIN\n"
    "        fd:=utl_file.fOpen(:direktorij,:datoteka,'R',32767);\n"
    "    EXCEPTION\n"
    "      WHEN OTHERS THEN\n"
    "           :retNiz:='NE MOREM ODPRETI DATOTEKE ';\n"
    "          utl_file.fclose(fd);\n"
    "          RETURN;\n"
    "    END;\n"
    "  LOOP\n"
    "    BEGIN\n"
    "       UTL_FILE.GET_LINE(fd,niz);\n"
    "       IF lnRetNiz+length(niz)>=32000 THEN\n"
    "          :retNiz:=:retNiz || chr(13)  || chr(10) || chr(13)  || chr(10) || 'PREVELIKA DATOTEKA';\n"
    "          EXIT;\n"
    "       END if;\n"
    "       :retNiz:=:retNiz|| chr(13)  || chr(10) || niz;\n"
    "       lnRetNiz:=length(:retNiz);\n"
    "    EXCEPTION\n"
    "       WHEN NO_DATA_FOUND THEN     \n"
    "          EXIT;\n"
    "    END;\n"
    "  END loop;\n"
    "  utl_file.fclose(fd);\n"
    "  RETURN;\n"
    "EXCEPTION\n"
    "  WHEN OTHERS THEN\n"
    "    IF utl_file.is_open(fd) THEN\n"
    "      utl_file.fclose(fd);\n"
    "    END IF;\n"
    "    RAISE;\n"
    "END;");

QString serverFileText(const QString &returned)
{
    QString text = returned;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

TfmBeriFile::TfmBeriFile(const WindowContext &context, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfmBeriFile>()), m_context(context),
      m_session(context.session)
{
    ui->setupUi(this);
    WindowButtons::of(this).setDefault(ui->btRead);
    applyLanguage();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    connect(ui->btRead, &QPushButton::clicked, this, &TfmBeriFile::btReadClick);
    connect(ui->btExit, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->tbSave, &QToolButton::clicked, this, &TfmBeriFile::saveText);
    connect(ui->tbCopy, &QToolButton::clicked, ui->meTekst, &QPlainTextEdit::copy);
    connect(ui->tbSelectAll, &QToolButton::clicked, ui->meTekst, &QPlainTextEdit::selectAll);
    connect(ui->tbFind, &QToolButton::clicked, this, &TfmBeriFile::findText);
    readFolder();
}

TfmBeriFile::~TfmBeriFile() = default;

void TfmBeriFile::applyLanguage()
{
    if (!m_context.texts.slovene)
        return;
    setWindowTitle(QStringLiteral("Prikaži Oracle datoteko"));
    ui->laDir->setText(QStringLiteral("Direktorij"));
    ui->laFileName->setText(QStringLiteral("Datoteka"));
    ui->btRead->setText(QStringLiteral("&Beri"));
    ui->btExit->setText(QStringLiteral("&Konec"));
    ui->tbSave->setText(m_context.texts.nizSave);
    setSloveneEditorToolBar(this, QStringLiteral("tb"));
}

bool TfmBeriFile::guarded(const std::function<void()> &action)
{
    return runDbAction(m_session, action);
}

void TfmBeriFile::readFolder()
{
    guarded([this] {
        oracle::TOracleQuery quBeriPot;
        quBeriPot.SetSession(&m_session);
        quBeriPot.SQL.SetText(QStringLiteral("begin\n  :retPot:=zelk.pckOsnUtil.getPot;\nend;"));
        quBeriPot.DeclareVariable(QStringLiteral("retPot"), oracle::otString);
        quBeriPot.Execute();
        ui->edPath->setText(quBeriPot.GetVariable(QStringLiteral("retPot")).toString());
    });
}

void TfmBeriFile::btReadClick()
{
    guarded([this] {
        oracle::TOracleQuery quBeri;
        quBeri.SetSession(&m_session);
        quBeri.SQL.SetText(kReadServerFileBlock);
        for (const char *name : {"direktorij", "datoteka", "retNiz"})
            quBeri.DeclareVariable(QString::fromLatin1(name), oracle::otString);
        quBeri.SetVariable(QStringLiteral("direktorij"), ui->edPath->text());
        quBeri.SetVariable(QStringLiteral("datoteka"), ui->edFileName->text());
        quBeri.Execute();
        ui->meTekst->setPlainText(
            serverFileText(quBeri.GetVariable(QStringLiteral("retNiz")).toString()));
    });
}

void TfmBeriFile::saveText()
{
    const QString path =
        askSaveFile(ui->tbSave->text(), ui->edFileName->text(), QStringLiteral("*.*"), this);
    if (path.isEmpty())
        return;
    TextFileContent content = splitLines(ui->meTekst->toPlainText());
    content.encoding = TextEncoding::Utf8;
    try {
        writeTextFile(path, content);
    } catch (const std::exception &error) {
        showError(QString::fromStdString(error.what()), {}, this);
    }
}

// Finds the next place of the text, from the start again once the end is passed.
void TfmBeriFile::findText()
{
    QString wanted = m_lastFind;
    if (!askText(ui->tbFind->text(), ui->tbFind->text(), wanted, this) || wanted.isEmpty())
        return;
    m_lastFind = wanted;
    if (ui->meTekst->find(wanted))
        return;
    ui->meTekst->moveCursor(QTextCursor::Start);
    ui->meTekst->find(wanted);
}

}  // namespace quvo
