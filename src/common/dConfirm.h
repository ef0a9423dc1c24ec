#pragma once
// The prompt for the actor's surname and name and a reason before a server job is started
// or stopped or a session is killed; the answer goes into the job action log.
#include <QDialog>
#include <QString>

#include <memory>

class QKeyEvent;

namespace Ui {
class TdlgConfirm;
}

namespace quvo {

struct TConfirmOutput {
    QString SurnameName;
    QString Reason;
    bool Confirm = false;
};

class TdlgConfirm : public QDialog {
    Q_OBJECT
public:
    explicit TdlgConfirm(bool neededReason, QWidget *parent = nullptr);
    ~TdlgConfirm() override;

    // Asks through the dialog service, so tests and unattended runs answer it; the texts
    // come back also after Cancel.
    static TConfirmOutput GetConfirmation(bool ANeededReason);

    QString surnameName() const;
    QString reason() const;

public slots:
    // OK needs a name and, when a reason is needed, a reason; a single blank counts.
    void CanConfirm();

protected:
    // Neither Enter nor Escape closes the prompt: only its buttons and the title bar do.
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::unique_ptr<Ui::TdlgConfirm> ui;
    bool FNeededReason = false;
};

}  // namespace quvo
