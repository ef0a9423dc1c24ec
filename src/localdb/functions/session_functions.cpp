// USER, UID, USERENV and SYS_CONTEXT: what the session tells about itself.
#include <random>

#include "localdb/error.h"
#include "localdb/functions/helpers.h"
#include "localdb/types/text.h"

namespace localdb {

namespace {

using Args = std::vector<Value>;

std::string schemaOf(const FunctionContext &c)
{
    return c.currentSchema.empty() ? c.userName : c.currentSchema;
}

std::string languageText(const FunctionContext &c)
{
    return c.nlsLanguage + "_" + c.nlsTerritory + "." + c.characterSet;
}

Value userenv(const Args &a, const FunctionContext &c)
{
    std::string parameter = upperAscii(textArgument(a[0], c));
    if (parameter == "SESSIONID")
        return Value::integer(c.sessionId);
    if (parameter == "SID")
        return Value::integer(c.sid);
    if (parameter == "TERMINAL")
        return Value::text(c.terminal);
    if (parameter == "LANGUAGE")
        return Value::text(languageText(c));
    if (parameter == "LANG")
        return Value::text(c.nlsLanguage == "AMERICAN" ? "US" : c.nlsLanguage.substr(0, 2));
    if (parameter == "ISDBA")
        return Value::text(c.isDba ? "TRUE" : "FALSE");
    if (parameter == "INSTANCE")
        return Value::integer(1);
    if (parameter == "ENTRYID")
        return Value::integer(0);
    if (parameter == "CLIENT_INFO")
        return Value::text(c.clientInfo);
    // Agrees with SYS_CONTEXT('USERENV','CURRENT_SCHEMAID').
    if (parameter == "SCHEMAID")
        return Value::integer(c.userId);
    raise(2003);
}

std::optional<std::string> userenvAttribute(const std::string &attribute, const FunctionContext &c)
{
    if (attribute == "SESSION_USER" || attribute == "CURRENT_USER")
        return c.userName;
    if (attribute == "CURRENT_SCHEMA")
        return schemaOf(c);
    if (attribute == "SESSION_USERID" || attribute == "CURRENT_USERID")
        return std::to_string(c.userId);
    if (attribute == "OS_USER")
        return c.osUser;
    if (attribute == "HOST")
        return c.host;
    if (attribute == "IP_ADDRESS")
        return c.ipAddress;
    if (attribute == "DB_NAME" || attribute == "DB_UNIQUE_NAME" || attribute == "SERVICE_NAME" ||
        attribute == "CON_NAME")
        return c.dbName;
    if (attribute == "DB_DOMAIN" || attribute == "GLOBAL_UID" || attribute == "BG_JOB_ID" ||
        attribute == "PROXY_USER" || attribute == "NETWORK_PROTOCOL")
        return std::string();
    if (attribute == "SID")
        return std::to_string(c.sid);
    if (attribute == "SESSIONID" || attribute == "AUDSID")
        return std::to_string(c.sessionId);
    if (attribute == "TERMINAL")
        return c.terminal;
    if (attribute == "MODULE")
        return c.module;
    if (attribute == "ACTION")
        return c.action;
    if (attribute == "CLIENT_INFO")
        return c.clientInfo;
    if (attribute == "CLIENT_IDENTIFIER")
        return c.clientIdentifier;
    if (attribute == "INSTANCE_NAME")
        return c.instanceName;
    if (attribute == "INSTANCE")
        return std::string("1");
    if (attribute == "SERVER_HOST")
        return c.serverHost;
    if (attribute == "LANGUAGE")
        return languageText(c);
    if (attribute == "LANG")
        return std::string(c.nlsLanguage == "AMERICAN" ? "US" : c.nlsLanguage.substr(0, 2));
    if (attribute == "NLS_DATE_FORMAT")
        return c.nlsDateFormat;
    if (attribute == "NLS_DATE_LANGUAGE")
        return c.nlsLanguage;
    if (attribute == "NLS_TERRITORY")
        return c.nlsTerritory;
    if (attribute == "NLS_CALENDAR")
        return std::string("GREGORIAN");
    if (attribute == "NLS_SORT")
        return std::string("BINARY");
    if (attribute == "ISDBA")
        return std::string(c.isDba ? "TRUE" : "FALSE");
    if (attribute == "AUTHENTICATION_METHOD")
        return std::string("PASSWORD");
    if (attribute == "SESSION_EDITION_NAME" || attribute == "CURRENT_EDITION_NAME")
        return std::string("ORA$BASE");
    if (attribute == "DATABASE_ROLE")
        return std::string("PRIMARY");
    if (attribute == "FG_JOB_ID")
        return std::string("0");
    if (attribute == "CURRENT_SCHEMAID")
        return std::to_string(c.userId);
    return std::nullopt;
}

Value sysContext(const Args &a, const FunctionContext &c)
{
    if (a[0].isNull() || a[1].isNull())
        return Value::null();
    std::string nameSpace = upperAscii(textArgument(a[0], c));
    std::string attribute = upperAscii(textArgument(a[1], c));
    std::optional<std::string> result;
    if (nameSpace == "USERENV") {
        result = userenvAttribute(attribute, c);
        if (!result && c.contextLookup)
            result = c.contextLookup(nameSpace, attribute);
        if (!result)
            raise(2003);
    } else if (c.contextLookup) {
        result = c.contextLookup(nameSpace, attribute);
    }
    if (!result)
        return Value::null();
    int64_t limit = a.size() > 2 && !a[2].isNull() ? integerArgument(a[2], c) : 256;
    if (limit > 0 && static_cast<int64_t>(result->size()) > limit)
        result->resize(limit);
    return Value::text(*result);
}

Value sysGuid(const Args &, const FunctionContext &)
{
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    std::string bytes(16, '\0');
    for (size_t i = 0; i < bytes.size(); i += 8) {
        uint64_t random = generator();
        for (size_t k = 0; k < 8; ++k)
            bytes[i + k] = static_cast<char>(random >> (8 * k));
    }
    return Value::bytes(bytes);
}

}  // namespace

void addSessionFunctions(std::vector<FunctionDef> &f)
{
    std::vector<FunctionDef> session;
    FunctionDef user = nullAware("USER", 0, 0, returns(OraType::Varchar2),
                                 [](const Args &, const FunctionContext &c) { return Value::text(c.userName); });
    user.bareword = true;
    session.push_back(user);
    FunctionDef uid = nullAware("UID", 0, 0, returns(OraType::Number),
                                [](const Args &, const FunctionContext &c) { return Value::integer(c.userId); });
    uid.bareword = true;
    session.push_back(uid);
    session.push_back(nullPropagating("USERENV", 1, 1, [](const std::vector<OraType> &) {
        return OraType::Varchar2;
    }, userenv));
    session.push_back(nullAware("SYS_CONTEXT", 2, 3, returns(OraType::Varchar2), sysContext));
    session.push_back(nullAware("SYS_GUID", 0, 0, returns(OraType::Raw), sysGuid));
    for (FunctionDef &def : session) {
        def.deterministic = false;
        f.push_back(std::move(def));
    }
}

}  // namespace localdb
