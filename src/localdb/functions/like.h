#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace localdb {

// A LIKE pattern, read once and matched against many texts: `%` stands for any run of
// characters, `_` for one character (of UTF-8, not a byte), and the escape character makes the
// `%`, `_` or escape after it stand for itself. A pattern of any length matches in time that
// grows with the product of the two lengths at most. ORA-01425 for an escape that is not one
// character, ORA-01424 for one followed by anything else or by nothing.
class LikePattern {
public:
    explicit LikePattern(std::string_view pattern, std::optional<std::string_view> escape = std::nullopt);

    bool matches(std::string_view text) const;

private:
    // A part of the pattern between two `%`: literal texts and single-character wildcards.
    struct Unit {
        bool anyCharacter = false;
        std::string literal;
    };
    using Segment = std::vector<Unit>;

    static std::optional<size_t> matchAt(const Segment &segment, std::string_view text, size_t at);
    static std::optional<size_t> findFrom(const Segment &segment, std::string_view text, size_t from);

    std::vector<Segment> m_segments;  // split at each `%` (runs of them count once)
    bool m_hasPercent = false;
};

}  // namespace localdb
