#include "support/scriptedDialogs.h"

namespace quvo::test {

DialogAnswer ScriptedDialogs::ask(const DialogRequest &request)
{
    m_requests.append({request.kind, request.title, request.text, request.reasonRequired});
    // Expectations are answered strictly in order.
    if (!m_expectations.isEmpty()) {
        const Expectation &expected = m_expectations.first();
        if (expected.kind == request.kind
            && (expected.textContains.isEmpty() || request.text.contains(expected.textContains))) {
            const DialogAnswer answer = expected.answer;
            m_expectations.removeFirst();
            return answer;
        }
    }
    if (!m_lenient) {
        ADD_FAILURE() << "Unexpected dialog (" << dialogKindName(request.kind).toStdString()
                      << ") \"" << request.title.toStdString() << "\": "
                      << request.text.toStdString();
    }
    DialogAnswer answer;
    answer.result = mrCancel;
    return answer;
}

ScriptedDialogs &ScriptedDialogs::expect(DialogKind kind, const QString &textContains, int result,
                                         const QString &value)
{
    DialogAnswer answer;
    answer.result = result;
    answer.value = value;
    if (!value.isEmpty())
        answer.values = {value};
    m_expectations.append({kind, textContains, answer});
    return *this;
}

ScriptedDialogs &ScriptedDialogs::expectNameAndReason(int result, const QString &name,
                                                      const QString &reason)
{
    DialogAnswer answer;
    answer.result = result;
    answer.values = {name, reason};
    m_expectations.append({DialogKind::NameAndReason, {}, answer});
    return *this;
}

DialogScript::DialogScript()
{
    auto dialogs = std::make_unique<ScriptedDialogs>();
    m_dialogs = dialogs.get();
    m_previous = DialogService::install(std::move(dialogs));
}

DialogScript::~DialogScript()
{
    EXPECT_EQ(m_dialogs->pendingExpectations(), 0) << "expected dialogs were not shown";
    DialogService::install(std::move(m_previous));
}

void ScriptedDialogsEnvironment::SetUp()
{
    DialogService::install(std::make_unique<ScriptedDialogs>());
}

}  // namespace quvo::test
