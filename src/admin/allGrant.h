#pragma once
// The grant window: grants or revokes rights on all matching objects of one schema. The work
// is one block on the server (grantRights.h).
#include "admin/grantRights.h"
#include "app/windowContext.h"

#include <QTimer>
#include <QWidget>

#include <memory>

namespace Ui {
class TfmGrantAll;
}

namespace quvo {

class TfmGrantAll : public QWidget {
    Q_OBJECT
public:
    TfmGrantAll(const WindowContext &context, QWidget *parent = nullptr);
    ~TfmGrantAll() override;

    // Automatic mode (the batch): Start runs once shortly after the window shows, then the
    // window closes whatever the result.
    bool pAuto = false;

    void btGranteeClick();
    const admin::GrantOutcome &lastOutcome() const { return m_outcome; }

signals:
    void closed(const quvo::admin::GrantOutcome &outcome);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void applyLanguage();
    admin::GrantRequest request() const;
    void showResult(const admin::GrantOutcome &outcome);
    void setErrorMemoShown(bool shown);
    void tiAutoTimer();

    std::unique_ptr<Ui::TfmGrantAll> ui;
    WindowContext m_context;
    admin::GrantOutcome m_outcome;
    QTimer tiAuto;
};

}  // namespace quvo
