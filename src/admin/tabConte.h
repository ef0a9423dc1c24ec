#pragma once
// The table-content window: a table's primary key, indexes, foreign keys, unique and check
// constraints and triggers as one tree, for the owner and table the caller sets.
#include "app/windowContext.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TfmTableContent;
}

namespace quvo {

class TfmTableContent : public QDialog {
    Q_OBJECT
    // Set by the caller (through the window registry's plain widget, too) before showing.
    Q_PROPERTY(QString cUpor MEMBER cUpor)
    Q_PROPERTY(QString cTabela MEMBER cTabela)
public:
    explicit TfmTableContent(const WindowContext &context, QWidget *parent = nullptr);
    ~TfmTableContent() override;

    QString cUpor;
    QString cTabela;
    // A database link's name; empty for the own database.
    void setDatabaseLink(const QString &link);

    void fillTree();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TfmTableContent> ui;
    WindowContext m_context;
    QString cDBL;
};

}  // namespace quvo
