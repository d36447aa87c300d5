#include "engine/core/JsonDocument.h"

#include <vector>

namespace fs {

namespace {
void AppendKey(std::string& pointer, const std::string& key)
{
    pointer += '/';
    for (char c : key) {
        if (c == '~')
            pointer += "~0";
        else if (c == '/')
            pointer += "~1";
        else
            pointer += c;
    }
}
} // namespace

std::string JsonPointerAppend(const std::string& pointer, const std::string& key)
{
    std::string out = pointer;
    AppendKey(out, key);
    return out;
}

std::string JsonPointerAppend(const std::string& pointer, std::size_t index)
{
    return pointer + "/" + std::to_string(index);
}

namespace {

// A light second pass over text that nlohmann has already accepted: it walks the structure
// and records the line where each value starts, keyed by its JSON pointer.
class LineScanner
{
public:
    LineScanner(const std::string& text, std::unordered_map<std::string, int>& lines)
        : text_(text), lines_(lines)
    {}

    void Run()
    {
        SkipSpace();
        std::string pointer;
        Value(pointer);
    }

private:
    void SkipSpace()
    {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++pos_;
            } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
                while (pos_ < text_.size() && text_[pos_] != '\n')
                    ++pos_;
            } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
                pos_ += 2;
                while (pos_ + 1 < text_.size() && !(text_[pos_] == '*' && text_[pos_ + 1] == '/')) {
                    if (text_[pos_] == '\n')
                        ++line_;
                    ++pos_;
                }
                pos_ += 2;
            } else {
                return;
            }
        }
    }

    std::string String()
    {
        std::string out;
        ++pos_; // opening quote
        while (pos_ < text_.size() && text_[pos_] != '"') {
            if (text_[pos_] == '\\' && pos_ + 1 < text_.size()) {
                char e = text_[pos_ + 1];
                if (e == 'u') {
                    // Keys with \u escapes are rare; keep the escape text, which still gives a usable key
                    // for most lookups, and skip it whole.
                    out += text_.substr(pos_, 6);
                    pos_ += 6;
                    continue;
                }
                out += e == 'n'   ? '\n'
                       : e == 't' ? '\t'
                       : e == 'r' ? '\r'
                       : e == 'b' ? '\b'
                       : e == 'f' ? '\f'
                                  : e;
                pos_ += 2;
                continue;
            }
            out += text_[pos_++];
        }
        ++pos_; // closing quote
        return out;
    }

    // `pointer` is one buffer for the whole walk: each step appends its key and takes it off again.
    void Value(std::string& pointer)
    {
        if (pos_ >= text_.size())
            return;
        // Long keys deep down would make the pointers' total size grow with the square of the file;
        // past a budget, values take the line of an ancestor that has one.
        if (pointer.size() + kEntryCost <= budget_) {
            budget_ -= pointer.size() + kEntryCost;
            lines_[pointer] = line_;
        }
        char c = text_[pos_];
        if (c == '{') {
            ++pos_;
            SkipSpace();
            while (pos_ < text_.size() && text_[pos_] != '}') {
                std::string key = String();
                SkipSpace();
                ++pos_; // ':'
                SkipSpace();
                std::size_t mark = pointer.size();
                AppendKey(pointer, key);
                Value(pointer);
                pointer.resize(mark);
                SkipSpace();
                if (pos_ < text_.size() && text_[pos_] == ',') {
                    ++pos_;
                    SkipSpace();
                }
            }
            ++pos_;
        } else if (c == '[') {
            ++pos_;
            SkipSpace();
            std::size_t index = 0;
            while (pos_ < text_.size() && text_[pos_] != ']') {
                std::size_t mark = pointer.size();
                pointer += '/';
                pointer += std::to_string(index++);
                Value(pointer);
                pointer.resize(mark);
                SkipSpace();
                if (pos_ < text_.size() && text_[pos_] == ',') {
                    ++pos_;
                    SkipSpace();
                }
            }
            ++pos_;
        } else if (c == '"') {
            String();
        } else {
            while (pos_ < text_.size()) {
                char d = text_[pos_];
                if (d == ',' || d == ']' || d == '}' || d == ' ' || d == '\n' || d == '\t' || d == '\r' ||
                    d == '/')
                    break;
                ++pos_;
            }
        }
    }

    const std::string& text_;
    std::unordered_map<std::string, int>& lines_;
    std::size_t pos_ = 0;
    int line_ = 1;
    static constexpr std::size_t kEntryCost = 48; // bytes a map entry costs besides its key
    std::size_t budget_ = 64u << 20;
};

void LineAndColumn(const std::string& text, std::size_t byte, int& line, int& column)
{
    line = 1;
    column = 1;
    for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
}

// Finds the first place where arrays and objects nest deeper than the limit, before anything is
// built, so that a small hostile file cannot exhaust the stack or memory. Skips strings and comments.
std::size_t FindTooDeep(const std::string& text, int maxDepth)
{
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\')
                    ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            i += 2;
            while (i + 1 < text.size() && !(text[i] == '*' && text[i + 1] == '/'))
                ++i;
            ++i;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::string::npos;
}

// Learns where and why nlohmann refused a text, without exceptions: its own messages (syntax
// errors, numbers beyond a double's range) with the byte where the parser stood.
class ErrorLocator : public nlohmann::json_sax<Json>
{
public:
    std::size_t position = 0;
    std::size_t syntaxByte = 0; // 1-based, as nlohmann counts; 0 when the error is not a syntax error
    std::string lastToken;
    std::string why;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t at, const std::string& token, const nlohmann::detail::exception& e) override
    {
        position = at;
        lastToken = token;
        if (const auto* p = dynamic_cast<const Json::parse_error*>(&e))
            syntaxByte = p->byte;
        why = e.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error ..." and
        // "[json.exception.out_of_range.406] number overflow parsing '1e309'": keep the reason only.
        if (auto bracket = why.find("] ");
            why.rfind("[json.exception", 0) == 0 && bracket != std::string::npos)
            why.erase(0, bracket + 2);
        if (auto column = why.find("column ");
            why.rfind("parse error at line", 0) == 0 && column != std::string::npos)
            if (auto colon = why.find(": ", column); colon != std::string::npos)
                why.erase(0, colon + 2);
        return false;
    }
};

} // namespace

bool JsonDocument::Parse(const std::string& text, std::string* error)
{
    lines_.clear();
    root_ = Json();
    auto fail = [&](std::size_t byte, const std::string& why) {
        int line, column;
        LineAndColumn(text, byte, line, column);
        if (error)
            *error = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + why;
        return false;
    };
    if (std::size_t deep = FindTooDeep(text, kMaxDepth); deep != std::string::npos)
        return fail(deep, "nested deeper than " + std::to_string(kMaxDepth) + " levels");

    root_ = Json::parse(text, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/true);
    if (root_.is_discarded()) {
        root_ = Json();
        ErrorLocator locator;
        Json::sax_parse(text, &locator, nlohmann::json::input_format_t::json, /*strict=*/true,
                        /*ignore_comments=*/true);
        // A syntax error knows its byte; otherwise the parser stands just past the token it
        // refused, so point at the token's start.
        std::size_t at = locator.syntaxByte > 0 ? locator.syntaxByte - 1
                         : locator.position > locator.lastToken.size()
                             ? locator.position - locator.lastToken.size()
                             : 0;
        return fail(at, locator.why.empty() ? "not valid JSON" : locator.why);
    }
    LineScanner(text, lines_).Run();
    return true;
}

int JsonDocument::LineOf(const std::string& pointer) const
{
    std::string p = pointer;
    for (;;) {
        auto it = lines_.find(p);
        if (it != lines_.end())
            return it->second;
        if (p.empty())
            return 0;
        auto slash = p.rfind('/');
        if (slash == std::string::npos)
            return 0;
        p.resize(slash);
    }
}

} // namespace fs
