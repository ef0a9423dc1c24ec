#pragma once
// A demo installation "LOCAL" with a main window logged on to it, and a tool window opened
// from its context, offscreen; a second session stands for another workstation.
#include "app/Main.h"
#include "oracle/localDbFixture.h"
#include "support/demoInstance.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace quvo::test {

class DemoWindowTest : public oracle::test::LocalDbTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::copyDemoInstance(m_settings.path())) << "the demo installation could not be built";
        logOnMain(QStringLiteral("ZELK"));
    }

    void logOnMain(const QString &user)
    {
        main = std::make_unique<TfmMain>(QStringList());
        main->osOracle->SetLogonUsername(user);
        main->osOracle->SetLogonPassword(kDemoPassword);
        main->osOracle->SetLogonDatabase(QStringLiteral("LOCAL"));
        main->osOracle->LogOn();
        main->settings().connUser = user;
        main->settings().connServer = QStringLiteral("LOCAL");
    }

    void TearDown() override
    {
        delete window.data();
        main.reset();
        // A job the test started runs on a session of its own, which keeps the instance open:
        // closing it stops the job before the folder is removed under it.
        if (!m_instance)
            m_instance = localdb::Instance::open((m_settings.path() + QStringLiteral("/localdb/LOCAL")).toStdString());
        LocalDbTest::TearDown();
    }

    template <typename W>
    W &open(bool slovene = false)
    {
        if (slovene)
            main->settings().currLanguage = QStringLiteral("SLO");
        auto *made = new W(main->windowContext());
        window = made;
        made->resize(760, 560);
        made->show();
        return *made;
    }

    template <typename T>
    T *control(const char *name)
    {
        T *found = window->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            ADD_FAILURE() << name;
        return found;
    }
    void type(const char *name, const QString &text)
    {
        auto *edit = control<QLineEdit>(name);
        edit->selectAll();
        edit->insert(text);
        emit edit->textEdited(edit->text());
    }

    void screenshot(const QString &name)
    {
        const QString folder = qEnvironmentVariable("QUVO_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            window->grab().save(folder + u'/' + name + QStringLiteral(".png"));
    }

    // A second session of the same user, as another workstation.
    oracle::TOracleSession &other()
    {
        if (!m_other)
            m_other = &logOn(QStringLiteral("ZELK"), kDemoPassword);
        return *m_other;
    }
    QString partnerRows(const QString &partner)
    {
        oracle::TOracleQuery query;
        query.SetSession(&other());
        query.SQL.SetText(u"select param_ime||'/'||param_tip||'/'||param_nabor||'/'||"
                          "param_vnos_vrednosti||'/'||param_vred1 from quvo_util.sistemski_parametri "
                          "where param_partner = :p order by param_ime"_qs);
        query.DeclareVariable(u"p"_qs, oracle::otString);
        query.SetVariable(u"p"_qs, partner);
        query.Execute();
        QStringList rows;
        for (; !query.Eof(); query.Next())
            rows << query.FieldAsString(0);
        return rows.join(u';');
    }

    std::unique_ptr<TfmMain> main;
    QPointer<QWidget> window;
    oracle::TOracleSession *m_other = nullptr;
};

}  // namespace quvo::test
