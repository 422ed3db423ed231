// The error stack the caller reads, the trace log on standard output, the
// line reader of the drill file and where the debug dumps go.

#include "FlyScanFiles.h"
#include "VarnokTest.h"

#include "flyscan/CErrInfoStack.h"
#include "flyscan/CStdFile.h"
#include "flyscan/CTraceLog.h"
#include "flyscan/GetModulePath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <unistd.h>

using namespace NS_ORV_OFS2;

namespace {

// Tests reuse names such as out.txt in this one folder, so a test reads back only what it has just
// written there.
std::string work(const char *name)
{
    return VarnokTest::workDir().toStdString() + "/" + name;
}

// The trace log is one per process: every test leaves it as it was created.
class TraceLogTest : public ::testing::Test
{
protected:
    // gtest runs this even when an ASSERT leaves the test body early, so an Off flag or a raised
    // minimum level cannot silence the tests that follow.
    void TearDown() override
    {
        CTraceLog::Instance().SetOutputFlags(CTraceLog::StdOut);
        CTraceLog::Instance().SetMinLevel(0);
    }
};

// Builds the prefix expected before a message. struct tm counts years from 1900 and months from 0,
// hence the two corrections.
std::string header(const char *level, time_t t)
{
    struct tm local = {};
    localtime_r(&t, &local);
    char text[64];
    std::snprintf(text, sizeof text, "[%s][%04d/%02d/%02d %02d:%02d:%02d]", level, local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

} // namespace

TEST(ErrInfoStack, ListsNewestFirstAfterWhatTheTextHeld)
{
    CErrInfoStack errors;
    std::string text = "pre";
    errors.GetErrString(text);
    EXPECT_EQ(text, "pre") << "an empty stack appends nothing";

    errors.PushErr("A", "x");
    errors.PushErr("B", "y");
    // The text still holds "pre" from the first call, so this shows that entries are appended and
    // the string is not replaced.
    errors.GetErrString(text);
    EXPECT_EQ(text, "pre[B]-[y]\n[A]-[x]\n");
}

TEST(ErrInfoStack, CutsPlaceMessageAndLine)
{
    CErrInfoStack errors;
    const std::string place(60, 'p');
    const std::string message(1100, 'm');
    // Both inputs are longer than an entry keeps: 49 of the 60 and 1023 of the 1100 characters
    // remain.
    errors.PushErr(place.c_str(), message.c_str());
    ASSERT_EQ(errors.Entries().size(), 1u);
    EXPECT_EQ(std::string(errors.Entries().front().szWhere), place.substr(0, 49));
    EXPECT_EQ(std::string(errors.Entries().front().szMsg), message.substr(0, 1023));

    // "[" + 49 + "]-[" + 1023 + "]\n" is longer than a line may be.
    std::string text;
    errors.GetErrString(text);
    // Uncut, the line would have 1 + 49 + 3 + 1023 + 2 = 1078 characters. The cut at 1023 leaves
    // 970 for the message after the 53 of the head, so the closing bracket and the newline are
    // lost.
    EXPECT_EQ(text.size(), 1023u);
    EXPECT_EQ(text.substr(0, 53), "[" + place.substr(0, 49) + "]-[");

    // Null pointers are stored as empty strings. The newest entry is at the front, so the check
    // below sees this one and not the long one.
    errors.PushErr(nullptr, nullptr);
    EXPECT_STREQ(errors.Entries().front().szWhere, "");
}

TEST(ErrInfoStack, CopiesAndMovesAreValues)
{
    CErrInfoStack original;
    original.Clear();
    original.PushErr("FlyScan2D::Fly", "no card");
    CErrInfoStack copy(original);
    CErrInfoStack assigned;
    // Assignment must replace this entry; if it were kept, b would differ from a below.
    assigned.PushErr("old", "entry");
    assigned = original;
    // Emptying the source before reading the others proves that each copy holds its own entries.
    original.Clear();

    std::string a, b, none;
    copy.GetErrString(a);
    assigned.GetErrString(b);
    original.GetErrString(none);
    EXPECT_EQ(a, "[FlyScan2D::Fly]-[no card]\n");
    EXPECT_EQ(b, a);
    EXPECT_EQ(none, "");

    CErrInfoStack moved(std::move(copy));
    CErrInfoStack moveAssigned;
    moveAssigned = std::move(moved);
    std::string c;
    moveAssigned.GetErrString(c);
    EXPECT_EQ(c, a);
}

TEST_F(TraceLogTest, WritesLevelLocalTimeAndMessage)
{
    FlyScanFiles::StdoutCapture capture(work("out.txt"));
    // The second may change while logging, so the clock is read on both sides and the header may
    // match either reading.
    const time_t before = std::time(nullptr);
    const int written = CTraceLog::Instance().Log(2, "Invalid drill found as calculating outside rectangle!");
    CTraceLog::Instance().Log(7, "%s %d", "odd level", 7);
    CTraceLog::Instance().Log(1, "[CArc::CArc]Force adjust center point of arc!");
    const time_t after = std::time(nullptr);
    const std::string text = capture.text();

    // sizeof counts the terminating zero, so the expected result is the message length plus one,
    // 54; the header is not included.
    EXPECT_EQ(written, int(sizeof "Invalid drill found as calculating outside rectangle!"));
    const size_t firstEnd = text.find('\n');
    ASSERT_NE(firstEnd, std::string::npos) << text;
    const std::string first = text.substr(0, firstEnd);
    const std::string message = "Invalid drill found as calculating outside rectangle!";
    EXPECT_TRUE(first == header("WARNING", before) + message || first == header("WARNING", after) + message)
        << first;
    EXPECT_NE(text.find("][", firstEnd), std::string::npos);
    // A level without a name of its own, here 7, is labelled TEST.
    EXPECT_EQ(text.substr(firstEnd + 1, 6), "[TEST]");
    EXPECT_NE(text.find("]odd level 7\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[INFO]["), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 47), "][CArc::CArc]Force adjust center point of arc!\n");
    EXPECT_EQ(CTraceLog::Instance().LastLevel(), 1);
}

TEST_F(TraceLogTest, SwitchedOffOrBelowTheMinimumWritesNothing)
{
    EXPECT_EQ(&CTraceLog::Instance(), &CTraceLog::Instance());
    // These are the values TearDown restores, so the check holds whichever test ran before.
    EXPECT_EQ(CTraceLog::Instance().OutputFlags(), 2);
    EXPECT_EQ(CTraceLog::Instance().MinLevel(), 0);

    FlyScanFiles::StdoutCapture capture(work("out.txt"));
    CTraceLog::Instance().SetOutputFlags(CTraceLog::Off);
    EXPECT_EQ(CTraceLog::Instance().Log(4, "fatal %d", 1), 0);
    // The level is remembered even though the call wrote nothing and returned 0.
    EXPECT_EQ(CTraceLog::Instance().LastLevel(), 4);
    CTraceLog::Instance().SetOutputFlags(CTraceLog::StdOut);
    // The minimum is inclusive: with 3 set, level 2 is dropped and level 3 is written.
    CTraceLog::Instance().SetMinLevel(3);
    EXPECT_EQ(CTraceLog::Instance().Log(2, "warning"), 0);
    EXPECT_GT(CTraceLog::Instance().Log(3, "error"), 0);
    const std::string text = capture.text();
    EXPECT_EQ(text.find("fatal"), std::string::npos);
    EXPECT_EQ(text.find("warning"), std::string::npos);
    EXPECT_EQ(text.substr(0, 8), "[ERROR][");
    EXPECT_EQ(text.substr(text.size() - 7), "]error\n");
}

TEST(StdFile, ReadLineSkipsEmptyLinesAndStopsAtNulOrFF)
{
    struct Case
    {
        std::string bytes;
        std::vector<std::string> lines;
    };
    // A zero or 0xFF byte ends a line, not the file: "cd" and "y" are still read. The explicit
    // length 5 keeps the bytes after the embedded zero, where a plain literal would stop at "ab".
    const Case cases[] = {
        {"\n\nabc", {"abc"}},
        {std::string("ab\0cd", 5), {"ab", "cd"}},
        {"one\r\n\r\ntwo\rthree\n", {"one", "two", "three"}},
        {std::string("x\xFFy"), {"x", "y"}},
        {"", {}},
        {"\r\n\n", {}},
    };
    for (const Case &c : cases) {
        const std::string path = work("lines.txt");
        FlyScanFiles::write(path, c.bytes);
        CStdFile file(path, CStdFile::Read);
        ASSERT_TRUE(file.Open());
        std::vector<std::string> lines;
        for (;;) {
            // ReadLine appends to its argument, so each pass needs a fresh string.
            std::string line;
            if (!file.ReadLine(line))
                break;
            lines.push_back(line);
        }
        EXPECT_EQ(lines, c.lines) << c.bytes;
    }
}

TEST(StdFile, WritesAppendsAndReportsFailures)
{
    const std::string path = work("out.drl");
    {
        // There is no Close in this block; the object's end must release the file before it is
        // opened again for appending.
        CStdFile file(path, CStdFile::Write);
        EXPECT_EQ(file.GetPath(), path);
        EXPECT_FALSE(file.WriteText("closed")) << "nothing is open yet";
        ASSERT_TRUE(file.Open());
        EXPECT_TRUE(file.WriteText("a\n"));
        EXPECT_FALSE(file.WriteText(""));
    }
    {
        CStdFile file(path, CStdFile::Append);
        ASSERT_TRUE(file.Open());
        EXPECT_TRUE(file.WriteText("b\n"));
        file.Close();
        // A second Close must do no harm.
        file.Close();
    }
    EXPECT_EQ(FlyScanFiles::read(path), "a\nb\n");

    CStdFile unknownMode(path, 9);
    ASSERT_TRUE(unknownMode.Open()) << "unknown modes read";
    EXPECT_FALSE(unknownMode.WriteText("x"));
    std::string line = "kept:";
    EXPECT_TRUE(unknownMode.ReadLine(line));
    EXPECT_EQ(line, "kept:a");

    CStdFile missing(work("no/such/folder/file.txt"), CStdFile::Write);
    EXPECT_FALSE(missing.Open());
    std::string nothing;
    // Reading after a failed Open reports false, just like the end of a file.
    EXPECT_FALSE(missing.ReadLine(nothing));
}

TEST(ModulePath, ProgramFolderOrItsOverride)
{
    // getenv returns null for an unset variable, from which no std::string may be built. The copy
    // also outlives the setenv below.
    const std::string saved = std::getenv("VARNOK_APP_DIR") ? std::getenv("VARNOK_APP_DIR") : "";
    // The trailing slash checks that joining does not double the separator.
    setenv("VARNOK_APP_DIR", "/tmp/varnok app/", 1);
    EXPECT_EQ(GetModulePath("OFS2D_CUR.ini"), "/tmp/varnok app/OFS2D_CUR.ini");

    unsetenv("VARNOK_APP_DIR");
    char exe[4096] = {};
    // readlink adds no terminator; the zeroed buffer with one byte held back supplies it.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    std::string folder(exe);
    folder.erase(folder.rfind('/'));
    EXPECT_EQ(GetModulePath("OFS2D_CUR.ini"), folder + "/OFS2D_CUR.ini");
    EXPECT_EQ(GetModulePath("prog 3721.cfg"), folder + "/prog 3721.cfg");
    setenv("VARNOK_APP_DIR", saved.c_str(), 1);
}
