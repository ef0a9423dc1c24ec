// DBMS_OUTPUT: the session's line buffer that the client reads after each call.

#include "localdb/packages/registry.h"
#include "localdb/plsql/interpreter.h"

namespace localdb::packages {

namespace {

constexpr size_t kDefaultBufferSize = 20000;
constexpr size_t kMinimumBufferSize = 2000;
constexpr size_t kMaximumBufferSize = 1000000;

class DbmsOutput : public Package {
public:
    std::string name() const override { return "DBMS_OUTPUT"; }

    bool call(const std::string &member, BuiltinCall &call) override
    {
        plsql::SessionState &state = call.state();
        if (member == "PUT_LINE") {
            put(state, call.text(0, "A"));
            endLine(state);
        } else if (member == "PUT") {
            put(state, call.text(0, "A"));
        } else if (member == "NEW_LINE") {
            endLine(state);
        } else if (member == "ENABLE") {
            enable(state, call);
        } else if (member == "DISABLE") {
            state.outputEnabled = false;
            state.outputLines.clear();
            state.partialLine.clear();
            state.outputBytes = 0;
        } else if (member == "GET_LINE") {
            getLine(state, call);
        } else if (member == "GET_LINES") {
            getLines(state, call);
        } else {
            return false;
        }
        return true;
    }

private:
    static void enable(plsql::SessionState &state, BuiltinCall &call)
    {
        state.outputEnabled = true;
        if (call.has(0, "BUFFER_SIZE") && call.argument(0, "BUFFER_SIZE").isNull()) {
            state.outputLimit.reset();
            return;
        }
        const size_t wanted = static_cast<size_t>(call.number(0, "BUFFER_SIZE").value_or(kDefaultBufferSize));
        state.outputLimit = std::clamp(wanted, kMinimumBufferSize, kMaximumBufferSize);
    }

    static void put(plsql::SessionState &state, const std::string &text)
    {
        if (!state.outputEnabled)
            return;
        if (state.outputLimit && state.outputBytes + text.size() > *state.outputLimit)
            raise(20000, {std::to_string(*state.outputLimit)});
        state.outputBytes += text.size();
        state.partialLine += text;
    }

    static void endLine(plsql::SessionState &state)
    {
        if (state.outputEnabled)
            state.outputLines.push_back(state.partialLine);
        state.partialLine.clear();
    }

    static std::optional<std::string> takeLine(plsql::SessionState &state)
    {
        if (state.outputLines.empty())
            return std::nullopt;
        std::string line = std::move(state.outputLines.front());
        state.outputLines.erase(state.outputLines.begin());
        state.outputBytes -= std::min(state.outputBytes, line.size());
        return line;
    }

    static void getLine(plsql::SessionState &state, BuiltinCall &call)
    {
        const std::optional<std::string> line = takeLine(state);
        call.assign(0, "LINE", line ? Value::text(*line) : Value());
        call.assign(1, "STATUS", Value::integer(line ? 0 : 1));
    }

    // GET_LINES(lines OUT CHARARR, numlines IN OUT): at most numlines lines, and how many came.
    static void getLines(plsql::SessionState &state, BuiltinCall &call)
    {
        const int64_t wanted = static_cast<int64_t>(call.number(1, "NUMLINES").value_or(0));
        plsql::TypeRef type = call.targetType(0, "LINES");
        if (!type || !type->isCollection())
            raisePls(306, {"GET_LINES"});
        plsql::PlValue lines = plsql::defaultValue(type);
        lines.collection->isNull = false;
        int64_t count = 0;
        while (count < wanted) {
            std::optional<std::string> line = takeLine(state);
            if (!line)
                break;
            lines.collection->elements[plsql::CollectionKey(++count)] = plsql::PlValue(Value::text(*line));
        }
        call.assign(0, "LINES", lines);
        call.assign(1, "NUMLINES", Value::integer(count));
    }
};

}  // namespace

std::unique_ptr<Package> makeDbmsOutput()
{
    return std::make_unique<DbmsOutput>();
}

}  // namespace localdb::packages
