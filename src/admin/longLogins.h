#pragma once
// The long-logins window: the database sessions that logged on before a given moment.
#include "app/windowContext.h"

#include <QWidget>

#include <memory>

namespace oracle {
class TOracleDataSet;
class TOracleDataSetModel;
class TOracleSession;
}  // namespace oracle

namespace Ui {
class TfmLongLogins;
}

namespace quvo {

class TfmLongLogins : public QWidget {
    Q_OBJECT
public:
    explicit TfmLongLogins(const WindowContext &context, QWidget *parent = nullptr);
    ~TfmLongLogins() override;

    oracle::TOracleDataSet *quLongLogins = nullptr;
    QString nizNepraviDatum;

public slots:
    void btRefreshClick();

private:
    void openFor(const QString &moment);

    std::unique_ptr<Ui::TfmLongLogins> ui;
    WindowContext m_context;
    oracle::TOracleSession &m_session;
    oracle::TOracleDataSetModel *m_model = nullptr;
    QString m_shownMoment;  // the moment the grid shows, empty before the first success
};

}  // namespace quvo
