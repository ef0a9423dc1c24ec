#pragma once
#include "common/dialogService.h"

#include <QList>
#include <QString>

#include <memory>

#include <gtest/gtest.h>

namespace quvo::test {

// A dialog service for tests: every request is recorded; each is answered from a
// queue of expectations in order. A request that no expectation matches fails the
// running test (and is answered with Cancel), so a dialog nobody planned for can
// never hang a test or pass unnoticed.
class ScriptedDialogs : public DialogService {
public:
    struct Expectation {
        DialogKind kind;
        QString textContains;  // empty: any text
        DialogAnswer answer;
    };
    struct Recorded {
        DialogKind kind;
        QString title;
        QString text;
        bool reasonRequired = false;
    };

    DialogAnswer ask(const DialogRequest &request) override;

    // Queues the answer for the next dialog of `kind` whose text contains `textContains`.
    ScriptedDialogs &expect(DialogKind kind, const QString &textContains, int result,
                            const QString &value = {});
    // Queues the answer to the next name-and-reason prompt: the texts typed and OK or Cancel.
    ScriptedDialogs &expectNameAndReason(int result, const QString &name, const QString &reason);
    const QList<Recorded> &requests() const { return m_requests; }
    int pendingExpectations() const { return int(m_expectations.size()); }
    // When false (the default) an unexpected request fails the test.
    void setLenient(bool lenient) { m_lenient = lenient; }

private:
    QList<Expectation> m_expectations;
    QList<Recorded> m_requests;
    bool m_lenient = false;
};

// Installs a fresh ScriptedDialogs for the scope of a test and checks on leaving
// that every expected dialog was shown.
class DialogScript {
public:
    DialogScript();
    ~DialogScript();
    ScriptedDialogs &operator*() { return *m_dialogs; }
    ScriptedDialogs *operator->() { return m_dialogs; }

private:
    ScriptedDialogs *m_dialogs;
    std::unique_ptr<DialogService> m_previous;
};

// Another dialog service for the scope; the one before comes back however the scope ends.
class InstalledService {
public:
    explicit InstalledService(std::unique_ptr<DialogService> service)
        : m_previous(DialogService::install(std::move(service)))
    {
    }
    ~InstalledService() { DialogService::install(std::move(m_previous)); }
    InstalledService(const InstalledService &) = delete;
    InstalledService &operator=(const InstalledService &) = delete;

private:
    std::unique_ptr<DialogService> m_previous;
};

// Installed for the whole run by the test main: any dialog outside a DialogScript fails.
class ScriptedDialogsEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
};

}  // namespace quvo::test
