#pragma once
// The system report window: runs the report of systemReport.h and shows each check's verdict.
#include "admin/systemReport.h"
#include "app/windowContext.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class TfmMain;

namespace Ui {
class TfmSysCheck;
}

namespace quvo {

class TfmSysCheck : public QWidget, private SystemReportObserver {
    Q_OBJECT
public:
    // `reportHeader` gives the lines both files start with; `platform` the machine's file
    // systems (the local one when null).
    TfmSysCheck(const WindowContext &context, std::function<QStringList()> reportHeader,
                std::shared_ptr<const SystemPlatform> platform = {}, QWidget *parent = nullptr);
    ~TfmSysCheck() override;

    // Automatic mode (the batch): the report runs once, shortly after the window shows.
    bool pAuto = false;

    void setReportNames(const QString &report, const QString &backup);
    void btSistemClick();
    void btKonecClick();
    // The files the last finished run wrote.
    const SystemReportFiles &lastFiles() const { return m_files; }

signals:
    // A run of the report ended; `failed` when it could not be built or written (not when its
    // checks found faults: those are what the report is for).
    void reportEnded(bool failed);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void tiStartTimer();
    void buildSystemReport(const QString &reportName, const QString &backupName);
    bool reportNamesGiven();
    void setStatusLabel(QLabel *label, const QColor &colour, const QString &text = {});
    QLabel *titleLabel(ReportCheck check) const;
    QLabel *verdictLabel(ReportCheck check) const;

    void checkStarted(ReportCheck check) override;
    void checkFinished(ReportCheck check) override;
    void verdict(ReportCheck check, const QString &text, bool failed) override;
    void backupVerdict(const QString &text, bool failed) override;
    void counting(const QString &table) override;
    void finished(bool failed) override;

    std::unique_ptr<Ui::TfmSysCheck> ui;
    WindowContext m_context;
    std::function<QStringList()> m_reportHeader;
    std::shared_ptr<const SystemPlatform> m_platform;
    SystemReportFiles m_files;
    QTimer tiStart;
    bool m_autoRunDone = false;
};

// Makes the main window's "Oracle-view" entry open the window.
void registerSystemReportWindow(TfmMain &main);

}  // namespace quvo
