#pragma once
// The replace-procedure generator: lists the columns that hold a table's key value (the
// foreign keys on its primary key and same-named columns of further owners), lets the user
// remove and add columns, keeps those changes in a replace list file per table and writes
// the block that changes one key value in all of them.
#include "admin/replaceList.h"
#include "app/windowContext.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace oracle {
class TOracleSession;
}

namespace Ui {
class TfmGenReplProc;
}

namespace quvo {

class TfmGenReplProc : public QWidget {
    Q_OBJECT
public:
    explicit TfmGenReplProc(const WindowContext &context, QWidget *parent = nullptr);
    ~TfmGenReplProc() override;

    QList<ColumnRef> aIzbMinus;  // removed by hand
    QList<ColumnRef> aIzbPlus;   // added by hand
    QList<ColumnRef> aIzbvse;    // updated by the block; an empty owner counts as deleted

    // The folder of the replace lists and blocks, made on first use.
    QString replaceFolder() const;
    QString replaceFile(const QString &extension) const;

public slots:
    void edTabelaChange();
    void edTabelaExit();
    void loadPrimaryKey();
    void btRefreshClick();
    void spDeleteClick();
    void spInsertClick();
    void spSaveInsertClick();
    void spSaveClick();
    void btDodatClick();
    void spPrenosClick();
    void btPripraviProcClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool guarded(const std::function<void()> &action);
    void applyLanguage();
    void showList();
    bool accepted(const QString &owner, const QString &table, const QString &type,
                  const QString &precision) const;
    void loadReplaceList();
    void setInserting(bool inserting);

    std::unique_ptr<Ui::TfmGenReplProc> ui;
    WindowContext m_context;
    oracle::TOracleSession &m_session;
};

}  // namespace quvo
