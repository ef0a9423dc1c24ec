#pragma once
// The analyze window: shows, starts and stops the daily statistics job of the utility schema.
#include "admin/serverJobs.h"
#include "app/windowContext.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class TfmAly;
}

namespace quvo {

// The window's messages in the language of its creation.
struct AlyTexts {
    QString nizStartGrant;
    QString nizKillUser;
    QString nizKillMess;
    QString nizKillJobYes;
    QString nizKillJobNo;
    QString nizStartError;
};
AlyTexts alyTexts(bool slovene, const QString &logonUser);

class TfmAly : public QWidget {
    Q_OBJECT
public:
    explicit TfmAly(const WindowContext &context, QWidget *parent = nullptr);
    ~TfmAly() override;

    static const QString kStartQuestion;

public slots:
    void refreshJobState();
    void btStartClick();
    void btStopJobClick();

private:
    bool guarded(const std::function<void()> &action);
    void applyLanguage();
    void showJob(const QStringList &values);

    std::unique_ptr<Ui::TfmAly> ui;
    WindowContext m_context;
    ServerJobs m_jobs;
    AlyTexts m_texts;
};

}  // namespace quvo
