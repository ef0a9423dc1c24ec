// DBMS_UTILITY: error and call stacks, the centisecond timer, schema recompilation.

#include "localdb/packages/registry.h"

#include <chrono>

namespace localdb::packages {

namespace {

class DbmsUtility : public Package {
public:
    std::string name() const override { return "DBMS_UTILITY"; }

    bool call(const std::string &member, BuiltinCall &call) override
    {
        const Error *current = call.currentError();
        if (member == "FORMAT_ERROR_STACK") {
            call.setResult(Value::text(current ? std::string(current->message()) + "\n" : std::string()));
        } else if (member == "FORMAT_ERROR_BACKTRACE") {
            call.setResult(Value::text(current ? oraMessage(6512, {"line " + std::to_string(call.line())}) + "\n"
                                               : std::string()));
        } else if (member == "FORMAT_CALL_STACK") {
            call.setResult(Value::text(callStack(call)));
        } else if (member == "GET_TIME") {
            call.setResult(Value::integer(centiseconds()));
        } else if (member == "COMPILE_SCHEMA") {
            compileSchema(call);
        } else {
            return false;
        }
        return true;
    }

private:
    // Compiles a schema's stored units and views (all of them, or with COMPILE_ALL => FALSE only
    // the invalid ones) as ALTER … COMPILE does: errors are stored, not raised. Object names
    // come from the dictionary, never from the caller's text.
    static void compileSchema(BuiltinCall &call)
    {
        const bool all = call.boolean(1, "COMPILE_ALL").value_or(true);
        Statement &units = call.prepare(
            "SELECT owner, object_type, object_name FROM all_objects WHERE owner = UPPER(:schema) "
            "AND object_type IN ('PROCEDURE', 'FUNCTION', 'PACKAGE', 'PACKAGE BODY', 'TRIGGER', 'VIEW') "
            "AND (:compile_all = 'Y' OR status = 'INVALID') ORDER BY object_id");
        units.bind("SCHEMA", Value::text(call.text(0, "SCHEMA")));
        units.bind("COMPILE_ALL", Value::text(all ? "Y" : "N"));
        units.execute();
        std::vector<std::string> statements;
        std::vector<Value> row;
        while (units.fetch(row)) {
            const std::string object = "\"" + row[0].asText() + "\".\"" + row[2].asText() + "\"";
            const std::string &type = row[1].asText();
            statements.push_back(type == "PACKAGE BODY" ? "ALTER PACKAGE " + object + " COMPILE BODY"
                                                        : "ALTER " + type + " " + object + " COMPILE");
        }
        for (const std::string &statement : statements)
            call.prepare(statement).execute();
    }

    static std::string callStack(BuiltinCall &call)
    {
        return "----- PL/SQL Call Stack -----\n"
               "  object      line  object\n"
               "  handle    number  name\n"
               "0x0000000000000000" +
               std::string(6 - std::min<size_t>(6, std::to_string(call.line()).size()), ' ') +
               std::to_string(call.line()) + "  anonymous block\n";
    }

    // Hundredths of a second from an arbitrary start, wrapping as Oracle's does at 2^31.
    static int64_t centiseconds()
    {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return std::chrono::duration_cast<std::chrono::milliseconds>(now).count() / 10 % 2147483648LL;
    }
};

}  // namespace

std::unique_ptr<Package> makeDbmsUtility()
{
    return std::make_unique<DbmsUtility>();
}

}  // namespace localdb::packages
