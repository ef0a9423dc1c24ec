#pragma once
// The PL/SQL structure browser: one owner's procedures, functions, packages, bodies and
// triggers in a tree by type, optionally only those whose source holds a text; the chosen
// unit's source from the dictionary, saved to a file or handed to a new PL/SQL editor with
// a CREATE header ready to compile.
#include "app/windowContext.h"
#include "sqldev/toolWindowOpener.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class TfmplSQLStru;
}

class QTreeWidgetItem;

class TfmplSQLStru : public QWidget {
    Q_OBJECT
public:
    TfmplSQLStru(const quvo::WindowContext &context, quvo::ToolWindowOpener openWindow,
                 QWidget *parent = nullptr);
    ~TfmplSQLStru() override;

public slots:
    void btRefreshClick();
    void tvSQLClick(QTreeWidgetItem *node);
    void spButtonClick();
    void SpeedButton1Click();

private:
    void FormCreate();
    void setLanguageTexts();
    void connectControls();
    void fillOwners();
    void clearTreeChildren();
    void showSource(QTreeWidgetItem *node);
    QStringList unitSourceLines(const QString &name, const QString &type);
    QStringList triggerSourceLines(const QString &name);
    QString owner() const;
    QStringList shownLines() const;
    void findClick();

    bool guarded(const std::function<void()> &action);

    std::unique_ptr<Ui::TfmplSQLStru> ui;
    const quvo::WindowContext m_context;
    quvo::ToolWindowOpener m_openWindow;
    QList<QTreeWidgetItem *> m_topNodes;  // tnProc, tnFunc, tnpack, tnPackB, tnTrigger
    QStringList zacLista;
    QString m_searchText;
};
