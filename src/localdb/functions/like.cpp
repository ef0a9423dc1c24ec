#include "localdb/functions/like.h"

#include "localdb/error.h"
#include "localdb/types/text.h"

namespace localdb {

namespace {

// The bytes of the UTF-8 character that starts at `at` (a stray byte counts as one).
size_t characterBytes(std::string_view text, size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    const size_t bytes = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return std::min(bytes, text.size() - at);
}

}  // namespace

LikePattern::LikePattern(std::string_view pattern, std::optional<std::string_view> escape)
{
    if (escape && characterLength(*escape) != 1)
        raise(1425);
    m_segments.emplace_back();
    for (size_t at = 0; at < pattern.size();) {
        size_t bytes = characterBytes(pattern, at);
        std::string_view character = pattern.substr(at, bytes);
        at += bytes;
        Segment &segment = m_segments.back();
        if (escape && character == *escape) {
            if (at >= pattern.size())
                raise(1424);
            bytes = characterBytes(pattern, at);
            character = pattern.substr(at, bytes);
            at += bytes;
            if (character != "%" && character != "_" && character != *escape)
                raise(1424);
        } else if (character == "%") {
            m_hasPercent = true;
            m_segments.emplace_back();
            continue;
        } else if (character == "_") {
            segment.push_back(Unit{true, {}});
            continue;
        }
        if (segment.empty() || segment.back().anyCharacter)
            segment.push_back(Unit{});
        segment.back().literal += character;
    }
}

std::optional<size_t> LikePattern::matchAt(const Segment &segment, std::string_view text, size_t at)
{
    for (const Unit &unit : segment) {
        if (unit.anyCharacter) {
            if (at >= text.size())
                return std::nullopt;
            at += characterBytes(text, at);
        } else {
            if (text.compare(at, unit.literal.size(), unit.literal) != 0)
                return std::nullopt;
            at += unit.literal.size();
        }
    }
    return at;
}

// Where the leftmost match of `segment` at or after `from` ends.
std::optional<size_t> LikePattern::findFrom(const Segment &segment, std::string_view text, size_t from)
{
    if (segment.empty())
        return from;
    const Unit &first = segment.front();
    for (size_t at = from; at < text.size();) {
        if (!first.anyCharacter) {
            at = text.find(first.literal, at);
            if (at == std::string_view::npos)
                return std::nullopt;
        }
        if (auto end = matchAt(segment, text, at))
            return end;
        at += characterBytes(text, at);
    }
    return std::nullopt;
}

bool LikePattern::matches(std::string_view text) const
{
    if (!m_hasPercent) {
        const auto end = matchAt(m_segments.front(), text, 0);
        return end && *end == text.size();
    }
    auto at = matchAt(m_segments.front(), text, 0);
    for (size_t i = 1; at && i + 1 < m_segments.size(); ++i)
        at = findFrom(m_segments[i], text, *at);
    if (!at)
        return false;
    // The last segment matches the text's last characters, as many as it holds.
    const Segment &last = m_segments.back();
    size_t start = text.size();
    for (const Unit &unit : last) {
        for (int64_t characters = unit.anyCharacter ? 1 : characterLength(unit.literal); characters > 0; --characters) {
            if (start <= *at)
                return false;
            --start;
            while (start > *at && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
                --start;
        }
    }
    const auto end = matchAt(last, text, start);
    return end && *end == text.size();
}

}  // namespace localdb
