// Command-line tool for local database instances:
//   quvo_localdb init DIR [--version 19.0.0.0.0] [--demo]
//                                                  creates an instance (SYS and SYSTEM), with
//                                                  --demo also the demo installation
//   quvo_localdb sql DIR USER                      runs statements from standard input
//   quvo_localdb status DIR                        the instance's service host: its process,
//                                                  the sessions of every process, the jobs
//                                                  running and the pipes
// Passwords come from QUVO_LOCALDB_PASSWORD; init generates and prints one when it is unset.
#include "base/memoryReuse.h"
#include "localdb/engine/password.h"
#include "localdb/functions/functions.h"
#include "localdb/instance/service_host.h"
#include "localdb/localdb.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace localdb;

std::string upper(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string trim(const std::string &text)
{
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The first `count` words of a line, upper-cased. Asked of every line a script has, so it
// splits by hand instead of through a string stream.
std::vector<std::string> words(const std::string &text, size_t count)
{
    std::vector<std::string> out;
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    size_t at = 0;
    while (out.size() < count) {
        while (at < text.size() && blank(text[at]))
            ++at;
        if (at == text.size())
            break;
        size_t end = at;
        while (end < text.size() && !blank(text[end]))
            ++end;
        out.push_back(upper(text.substr(at, end - at)));
        at = end;
    }
    return out;
}

const char *passwordFromEnvironment()
{
    return std::getenv("QUVO_LOCALDB_PASSWORD");
}

// Where the demo installation's scripts are: $QUVO_LOCALDB_DEMO_DIR, else deploy/local beside
// the program (installed or in the source tree above a build folder).
std::filesystem::path demoFolder()
{
    namespace fs = std::filesystem;
    if (const char *configured = std::getenv("QUVO_LOCALDB_DEMO_DIR"); configured && *configured)
        return configured;
    std::error_code error;
    fs::path program = fs::read_symlink("/proc/self/exe", error).parent_path();
    for (const fs::path &candidate : {program / "deploy" / "local", program.parent_path() / "deploy" / "local",
                                      program.parent_path().parent_path() / "deploy" / "local",
                                      program.parent_path() / "share" / "quvo_sql" / "deploy" / "local"})
        if (fs::is_directory(candidate))
            return candidate;
    return {};
}

int runScriptFile(const std::string &folder, const std::filesystem::path &script, const std::string &password);

// The demo scripts write the password as it stands after IDENTIFIED BY, so it must be an
// unquoted Oracle password: a letter, then letters, digits, "_", "$" or "#".
bool isPlainPassword(const std::string &password)
{
    if (password.empty() || password.size() > 30 || !std::isalpha(static_cast<unsigned char>(password[0])))
        return false;
    for (const char c : password)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$' && c != '#')
            return false;
    return true;
}

int init(const std::string &folder, const std::string &version, bool demo)
{
    std::string password;
    if (const char *fromEnvironment = passwordFromEnvironment(); fromEnvironment && *fromEnvironment) {
        password = fromEnvironment;
        if (demo && !isPlainPassword(password)) {
            std::cout << "QUVO_LOCALDB_PASSWORD must begin with a letter and hold only letters, digits, "
                         "_, $ and # (at most 30) for --demo.\n";
            return 1;
        }
    } else {
        password = "q" + randomHex(8);
        std::cout << "Generated password for SYS and SYSTEM (shown once): " << password << "\n";
    }
    InstanceOptions options;
    options.version = version;
    auto instance = Instance::create(folder, password, options);
    instance->close();
    std::cout << "Instance created in " << folder << "\n";
    // The application's log folder, which the demo's log directory object names.
    std::filesystem::create_directories(std::filesystem::path(folder) / "log");
    if (!demo)
        return 0;
    std::filesystem::path scripts = demoFolder();
    if (scripts.empty()) {
        std::cout << "The demo installation's scripts (deploy/local) were not found; set QUVO_LOCALDB_DEMO_DIR.\n";
        return 1;
    }
    std::vector<std::filesystem::path> files;
    for (const auto &entry : std::filesystem::directory_iterator(scripts))
        if (entry.is_regular_file() && entry.path().extension() == ".sql")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    int result = 0;
    for (const auto &file : files) {
        std::cout << "-- " << file.filename().string() << "\n";
        if (runScriptFile(folder, file, password) != 0)
            result = 1;
    }
    return result;
}

// A SQL*Plus bind variable declared with VARIABLE.
struct Variable {
    OraType type = OraType::Varchar2;
    Value value;
};

// Reads statements the way SQL*Plus does and runs them one by one.
class ScriptRunner {
public:
    ScriptRunner(std::shared_ptr<Instance> instance) : m_instance(std::move(instance))
    {
        // Scripts name folders inside the instance (the demo's log folder) by &INSTANCE_DIR.
        m_defines["INSTANCE_DIR"] = std::filesystem::absolute(m_instance->folder()).lexically_normal().string();
        if (const char *password = passwordFromEnvironment())
            m_defines["PASSWORD"] = password;
    }

    void define(const std::string &name, const std::string &value) { m_defines[upper(name)] = value; }

    bool connect(const std::string &user, const std::string &password, ConnectMode mode)
    {
        try {
            // As SQL*Plus does, CONNECT commits the work of the session it leaves.
            if (m_session)
                m_session->commit();
            m_session.reset();
            m_session = Session::logon(m_instance, user, password, mode);
            return true;
        } catch (const Error &error) {
            std::cout << error.what() << "\n";
            m_session.reset();
            return false;
        }
    }

    int run(std::istream &input)
    {
        std::string line;
        std::vector<std::string> buffer;
        bool plsql = false;
        for (;;) {
            // Output waits in its buffer while the next line is at hand, and goes out before
            // the tool may wait for more input, so that whoever feeds a line sees its answer.
            if (input.rdbuf()->in_avail() <= 0)
                std::cout.flush();
            if (!std::getline(input, line))
                break;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            line = substitute(line);
            std::string trimmed = trim(line);
            if (buffer.empty()) {
                if (trimmed.empty() || trimmed.rfind("--", 0) == 0 || isRemark(trimmed))
                    continue;
                if (trimmed == "/") {
                    if (!m_last.empty())
                        execute(m_last);
                    continue;
                }
                if (command(trimmed))
                    continue;
                plsql = startsPlsql(trimmed);
            }
            if (trimmed == "/") {
                flush(buffer);
                continue;
            }
            if (!plsql && !trimmed.empty() && trimmed.back() == ';') {
                std::string withoutSemicolon = line.substr(0, line.find_last_of(';'));
                buffer.push_back(withoutSemicolon);
                flush(buffer);
                continue;
            }
            buffer.push_back(line);
        }
        if (!buffer.empty() && !trim(join(buffer)).empty())
            flush(buffer);
        if (m_session) {
            if (m_endsWithCommit)
                m_session->commit();
            else
                m_session->rollback();
        }
        return m_failed ? 1 : 0;
    }

private:
    static std::string join(const std::vector<std::string> &lines)
    {
        std::string out;
        for (size_t i = 0; i < lines.size(); ++i)
            out += (i ? "\n" : "") + lines[i];
        return out;
    }

    // SQL*Plus substitution variables: &name and &&name take the DEFINEd value; an undefined
    // one stays as written (and then fails as Oracle would).
    std::string substitute(const std::string &line) const
    {
        if (!m_substitution || line.find('&') == std::string::npos)
            return line;
        std::string out;
        for (size_t i = 0; i < line.size();) {
            if (line[i] != '&') {
                out += line[i++];
                continue;
            }
            size_t start = i + 1;
            if (start < line.size() && line[start] == '&')
                ++start;
            size_t end = start;
            while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_'))
                ++end;
            auto found = end > start ? m_defines.find(upper(line.substr(start, end - start))) : m_defines.end();
            if (found == m_defines.end()) {
                out += line[i++];
                continue;
            }
            out += found->second;
            i = end < line.size() && line[end] == '.' ? end + 1 : end;
        }
        return out;
    }

    static bool isRemark(const std::string &line)
    {
        std::string head = upper(line.substr(0, 6));
        return head.rfind("REM", 0) == 0 && (line.size() == 3 || std::isspace(static_cast<unsigned char>(line[3])) ||
                                             (head == "REMARK" && (line.size() == 6 || std::isspace(static_cast<unsigned char>(line[6])))));
    }

    static bool startsPlsql(const std::string &line)
    {
        // Asked of every statement: the first word settles most of them.
        const std::vector<std::string> head = words(line, 1);
        if (head.empty() || (head[0] != "CREATE" && head[0].rfind("DECLARE", 0) != 0 && head[0].rfind("BEGIN", 0) != 0))
            return false;
        std::vector<std::string> w = words(line, 6);
        if (w[0] == "DECLARE" || w[0] == "BEGIN" || w[0].rfind("DECLARE", 0) == 0 || w[0].rfind("BEGIN", 0) == 0)
            return true;
        if (w[0] != "CREATE")
            return false;
        size_t i = 1;
        if (i + 1 < w.size() && w[i] == "OR" && w[i + 1] == "REPLACE")
            i += 2;
        if (i < w.size() && (w[i] == "EDITIONABLE" || w[i] == "NONEDITIONABLE"))
            ++i;
        if (i >= w.size())
            return false;
        std::string kind = w[i];
        return kind == "PROCEDURE" || kind == "FUNCTION" || kind == "PACKAGE" || kind == "TRIGGER" || kind == "TYPE";
    }

    void flush(std::vector<std::string> &buffer)
    {
        std::string text = trim(join(buffer));
        buffer.clear();
        if (text.empty())
            return;
        m_last = text;
        execute(text);
    }

    // SQL*Plus commands that are not sent to the database. True when the line was one.
    bool command(const std::string &line)
    {
        // Asked of every statement: its first word shows whether it can be a command at all.
        static const std::set<std::string> kCommands = {"CONNECT", "CONN", "VARIABLE", "VAR", "EXEC",  "EXECUTE", "PRINT",
                                                        "DEFINE",  "DEF",  "SET",      "SHOW", "PROMPT", "SPOOL", "WHENEVER"};
        if (const std::vector<std::string> head = words(line, 1); head.empty() || !kCommands.contains(head[0]))
            return false;
        std::vector<std::string> w = words(line, 3);
        const std::string &first = w[0];
        std::string rest = trim(line.substr(line.find_first_of(" \t") == std::string::npos ? line.size()
                                                                                           : line.find_first_of(" \t")));
        if (!rest.empty() && rest.back() == ';')
            rest.pop_back();
        if (first == "CONNECT" || first == "CONN") {
            connectCommand(rest);
            return true;
        }
        if (first == "VARIABLE" || first == "VAR") {
            declare(rest);
            return true;
        }
        if (first == "EXEC" || first == "EXECUTE") {
            execute("BEGIN " + rest + "; END;");
            return true;
        }
        if (first == "PRINT") {
            print(upper(trim(rest)));
            return true;
        }
        if (first == "DEFINE" || first == "DEF") {
            size_t equals = rest.find('=');
            std::string name = trim(equals == std::string::npos ? rest.substr(0, rest.find(' ')) : rest.substr(0, equals));
            std::string value = trim(equals == std::string::npos ? (rest.find(' ') == std::string::npos ? "" : rest.substr(rest.find(' ')))
                                                                 : rest.substr(equals + 1));
            if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            if (!name.empty())
                m_defines[upper(name)] = value;
            return true;
        }
        if (first == "SET" && w.size() > 1 && (w[1] == "SERVEROUTPUT" || w[1] == "SERVEROUT")) {
            serverOutputCommand(words(line, 5));
            return true;
        }
        if (first == "SET" && w.size() > 1 && w[1] == "DEFINE") {
            std::string option = w.size() > 2 ? w[2] : "";
            m_substitution = option != "OFF";
            return true;
        }
        if ((first == "SET" && w.size() > 1 && w[1] != "TRANSACTION" && w[1] != "ROLE") || first == "SHOW" ||
            first == "PROMPT" || first == "SPOOL" || first == "WHENEVER") {
            return true;
        }
        return false;
    }

    // SET SERVEROUTPUT ON|OFF [SIZE n|UNLIMITED]: ON enables DBMS_OUTPUT on the session (and on
    // each session CONNECT opens) and prints its lines after every call; OFF disables it.
    void serverOutputCommand(std::vector<std::string> w)
    {
        for (std::string &word : w)
            if (!word.empty() && word.back() == ';')
                word.pop_back();
        const std::string setting = w.size() > 2 ? w[2] : "";
        if (setting != "ON" && setting != "OFF") {
            std::cout << "SP2-0265: serveroutput must be set ON or OFF\n";
            m_failed = true;
            return;
        }
        if (setting == "OFF") {
            m_serverOutput = false;
            if (m_session)
                execute("BEGIN DBMS_OUTPUT.DISABLE; END;", false);
            return;
        }
        std::optional<int64_t> size;  // SQL*Plus's default: unlimited
        if (w.size() > 4 && w[3] == "SIZE" && w[4].rfind("UNL", 0) != 0) {
            char *end = nullptr;
            const long long wanted = std::strtoll(w[4].c_str(), &end, 10);
            if (end == w[4].c_str() || *end != '\0' || wanted < 2000 || wanted > 1000000) {
                std::cout << "SP2-0547: size option " << w[4] << " out of range (2000 through 1000000)\n";
                m_failed = true;
                return;
            }
            size = wanted;
        }
        m_serverOutput = true;
        m_outputSize = size;
        enableServerOutput();
    }

    void enableServerOutput()
    {
        if (m_session && m_serverOutput)
            execute("BEGIN DBMS_OUTPUT.ENABLE(" + (m_outputSize ? std::to_string(*m_outputSize) : std::string("NULL")) +
                        "); END;",
                    false);
    }

    void connectCommand(const std::string &text)
    {
        std::string spec = text;
        ConnectMode mode = ConnectMode::Normal;
        std::string upperSpec = upper(spec);
        size_t as = upperSpec.find(" AS SYSDBA");
        if (as != std::string::npos) {
            mode = ConnectMode::SysDba;
            spec = spec.substr(0, as);
        }
        size_t slash = spec.find('/');
        std::string user = trim(spec.substr(0, slash));
        std::string password = slash == std::string::npos ? "" : trim(spec.substr(slash + 1));
        if (size_t at = password.find('@'); at != std::string::npos)
            password = password.substr(0, at);
        m_endsWithCommit = false;
        if (connect(user, password, mode)) {
            std::cout << "Connected.\n";
            enableServerOutput();
        } else
            m_failed = true;
    }

    void declare(const std::string &text)
    {
        std::istringstream stream(text);
        std::string name, type;
        stream >> name;
        std::getline(stream, type);
        type = upper(trim(type));
        Variable variable;
        if (type.rfind("NUMBER", 0) == 0)
            variable.type = OraType::Number;
        else if (type.rfind("DATE", 0) == 0)
            variable.type = OraType::Date;
        else if (type.rfind("CLOB", 0) == 0)
            variable.type = OraType::Clob;
        else if (type.rfind("REFCURSOR", 0) == 0)
            variable.type = OraType::RefCursor;
        else if (type.rfind("CHAR", 0) == 0)
            variable.type = OraType::Char;
        variable.value = Value::null(variable.type);
        m_variables[upper(name)] = variable;
    }

    FunctionContext displayContext() const
    {
        FunctionContext context;
        if (m_session)
            context.nlsDateFormat = m_session->nlsDateFormat();
        return context;
    }

    void printCursor(Cursor &cursor)
    {
        FunctionContext context = displayContext();
        std::string header;
        for (size_t i = 0; i < cursor.columns().size(); ++i)
            header += (i ? "|" : "") + cursor.columns()[i].name;
        std::cout << header << "\n";
        std::vector<Value> row;
        int64_t count = 0;
        while (cursor.fetch(row)) {
            std::string line;
            for (size_t i = 0; i < row.size(); ++i)
                line += (i ? "|" : "") + displayText(row[i], context);
            std::cout << line << "\n";
            ++count;
        }
        std::cout << "(" << count << (count == 1 ? " row)" : " rows)") << "\n";
    }

    void print(const std::string &name)
    {
        auto found = m_variables.find(name);
        if (found == m_variables.end()) {
            std::cout << "SP2-0552: Bind variable \"" << name << "\" not declared.\n";
            m_failed = true;
            return;
        }
        const Value &value = found->second.value;
        if (value.type() == OraType::RefCursor && !value.isNull()) {
            printCursor(*value.asCursor());
            return;
        }
        std::cout << name << "\n" << displayText(value, displayContext()) << "\n(1 row)\n";
    }

    // A statement of the script (`reported`) or one the runner sends for a SET command, which
    // prints nothing when it works.
    void execute(const std::string &text, bool reported = true)
    {
        if (!m_session) {
            std::cout << "SP2-0640: Not connected\n";
            m_failed = true;
            return;
        }
        try {
            auto statement = m_session->prepare(text);
            // A query's rows are printed to the last before the next statement runs.
            statement->setReadToEndBeforeNextCall(true);
            for (const std::string &name : statement->bindNames()) {
                auto found = m_variables.find(name);
                if (found != m_variables.end())
                    statement->bind(name, found->second.value);
            }
            statement->execute();
            for (const std::string &name : statement->bindNames()) {
                auto found = m_variables.find(name);
                if (found != m_variables.end())
                    found->second.value = statement->boundValue(name);
            }
            if (reported) {
                m_endsWithCommit = statement->kind() == StatementKind::TransactionControl &&
                                   upper(trim(text)).rfind("COMMIT", 0) == 0;
                report(*statement);
            }
        } catch (const Error &error) {
            std::cout << error.what() << "\n";
            m_failed = true;
            m_endsWithCommit = false;
        }
        if (m_serverOutput)
            for (const std::string &line : m_session->takeServerOutput())
                std::cout << line << "\n";
    }

    void report(Statement &statement)
    {
        if (statement.kind() == StatementKind::Query) {
            printCursor(*statement.cursor());
            return;
        }
        if (statement.status() == ExecuteStatus::CompiledWithErrors) {
            std::cout << "Warning: created with compilation errors.\n";
            m_failed = true;
            return;
        }
        if (statement.kind() == StatementKind::Dml) {
            int64_t rows = statement.rowsProcessed();
            std::cout << rows << (rows == 1 ? " row processed." : " rows processed.") << "\n";
            return;
        }
        std::cout << "Done.\n";
    }

    std::shared_ptr<Instance> m_instance;
    std::shared_ptr<Session> m_session;
    std::map<std::string, Variable> m_variables;
    std::map<std::string, std::string> m_defines;
    bool m_substitution = true;
    bool m_serverOutput = false;
    std::optional<int64_t> m_outputSize;
    std::string m_last;
    bool m_failed = false;
    bool m_endsWithCommit = false;
};

int runScriptFile(const std::string &folder, const std::filesystem::path &script, const std::string &password)
{
    auto instance = Instance::open(folder);
    ScriptRunner runner(instance);
    runner.define("PASSWORD", password);
    if (!runner.connect("SYS", password, ConnectMode::SysDba))
        return 1;
    std::ifstream input(script);
    int result = runner.run(input);
    instance->close();
    return result;
}

int sql(const std::string &folder, const std::string &user)
{
    const char *password = passwordFromEnvironment();
    std::shared_ptr<Instance> instance;
    try {
        instance = Instance::open(folder);
    } catch (const Error &error) {
        std::cout << error.what() << "\n";
        return 1;
    }
    ScriptRunner runner(instance);
    bool isSys = upper(user) == "SYS";
    if (!runner.connect(user, password ? password : "", isSys ? ConnectMode::SysDba : ConnectMode::Normal))
        return 1;
    return runner.run(std::cin);
}

int status(const std::string &folder)
{
    if (!Instance::exists(folder)) {
        std::cout << "no instance in " << folder << "\n";
        return 1;
    }
    const InstanceStatus status = instanceStatus(folder);
    if (status.hostPid == 0) {
        std::cout << "no process has the instance open\n";
        return 0;
    }
    std::cout << "service host: process " << status.hostPid << "\n";
    std::cout << "sessions: " << status.sessions.size() << "\n";
    for (const SessionInfo &session : status.sessions)
        std::cout << "  " << session.sid << "," << session.serial << " " << session.user << " "
                  << (session.active ? "ACTIVE" : "INACTIVE") << " " << session.program
                  << (session.module.empty() ? "" : " (" + session.module + ")") << "\n";
    std::cout << "jobs running: " << status.runningJobs.size() << "\n";
    for (const RunningJob &job : status.runningJobs)
        std::cout << "  sid " << job.sid << " "
                  << (job.job ? "job " + std::to_string(job.job) : "scheduler job " + job.schedulerJob) << "\n";
    std::cout << "pipes: " << status.pipes.size() << "\n";
    for (const PipeInfo &pipe : status.pipes)
        std::cout << "  " << pipe.name << " " << (pipe.isPrivate ? "PRIVATE" : "PUBLIC") << " " << pipe.size << "\n";
    return 0;
}

int usage()
{
    std::cerr << "usage: quvo_localdb init DIR [--version 19.0.0.0.0] [--demo]\n"
                 "       quvo_localdb sql DIR USER\n"
                 "       quvo_localdb status DIR\n";
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
    quvo::keepFreedMemoryForReuse();
    // Jobs still running when the command ends are stopped before main returns.
    const localdb::ServiceThreads serviceThreads;
    // Nothing here writes through C's stdio: the streams keep their own buffers and the input
    // is read a block at a time, not a character at a time. Output is flushed before the
    // runner may wait for input (ScriptRunner::run), not before every line it reads.
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() >= 2 && args[0] == "init") {
            std::string version = "19.0.0.0.0";
            bool demo = false;
            for (size_t i = 2; i < args.size(); ++i) {
                if (args[i] == "--version" && i + 1 < args.size())
                    version = args[++i];
                else if (args[i] == "--demo")
                    demo = true;
                else
                    return usage();
            }
            return init(args[1], version, demo);
        }
        if (args.size() == 3 && args[0] == "sql")
            return sql(args[1], args[2]);
        if (args.size() == 2 && args[0] == "status")
            return status(args[1]);
    } catch (const localdb::Error &error) {
        std::cout << error.what() << "\n";
        return 1;
    }
    return usage();
}
