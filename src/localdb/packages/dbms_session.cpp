// DBMS_SESSION: the client identifier V$SESSION shows, NLS settings, a session id.

#include "localdb/engine/session_impl.h"
#include "localdb/packages/registry.h"
#include "localdb/types/text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace localdb::packages {

namespace {

class DbmsSession : public Package {
public:
    std::string name() const override { return "DBMS_SESSION"; }

    bool call(const std::string &member, BuiltinCall &call) override
    {
        if (member == "SET_IDENTIFIER") {
            setIdentifier(call, call.text(0, "CLIENT_ID"));
        } else if (member == "CLEAR_IDENTIFIER") {
            setIdentifier(call, std::string());
        } else if (member == "SET_NLS") {
            setNls(call);
        } else if (member == "UNIQUE_SESSION_ID") {
            SessionImpl &session = call.requireSession();
            char text[32];
            std::snprintf(text, sizeof text, "%04X%04X0001", static_cast<unsigned>(session.sid & 0xFFFF),
                          static_cast<unsigned>(session.serial & 0xFFFF));
            call.setResult(Value::text(text));
        } else {
            return false;
        }
        return true;
    }

private:
    static void setIdentifier(BuiltinCall &call, const std::string &identifier)
    {
        SessionImpl &session = call.requireSession();
        if (identifier.size() > 64)
            raise(6502, {": character string buffer too small"});
        session.inst.updateSession(session.sid, [&](SessionInfo &info) { info.clientIdentifier = identifier; });
    }

    // SET_NLS('NLS_DATE_FORMAT', '''YYYY-MM-DD''') works as ALTER SESSION SET does.
    static void setNls(BuiltinCall &call)
    {
        const std::string parameter = upperAscii(call.text(0, "PARAM"));
        for (char c : parameter)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
                raise(2248);
        // The value is SQL text as in Oracle, but only a quoted literal or a plain word.
        const std::string value = call.text(1, "VALUE");
        const bool quoted = value.size() >= 2 && value.front() == '\'' && value.back() == '\'' &&
                            value.find('\'', 1) == value.size() - 1;
        const bool word = !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
        });
        if (!quoted && !word)
            raise(2248);
        call.prepare("ALTER SESSION SET " + parameter + " = " + value).execute();
    }
};

}  // namespace

std::unique_ptr<Package> makeDbmsSession()
{
    return std::make_unique<DbmsSession>();
}

}  // namespace localdb::packages
