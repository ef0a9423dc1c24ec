#pragma once
// The index clean-up window: lists the indexes that back no key of their owner, filtered by
// owner, index and table name, and drops all listed ones in one go.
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
class TfmSQLUtl;
}

namespace quvo {

class TfmSQLUtl : public QWidget {
    Q_OBJECT
public:
    explicit TfmSQLUtl(const WindowContext &context, QWidget *parent = nullptr);
    ~TfmSQLUtl() override;

    oracle::TOracleDataSet *quDropIndexes = nullptr;

public slots:
    void mmDropIndexesClick();
    void btRefreshClick();
    void btDropClick();

private:
    bool guarded(const std::function<void()> &action);

    std::unique_ptr<Ui::TfmSQLUtl> ui;
    WindowContext m_context;
    oracle::TOracleSession &m_session;
    oracle::TOracleDataSetModel *m_model = nullptr;
};

}  // namespace quvo
