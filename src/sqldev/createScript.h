#pragma once
// Script assembly: the files of the active project, type by type in the list's order, each
// followed by a "/" line, gathered into one script that the runner and the PL/SQL editor cut at
// its "/" lines, and saved under a name in a chosen folder.
#include "app/windowContext.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

namespace Ui {
class TfmCreateScript;
}

class TfmCreateScript : public QDialog {
    Q_OBJECT
public:
    // The project window's side: its type box's text, and the files of the active project of
    // one type that take part in runs (its list then shows that type).
    struct ProjectFiles {
        QString typeBoxText;
        std::function<QStringList(const QString &type)> filesOfType;
    };

    TfmCreateScript(const quvo::WindowContext &context, ProjectFiles project, QWidget *parent = nullptr);
    ~TfmCreateScript() override;

public slots:
    void btCreateClick();

private:
    struct Texts;
    void FormCreate();
    void setLanguageTexts();
    void appendProjectFiles(const QString &type);
    void btFolderClick();

    std::unique_ptr<Ui::TfmCreateScript> ui;
    std::unique_ptr<Texts> m_texts;
    const quvo::WindowContext m_context;
    ProjectFiles m_project;
};
