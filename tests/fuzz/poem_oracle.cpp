#include "poem_oracle.h"

#include "tolvane.h"
#include "verse.h"
#include "verse_model.h"

#include <winstub.h>

#include <cstdio>
#include <cstdlib>

namespace oracle {

namespace {

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
           (c >= 'A' && c <= 'F');
}

unsigned HexValue(char c) {
    if (c >= '0' && c <= '9')
        return unsigned(c - '0');
    if (c >= 'a' && c <= 'f')
        return unsigned(c - 'a' + 10);
    return unsigned(c - 'A' + 10);
}

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

void AppendCodePoint(std::u16string &out, unsigned long cp) {
    if (cp < 0x10000) {
        out += char16_t(cp);
    } else {
        cp -= 0x10000;
        out += char16_t(0xD800 + (cp >> 10));
        out += char16_t(0xDC00 + (cp & 0x3FF));
    }
}

// Whether the backslash at s[i] begins a \x or \u that the engine accepts.
bool GoodHexOrUnicode(const std::string &s, size_t i) {
    std::u16string ignored;
    return ReadEscape(s, i, ignored);
}

} // namespace

std::u16string Widen(const std::string &latin1) {
    std::u16string out;
    for (unsigned char c : latin1)
        out += char16_t(c);
    return out;
}

std::string Show(const std::u16string &value) {
    std::string out;
    for (char16_t c : value) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += char(c);
        } else {
            char buf[12];
            std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(c));
            out += buf;
        }
    }
    return out;
}

bool ReadEscape(const std::string &s, size_t &i, std::u16string &out) {
    size_t n = s.size();
    if (i + 1 >= n)
        return false;
    char c = s[i + 1];
    size_t j = i + 2;
    switch (c) {
    case 'n':
        out += u'\n';
        break;
    case 't':
        out += u'\t';
        break;
    case 'r':
        out += u'\r';
        break;
    case 'b':
        out += u'\b';
        break;
    case 'f':
        out += u'\f';
        break;
    case 'v':
        out += u'\v';
        break;
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7': {
        // Legacy octal: up to three digits from 0 to 3, two from 4 to 7.
        unsigned value = unsigned(c - '0');
        size_t most = c <= '3' ? 2 : 1;
        for (size_t k = 0; k < most && j < n && IsOctal(s[j]); k++, j++)
            value = value * 8 + unsigned(s[j] - '0');
        out += char16_t(value);
        break;
    }
    case 'x':
        if (j + 2 > n || !IsHex(s[j]) || !IsHex(s[j + 1]))
            return false;
        out += char16_t(HexValue(s[j]) * 16 + HexValue(s[j + 1]));
        j += 2;
        break;
    case 'u':
        if (j < n && s[j] == '{') {
            unsigned long value = 0;
            size_t k = j + 1;
            for (; k < n && IsHex(s[k]); k++) {
                value = value * 16 + HexValue(s[k]);
                if (value > 0x10FFFF)
                    return false;
            }
            if (k == j + 1 || k >= n || s[k] != '}')
                return false;
            AppendCodePoint(out, value);
            j = k + 1;
        } else {
            if (j + 4 > n)
                return false;
            unsigned value = 0;
            for (size_t k = 0; k < 4; k++) {
                if (!IsHex(s[j + k]))
                    return false;
                value = value * 16 + HexValue(s[j + k]);
            }
            out += char16_t(value);
            j += 4;
        }
        break;
    case '\r':
        // A line continuation adds nothing; CR LF counts as one break.
        if (j < n && s[j] == '\n')
            j++;
        break;
    case '\n':
        break;
    default:
        // \8, \9, the quotes, the backslash and every other character stand
        // for themselves.
        out += char16_t((unsigned char)c);
        break;
    }
    i = j;
    return true;
}

bool ReadStringLiteral(const std::string &s, size_t &i, std::u16string &out,
                       std::string &why) {
    if (i >= s.size() || s[i] != '"') {
        why = "no opening quote";
        return false;
    }
    size_t start = i++;
    for (;;) {
        if (i >= s.size()) {
            why = "unterminated literal from byte " + std::to_string(start);
            return false;
        }
        char c = s[i];
        if (c == '"') {
            i++;
            return true;
        }
        if (c == '\n' || c == '\r') {
            why = "line break inside the literal at byte " + std::to_string(i);
            return false;
        }
        if (c == '\\') {
            if (!ReadEscape(s, i, out)) {
                why = "bad escape at byte " + std::to_string(i);
                return false;
            }
            continue;
        }
        out += char16_t((unsigned char)c);
        i++;
    }
}

std::u16string TypedValue(const std::string &line) {
    std::u16string out;
    size_t i = 0, n = line.size();
    while (i < n) {
        char c = line[i];
        if (c != '\\') {
            out += char16_t((unsigned char)c);
            i++;
            continue;
        }
        char next = i + 1 < n ? line[i + 1] : 0;
        if (next == 0 || next == '\'' || next == '"' ||
            ((next == 'x' || next == 'u') && !GoodHexOrUnicode(line, i))) {
            out += u'\\';
            i++;
            continue;
        }
        // A pair, or an escape of the user's own.
        ReadEscape(line, i, out);
    }
    return out;
}

std::string CheckPoemCommand(const std::string &typed, unsigned seed) {
    const std::string text = typed.substr(0, typed.find('\0'));
    const std::string head = PAGE_HEAD, tail = PAGE_TAIL;

    winstub::Reset();
    const int blocks = winstub::LiveBlocks();
    const size_t bytes = winstub::LiveBytes();
    HWND main = winstub::MakeMainWindow(ID_EDITOR, text);
    HWND edit = GetDlgItem(main, ID_EDITOR);
    std::srand(seed);
    DoFileTolvane(main);
    const int nextRand = std::rand();
    const std::string after = winstub::Text(edit);
    const auto &boxes = winstub::MessageBoxes();

    if (winstub::LiveBlocks() != blocks || winstub::LiveBytes() != bytes)
        return "heap not given back: " +
               std::to_string(winstub::LiveBlocks() - blocks) + " blocks";

    std::srand(seed);
    if (text.empty()) {
        if (after != text || !boxes.empty())
            return "an empty editor was touched";
        if (std::rand() != nextRand)
            return "an empty editor drew from rand";
        return "";
    }

    const std::vector<model::Line> lines = model::CleanLines(text);
    const model::Table table = model::Build(text);
    const std::string &refusal = table.refusal;
    const int n = int(table.lines.size());

    if (!refusal.empty()) {
        if (after != text)
            return "a refused text was changed (" + refusal + ")";
        if (boxes.size() != 1)
            return "a refused text showed " + std::to_string(boxes.size()) +
                   " boxes";
        const auto &box = boxes[0];
        if (box.text != refusal)
            return "box says \"" + box.text + "\", expected \"" + refusal +
                   "\"";
        if (box.owner != main || box.caption != "Error" ||
            box.type != UINT(MB_ICONEXCLAMATION | MB_OK))
            return "the refusal box has the wrong owner, caption or type";
        if (std::rand() != nextRand)
            return "a refused text drew from rand";
        return "";
    }

    if (!boxes.empty())
        return "a page was made, but a box said \"" + boxes[0].text + "\"";
    const std::vector<int32_t> order = model::ScanningOrder(n, std::rand);
    if (std::rand() != nextRand)
        return "the command drew from rand other than once per attempt";

    const size_t expectLength = model::PageLength(table.lines);
    if (after.size() != expectLength)
        return "page is " + std::to_string(after.size()) + " bytes, expected " +
               std::to_string(expectLength);
    if (after.compare(0, head.size(), head) != 0)
        return "page does not start with PAGE_HEAD";
    if (after.compare(after.size() - tail.size(), tail.size(), tail) != 0)
        return "page does not end with PAGE_TAIL";

    const std::string list =
        after.substr(head.size(), after.size() - head.size() - tail.size());
    for (size_t i = 0; i < list.size(); i++)
        if (model::IsScriptEnd(list, i))
            return "the verse list holds </script at byte " + std::to_string(i);

    size_t i = 0;
    for (int k = 0; k < n; k++) {
        if (k > 0) {
            if (list.compare(i, 3, ",\r\n") != 0)
                return "no separator before element " + std::to_string(k);
            i += 3;
        }
        const size_t start = i;
        std::u16string value;
        std::string why;
        if (!ReadStringLiteral(list, i, value, why))
            return "element " + std::to_string(k) + ": " + why;
        if (list.compare(start, 2, "\"]") != 0 ||
            list.compare(i - 5, 5, "\\n[-\"") != 0)
            return "element " + std::to_string(k) + " is not framed";
        const std::u16string want =
            u"]" + TypedValue(lines.empty() ? "" : lines[order[k] - 1].text) +
            u"\n[-";
        if (value != want)
            return "element " + std::to_string(k) + " reads \"" + Show(value) +
                   "\", expected line " + std::to_string(order[k]) + " \"" +
                   Show(want) + "\"";
    }
    if (i != list.size())
        return "bytes after the last element";
    return "";
}

} // namespace oracle
