#pragma once
// The script window "WorkSheet-SCRIPT": a text of many statements separated by "/" lines, run
// one at a time on the main session (the statement at the caret, a selection, or all from the
// caret on). Queries show in a grid, other statements' server output or "Done" in the result
// memo. The batch runs a statement file through it and keeps the memo as a result file.
#include "app/mainOps.h"
#include "app/windowContext.h"
#include "common/textFile.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <memory>

namespace oracle {
class TDBMS_Output;
class TOracleDataSet;
class TOracleDataSetModel;
}  // namespace oracle

namespace Ui {
class TfmSQLPart;
}

// What an automatic run ended with, handed to its opener when the window closes.
struct SqlPartOutcome {
    bool failed = false;  // the statement file or the result file could not be used
};

Q_DECLARE_METATYPE(SqlPartOutcome)

class TfmSQLPart : public QMainWindow, public quvo::TransactionHolder {
    Q_OBJECT
public:
    explicit TfmSQLPart(const quvo::WindowContext &context, QWidget *parent = nullptr);
    ~TfmSQLPart() override;

    // Set by the batch before the window is shown.
    bool pAuto = false;
    QString pFile;
    QString pShraniFile;
    // The report header's lines the result file starts with.
    std::function<QStringList()> reportHeader;

    bool jeVTransakciji(const QString &database) const override;
    oracle::TOracleDataSet *resultDataSet() const { return quDyn; }

signals:
    void closed(const SqlPartOutcome &outcome);

public slots:
    void spExeClick();
    void mmExecuteClick();
    void spBackClick();
    void spNextClick();
    void spAllClick();
    void spShraniVTextClick();
    void spEditClick();
    void spClearMemoClick();
    void mmLoadClick();
    void mmSaveAsClick();
    void mmNewClick();
    void btCommitClick();
    void btRollbackClick();
    void tiStartTimer();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void setLanguageTexts();
    void connectControls();
    void loadStatementFile(const QString &path);
    void executeCurrentStatement();
    void runStatement(const QString &statement);
    void selectCurrentStatement();
    void selectStatementAround(int caret);
    bool moveToStatement(int direction);
    void mePartDblClick();
    void setEditMode(bool on);
    void setTransactionButtons(bool on);
    void dsDynDataChange();
    void oNavigatorClick(int button);
    void rememberPartFile(const QString &path);
    void saveResultFile();
    bool endTransactionAtClose();
    void cancelEdit();
    void appendResult(QStringList lines);
    const QString &partText();
    bool guarded(const std::function<void()> &action);

    std::unique_ptr<Ui::TfmSQLPart> ui;
    const quvo::WindowContext m_context;
    oracle::TOracleDataSet *quDyn = nullptr;
    oracle::TOracleDataSetModel *m_gridModel = nullptr;
    oracle::TDBMS_Output *m_serverOutput = nullptr;
    QTimer tiStart;
    QElapsedTimer m_eventsProcessed;  // when a run of all statements last let events in
    bool m_startQueued = false;
    bool m_failed = false;
    bool m_resultSetOpened = false;
    bool lIzvediVse = false;
    int lLastPoz = -1;
    QString nizClear;
    QString nizCommit;
    QString nizEnd;
    quvo::TextFileContent m_fileForm;  // how the loaded statement file was stored
    // An automatic run's result file as its lines come, in UTF-8 with CR LF; the lines
    // themselves only for a memo that a person sees at the run's end.
    QByteArray m_autoResult;
    QStringList m_autoResultLines;
    bool m_keepResultLines = false;
    QString m_partText;
    bool m_partTextValid = false;
};
