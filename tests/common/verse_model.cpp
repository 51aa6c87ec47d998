#include "verse_model.h"

#include "verse.h"

#include <algorithm>
#include <cstring>

namespace model {

namespace {

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
           (c >= 'A' && c <= 'F');
}

// Whether s[i] ('x' or 'u' after a backslash) begins \xHH, \uHHHH or
// \u{H...} up to 10FFFF.
bool GoodHexEscape(const std::string &s, size_t i) {
    if (s[i] == 'x')
        return i + 2 < s.size() && IsHex(s[i + 1]) && IsHex(s[i + 2]);
    if (i + 4 < s.size() && IsHex(s[i + 1]) && IsHex(s[i + 2]) &&
        IsHex(s[i + 3]) && IsHex(s[i + 4]))
        return true;
    if (i + 1 >= s.size() || s[i + 1] != '{')
        return false;
    size_t k = i + 2;
    long value = 0;
    for (; k < s.size() && IsHex(s[k]); k++) {
        value = value * 16 + std::stol(std::string(1, s[k]), nullptr, 16);
        if (value > 0x10FFFF)
            return false;
    }
    return k > i + 2 && k < s.size() && s[k] == '}';
}

} // namespace

bool IsScriptEnd(const std::string &s, size_t i) {
    static const std::string kEnd = "</script";
    if (s.size() - i < kEnd.size())
        return false;
    for (size_t k = 0; k < kEnd.size(); k++) {
        char c = s[i + k];
        if ((c >= 'A' && c <= 'Z' ? char(c | 0x20) : c) != kEnd[k])
            return false;
    }
    return true;
}

void delchar(char *psz, int32_t i) {
    std::memmove(psz + i, psz + i + 1, std::strlen(psz + i + 1) + 1);
}

std::vector<Line> CleanLines(const std::string &text) {
    const std::string read = text.substr(0, text.find('\0'));
    std::vector<Line> lines;
    int32_t number = 1;
    for (size_t start = 0; start <= read.size(); number++) {
        size_t end = std::min(read.find('\n', start), read.size());
        std::string line = read.substr(start, end - start);
        for (int32_t i = 0; line[i];)
            if (line[i] == '\r')
                delchar(line.data(), i);
            else
                i++;
        line.resize(std::strlen(line.c_str()));
        if (!line.empty())
            lines.push_back({line, number});
        start = end + 1;
    }
    return lines;
}

// A backslash goes before each quote; an unpaired backslash that the script
// would read as the end of the string or as a broken escape is doubled;
// "</script" is written "<\/script".
std::string Escape(const std::string &line) {
    std::string out;
    for (size_t i = 0; i < line.size();) {
        char c = line[i];
        if (c == '\\') {
            size_t run = 0;
            while (i < line.size() && line[i] == '\\')
                run++, i++;
            out.append(run, '\\');
            char next = i < line.size() ? line[i] : 0;
            if (run % 2 == 1 &&
                (next == 0 || next == '\'' || next == '"' ||
                 ((next == 'x' || next == 'u') && !GoodHexEscape(line, i))))
                out += '\\';
        } else if (c == '\'' || c == '"') {
            out += '\\';
            out += c;
            i++;
        } else if (IsScriptEnd(line, i)) {
            out += "<\\/";
            i += 2;
        } else {
            out += c;
            i++;
        }
    }
    return out;
}

Table Build(const std::string &text) {
    const std::vector<Line> lines = CleanLines(text);
    Table table;
    if (lines.size() > VERSE_SLOTS) {
        table.refusal = "Too many lines: a poem can hold at most 255.";
        return table;
    }
    for (const Line &line : lines) {
        const std::string escaped = Escape(line.text);
        const std::string name = "Line " + std::to_string(line.number);
        if (line.text.size() > VERSE_MAX_BYTES)
            table.refusal =
                name + " is too long: a line can hold at most 2047 bytes.";
        else if (escaped.size() > VERSE_MAX_BYTES)
            table.refusal = name +
                            " is too long: with its quote marks escaped it "
                            "takes " +
                            std::to_string(escaped.size()) +
                            " bytes, and a line can hold at most 2047 bytes.";
        if (!table.refusal.empty()) {
            table.lines.clear();
            return table;
        }
        table.lines.push_back(escaped);
    }
    if (table.lines.empty())
        table.lines.push_back("");
    return table;
}

// The head, each line framed as "] and \n[-", the separators between the
// lines, the tail.
size_t PageLength(const std::vector<std::string> &lines) {
    size_t cb = std::strlen(PAGE_HEAD) + std::strlen(PAGE_TAIL);
    for (const std::string &line : lines)
        cb += std::strlen("\"]") + line.size() + std::strlen("\\n[-\"");
    return cb + std::strlen(",\r\n") * (lines.size() - 1);
}

std::vector<int32_t> ScanningOrder(int32_t n,
                                   const std::function<int()> &rand) {
    std::vector<int32_t> order;
    while (int32_t(order.size()) < n) {
        int32_t r = rand() % n + 1;
        if (std::find(order.begin(), order.end(), r) == order.end())
            order.push_back(r);
    }
    return order;
}

} // namespace model
