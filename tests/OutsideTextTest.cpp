/*
 * Expected outputs for making outside text printable: well-formed printable UTF-8 passes
 * unchanged, control characters and malformed bytes become \xNN, and overlong text is cut with its
 * original byte count appended.
 */
#include "store/OutsideText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(OutsideTextTest, ValidUtf8IsKeptEverythingElseEscaped) {
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    // The explicit length 5 keeps the embedded NUL; built from the bare literal, the string would
    // end after "a".
    const Case cases[] = {
        {"plain", "MOTOR 1.21", "MOTOR 1.21"},
        {"two, three and four byte characters", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"control characters", std::string("a\0b\x1B\x7F", 5), "a\\x00b\\x1B\\x7F"},
        {"stray continuation byte", "1.\x80", "1.\\x80"},
        {"truncated sequence at the end", "v\xE2\x82", "v\\xE2\\x82"},
        {"overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
        {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"lead byte followed by ASCII", "\xC3(", "\\xC3("},
    };
    for (const Case& c : cases) EXPECT_EQ(EscapeOutsideText(c.text), c.shown) << c.name;
}

TEST(OutsideTextTest, LongTextIsCutAtACharacterWithItsLength) {
    // The default limit is inclusive: 300 characters pass unmarked, one more triggers the cut.
    EXPECT_EQ(EscapeOutsideText(std::string(300, 'a')), std::string(300, 'a'));
    EXPECT_EQ(EscapeOutsideText(std::string(301, 'a')), std::string(300, 'a') + "... (301 bytes)");
    // Counted in characters, so a cut never splits one.
    EXPECT_EQ(EscapeOutsideText("\xC3\xA9\xC3\xA9\xC3\xA9", 2), "\xC3\xA9\xC3\xA9... (6 bytes)");
    // An escaped byte counts as one character, not four, so two escapes fit a limit of 2.
    EXPECT_EQ(EscapeOutsideText("\xFF\xFF\xFF", 2), "\\xFF\\xFF... (3 bytes)");
    // The literal is split because \xFF1 would be read as a single hex escape.
    EXPECT_EQ(LogText("\xFF" "1.2"), wxString("\\xFF1.2"));
}

}  // namespace
