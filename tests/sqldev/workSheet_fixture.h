#pragma once
// A work sheet on a fresh demo installation, logged on as ZELK, driven offscreen.
#include "app/Main.h"
#include "oracle/localDbFixture.h"
#include "sqldev/sqlCodeEditor.h"
#include "sqldev/workSheet.h"
#include "support/demoInstance.h"
#include "support/processRunner.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>

namespace quvo::test {

class WorkSheetTestMain : public TfmMain {
public:
    using TfmMain::TfmMain;
    bool isSessionConnected() const override { return true; }
};

class WorkSheetTest : public oracle::test::LocalDbTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(copyDemoInstance(m_settings.path())) << "the demo installation could not be built";
        main = std::make_unique<WorkSheetTestMain>(QStringList());
        main->osOracle->SetLogonUsername(QStringLiteral("ZELK"));
        main->osOracle->SetLogonPassword(kDemoPassword);
        main->osOracle->SetLogonDatabase(QStringLiteral("LOCAL"));
        main->osOracle->LogOn();
        main->settings().connUser = QStringLiteral("ZELK");
        main->settings().connServer = QStringLiteral("LOCAL");
        main->ORACLEVersion = QStringLiteral("19");
    }

    void TearDown() override
    {
        for (const QPointer<QWidget> &viewer : viewers)
            delete viewer.data();
        for (const QPointer<TfmWorkSheet> &sheet : sheets)
            delete sheet.data();
        main.reset();
        LocalDbTest::TearDown();
    }

    // A sheet whose own logon goes to `ownLogonUser` (empty: the logon is cancelled).
    TfmWorkSheet &open(const QString &ownLogonUser = QStringLiteral("PORVIK"))
    {
        WorkSheetHost host;
        host.logOn = [this, ownLogonUser](oracle::TOracleSession &session, QWidget *, const QString &) {
            ++logonsShown;
            if (ownLogonUser.isEmpty())
                return false;
            session.SetLogonUsername(ownLogonUser);
            session.SetLogonPassword(kDemoPassword);
            session.SetLogonDatabase(QStringLiteral("LOCAL"));
            session.LogOn();
            return true;
        };
        host.oracleVersion = [](oracle::TOracleSession &) { return QStringLiteral("19"); };
        host.nextSessionNumber = [this] { return ++sessionNumbers; };
        host.sheetNumber = int(sheets.size()) + 1;
        host.mainOracleVersion = QStringLiteral("19");
        // The picture viewer shows without waiting, so the test can drive it.
        host.showViewer = [this](QWidget *viewer) {
            viewers.append(viewer);
            viewer->show();
        };
        auto *sheet = new TfmWorkSheet(main->windowContext(), host);
        sheets.append(sheet);
        return *sheet;
    }

    template <typename T>
    static T *control(QWidget *sheet, const char *name)
    {
        T *found = sheet->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            ADD_FAILURE() << "no control " << name;
        return found;
    }

    static SqlCodeEditor &editor(TfmWorkSheet &sheet) { return *control<SqlCodeEditor>(&sheet, "meWork"); }
    static QString memo(TfmWorkSheet &sheet, const char *name)
    {
        return control<QPlainTextEdit>(&sheet, name)->toPlainText();
    }
    static QString page(TfmWorkSheet &sheet)
    {
        return control<QStackedWidget>(&sheet, "pcResp")->currentWidget()->objectName();
    }

    // Starts the editor's statement with the Execute button.
    static void start(TfmWorkSheet &sheet, const QString &text)
    {
        editor(sheet).setText(text);
        control<QToolButton>(&sheet, "spExe")->click();
    }

    // Runs `text` and waits for its end.
    static void run(TfmWorkSheet &sheet, const QString &text)
    {
        QSignalSpy finished(&sheet, &TfmWorkSheet::runFinished);
        start(sheet, text);
        if (sheet.running()) {
            ASSERT_TRUE(finished.wait(60000)) << text.toStdString();
        }
    }

    // A second ZELK session, as another workstation.
    oracle::TOracleSession &other(const QString &user = QStringLiteral("ZELK"))
    {
        return logOn(user, kDemoPassword);
    }

    // The next COMMIT or ROLLBACK (`call`) of any session is refused by the server with
    // ORA-02049; the transaction stays open, as the server leaves it then.
    void refuseNext(const QString &call)
    {
        exec(logOn(QStringLiteral("SYSTEM"), kDemoPassword),
             QStringLiteral("begin sys.localdb_test.inject_fault('%1', 2049); end;").arg(call));
    }

    std::unique_ptr<WorkSheetTestMain> main;
    QList<QPointer<TfmWorkSheet>> sheets;
    QList<QPointer<QWidget>> viewers;
    int sessionNumbers = 0;
    int logonsShown = 0;
};

}  // namespace quvo::test
