#pragma once
// The table-size window: the daily job that counts the rows of the watched owners' tables, its
// parameter row, and a report of how the tables grew between two dates.
#include "admin/serverJobs.h"
#include "app/windowContext.h"
#include "oracle/oracleNavigator.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace oracle {
class TOracleDataSet;
}

namespace Ui {
class TFmDolTabel;
}

namespace quvo {

class TDBFieldEdits;

// The window's messages in the language of its creation.
struct DolTabelTexts {
    QString nizStartGrant;
    QString nizKillUser;
    QString nizKillMess;
    QString nizStartJobYN;
    QString nizStartError;
};
DolTabelTexts dolTabelTexts(bool slovene, const QString &logonUser);

class TFmDolTabel : public QWidget {
    Q_OBJECT
public:
    explicit TFmDolTabel(const WindowContext &context, QWidget *parent = nullptr);
    ~TFmDolTabel() override;

    oracle::TOracleDataSet *quParam = nullptr;
    bool p_jobIsRunning = false;
    int iTrenutnaVrsta = 0;

public slots:
    void refreshJobState();
    void btStartClick();
    void btStopClick();
    void btOsveziClick();
    void onParamClick(oracle::TNavigateBtn button);

private:
    bool guarded(const std::function<void()> &action);
    void showError(const QString &message);
    void applyLanguage();
    void showJob(const QStringList &values);
    void fillReport();
    void startReport();
    void showReportLines(const QVector<QStringList> &lines);

    std::unique_ptr<Ui::TFmDolTabel> ui;
    WindowContext m_context;
    ServerJobs m_jobs;
    DolTabelTexts m_texts;
    TDBFieldEdits *m_edits = nullptr;
};

}  // namespace quvo
