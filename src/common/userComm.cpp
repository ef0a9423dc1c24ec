#include "common/userComm.h"

#include "common/dialogService.h"
#include "common/paths.h"
#include "common/settingsFolder.h"
#include "ui_userComm.h"

#include <stdexcept>

namespace quvo {

TfmComments::TfmComments(QWidget *parent, const QString &currLanguage,
                         const QString &currCommentsFile, const QString &nizSave,
                         const QString &nizExit)
    : QDialog(parent),
      ui(std::make_unique<Ui::fmComments>()),
      m_path(joinPath(currCommentsFile.isEmpty() ? settingsFolder() : currCommentsFile,
                      QString::fromLatin1(commentsFileName)))
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    connect(ui->spSaveComments, &QToolButton::clicked, this, &TfmComments::spSaveCommentsClick);
    connect(ui->spExit, &QToolButton::clicked, this, &TfmComments::spExitClick);
    setLanguageTexts(currLanguage, nizSave, nizExit);
    loadComments();
    // The window is opened to write in: what is typed at once goes into the memo.
    ui->meComments->setFocus();
}

TfmComments::~TfmComments() = default;

void TfmComments::setLanguageTexts(const QString &currLanguage, const QString &nizSave,
                                   const QString &nizExit)
{
    if (currLanguage != QLatin1String("SLO"))
        return;
    setWindowTitle(QStringLiteral("Uporabniške pripombe"));
    ui->spSaveComments->setText(nizSave);
    ui->spExit->setText(nizExit);
}

void TfmComments::loadComments()
{
    try {
        const TextFileContent content = readTextFile(m_path);
        // A rewrite keeps the form the file was found in.
        m_encoding = content.encoding;
        m_lineEnd = content.lineEnd;
        ui->meComments->setPlainText(content.lines.join(QLatin1Char('\n')));
    } catch (const std::exception &) {
        ui->meComments->clear();
    }
}

void TfmComments::spSaveCommentsClick()
{
    TextFileContent content;
    const QString text = ui->meComments->toPlainText();
    if (!text.isEmpty())
        content.lines = text.split(QLatin1Char('\n'));
    content.encoding = m_encoding;
    content.lineEnd = m_lineEnd;
    content.endsWithLineEnd = true;
    try {
        writeTextFile(m_path, content);
    } catch (const std::exception &error) {
        showError(QString::fromUtf8(error.what()), {}, this);
    }
}

void TfmComments::spExitClick()
{
    close();
}

}  // namespace quvo
