#pragma once
// The validation window: runs the server's structure validation on the tables of an owner
// that match a filter and shows the rows the server listed as damaged (tableValidation.h).
#include "app/windowContext.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace oracle {
class TOracleDataSet;
class TOracleDataSetModel;
}  // namespace oracle

namespace Ui {
class TfmValiStru;
}

namespace quvo {

class TfmValiStru : public QWidget {
    Q_OBJECT
public:
    explicit TfmValiStru(const WindowContext &context, QWidget *parent = nullptr);
    ~TfmValiStru() override;

    // Automatic mode (the batch): the window closes itself after a walk without damaged rows
    // and without errors.
    bool pAuto = false;
    // The batch starts the walk through it: Refresh and Analyze all, half a second after.
    QTimer tiStart;

    void btRefreshClick();
    void btAnalClick();
    void btAnalAllClick();
    void btCancelClick();
    bool walking() const { return m_walking; }
    // Tables whose validation failed (not counting damaged rows) since the last walk began.
    int failedTables() const { return m_failed; }

signals:
    // A walk (or one table's validation) ended: `clean` when the server listed no damaged rows
    // and validated every table.
    void walkFinished(bool clean);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void applyLanguage();
    void validateTable(const QString &table);
    void keepLive();
    void showInvalidRows();
    void tiStartTimer();
    void btRepairClick();
    bool ownerAccepted();

    std::unique_ptr<Ui::TfmValiStru> ui;
    WindowContext m_context;
    oracle::TOracleDataSet *quTables = nullptr;
    oracle::TOracleDataSet *quNapake = nullptr;
    oracle::TOracleDataSetModel *m_tablesModel = nullptr;
    oracle::TOracleDataSetModel *m_rowsModel = nullptr;
    QString nizKonec;
    bool pKonec = false;
    bool m_walking = false;
    bool m_closeAfterWalk = false;
    int m_failed = 0;
    QElapsedTimer m_sinceEvents;
};

}  // namespace quvo
