#pragma once
// PL/SQL values reach embedded SQL as binds of our own (":PLV$3"). The binder translates a
// statement before any value is bound, so the interpreter names such a bind after its value's
// type (":PLV$3$N") and the binder types the bind by its name: two NUMBER variables then
// compare as numbers and two DATEs as dates, not as their texts, and a CLOB variable joined
// by `||` gives a CLOB, not a VARCHAR2 of 4,000 bytes at the most.

#include "localdb/types/value.h"

#include <optional>
#include <string>
#include <string_view>

namespace localdb::plsql {

inline constexpr std::string_view kVariableBindPrefix = "PLV$";

// The name under which `bind` carries a value of `type`; `bind` itself when the type needs no tag.
inline std::string typedBindName(const std::string &bind, OraType type)
{
    switch (type) {
    case OraType::Number: return bind + "$N";
    case OraType::Date: return bind + "$D";
    case OraType::Timestamp: return bind + "$T";
    case OraType::Clob: return bind + "$C";
    default: return bind;
    }
}

// The type a bind's name carries, for the interpreter's own binds only.
inline std::optional<OraType> typeOfBindName(std::string_view name)
{
    if (name.substr(0, kVariableBindPrefix.size()) != kVariableBindPrefix || name.size() < kVariableBindPrefix.size() + 3 ||
        name[name.size() - 2] != '$')
        return std::nullopt;
    switch (name.back()) {
    case 'N': return OraType::Number;
    case 'D': return OraType::Date;
    case 'T': return OraType::Timestamp;
    case 'C': return OraType::Clob;
    default: return std::nullopt;
    }
}

}  // namespace localdb::plsql
