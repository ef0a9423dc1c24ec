#pragma once
// The installation records window: one free-text record per installation of the application
// (version, instance, files, init file, operating system, archiving, hints).
#include "app/windowContext.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace oracle {
class TOracleDataSet;
}

namespace Ui {
class TfmInstUsers;
}

namespace quvo {

class TDBFieldEdits;

// The form an empty operating-system record gets when its tab is shown while editing.
extern const QString kOperatingSystemTemplate;

class TfmInstUsers : public QWidget {
    Q_OBJECT
public:
    explicit TfmInstUsers(const WindowContext &context, QWidget *parent = nullptr);
    ~TfmInstUsers() override;

    oracle::TOracleDataSet *quInstUsers = nullptr;

public slots:
    void btRefreshClick();
    void pcInstalationsChange();

private:
    bool guarded(const std::function<void()> &action);
    void applyLanguage();
    void showError(const QString &message);

    std::unique_ptr<Ui::TfmInstUsers> ui;
    WindowContext m_context;
    TDBFieldEdits *m_edits = nullptr;
};

}  // namespace quvo
