#pragma once
#include "common/dialogService.h"

#include <QString>

#include <optional>

namespace quvo {

// A test facility: end-to-end tests run the real program with no person at the screen.
// When the environment variable below is set, the program answers every dialog itself
// by the policy it names, and writes each dialog as one line to standard error so the
// test can check what was shown. Never set in production.
inline const char kTestDialogsVariable[] = "QUVO_SQL_TEST_DIALOGS";

enum class TestDialogPolicy {
    Accept,  // the affirmative button (Yes, OK, ...); inputs keep their initial value
    Cancel,  // the button that closing the box means (Cancel, No, ...); inputs cancelled
    Fail,    // any dialog ends the program at once with kUnexpectedDialogExitCode
};

// The program's exit code when a dialog came up under the policy "fail".
inline constexpr int kUnexpectedDialogExitCode = 3;
// Every line written for a dialog begins with this.
inline const QString kTestDialogLinePrefix = QStringLiteral("QUVO_SQL_TEST_DIALOG ");

// "accept", "cancel" or "fail" (any case); nothing for another value.
std::optional<TestDialogPolicy> parseTestDialogPolicy(const QString &value);

class PolicyDialogService : public DialogService {
public:
    explicit PolicyDialogService(TestDialogPolicy policy) : m_policy(policy) {}
    DialogAnswer ask(const DialogRequest &request) override;

    // The answer the policy gives, without the side effects (the line, ending the program).
    static DialogAnswer answerFor(TestDialogPolicy policy, const DialogRequest &request);
    // The line written for a dialog: kind, title and text, line breaks shown as "\n".
    static QString describe(const DialogRequest &request);

private:
    TestDialogPolicy m_policy;
};

// A run without a desktop: nobody can answer, so every dialog is written to standard
// error as one line beginning with this and answered as closing it would answer.
inline const QString kUnattendedDialogLinePrefix = QStringLiteral("QUVO_SQL ");

class UnattendedDialogService : public DialogService {
public:
    DialogAnswer ask(const DialogRequest &request) override;
};

// Installs the policy service when the environment asks for it. False, after telling
// standard error, when the variable holds an unknown policy (the program should not run
// unattended then); true otherwise.
bool installTestDialogPolicyFromEnvironment();

}  // namespace quvo
