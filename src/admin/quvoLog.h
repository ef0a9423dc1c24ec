#pragma once
// The log-file viewer: one month of an application log file from the server, its entries the
// newest first with their descriptions, saved as a text file (applicationLog.h).
#include "admin/applicationLog.h"
#include "app/windowContext.h"

#include <QWidget>

#include <memory>

namespace Ui {
class TfmQuvoLog;
}

namespace quvo {

class TfmQuvoLog : public QWidget {
    Q_OBJECT
public:
    explicit TfmQuvoLog(const WindowContext &context, QWidget *parent = nullptr);
    ~TfmQuvoLog() override;

    // Automatic mode (the batch): the log loads once when the window first shows.
    bool autoStart = false;

    void btRefreshClick();
    void btSaveClick();
    int entryCount() const { return int(m_entries.size()); }

signals:
    // `failed`: the last load could not read the log (the server answered "NOK").
    void closed(bool failed);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void applyLanguage();
    void showLogFolder();
    void showEntries();
    void sgPrikazClick();
    void edTrajaExit();
    QStringList titles() const;

    std::unique_ptr<Ui::TfmQuvoLog> ui;
    WindowContext m_context;
    QVector<admin::LogEntry> m_entries;
    QString nizDecrease;
    bool m_failed = false;
};

}  // namespace quvo
