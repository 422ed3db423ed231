/*
 * Sets LC_NUMERIC to a locale with a decimal comma and checks that formatC and parseDoubleC still
 * write and read a point, with snprintf as the control.
 */
#include "common/CLocaleFormat.h"

#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>

TEST(CLocaleFormat, CommandTextIgnoresNumericLocale)
{
    const char *previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because a later setlocale call may overwrite the string it returned.
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not generated (tools/install-deps makes it)";

    // The plain C library does use the comma here, which is the fault avoided.
    char plain[32];
    std::snprintf(plain, sizeof plain, "%.4f", 5000.0);
    EXPECT_STREQ(plain, "5000,0000");

    EXPECT_EQ(formatC("%.4f", 5000.0), "5000.0000");
    EXPECT_EQ(formatC("#%dj=%.4f", 3, -12.5), "#3j=-12.5000");
    EXPECT_DOUBLE_EQ(parseDoubleC("1.25"), 1.25);

    // Width 300 puts 297 zeros before "1.5", whose three characters start at index 297.
    const std::string longText = formatC("%0300.1f", 1.5);
    EXPECT_EQ(longText.size(), 300u);
    EXPECT_EQ(longText.substr(297), "1.5");

    std::setlocale(LC_NUMERIC, saved.c_str());
}
