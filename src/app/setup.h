#pragma once
#include <QDialog>
#include <QTimer>

#include <memory>

class QAction;
class QMenuBar;
class TfmMain;
namespace quvo {
struct LogonPasswords;
}

namespace Ui {
class TFmSetup;
}

// The settings window: shows the main window's settings, applies edits to them
// and writes them all to MONITOR.INI at once. Its special page edits the Oracle
// version override on the server.
class TFmSetup : public QDialog {
    Q_OBJECT

public:
    // `passwords` are the main window's logon passwords, which the window shows and edits.
    TFmSetup(TfmMain &main, quvo::LogonPasswords &passwords, QWidget *parent = nullptr);
    ~TFmSetup() override;

    // Set by the tool bar's one-click save: the unchanged fields are written
    // shortly after the window shows, and it closes.
    bool autoSave = false;

    QTimer tiAutoSave;

    template <typename T> T *control(const char *name) const
    {
        return findChild<T *>(QLatin1String(name));
    }

public slots:
    void btChangeParamClick();
    void btSaveToDiskClick();
    void mmSaveClick();
    void btExitClick();
    void mmExitClick();
    void cbSmallClick();
    void edDescExit();
    void tiAutoSaveTimer();
    void mmParamsClick();
    void mmSpecialClick();
    void sysSysSaveClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void FormActivate();
    void createMenu();
    void setLanguageTexts();
    void fillControls();
    void fillSecretFields();
    bool applySettings();
    void saveSecrets();
    void save();
    void saveSysParameter(const QString &name, const QString &value, const QString &description);

    std::unique_ptr<Ui::TFmSetup> ui;
    TfmMain &m_main;
    quvo::LogonPasswords &m_passwords;
    QMenuBar *m_menuBar = nullptr;
    QAction *mmFile = nullptr;
    QAction *mmSave = nullptr;
    QAction *mmParams = nullptr;
    QAction *mmShortcutsMacros = nullptr;
    QAction *mmShortCuts = nullptr;
    QAction *mmMacros = nullptr;
    QAction *mmSpecial = nullptr;
    QAction *mmExit = nullptr;

    QString trenUser;
    QString nizTrenDir, nizTrenDat, nizShortcuts, nizMacro, nizMcrOK, nizMcrErr, nizErrNiTabele,
        nizTabNOK;
};
