/*
 * Checks how names and texts are made fit for a terminal, mostly from tables of input and expected
 * output. TerminalName() leaves a printable name bare and otherwise puts the whole of it in $'...'
 * with escapes, so no byte is lost; TerminalText() swaps each byte that does not print for a
 * question mark, which cannot be undone.
 */
#include "terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zorvane {
namespace {

TEST(TerminalText, NamesAreQuotedOnlyWhenTheyHoldSomethingThatDoesNotPrint) {
    struct Case {
        std::string name;
        std::string shown;
    };
    const Case cases[] = {
        {"ACME.txt", "ACME.txt"},
        {"MY FILE.AQH", "MY FILE.AQH"},
        {"", ""},
        {"\xc3\x89LAN.AQH", "\xc3\x89LAN.AQH"},  // UTF-8 prints
        {"a\033b.aqh", "$'a\\033b.aqh'"},
        {"A\033[31MB.txt", "$'A\\033[31MB.txt'"},
        {"new\nline", "$'new\\nline'"},
        {"tab\there", "$'tab\\there'"},
        {"cr\r", "$'cr\\r'"},
        {"del\x7f", "$'del\\177'"},
        {"bad\xff", "$'bad\\377'"},                  // not UTF-8
        {"c1\xc2\x9b", "$'c1\\302\\233'"},           // CSI, as UTF-8
        {"ls\xe2\x80\xa8", "$'ls\\342\\200\\250'"},  // line separator
        {"it's\n", "$'it\\'s\\n'"},
        {"back\\slash\n", "$'back\\\\slash\\n'"},
        {"\xc3\x89\n", "$'\xc3\x89\\n'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TerminalName(c.name), c.shown) << c.name;
    }
}

TEST(TerminalText, TextsShowNonPrintingBytesAsQuestionMarks) {
    EXPECT_EQ(TerminalText("In \"/q\" there are none"), "In \"/q\" there are none");
    // ESC, BEL and LF are replaced one for one and the printing "]0;x" between them stays.
    EXPECT_EQ(TerminalText("In \"/a\033]0;x\a\nb\" there"), "In \"/a?]0;x??b\" there");
    EXPECT_EQ(TerminalText("caf\xc3\xa9 \xff"), "caf\xc3\xa9 ?");
}

}  // namespace
}  // namespace zorvane
