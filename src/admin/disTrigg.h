#pragma once
// The disabled-triggers window: lists an owner's disabled (or enabled) triggers with their
// bodies and enables or disables the selected one or all listed ones.
#include "app/windowContext.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace oracle {
class TOracleDataSet;
class TOracleDataSetModel;
class TOracleSession;
}  // namespace oracle

namespace Ui {
class TfmDisTrigg;
}

namespace quvo {

class TfmDisTrigg : public QWidget {
    Q_OBJECT
public:
    explicit TfmDisTrigg(const WindowContext &context, QWidget *parent = nullptr);
    ~TfmDisTrigg() override;

    oracle::TOracleDataSet *quTrigg = nullptr;

public slots:
    void FormActivate();
    void btRefreshClick();
    void btEnableClick();
    void btDisableClick();
    void cbShowMemoClick();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool guarded(const std::function<void()> &action);
    void applyLanguage();
    void refresh();
    void alterSelected(const QString &action);
    void alterAllTriggers(const QString &action);
    void alterTrigger(const QString &name, const QString &action);
    QString triggerName(int row) const;
    void showBody();

    std::unique_ptr<Ui::TfmDisTrigg> ui;
    WindowContext m_context;
    oracle::TOracleSession &m_session;
    oracle::TOracleDataSetModel *m_model = nullptr;
    QString m_listedOwner;  // the owner bound at the last Refresh
    bool m_activating = false;
    bool m_activationFailed = false;
};

}  // namespace quvo
