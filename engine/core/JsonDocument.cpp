#include "engine/core/JsonDocument.h"

#include <vector>

namespace fs {

std::string JsonPointerAppend(const std::string& pointer, const std::string& key)
{
    std::string out = pointer;
    out += '/';
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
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
        Value("");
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

    void Value(const std::string& pointer)
    {
        if (pos_ >= text_.size())
            return;
        lines_[pointer] = line_;
        char c = text_[pos_];
        if (c == '{') {
            ++pos_;
            SkipSpace();
            while (pos_ < text_.size() && text_[pos_] != '}') {
                std::string key = String();
                SkipSpace();
                ++pos_; // ':'
                SkipSpace();
                Value(JsonPointerAppend(pointer, key));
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
                Value(JsonPointerAppend(pointer, index++));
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

} // namespace

bool JsonDocument::Parse(const std::string& text, std::string* error)
{
    lines_.clear();
    root_ = Json::parse(text, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/true);
    if (root_.is_discarded()) {
        // Parse again with exceptions to learn where and why it failed.
        try {
            Json ignored = Json::parse(text, nullptr, true, true);
            (void)ignored;
        } catch (const Json::parse_error& e) {
            int line, column;
            LineAndColumn(text, e.byte > 0 ? e.byte - 1 : 0, line, column);
            std::string what = e.what();
            // nlohmann's text starts with "[json.exception.parse_error.101] parse error at line ..., column
            // ...: "
            auto colon = what.find(": ", what.find("column"));
            std::string why = colon != std::string::npos ? what.substr(colon + 2) : what;
            if (error)
                *error = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + why;
        }
        root_ = Json();
        return false;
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
