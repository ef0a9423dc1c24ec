#pragma once
#include <QDialog>
#include <QTimer>

#include <memory>

namespace oracle {
class TOracleSession;
}
namespace quvo {
class LogonHost;
}
namespace Ui {
class TfmConnect;
}

// The one logon dialog: of the shared session (from the main window's logon chain) and
// of a work sheet's own session. The caller sets doaOracle and connForm and shows it
// modally; it closes itself after an accepted logon.
class TfmConnect : public QDialog {
    Q_OBJECT

public:
    explicit TfmConnect(quvo::LogonHost &host, QWidget *parent = nullptr);
    ~TfmConnect() override;

    // The session to log on.
    oracle::TOracleSession *doaOracle = nullptr;
    // The window whose caption shows the logon, and (for a work sheet) its base caption.
    QWidget *connForm = nullptr;
    QString connFormCaption;

    // Logs on by itself a second after it is shown.
    void setAutomatic(bool automatic);
    // Saves the login data after a successful logon.
    void setSaveLoginData(bool save) { FSaveLoginData = save; }
    // Exit was pressed in the main session's dialog: the program is ending.
    bool programExitRequested() const { return m_programExitRequested; }
    // The automatic logon failed with nobody to correct it (no desktop): the dialog
    // closed itself.
    bool unattendedLogonFailed() const { return m_unattendedLogonFailed; }

    QTimer tiAuto;

public slots:
    void btConnectClick();
    void btExitClick();
    void tiAutoTimer();

protected:
    bool event(QEvent *event) override;

private:
    void FormCreate();
    void FormActivate();
    void fillDatabases();
    bool isMainSession() const;
    bool connectSession(const QString &alias);
    QString administratorRefusal();
    void acceptLogon(const QString &database);
    void saveLogon(const QString &database);
    void showLogonOnCaptions(const QString &database);
    void saveLoginData(const QString &database);

    std::unique_ptr<Ui::TfmConnect> ui;
    quvo::LogonHost &m_host;
    QString napakaConn;
    QString m_emptyPasswordOrDatabase;
    // The server the main window names when no alias of the list is equal to it.
    QString m_unlistedServer;
    bool FSaveLoginData = false;
    bool m_programExitRequested = false;
    bool m_unattendedLogonFailed = false;
    bool m_centred = false;
};
