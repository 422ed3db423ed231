// The library's INI store: the parser's states, the written bytes, pending
// changes, and numbers in the C locale whatever LC_NUMERIC says.

#include "FlyScanFiles.h"
#include "NumericLocale.h"
#include "VarnokTest.h"

#include "flyscan/CIniFile.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

using NS_ORV_OFS2::CIniFile;

namespace {

// Only builds the path and creates nothing, so a test that needs the file writes it first. Tests
// that pass the same name share one file.
std::string work(const char *name)
{
    return VarnokTest::workDir().toStdString() + "/" + name;
}

// The literals already end their lines with a bare line feed, so this returns them as they are. It
// gives the parse loop a partner to crlf().
std::string lf(std::string text)
{
    return text;
}

// Puts a carriage return before each line feed: "a\nb" becomes "a\r\nb". A last line without a
// line feed gets neither, so that edge case survives the conversion.
std::string crlf(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

} // namespace

TEST(IniFile, ParsesEveryLineShapeWithEitherLineEnd)
{
    struct Expect
    {
        const char *section;
        const char *key;
        const char *value; // null: must not exist
    };
    const std::string text = "top=before any header\n"
                             "[ Sec ]\n"
                             " Key = 5 \n"
                             "a=b=c\n"
                             "dup=1\n"
                             "DUP=2\n"
                             ";x=1\n"
                             "no equals sign\n"
                             "=empty key\n"
                             "k\tv = spaced key\n"
                             "[sec]\n"
                             "second=same section\n"
                             "[Broken\n"
                             "afterBroken=still Sec\n"
                             "[Empty]\n"
                             "[]\n"
                             "nameless=x\n"
                             "[Inline]tail=rest [of] line\n"
                             "[Last]\n"
                             "end=no line feed";
    // Lookups ignore case, and a later duplicate replaces the value: DUP=2 overwrites dup=1. Names
    // lose their outer blanks, but the tab inside "k\tv" stays. The value is all that follows the
    // first equals sign, blanks included. A semicolon starts an ordinary key, not a comment.
    const Expect expected[] = {
        {"", "top", "before any header"},
        {"Sec", "Key", " 5 "},
        {"Sec", "a", "b=c"},
        {"Sec", "dup", "2"},
        {"Sec", ";x", "1"},
        {"Sec", "", "empty key"},
        {"Sec", "k\tv", " spaced key"},
        {"SEC", "second", "same section"},
        {"Sec", "afterBroken", "still Sec"},
        {"", "nameless", "x"},
        {"Inline", "tail", "rest [of] line"},
        {"Last", "end", "no line feed"},
        {"Sec", "no equals sign", nullptr},
        {"Broken", "afterBroken", nullptr},
    };
    // One table serves both line ends, so a carriage return left on a value would fail the second
    // pass.
    for (const std::string &bytes : {lf(text), crlf(text)}) {
        const std::string path = work("parse.ini");
        FlyScanFiles::write(path, bytes);
        CIniFile ini;
        ASSERT_TRUE(ini.Load(path));
        EXPECT_EQ(ini.GetPath(), path);
        for (const Expect &e : expected) {
            const std::string *value = ini.GetValue(e.section, e.key);
            if (!e.value) {
                EXPECT_EQ(value, nullptr) << e.section << "/" << e.key;
                continue;
            }
            // Must be an ASSERT, because the next line dereferences the pointer.
            ASSERT_NE(value, nullptr) << e.section << "/" << e.key;
            EXPECT_EQ(*value, e.value) << e.section << "/" << e.key;
        }
        EXPECT_EQ(ini.GetInt("Sec", "Key", -1), 5);
        // "Empty" had no key, "Broken" no closing bracket.
        std::vector<std::string> names;
        for (const auto &section : ini.GetSections())
            names.push_back(section.first);
        // A section appears once it holds a key. "[]" names the same empty section that takes the
        // lines before any header, and "Sec" keeps the spelling of its first header although
        // "[sec]" follows.
        EXPECT_EQ(names, (std::vector<std::string>{"", "Inline", "Last", "Sec"}));
        EXPECT_FALSE(ini.IsChanged());
    }
}

TEST(IniFile, TextEndsAtTheFirstNul)
{
    const std::string path = work("nul.ini");
    // The length is given because the constructor would otherwise stop at the embedded NUL: 4
    // bytes of header, 3 of a=1, the NUL, a line feed and 5 for b=2 make 13.
    FlyScanFiles::write(path, std::string("[S]\na=1\0\nb=2\n", 13));
    CIniFile ini;
    ASSERT_TRUE(ini.Load(path));
    EXPECT_EQ(*ini.GetValue("s", "A"), "1");
    EXPECT_EQ(ini.GetValue("S", "b"), nullptr);
}

TEST(IniFile, SavesSortedWithoutRegardToCase)
{
    const std::string path = work("sorted.ini");
    // [sec] and [SEC] merge under the first spelling, as do k and K, with the last value kept. The
    // two bare headers at the end hold no key and vanish on saving.
    FlyScanFiles::write(path, "[zeta]\nB=2\na=1\n[Alpha]\nx=1\n[sec]\nk=1\n[SEC]\nK=2\n[Headers]\n[Only]\n");
    CIniFile ini;
    ASSERT_TRUE(ini.Load(path));
    ini.SetString("beta", "Z", "z");
    // The underscore sorts between upper and lower case letters in ASCII. It comes before y and Z
    // only if names are compared in lower case; folded to upper case it would come last.
    ini.SetString("beta", "_", "u");
    ini.SetString("beta", "y", "");
    ASSERT_TRUE(ini.Save());
    EXPECT_FALSE(ini.IsChanged());
    EXPECT_EQ(FlyScanFiles::read(path), "[Alpha]\r\nx=1\r\n\r\n"
                                        "[beta]\r\n_=u\r\ny=\r\nZ=z\r\n\r\n"
                                        "[sec]\r\nk=2\r\n\r\n"
                                        "[zeta]\r\na=1\r\nB=2\r\n\r\n");

    FlyScanFiles::write(path, "[Headers]\n[Only]\n");
    CIniFile headers;
    ASSERT_TRUE(headers.Load(path));
    headers.SetInt("S", "k", 1);
    headers.Clear();
    EXPECT_EQ(FlyScanFiles::read(path), "[S]\r\nk=1\r\n\r\n") << "Clear saves what is pending";
    FlyScanFiles::write(path, "[Headers]\n[Only]\n");
    // With nothing but bare headers loaded, Save still succeeds and leaves an empty file.
    ASSERT_TRUE(headers.Load(path));
    ASSERT_TRUE(headers.Save());
    EXPECT_EQ(FlyScanFiles::read(path), "");
}

TEST(IniFile, LoadSaveAndSaveAsFailures)
{
    CIniFile ini;
    EXPECT_FALSE(ini.Save()) << "no path yet";
    EXPECT_FALSE(ini.Load(work("missing.ini")));
    EXPECT_EQ(ini.GetPath(), "");
    EXPECT_FALSE(ini.Load(VarnokTest::workDir().toStdString())) << "a folder is no file";

    const std::string empty = work("empty.ini");
    FlyScanFiles::write(empty, "");
    ASSERT_TRUE(ini.Load(empty));
    EXPECT_TRUE(ini.GetSections().empty());

    // A failed SaveAs must keep both the old path and the pending flag, or the change would be
    // lost. A successful one moves the object to the new path and leaves the old file alone.
    ini.SetString("S", "k", "v");
    EXPECT_TRUE(ini.IsChanged());
    EXPECT_FALSE(ini.SaveAs(work("no/such/folder/x.ini")));
    EXPECT_EQ(ini.GetPath(), empty);
    EXPECT_TRUE(ini.IsChanged());
    const std::string other = work("other.ini");
    EXPECT_TRUE(ini.SaveAs(other));
    EXPECT_EQ(ini.GetPath(), other);
    EXPECT_EQ(FlyScanFiles::read(other), "[S]\r\nk=v\r\n\r\n");
    EXPECT_EQ(FlyScanFiles::read(empty), "");
}

TEST(IniFile, DestroyedWithPendingChangesWritesItsFile)
{
    const std::string path = work("pending.ini");
    FlyScanFiles::write(path, "[S]\na=1\n");
    {
        // The inner scope matters: the destructor runs at its closing brace, before the file is
        // read back.
        CIniFile ini;
        ASSERT_TRUE(ini.Load(path));
        ini.SetInt("S", "b", -7);
    }
    EXPECT_EQ(FlyScanFiles::read(path), "[S]\r\na=1\r\nb=-7\r\n\r\n");
    {
        CIniFile untouched;
        // Written with bare line feeds on purpose. A save would turn them into CRLF and add a
        // blank line, so even a rewrite of the same values would show.
        FlyScanFiles::write(path, "[S]\na=1\n");
        ASSERT_TRUE(untouched.Load(path));
    }
    EXPECT_EQ(FlyScanFiles::read(path), "[S]\na=1\n") << "nothing pending, nothing written";
}

TEST(IniFile, TypedGettersReadTheLeadingNumber)
{
    const std::string path = work("numbers.ini");
    FlyScanFiles::write(path, "[N]\nint= \t42abc\nneg=-3\nfloat=2.5e-07\nword=abc\nempty=\nfrac=7.9\n"
                              "huge=99999999999\nsigned=+8\n");
    CIniFile ini;
    ASSERT_TRUE(ini.Load(path));
    EXPECT_EQ(ini.GetInt("N", "int", 0), 42);
    EXPECT_EQ(ini.GetInt("N", "neg", 0), -3);
    EXPECT_EQ(ini.GetInt("N", "frac", 0), 7);
    EXPECT_EQ(ini.GetInt("N", "signed", 0), 8);
    // A number beyond the int range stops at the largest int instead of wrapping.
    EXPECT_EQ(ini.GetInt("N", "huge", 0), 2147483647);
    EXPECT_EQ(ini.GetInt("N", "word", 11), 11);
    EXPECT_EQ(ini.GetInt("N", "empty", 12), 12);
    EXPECT_EQ(ini.GetInt("N", "missing", 13), 13);
    EXPECT_EQ(ini.GetInt("Nope", "int", 14), 14);
    EXPECT_EQ(ini.GetFloat("N", "float", 0), 2.5e-07f);
    EXPECT_EQ(ini.GetFloat("N", "int", 0), 42.0f);
    EXPECT_EQ(ini.GetFloat("N", "word", 1.5f), 1.5f);
    EXPECT_EQ(ini.GetString("N", "word", "d"), "abc");
    // An empty value counts as missing here and yields the default, although the key exists.
    EXPECT_EQ(ini.GetString("N", "empty", "d"), "d");
    EXPECT_EQ(ini.GetString("N", "missing", "d"), "d");
    EXPECT_EQ(ini.GetSections().size(), 1u) << "lookups create nothing";
    EXPECT_EQ(ini.GetSections().begin()->second.size(), 8u);
}

TEST(IniFile, FloatsAreWrittenAndReadInTheCLocale)
{
    // The text doubles as the key. It carries six significant digits, so 1234567 is stored as
    // 1.23457e+06 and loses its last digit.
    const struct
    {
        float value;
        const char *text;
    } cases[] = {{0.95f, "0.95"},  {1.0f, "1"},       {0.5f, "0.5"},          {2.5e-07f, "2.5e-07"},
                 {1234567.0f, "1.23457e+06"}, {2000.0f, "2000"}, {-0.125f, "-0.125"}};
    for (const char *locale : {"C", "de_DE.UTF-8"}) {
        // German uses a decimal comma, so code that followed the locale would write 0,95 and read
        // "0.95" as 0. The skip leaves the whole test, but "C" has been checked by then.
        NumericLocale numeric(locale);
        if (!numeric.active())
            GTEST_SKIP() << locale << " is not generated (tools/install-deps makes it)";
        CIniFile ini;
        for (const auto &c : cases) {
            ini.SetFloat("F", c.text, c.value);
            EXPECT_EQ(*ini.GetValue("F", c.text), c.text) << locale;
        }
        ini.SetString("F", "read", "0.95");
        EXPECT_EQ(ini.GetFloat("F", "read", 0), 0.95f) << locale;
        // Widening to double shows the exact float nearest to 0.95, which a comparison of rounded
        // text would hide.
        EXPECT_EQ(double(ini.GetFloat("F", "read", 0)), 0.949999988079071) << locale;
    }
}
