/*
 * Turns arbitrary bytes into printable UTF-8, either quoted so that a shell can read the exact
 * bytes back (TerminalName) or with question marks for what cannot be shown (TerminalText). Both
 * walk the text through PrintableLength, copying a character whole when it gives a length. On 0
 * they replace a single byte and try again at the next.
 */
#include "terminal_text.h"

#include <cstdint>

namespace zorvane {

namespace {

// The length of the printable character at the start of `text`, or 0 when
// its first byte is a control character (C0, DEL, or C1 in UTF-8), a line
// or paragraph separator, or no valid UTF-8 at all.
size_t PrintableLength(std::string_view text) {
    // The text must not be empty; the callers' loops see to that.
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) {
        return lead >= 0x20 && lead != 0x7f ? 1 : 0;
    }
    size_t length;
    uint32_t codePoint;
    // The least code point that needs this length: C0 AF decodes to 0x2f, below 0x80, and is
    // refused as overlong.
    uint32_t smallest;
    if ((lead & 0xe0) == 0xc0) {
        length = 2, codePoint = lead & 0x1fu, smallest = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3, codePoint = lead & 0x0fu, smallest = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4, codePoint = lead & 0x07u, smallest = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xc0) != 0x80) {
            return 0;
        }
        codePoint = (codePoint << 6) | (next & 0x3fu);
    }
    const bool valid = codePoint >= smallest && codePoint <= 0x10ffff &&
                       !(codePoint >= 0xd800 && codePoint <= 0xdfff);
    // ASCII has returned already, so below 0xa0 only C1 is left.
    const bool control = codePoint < 0xa0 || codePoint == 0x2028 || codePoint == 0x2029;
    return valid && !control ? length : 0;
}

bool AllPrintable(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const size_t length = PrintableLength(text.substr(at));
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

void AppendEscaped(std::string& out, unsigned char byte) {
    static constexpr char kLetters[] = "abtnvfr";  // \a is 7 ... \r is 13
    out.push_back('\\');
    if (byte >= '\a' && byte <= '\r') {
        out.push_back(kLetters[byte - '\a']);
        return;
    }
    // Three digits even for small values, so that a digit following in the name is not read as
    // part of the escape: ESC gives \033.
    out.push_back(char('0' + (byte >> 6)));
    out.push_back(char('0' + ((byte >> 3) & 7)));
    out.push_back(char('0' + (byte & 7)));
}

}  // namespace

std::string TerminalName(std::string_view name) {
    // A printable name comes back unquoted, even with spaces or quotes in it.
    if (AllPrintable(name)) {
        return std::string(name);
    }
    std::string out = "$'";
    for (size_t at = 0; at < name.size();) {
        const size_t length = PrintableLength(name.substr(at));
        if (length == 0) {
            AppendEscaped(out, static_cast<unsigned char>(name[at]));
            // C2 9B, a C1 control, thus becomes \302\233.
            ++at;
            continue;
        }
        if (name[at] == '\'' || name[at] == '\\') {
            out.push_back('\\');
        }
        out.append(name.substr(at, length));
        at += length;
    }
    out.push_back('\'');
    return out;
}

std::string TerminalText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const size_t length = PrintableLength(text.substr(at));
        if (length == 0) {
            out.push_back('?');
            ++at;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
    }
    return out;
}

}  // namespace zorvane
