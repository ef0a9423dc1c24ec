#pragma once
// The system parameters window: the parameter definitions (partner SETUP), copying them to a
// partner, and a partner's values checked against each definition's type and choices.
#include "app/windowContext.h"
#include "oracle/oracleDataSet.h"
#include "oracle/oracleNavigator.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace oracle {

class TOracleDataSetModel;
}  // namespace oracle

namespace Ui {
class TfmSistemskiParametri;
}

namespace quvo {

class TDBFieldEdits;

class TfmSistemskiParametri : public QWidget {
    Q_OBJECT
public:
    explicit TfmSistemskiParametri(const WindowContext &context, QWidget *parent = nullptr);
    ~TfmSistemskiParametri() override;

    oracle::TOracleDataSet *quSisPar = nullptr;

    // Shows a message for each check the value fails; true when it passes them all.
    bool checkParameterValue(const QString &value);

public slots:
    void btOsveziClick();
    void btVnosOsveziClick();
    void btNovPartnerClick();
    void showValueEditors();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool guarded(const std::function<void()> &action);
    void showError(const QString &message);
    void reopen(const QString &partner, const QString &filter);
    bool beforeNavigate(QWidget *page, oracle::TNavigateBtn button);
    void afterNavigate(oracle::TNavigateBtn button);
    bool valuesPass();
    void fillNewDefinition();
    QString currentText(const char *field);

    std::unique_ptr<Ui::TfmSistemskiParametri> ui;
    WindowContext m_context;
    oracle::TOracleDataSetModel *m_model = nullptr;
    TDBFieldEdits *m_edits = nullptr;
};

}  // namespace quvo
