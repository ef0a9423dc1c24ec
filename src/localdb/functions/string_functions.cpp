// Character functions. Positions and lengths count characters of the UTF-8 text, as Oracle
// counts them in an AL32UTF8 database; LENGTHB and VSIZE count bytes.
#include <algorithm>

#include "localdb/error.h"
#include "localdb/functions/helpers.h"
#include "localdb/types/text.h"

namespace localdb {

namespace {

// Byte offsets of every character start, plus the end, so that character i spans
// [starts[i], starts[i+1]).
std::vector<size_t> characterStarts(const std::string &text)
{
    std::vector<size_t> starts;
    starts.reserve(text.size() + 1);
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

std::vector<std::string> characters(const std::string &text)
{
    std::vector<size_t> starts = characterStarts(text);
    std::vector<std::string> result;
    result.reserve(starts.size() - 1);
    for (size_t i = 0; i + 1 < starts.size(); ++i)
        result.push_back(text.substr(starts[i], starts[i + 1] - starts[i]));
    return result;
}

bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The character starting at byte `at`, as a view into `text`.
std::string_view characterAt(std::string_view text, size_t at)
{
    size_t end = at + 1;
    while (end < text.size() && isContinuationByte(text[end]))
        ++end;
    return text.substr(at, end - at);
}

int64_t characterCount(const std::string &text)
{
    return static_cast<int64_t>(std::count_if(text.begin(), text.end(), [](char byte) { return !isContinuationByte(byte); }));
}

// The byte offset `characters` characters after byte offset `from` (at most the end).
size_t advanceCharacters(const std::string &text, size_t from, int64_t characters)
{
    size_t at = from;
    for (; characters > 0 && at < text.size(); --characters) {
        ++at;
        while (at < text.size() && isContinuationByte(text[at]))
            ++at;
    }
    return at;
}

Value textResult(std::string text, OraType type = OraType::Varchar2)
{
    return Value::text(std::move(text), type);
}

// A character function's result type follows its first argument's.
OraType characterResultOf(OraType first)
{
    return first == OraType::Clob || first == OraType::NVarchar2 ? first : OraType::Varchar2;
}

OraType characterResult(const std::vector<OraType> &types)
{
    return types.empty() ? OraType::Varchar2 : characterResultOf(types[0]);
}

// SUBSTR: position 0 counts as 1, a negative one counts from the end.
Value substr(const std::vector<Value> &a, const FunctionContext &c)
{
    std::string scratch;
    const std::string &text = textArgument(a[0], c, scratch);
    const int64_t length = characterCount(text);
    int64_t position = integerArgument(a[1], c);
    if (position == 0)
        position = 1;
    if (position < 0)
        position += length + 1;
    if (position < 1 || position > length)
        return Value::null();
    int64_t count = length - position + 1;
    if (a.size() > 2) {
        int64_t wanted = integerArgument(a[2], c);
        if (wanted < 1)
            return Value::null();
        count = std::min(count, wanted);
    }
    const size_t from = advanceCharacters(text, 0, position - 1);
    const size_t to = advanceCharacters(text, from, count);
    return textResult(text.substr(from, to - from), characterResultOf(a[0].type()));
}

// INSTR: a negative position searches backwards from that many characters before the end.
Value instr(const std::vector<Value> &a, const FunctionContext &c)
{
    std::string scratch;
    const std::string &text = textArgument(a[0], c, scratch);
    std::string pattern = textArgument(a[1], c);
    int64_t position = a.size() > 2 ? integerArgument(a[2], c) : 1;
    int64_t occurrence = a.size() > 3 ? integerArgument(a[3], c) : 1;
    if (occurrence < 1)
        raise(1428, {std::to_string(occurrence)});
    if (position == 0)
        return Value::integer(0);
    if (position > 0) {
        // Forwards, matches are found by bytes: a pattern of whole characters matches only at a
        // character's start, so counting the characters passed gives the position. No table of
        // every character's start is made, which for a long CLOB would be many times its size.
        size_t at = advanceCharacters(text, 0, position - 1);
        int64_t index = position - 1;  // characters before `at`
        for (size_t found; (found = text.find(pattern, at)) != std::string::npos; at = found + 1) {
            index += std::count_if(text.begin() + static_cast<std::ptrdiff_t>(at),
                                   text.begin() + static_cast<std::ptrdiff_t>(found) + 1,
                                   [](char byte) { return !isContinuationByte(byte); });
            // index now counts the character at `found` too; a match inside one does not count.
            if (!isContinuationByte(text[found]) && --occurrence == 0)
                return Value::integer(index);
        }
        return Value::integer(0);
    }
    std::vector<size_t> starts = characterStarts(text);
    int64_t length = static_cast<int64_t>(starts.size()) - 1;
    auto matchesAt = [&](int64_t index) {  // 0-based character index
        return text.compare(starts[index], pattern.size(), pattern) == 0;
    };
    for (int64_t i = length + position; i >= 0; --i)
        if (matchesAt(i) && --occurrence == 0)
            return Value::integer(i + 1);
    return Value::integer(0);
}

std::string mapAscii(std::string text, int (*map)(int))
{
    for (char &ch : text)
        if (static_cast<unsigned char>(ch) < 0x80)
            ch = static_cast<char>(map(static_cast<unsigned char>(ch)));
    return text;
}

std::string initcap(const std::string &text)
{
    std::string result = text;
    bool wordStart = true;
    for (char &ch : result) {
        unsigned char u = static_cast<unsigned char>(ch);
        bool alphanumeric = std::isalnum(u) || u >= 0x80;
        if (u < 0x80)
            ch = static_cast<char>(wordStart ? std::toupper(u) : std::tolower(u));
        wordStart = !alphanumeric;
    }
    return result;
}

// `text` without the characters of `set` at the chosen ends; walks the text once, so a long
// CLOB costs its length and no more.
std::string trimSet(const std::string &text, const std::string &set, bool leading, bool trailing)
{
    const std::vector<std::string> members = characters(set);
    const auto inSet = [&](std::string_view ch) {
        return std::find(members.begin(), members.end(), ch) != members.end();
    };
    size_t first = 0, last = text.size();
    if (leading)
        for (std::string_view ch; first < last && inSet(ch = characterAt(text, first));)
            first += ch.size();
    if (trailing)
        while (last > first) {
            size_t start = last - 1;
            while (start > first && isContinuationByte(text[start]))
                --start;
            if (!inSet(std::string_view(text).substr(start, last - start)))
                break;
            last = start;
        }
    return text.substr(first, last - first);
}

Value trim(const std::vector<Value> &a, const FunctionContext &c)
{
    OraType type = characterResult({a.back().type()});
    if (a.size() == 1)
        return textResult(trimSet(textArgument(a[0], c), " ", true, true), type);
    std::string mode = upperAscii(textArgument(a[0], c));
    std::string set = textArgument(a[1], c);
    if (characterCount(set) != 1)
        raise(30001);
    bool leading = mode != "TRAILING", trailing = mode != "LEADING";
    return textResult(trimSet(textArgument(a[2], c), set, leading, trailing), type);
}

// The longest start of `text` within `limit` bytes that does not split a character.
std::string withinTextLimit(std::string text, size_t limit = textLimit())
{
    if (text.size() <= limit)
        return text;
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

// The longest text SQLite holds, and so the longest CLOB a function builds.
constexpr size_t kClobLimit = 1000000000;

Value pad(const std::vector<Value> &a, const FunctionContext &c, bool left)
{
    const OraType type = characterResultOf(a[0].type());
    const size_t limit = type == OraType::Clob ? kClobLimit : textLimit();
    std::string text = textArgument(a[0], c);
    // No result is longer than the limit: pad no further than that many characters, then
    // cut at a character boundary within the limit's bytes.
    int64_t width = std::min<int64_t>(integerArgument(a[1], c), static_cast<int64_t>(limit));
    std::vector<std::string> filler = characters(a.size() > 2 ? textArgument(a[2], c) : " ");
    if (width <= 0 || filler.empty())
        return Value::null(type);
    const int64_t length = characterCount(text);
    if (length >= width) {
        text.resize(advanceCharacters(text, 0, width));
        return textResult(withinTextLimit(std::move(text), limit), type);
    }
    std::string padding;
    for (int64_t i = 0; i < width - length; ++i)
        padding += filler[static_cast<size_t>(i) % filler.size()];
    return textResult(withinTextLimit(left ? padding + text : text + padding, limit), type);
}

Value replace(const std::vector<Value> &a, const FunctionContext &c)
{
    if (a[0].isNull())
        return Value::null();
    std::string text = textArgument(a[0], c);
    std::string search = textArgument(a[1], c);
    std::string replacement = a.size() > 2 ? textArgument(a[2], c) : std::string();
    const OraType type = characterResultOf(a[0].type());
    if (search.empty())
        return textResult(std::move(text), type);
    std::string result;
    size_t from = 0;
    for (size_t found; (found = text.find(search, from)) != std::string::npos; from = found + search.size()) {
        result.append(text, from, found - from);
        result += replacement;
    }
    result.append(text, from);
    return textResult(std::move(result), type);
}

Value translate(const std::vector<Value> &a, const FunctionContext &c)
{
    std::vector<std::string> from = characters(textArgument(a[1], c));
    std::vector<std::string> to = characters(textArgument(a[2], c));
    const std::string text = textArgument(a[0], c);
    std::string result;
    for (size_t at = 0; at < text.size();) {
        const std::string_view ch = characterAt(text, at);
        at += ch.size();
        auto found = std::find(from.begin(), from.end(), ch);
        if (found == from.end())
            result += ch;
        else if (static_cast<size_t>(found - from.begin()) < to.size())
            result += to[found - from.begin()];
        // characters beyond the replacement list are removed
    }
    return textResult(std::move(result), characterResultOf(a[0].type()));
}

// CHR and ASCII work on the character set's bytes: CHR(50089) is the two bytes C3 A9.
Value chr(const std::vector<Value> &a, const FunctionContext &c)
{
    uint64_t code = static_cast<uint64_t>(integerArgument(a[0], c));
    std::string bytes;
    do {
        bytes.insert(bytes.begin(), static_cast<char>(code & 0xFF));
        code >>= 8;
    } while (code != 0);
    return Value::text(bytes);
}

Value ascii(const std::vector<Value> &a, const FunctionContext &c)
{
    std::string text = textArgument(a[0], c);
    std::vector<size_t> starts = characterStarts(text);
    int64_t code = 0;
    for (size_t i = 0; i < starts[1]; ++i)
        code = code * 256 + static_cast<unsigned char>(text[i]);
    return Value::integer(code);
}

}  // namespace

void addStringFunctions(std::vector<FunctionDef> &f)
{
    f.push_back(nullPropagating("SUBSTR", 2, 3, characterResult, substr));
    f.push_back(nullPropagating("INSTR", 2, 4, returns(OraType::Number), instr));
    f.push_back(nullPropagating("LENGTH", 1, 1, returns(OraType::Number),
                                [](const std::vector<Value> &a, const FunctionContext &c) {
                                    std::string scratch;
                                    return Value::integer(characterCount(textArgument(a[0], c, scratch)));
                                }));
    f.push_back(nullPropagating("LENGTHB", 1, 1, returns(OraType::Number),
                                [](const std::vector<Value> &a, const FunctionContext &c) {
                                    std::string scratch;
                                    return Value::integer(
                                        static_cast<int64_t>(textArgument(a[0], c, scratch).size()));
                                }));
    for (const char *name : {"UPPER", "NLS_UPPER"})
        f.push_back(nullPropagating(name, 1, name[0] == 'N' ? 2 : 1, characterResult,
                                    [](const std::vector<Value> &a, const FunctionContext &c) {
                                        return textResult(mapAscii(textArgument(a[0], c), std::toupper),
                                                          characterResultOf(a[0].type()));
                                    }));
    for (const char *name : {"LOWER", "NLS_LOWER"})
        f.push_back(nullPropagating(name, 1, name[0] == 'N' ? 2 : 1, characterResult,
                                    [](const std::vector<Value> &a, const FunctionContext &c) {
                                        return textResult(mapAscii(textArgument(a[0], c), std::tolower),
                                                          characterResultOf(a[0].type()));
                                    }));
    // INITCAP takes a CLOB as a VARCHAR2: only as much of it as a VARCHAR2 holds.
    for (const char *name : {"INITCAP", "NLS_INITCAP"})
        f.push_back(nullPropagating(name, 1, name[0] == 'N' ? 2 : 1, returns(OraType::Varchar2),
                                    [](const std::vector<Value> &a, const FunctionContext &c) {
                                        return textResult(initcap(withinTextLimit(textArgument(a[0], c))));
                                    }));
    f.push_back(nullPropagating("TRIM", 1, 3, [](const std::vector<OraType> &t) {
        return characterResult({t.back()});
    }, trim));
    f.push_back(nullPropagating("LTRIM", 1, 2, characterResult,
                                [](const std::vector<Value> &a, const FunctionContext &c) {
                                    std::string set = a.size() > 1 ? textArgument(a[1], c) : " ";
                                    return textResult(trimSet(textArgument(a[0], c), set, true, false),
                                                      characterResultOf(a[0].type()));
                                }));
    f.push_back(nullPropagating("RTRIM", 1, 2, characterResult,
                                [](const std::vector<Value> &a, const FunctionContext &c) {
                                    std::string set = a.size() > 1 ? textArgument(a[1], c) : " ";
                                    return textResult(trimSet(textArgument(a[0], c), set, false, true),
                                                      characterResultOf(a[0].type()));
                                }));
    f.push_back(nullPropagating("LPAD", 2, 3, characterResult,
                                [](const std::vector<Value> &a, const FunctionContext &c) {
                                    return pad(a, c, true);
                                }));
    f.push_back(nullPropagating("RPAD", 2, 3, characterResult,
                                [](const std::vector<Value> &a, const FunctionContext &c) {
                                    return pad(a, c, false);
                                }));
    f.push_back(nullAware("REPLACE", 2, 3, characterResult, replace));
    f.push_back(nullPropagating("TRANSLATE", 3, 3, characterResult, translate));
    f.push_back(nullPropagating("CHR", 1, 1, returns(OraType::Varchar2), chr));
    f.push_back(nullPropagating("ASCII", 1, 1, returns(OraType::Number), ascii));
    f.push_back(nullAware("CONCAT", 2, 2, [](const std::vector<OraType> &t) {
                              return t[0] == OraType::Clob || t[1] == OraType::Clob ? OraType::Clob : characterResult(t);
                          },
                          [](const std::vector<Value> &a, const FunctionContext &c) {
                              return concatenate(a[0], a[1], c);
                          }));
}

}  // namespace localdb
