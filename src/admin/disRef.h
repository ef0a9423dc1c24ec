#pragma once
// The disabled-references window: lists an owner's disabled foreign keys, shows (or copies)
// the child rows that have no parent row and enables the selected key.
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
class TfmDisRef;
}

namespace quvo {

class TfmDisRef : public QWidget {
    Q_OBJECT
public:
    explicit TfmDisRef(const WindowContext &context, QWidget *parent = nullptr);
    ~TfmDisRef() override;

    oracle::TOracleDataSet *quConsNap = nullptr;
    oracle::TOracleDataSet *quNapake = nullptr;

public slots:
    void btRefrNapClick();
    void btNapakeClick();
    void spCaptureClick();
    void btEnableClick();
    void prepareViolationQuery();

private:
    bool guarded(const std::function<void()> &action);
    void applyLanguage();
    QString currentValue(const char *field) const;

    std::unique_ptr<Ui::TfmDisRef> ui;
    WindowContext m_context;
    oracle::TOracleSession &m_session;
    oracle::TOracleDataSetModel *m_consModel = nullptr;
    oracle::TOracleDataSetModel *m_napakeModel = nullptr;
    QString nizWorking;
    QString nizEnabling;
};

}  // namespace quvo
