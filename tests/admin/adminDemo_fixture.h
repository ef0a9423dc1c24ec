#pragma once
// A copy of the demo installation "LOCAL", a main window logged on to it as ZELK and helpers
// to open a tool window from its context, drive its controls and look at the server from
// other sessions.
#include "app/Main.h"
#include "app/settings.h"
#include "oracle/localDbFixture.h"
#include "oracle/oracleQuery.h"
#include "oracle/oracleSession.h"
#include "support/demoInstance.h"
#include "support/queryRows.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quvo::test {

class AdminDemoTest : public oracle::test::LocalDbTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(copyDemoInstance(m_settings.path())) << "the demo installation could not be built";
    }

    void TearDown() override
    {
        delete window.data();
        sessions.clear();
        main.reset();
        LocalDbTest::TearDown();
    }

    // Logs the main window on; `owner` is the main window's current owner.
    TfmMain &logOn(bool slovene = false, const QString &user = QStringLiteral("ZELK"),
                   const QString &owner = QStringLiteral("ZELK"))
    {
        main = std::make_unique<TfmMain>(QStringList());
        main->osOracle->SetLogonUsername(user);
        main->osOracle->SetLogonPassword(kDemoPassword);
        main->osOracle->SetLogonDatabase(QStringLiteral("LOCAL"));
        main->osOracle->LogOn();
        main->settings().connUser = user;
        main->settings().connServer = QStringLiteral("LOCAL");
        main->settings().currOwner = owner;
        if (slovene)
            main->settings().currLanguage = QStringLiteral("SLO");
        return *main;
    }

    template <typename Window>
    Window &show(Window *made)
    {
        window = made;
        window->resize(900, 560);
        window->show();
        return *made;
    }

    template <typename T = QWidget>
    T *control(const char *name)
    {
        T *found = window->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            ADD_FAILURE() << "no control " << name;
        return found;
    }
    void click(const char *name) { control<QAbstractButton>(name)->click(); }
    void type(const char *name, const QString &text) { control<QLineEdit>(name)->setText(text); }

    oracle::TOracleSession &sessionAs(const QString &user)
    {
        auto session = std::make_unique<oracle::TOracleSession>();
        session->SetLogonUsername(user);
        session->SetLogonPassword(kDemoPassword);
        session->SetLogonDatabase(QStringLiteral("LOCAL"));
        session->LogOn();
        sessions.push_back(std::move(session));
        return *sessions.back();
    }

    static void run(oracle::TOracleSession &session, const QString &sql)
    {
        oracle::TOracleQuery query;
        query.SetSession(&session);
        query.SQL.SetText(sql);
        query.Execute();
    }

    // All rows of a query: values joined by "|", rows by "\n".
    static QString rows(oracle::TOracleSession &session, const QString &sql)
    {
        return test::queryRows(session, sql);
    }

    std::unique_ptr<TfmMain> main;
    std::vector<std::unique_ptr<oracle::TOracleSession>> sessions;
    QPointer<QWidget> window;
};

}  // namespace quvo::test
