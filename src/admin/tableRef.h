#pragma once
// The reference window: the tables a table references, or the tables that reference it, for
// an owner and table the caller sets before showing it.
#include "app/windowContext.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TfmRef;
}

namespace quvo {

class TfmRef : public QDialog {
    Q_OBJECT
    // Set by the caller (through the window registry's plain widget, too) before showing.
    Q_PROPERTY(QString currUser MEMBER currUser)
    Q_PROPERTY(QString currTable MEMBER currTable)
public:
    explicit TfmRef(const WindowContext &context, QWidget *parent = nullptr);
    ~TfmRef() override;

    QString currUser;
    QString currTable;

    void btPrikaziClick();
    void btDepClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TfmRef> ui;
    WindowContext m_context;
};

}  // namespace quvo
