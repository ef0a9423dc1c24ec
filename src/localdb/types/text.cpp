#include "localdb/types/text.h"

#include <cctype>

namespace localdb {

int64_t characterLength(std::string_view text)
{
    int64_t count = 0;
    for (char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

std::string padChar(std::string text, int64_t length)
{
    int64_t current = characterLength(text);
    if (current < length)
        text.append(static_cast<size_t>(length - current), ' ');
    return text;
}

std::string upperAscii(std::string text)
{
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

namespace {

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::string upperWithSingleBlanks(std::string_view text)
{
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (isBlank(c)) {
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    return upperAscii(std::move(out));
}

std::string upperWithoutBlanks(std::string_view text)
{
    std::string out;
    for (char c : text)
        if (!isBlank(c))
            out += c;
    return upperAscii(std::move(out));
}

}  // namespace localdb
