#pragma once
// The login-log window: the application's logins and logouts, filtered and optionally summed
// per user or station; logins still marked active are checked against the database's
// sessions and dead ones marked as logged out by force (loginLog.h).
#include "admin/loginLog.h"
#include "app/windowContext.h"

#include <QWidget>

#include <memory>

namespace Ui {
class TfmShowLog;
}

namespace quvo {

class TfmShowLog : public QWidget {
    Q_OBJECT
public:
    explicit TfmShowLog(const WindowContext &context, QWidget *parent = nullptr);
    ~TfmShowLog() override;

    void btShowClick();
    void btCheckClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    QStringList titles() const;
    admin::LoginForm form() const;
    bool listLogins();  // false when the server refused
    void showGrid(const admin::LoginGrid &grid);
    bool isSessionAlive(int row);
    void sgTerminateClick(int row);
    void edDolgoClick();
    QString cell(int row, int column) const;

    std::unique_ptr<Ui::TfmShowLog> ui;
    WindowContext m_context;
    admin::LoginLog m_log;
    QString nNoConnection;
};

}  // namespace quvo
