#pragma once
// The pipes window: the application's database pipes (locking and audit servers, hosted
// installations), filtered and sorted, and the removal of one.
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
class TfmPipes;
}

namespace quvo {

class TfmPipes : public QWidget {
    Q_OBJECT
public:
    explicit TfmPipes(const WindowContext &context, QWidget *parent = nullptr);
    ~TfmPipes() override;

    oracle::TOracleDataSet *quPipes = nullptr;
    QString nizNoRights;
    QString nizDeletePipe;

public slots:
    void btRefreshClick();
    void btDeleteClick();

private:
    bool guarded(const std::function<void()> &action);
    void applyLanguage();
    QString sortText() const;

    std::unique_ptr<Ui::TfmPipes> ui;
    WindowContext m_context;
    oracle::TOracleSession &m_session;
    oracle::TOracleDataSetModel *m_model = nullptr;
    QStringList m_pipesLines;
};

}  // namespace quvo
