#pragma once
// The project window: the PL/SQL files of a named project kept on the server, with folders
// written as aliases of the project "DIRECTORY"; files added from disk, opened in the PL/SQL
// editor, compiled one by one or all in the list's order, searched for a text, and gathered
// into one script.
#include "app/windowContext.h"
#include "common/paths.h"
#include "sqldev/projectLogic.h"
#include "sqldev/toolWindowOpener.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class TfmProject;
}

namespace oracle {
class TOracleDataSet;
}

namespace quvo {
class TDBFieldEdits;
class TextFilesAhead;
}

class QEventLoop;
class TfmEditPL;

class TfmProject : public QWidget {
    Q_OBJECT
public:
    TfmProject(const quvo::WindowContext &context, quvo::ToolWindowOpener openWindow, QWidget *parent = nullptr);
    ~TfmProject() override;

    QString pretvoriDirektorij(const QString &dirName) const { return dirBuf.pretvoriDirektorij(dirName); }
    QString activeFile() const { return m_activeFile; }
    // Set when the editor the search waits for has closed.
    bool nadaljuj = true;
    // Whether compile-all or the search is going on.
    bool running() const { return m_running; }

public slots:
    void cbActiveProjectChange();
    void cbTypeChange();
    void openProjectFiles();
    void tbInsertClick();
    void tbDeleteClick();
    void btCompileClick();
    void btCompileAllClick();
    void tbEditPLClick();
    void BitBtn1Click();
    void Findpath1Click();
    void tbNotCompiledClick();
    void tbGrantsClick();
    void tbVersionClick();
    void tbCreateScriptClick();
    void dbgProjectCellClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct Texts;

    void createDataSets();
    void FormCreate();
    void setLanguageTexts();
    void connectControls();
    void fillProjects();
    void loadDirectoryAliases();
    bool isDirectoryProject() const;

    void setActiveFile();
    TfmEditPL *openInEditor(bool compile);
    QString currentField(const QString &field);
    void onNewRecord();
    void beforePost();
    void applyAndCommit();
    void postGridRow();
    void insertChosenFile(const QString &path);

    int compileAllFrom(int recNo, QStringList &failures);
    bool compileFile(quvo::TextFilesAhead &files, int index, QStringList &failures);
    void searchFiles();
    bool searchRow();
    void waitForEditor(TfmEditPL *editor);
    QStringList filesForAssembly(const QString &type);

    void setRunning(bool running);
    bool guarded(const std::function<void()> &action);
    void cancelPendingRows();

    std::unique_ptr<Ui::TfmProject> ui;
    std::unique_ptr<Texts> m_texts;
    const quvo::WindowContext m_context;
    quvo::ToolWindowOpener m_openWindow;
    oracle::TOracleDataSet *quQUVO_PL = nullptr;
    quvo::TDBFieldEdits *m_commentEdit = nullptr;
    quvo::DirectoryAliases dirBuf;
    QString m_activeFile;
    bool m_running = false;
    bool m_searching = false;
    bool m_closeRequested = false;
    QPointer<QEventLoop> m_editorWait;
    // Folders read once during compile-all, the search and script assembly, and the settings
    // folder that relative file folders start from, found once for them.
    std::unique_ptr<quvo::CaseInsensitivePathFinder> m_runFinder;
    QString m_runBaseFolder;
};
