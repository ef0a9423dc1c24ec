#pragma once
// Oracle's wire forms of NUMBER and DATE, as the OCI reference describes them. The driver reads
// and writes them itself: no call into the client per value, and no rounding on the way, since a
// NUMBER's 38 decimal digits are more than a double holds. Standard C++ only: the test double of
// the client library uses the same forms.
#include <cstdint>
#include <optional>
#include <string>

namespace oci {

// A NUMBER as OCI's variable-length form: a length byte, then an exponent byte and up to 20
// base-100 digits.
constexpr int numberBufferSize = 22;

// Writes the decimal `text` ("-12.5", "1e30", "0.001") into `buffer`; false when it is no
// number or needs more than 40 significant digits.
bool encodeNumber(const std::string &text, unsigned char *buffer);
void encodeInteger(int64_t value, unsigned char *buffer);
// A double's shortest decimal form, so that 0.1 stays 0.1; below 1E-130 it is 0, an infinity
// takes Oracle's bytes for it. False for NaN and for 1E126 and over, which no NUMBER holds.
bool encodeDouble(double value, unsigned char *buffer);

struct DecodedNumber {
    bool isInteger = false;  // whole and within 64 bits
    int64_t integer = 0;
    std::string text;        // the exact decimal text otherwise ("12.5", "-0.001", "1E+40"; "inf", "-inf")
};
std::optional<DecodedNumber> decodeNumber(const unsigned char *buffer);

// DATE as seven bytes: century and year of century (each +100), month, day, hour, minute and
// second (each +1).
constexpr int dateSize = 7;
struct DateFields {
    int year = 1;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};
void encodeDate(const DateFields &date, unsigned char *buffer);
DateFields decodeDate(const unsigned char *buffer);

}  // namespace oci
