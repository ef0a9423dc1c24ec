#pragma once
// The PL/SQL editor: the text cut into blocks at "/" lines, each block compiled on the main
// session, the compile errors of each block's own unit listed under the text with the caret
// and a mark on each error's place.
#include "app/windowContext.h"
#include "common/textFile.h"
#include "sqldev/editplHistory.h"
#include "sqldev/editplLogic.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class TfmEditPL;
}

class QAbstractButton;
class QAction;
class QMenu;
class QToolButton;
class SqlCodeEditor;

namespace oracle {
class TOracleDataSet;
}
namespace quvo {
class KeyMacroFilter;
}

class TfmEditPL : public QWidget {
    Q_OBJECT
public:
    explicit TfmEditPL(const quvo::WindowContext &context, QWidget *parent = nullptr);
    ~TfmEditPL() override;

    // Set by an opener: the window closes itself after a run that ends "OK".
    bool AutoCompile = false;

    // The errors of the last run (at most 200) and the one shown, from 1.
    const QList<quvo::TNapake> &ListaNapak() const { return m_errors; }
    int stNapak() const { return int(m_errors.size()); }
    int trenutnaNapaka = 1;
    // Whether a compile run is going on.
    bool running() const { return m_running; }

    // Where the substituted text of a run with errors is kept.
    static QString substitutedTextPath();

    // Loads `path` into the editor for openers; history and caption stay as they are. A
    // missing file is reported and gives false.
    bool naloziFile(const QString &path);
    QString CurrentFile;
    QString currFName;
    const quvo::FileHistory &history() const { return m_history; }
    // A text handed over by an opener instead of a file (the structure browser's source).
    void setEditorText(const QString &text);

    // The File page's compare text: 1 when a file was chosen and loaded into it, else 0 (and
    // the compare text is emptied).
    int OpenFile();
    // Puts a macro or template at the caret, its ":?" filled from the clipboard.
    void insertEditorText(bool withLineBreaks, const QString &text);
    bool toolsPanelOpen() const;
    quvo::KeyMacroFilter *keyMacros() const { return m_keyMacros; }

signals:
    // The window closed (its unsaved changes were settled first).
    void closed();

public slots:
    void spCompileClick();
    void spbNazajClick();
    void spbNaprejClick();
    void btCloseErrorScreenClick();
    void spErrorsClick();
    void spLoadClick();
    void spNewClick();
    void spSaveClick();
    void spSaveAsClick();
    void lbHistFileDblClick();
    void miHistFileDeleteClick();
    void spFindEQClick();
    void macroMenuClick(int index);
    // The tools panel.
    void spDataBaseClick();
    void spUtilStructureClick();
    void spUtilTemplateClick();
    void spUtilFileClick();
    void spInsertClick();
    void sgColumnsDblClick(int row);
    void btConstraintsClick();
    void btRefClick();
    void btFindTplClick();
    void meTemplateDblClick();
    void btNewClick();
    void btUpdateClick();
    void btSaveTemplateClick();
    void btCancelClick();
    void btCopyClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Texts;

    void FormCreate();
    void setLanguageTexts();
    void connectControls();
    void setWindowSize();
    void applyEditorFont();

    void compileRun();
    bool compileBlock(const quvo::PlSqlBlock &block);
    void readCompileErrors(const quvo::PlSqlBlock &block, const quvo::CompiledObject &object);
    void endRun(bool blockFailed);
    void showError(int step);
    void markListedErrors();
    void saveSubstitutedText();
    void showEditPositions();
    void findClick(SqlCodeEditor *editor, QToolButton *button);
    void replaceClick();
    void showComparePosition();

    bool guarded(const std::function<void()> &action);
    void restoreAfterFailure();

    // Files and their history.
    void rememberContent();
    // False when the user's answer stops what asked (a Save As dialog cancelled).
    bool askSaveChanges();
    bool saveCurrentFile();
    bool saveFileAs();
    void writeEditorText(const QString &path);
    void showFileCaption();
    QString logonCaption() const;
    void loadFileHistory();
    void addToHistory(const QString &name, const QString &folder);
    void saveHistory();

    // Macros and the tools panel.
    void createMacros();
    void createToolsPanel();
    void connectTools();
    void setToolTexts();
    void openUsers();
    void closeUserLists();
    void openTables();
    void fillColumns();
    void dsTemplateDataChange();
    void limitTemplateText();
    // Editing: only Save ends it; otherwise New, Update and Find are offered again.
    void setTemplateEditing(bool editing);
    QString templateText() const;
    void showTableWindow(const QString &windowClass, const char *ownerField, const char *tableField,
                         const QAbstractButton *button);

    std::unique_ptr<Ui::TfmEditPL> ui;
    std::unique_ptr<Texts> m_texts;
    const quvo::WindowContext m_context;
    QString lastnik;
    QList<quvo::TNapake> m_errors;
    bool m_running = false;
    bool m_closeAfterRun = false;
    QString m_searchText;
    QStringList currCont;  // the text as last loaded or saved
    quvo::TextFileContent m_fileForm;  // how the file was stored
    quvo::FileHistory m_history;
    QAction *miHistFileDelete = nullptr;
    QMenu *pmMacros = nullptr;
    quvo::KeyMacroFilter *m_keyMacros = nullptr;
    // The tools panel's width when open and the window's width without it.
    int SirinaLeft = 480;
    int SirinaAll = 620;
    int pozicijaLeft = 0;
    oracle::TOracleDataSet *quTemplate = nullptr;
    bool m_fillingTemplate = false;
};
