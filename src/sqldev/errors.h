#pragma once
// The invalid-objects window: one owner's PL/SQL objects and views, only the invalid ones in
// the order they recompile in or all of them; each or all recompiled, the owner's compile
// errors shown, an object dropped on request.
#include "app/windowContext.h"
#include "sqldev/objectList.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class TfmErrors;
}

namespace oracle {
class TOracleDataSet;
class TOracleDataSetModel;
}  // namespace oracle

class TfmErrors : public QWidget {
    Q_OBJECT
public:
    explicit TfmErrors(const quvo::WindowContext &context, QWidget *parent = nullptr);
    ~TfmErrors() override;

    void setOwner(const QString &owner);
    // Rows of the list shown now.
    int listedCount() const;
    // Whether the last compiled object is still invalid.
    bool lNapaka = false;
    bool running() const { return m_running; }

public slots:
    void tbInvalidClick();
    void tbSPClick();
    void tbErrorsClick();
    void tbCompileClick();
    void tbCompileAllClick();
    void rbTypeClick();
    void btRefreshClick();
    void btDropObjectClick();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    struct Texts;
    struct ListedObject {
        QString owner;
        QString name;
        QString type;
    };

    void FormCreate();
    void setLanguageTexts();
    void connectControls();
    void openObjectList(const QString &stat);
    quvo::ObjectOrder chosenOrder() const;
    void openList(const QString &stat, const QString &namePattern, quvo::ObjectOrder order);
    bool allObjectsView() const;
    bool currentObject(ListedObject &object) const;
    void compileObject(const ListedObject &object);
    void compileAllRows();
    void showErrorText();
    void showErrorColumns();
    void setRunning(bool running);

    bool guarded(const std::function<void()> &action);

    std::unique_ptr<Ui::TfmErrors> ui;
    std::unique_ptr<Texts> m_texts;
    const quvo::WindowContext m_context;
    oracle::TOracleDataSet *quInvalid = nullptr;
    oracle::TOracleDataSet *quErrors = nullptr;
    bool m_running = false;
};
