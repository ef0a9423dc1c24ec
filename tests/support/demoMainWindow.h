#pragma once
// For window tests on a demo installation: a main window logged on to it as ZELK, and the
// window's controls found by their names as a maintainer sees them in the form.
#include "app/Main.h"
#include "oracle/oracleSession.h"
#include "support/demoInstance.h"

#include <gtest/gtest.h>

#include <memory>

namespace quvo::test {

// The main window logged on as ZELK to the instance LOCAL of the test's settings folder.
inline std::unique_ptr<TfmMain> demoMainWindow()
{
    auto main = std::make_unique<TfmMain>(QStringList());
    main->osOracle->SetLogonUsername(QStringLiteral("ZELK"));
    main->osOracle->SetLogonPassword(kDemoPassword);
    main->osOracle->SetLogonDatabase(QStringLiteral("LOCAL"));
    main->osOracle->LogOn();
    main->settings().connUser = QStringLiteral("ZELK");
    main->settings().connServer = QStringLiteral("LOCAL");
    return main;
}

// A control of `window` by name; a test failure when there is none.
template <typename T>
T *namedControl(QWidget *window, const char *name)
{
    T *found = window->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        ADD_FAILURE() << "no control " << name;
    return found;
}

}  // namespace quvo::test
