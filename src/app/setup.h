#pragma once
#include "common/macroFile.h"
#include "common/textFile.h"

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
    void mmShortCutsClick();
    void mmMacrosPopUpClick();
    void btReadClick();
    void spNewClick();
    void spDeleteClick();
    void spSaveClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void FormActivate();
    void createMenu();
    void openAtFullSize();
    void setLanguageTexts();
    void fillControls();
    void fillSecretFields();
    bool applySettings();
    void saveSecrets();
    void save();
    void saveSysParameter(const QString &name, const QString &value, const QString &description);

    // The macro pages.
    void connectMacroPages();
    void setMacroGridTitles();
    void fillMacroGrids(const quvo::MacroFileRows &rows);
    quvo::MacroFileRows macroGridRows() const;
    bool confirmSplittingLines(const quvo::MacroFileRows &rows);
    bool onShortcutPage() const;
    void sgMCCurrentChanged();
    void meMacroChange();
    void sgMCRowMoved();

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
    bool m_macrosRead = false;
    bool m_showingBody = false;
    // How the macro file was stored, so that a save keeps its encoding and line ends.
    quvo::TextFileContent m_macroFileForm;
    QString m_macroFilePath;
    QString nizTrenDir, nizTrenDat, nizShortcuts, nizMacro, nizMcrOK, nizMcrErr, nizErrNiTabele,
        nizTabNOK, nizSplitLine;
};
