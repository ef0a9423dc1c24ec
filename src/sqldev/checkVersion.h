#pragma once
// The version check: compares the version markers and timestamps of one schema's units with
// a version file, lists every difference and writes new version files (versionCheck.h).
#include "app/windowContext.h"
#include "sqldev/versionCheck.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class TfmCheckVersion;
}

namespace quvo {

// What the window hands back when it closes.
struct VersionCheckOutcome {
    bool versionOK = false;  // an automatic comparison found no difference
};

class TfmCheckVersion : public QWidget {
    Q_OBJECT
public:
    explicit TfmCheckVersion(const WindowContext &context, QWidget *parent = nullptr);
    ~TfmCheckVersion() override;

    // Set by openers before the window shows.
    QString pFile;
    QString pUser;
    QString pObjects;
    bool pAuto = false;

    void btStartClick();
    void btCrVerFileClick();
    void brShowVersionClick();
    void btExitClick();

    // The rows the grid shows.
    int resultRowCount() const;
    QStringList resultRow(int row) const;

signals:
    void closed(const quvo::VersionCheckOutcome &outcome);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void FormActivate();
    void setLanguageTexts();
    bool guarded(const std::function<void()> &action);
    void compare();
    void showRows(const QList<VersionResultRow> &rows);
    QList<VersionedObject> readDatabase();
    void tiEndTimer();

    std::unique_ptr<Ui::TfmCheckVersion> ui;
    WindowContext m_context;
    QList<VersionedObject> aVerzije;
    QTimer tiEnd;
    bool firstTime = true;
    bool vseOK = false;

    QString nizNeObstaja = QStringLiteral("not EXIST");
    QString nizPreparing = QStringLiteral("PREPARING");
    QString nizCreating = QStringLiteral("CREATING");
    QString nizEqual = QStringLiteral("Object Versions are Equal");
    QString nizSure = QStringLiteral("Creating New Version File. Are You Sure?");
    QString nizPrepared = QStringLiteral("File is Prepared");
};

}  // namespace quvo
