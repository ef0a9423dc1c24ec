#pragma once
// A fixture for a tool window on a copy of the demo installation: a main window logged on as
// ZELK, the window under test, and its controls found by name.
#include "app/Main.h"
#include "oracle/localDbFixture.h"
#include "support/demoInstance.h"
#include "support/demoMainWindow.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

namespace quvo::test {

template <typename Window>
class DemoWindowTest : public oracle::test::LocalDbTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(copyDemoInstance(m_settings.path())) << "the demo installation could not be built";
        main = demoMainWindow();
    }

    void TearDown() override
    {
        delete window.data();
        main.reset();
        LocalDbTest::TearDown();
    }

    template <typename T>
    T *control(const char *name)
    {
        T *found = window->template findChild<T *>(QString::fromLatin1(name));
        if (!found)
            ADD_FAILURE() << "no control " << name;
        return found;
    }

    std::unique_ptr<TfmMain> main;
    QPointer<Window> window;
};

}  // namespace quvo::test
