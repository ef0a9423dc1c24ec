#pragma once
// The structure-compare window: takes a snapshot of a schema's structure into a structure file
// and lists what an installation's structure lacks against a reference, with a difference
// report. The comparison itself lives in structureCompare.h.
#include "admin/structureCompare.h"
#include "app/windowContext.h"

#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <memory>

class QPlainTextEdit;
class QLineEdit;
class TfmMain;

namespace Ui {
class TfmCmpStru;
}

namespace quvo {

// What the window hands back when it closes.
struct CompareOutcome {
    bool failed = false;       // an automatic run stopped at an error
    bool differences = false;  // pNapake
};

class TfmCmpStru : public QMainWindow {
    Q_OBJECT
public:
    // `reportHeader` gives the lines that open a difference report (the main window's header).
    TfmCmpStru(const WindowContext &context, std::function<QStringList()> reportHeader,
               QWidget *parent = nullptr);
    ~TfmCmpStru() override;

    bool pAuto = false;
    bool pNapake = false;
    QString pShraniDir;

    // The full names the automatic run reads the reference from and writes the snapshot to.
    void setSourceFile(const QString &path);
    void setCurrentFile(const QString &path);

    void btCreateScriptClick();
    void spSaveClick();
    void btSourceSearchClick();
    void btDestSearchClick();
    // False when a text was too short to compare.
    bool btCompareClick();
    void btSaveDiffClick();

    const admin::StructureComparison &lastComparison() const { return m_comparison; }

signals:
    void closed(const quvo::CompareOutcome &outcome);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    enum class Page { Build, Compare, Source, Current };
    void applyLanguage();
    void connectControls();
    void connectEditorBar(const QString &prefix, QPlainTextEdit *editor);
    void showPage(Page page);
    void closePages();
    bool guarded(const std::function<void()> &action);
    QString buildStructure();
    void loadStructure(QLineEdit *fullName, QLineEdit *shownName, QPlainTextEdit *editor);
    QString chooseFolder() const;
    void rememberFolder(const QString &path);
    void showDifferences();
    void showSelectedDifference();
    void saveEditor(QPlainTextEdit *editor);
    void tiStartTimer();
    bool runAutomatic();

    std::unique_ptr<Ui::TfmCmpStru> ui;
    WindowContext m_context;
    std::function<QStringList()> m_reportHeader;
    admin::StructureComparison m_comparison;
    QTimer tiStart;
    bool m_started = false;
    bool m_failed = false;

    // Language texts.
    QString nizCrSrc, nizSrc, nizDest, nizEmpSrc, nizEmpDest, nizCr, nizPrep, nizCmp, nizNeObstaja,
        nizNiEnako, nizNiNapak, nizToMuch;
};

// Makes the main window's "Compare" entry open the window; reports start with the main
// window's report header.
void registerStructureCompareWindow(TfmMain &main);

}  // namespace quvo
