#include "localdb/error.h"

#include <cstdio>

namespace localdb {

namespace {

std::string prefix(const char *kind, int code)
{
    char text[16];
    std::snprintf(text, sizeof text, "%s-%05d: ", kind, code);
    return text;
}

std::string prefixed(const char *kind, int code, std::string_view text, ErrorArgs args)
{
    std::string out = prefix(kind, code);
    for (size_t i = 0; i < text.size(); ++i) {
        const bool placeholder = text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9';
        if (!placeholder) {
            out += text[i];
            continue;
        }
        const size_t index = static_cast<size_t>(text[++i] - '1');
        if (index < args.size())
            out += *(args.begin() + index);
    }
    return out;
}

}  // namespace

std::string oraMessage(int code, ErrorArgs args) { return prefixed("ORA", code, oraText(code), args); }

std::string plsMessage(int code, ErrorArgs args) { return prefixed("PLS", code, plsText(code), args); }

void raise(int code, ErrorArgs args, At at)
{
    throw Error(code, oraMessage(code, args), at.line, at.column);
}

void raisePls(int code, ErrorArgs args, At at)
{
    std::string text = plsMessage(code, args);
    if (at.line > 0)
        text = "line " + std::to_string(at.line) + ", column " + std::to_string(at.column) + ":\n" + text;
    raiseOwnText(6550, text, at);
}

std::string oraPrefixed(int code, std::string_view text) { return prefix("ORA", code).append(text); }

void raiseOwnText(int code, const std::string &text, At at)
{
    throw Error(code, oraPrefixed(code, text), at.line, at.column);
}

}  // namespace localdb
