/*
 * Turns label markup into plain text plus style spans in one pass from left to right.
 * ParseRichText finds each '<', gives what lies up to the '>' to ParseTag, and on success updates
 * its open sizes, open colours and bold depth. Text between tags is appended with the style those
 * hold at that moment. Whatever is refused as a tag goes through as text, so there is no error
 * result.
 */
#include "engine/text/Text.h"

#include "engine/core/NumberChars.h"

#include <cmath>

namespace fs {

namespace {

// A tag longer than this is not a tag; it keeps one stray '<' from swallowing a whole text.
constexpr std::size_t kMaxTagLength = 48;

enum class TagKind
{
    Size,
    Color,
    Bold
};

// size and color are filled in only for an opening tag of that kind.
struct Tag
{
    TagKind kind = TagKind::Bold;
    bool closing = false;
    float size = 0;
    Vec4 color{};
};

// Only `a` is folded to lower case, so `b` must already be lower case.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

std::optional<float> ParseSize(std::string_view value)
{
    // A leading digit is required, which shuts out signs, ".5", "inf" and "nan".
    if (value.empty() || !(value[0] >= '0' && value[0] <= '9'))
        return std::nullopt;
    float size = 0;
    auto [end, ec] = FloatFromChars(value.data(), value.data() + value.size(), size, true);
    // The whole value must be used up, so "12px" fails. Zero is refused too, since a span size of
    // 0 stands for the label's own size.
    if (ec != std::errc() || end != value.data() + value.size() || !std::isfinite(size) || size <= 0 ||
        size > static_cast<float>(kMaxFontPixelSize))
        return std::nullopt;
    return size;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<Vec4> ParseColor(std::string_view value)
{
    if ((value.size() != 7 && value.size() != 9) || value[0] != '#')
        return std::nullopt;
    // Alpha stays 1 when only six digits are given: "#ff8000" becomes about (1, 0.502, 0, 1).
    float channels[4] = {1, 1, 1, 1};
    for (std::size_t i = 1, c = 0; i < value.size(); i += 2, ++c) {
        const int hi = HexDigit(value[i]), lo = HexDigit(value[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        channels[c] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return Vec4(channels[0], channels[1], channels[2], channels[3]);
}

// `body` is what lies between '<' and '>'.
std::optional<Tag> ParseTag(std::string_view body)
{
    Tag tag;
    if (!body.empty() && body[0] == '/') {
        tag.closing = true;
        body.remove_prefix(1);
    }
    std::string_view name = body, value;
    const std::size_t equals = body.find('=');
    if (equals != std::string_view::npos) {
        name = body.substr(0, equals);
        value = body.substr(equals + 1);
        // Both quotes must be there; a single one stays in the value and makes it fail to parse.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
    }
    if (tag.closing && equals != std::string_view::npos)
        return std::nullopt;
    if (EqualsNoCase(name, "b")) {
        if (equals != std::string_view::npos)
            return std::nullopt;
        tag.kind = TagKind::Bold;
        return tag;
    }
    if (EqualsNoCase(name, "size")) {
        tag.kind = TagKind::Size;
        if (tag.closing)
            return tag;
        // A size tag without a value arrives here with an empty one, fails, and so is shown as
        // text.
        if (auto size = ParseSize(value)) {
            tag.size = *size;
            return tag;
        }
        return std::nullopt;
    }
    if (EqualsNoCase(name, "color")) {
        tag.kind = TagKind::Color;
        if (tag.closing)
            return tag;
        if (auto color = ParseColor(value)) {
            tag.color = *color;
            return tag;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

bool SameStyle(const RichTextSpan& a, float size, const std::optional<Vec4>& color, bool bold)
{
    return a.size == size && a.color == color && a.bold == bold;
}

} // namespace

RichText ParseRichText(std::string_view markup)
{
    RichText out;
    std::vector<float> sizes;
    // Each kind is tracked on its own, so tags may overlap: in "<b><size=20>x</b>y</size>" the y
    // is still size 20 but no longer bold. Bold carries no value, so a count is enough.
    std::vector<Vec4> colors;
    int boldDepth = 0;

    auto append = [&](std::string_view piece) {
        if (piece.empty())
            return;
        const float size = sizes.empty() ? 0.0f : sizes.back();
        const std::optional<Vec4> color = colors.empty() ? std::nullopt : std::optional<Vec4>(colors.back());
        const bool bold = boldDepth > 0;
        // A new span starts only where the style changes, at the current end of the text, which
        // leaves no gaps. "a<b>b</b>" gives "ab" with spans 0..1 and 1..2, the second bold.
        if (out.spans.empty() || !SameStyle(out.spans.back(), size, color, bold))
            out.spans.push_back(RichTextSpan{out.text.size(), out.text.size(), size, color, bold});
        out.text.append(piece);
        out.spans.back().end = out.text.size();
    };

    std::size_t i = 0;
    while (i < markup.size()) {
        const std::size_t open = markup.find('<', i);
        if (open == std::string_view::npos) {
            append(markup.substr(i));
            break;
        }
        append(markup.substr(i, open - i));
        i = open;
        // Stopping at a second '<' as well lets a stray one be text while the tag after it still
        // works, as in "1 < <b>2</b>".
        const std::size_t close = markup.find_first_of("<>", open + 1);
        bool handled = false;
        if (close != std::string_view::npos && markup[close] == '>' && close - open - 1 <= kMaxTagLength) {
            if (auto tag = ParseTag(markup.substr(open + 1, close - open - 1))) {
                handled = true;
                if (!tag->closing) {
                    if (tag->kind == TagKind::Size)
                        sizes.push_back(tag->size);
                    else if (tag->kind == TagKind::Color)
                        colors.push_back(tag->color);
                    else
                        ++boldDepth;
                } else if (tag->kind == TagKind::Size && !sizes.empty()) {
                    sizes.pop_back();
                } else if (tag->kind == TagKind::Color && !colors.empty()) {
                    colors.pop_back();
                } else if (tag->kind == TagKind::Bold && boldDepth > 0) {
                    --boldDepth;
                } else {
                    handled = false; // nothing open to close: show it
                }
            }
        }
        if (handled) {
            i = close + 1;
        } else {
            // Only the '<' is consumed and the rest is scanned again; i still moves on by one, so
            // the loop ends.
            append(markup.substr(open, 1));
            i = open + 1;
        }
    }
    return out;
}

} // namespace fs
