#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace localdb {

// Characters of a UTF-8 text, as VARCHAR2(n CHAR) and LENGTH count them.
int64_t characterLength(std::string_view text);
// CHAR(n) values are stored blank-padded to n characters, as Oracle keeps them.
std::string padChar(std::string text, int64_t length);
// ASCII letters in upper case; other bytes, those of UTF-8 characters included, stay as they are.
std::string upperAscii(std::string text);
// Upper case with every run of blanks made one space and none at either end, so that two
// texts compare equal however they are laid out.
std::string upperWithSingleBlanks(std::string_view text);
// Upper case with no blanks at all.
std::string upperWithoutBlanks(std::string_view text);

}  // namespace localdb
