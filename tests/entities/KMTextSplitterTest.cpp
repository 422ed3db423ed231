// DXF text data and MTEXT inline codes: runs with their styles through the run
// sink, single-line percent codes, and plain text compared with ezdxf.
#include "VarnokTest.h"
#include "entities/dxftext/KMTextRunSink.h"
#include "entities/dxftext/KMTextSplitter.h"
#include "entities/dxftext/KTextBaseData.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>
#include <gtest/gtest.h>

#include <random>

namespace {

// Holds plain copies of the values the style gave at the moment of the run. The style reaches the
// sink by reference, changes with later codes, and is gone once process() returns, so a stored
// reference would not do.
struct RunRecord
{
    QString text;
    double height;
    QString family;
    bool bold;
    bool italic;
    bool underline;
};

// Records every run, stack and line end.
struct Recorder : KMTextRunSink
{
    QList<RunRecord> runs;
    // Starts with one empty line, because run() and stacked() append to lines.last() and a text
    // may reach them before any line end.
    QStringList lines{QString()};
    QList<QPair<QString, QString>> stacks;

    // Runs with empty text are stored too, so an index into runs counts them as well; summary()
    // leaves them out.
    void run(const KMTextRun &r, const KMTextStyleState &s) override
    {
        runs.append({r.text, s.height(), s.family(), s.bold(), s.italic(), s.underline()});
        lines.last() += r.text;
    }
    // A stack goes into stacks and the current line, joined by "^", but not into runs. summary()
    // therefore shows only the text around it.
    void stacked(const QString &upper, const QString &lower, const KMTextStyleState &) override
    {
        stacks.append({upper, lower});
        lines.last() += upper + QLatin1Char('^') + lower;
    }
    // A new line is opened only when another one follows, so the end of the text leaves no empty
    // entry behind: "a\Pb" gives two lines, not three.
    void lineEnd(bool lastLine) override
    {
        if (!lastLine)
            lines.append(QString());
    }
    // Runs with text, as "text@height".
    QStringList summary() const
    {
        QStringList out;
        // Heights are printed in the shortest form, so a height of 2.0 reads "ab@2" in the
        // expected lists.
        for (const RunRecord &r : runs) {
            if (!r.text.isEmpty())
                out << QStringLiteral("%1@%2").arg(r.text).arg(r.height);
        }
        return out;
    }
};

// Runs the splitter on one text and returns what the sink received. The base style must be pushed
// first: its height and the family "standard" are what text outside every code reports.
Recorder process(const QString &text, bool wrap = false, double height = 1.0)
{
    KMTextStyleState style;
    style.pushBase(KMTextSplitter::baseFormat(), height, QStringLiteral("standard"), false, false);
    Recorder rec;
    KMTextSplitter::process(text, wrap, style, rec);
    return rec;
}

} // namespace

TEST(KTextBaseData, TextStorageEscapesAndValidity)
{
    KTextBaseData empty;
    EXPECT_FALSE(empty.isValid());
    EXPECT_EQ(empty.fontName(), QStringLiteral("standard"));
    EXPECT_EQ(empty.lineSpacingStyle(), 2);
    EXPECT_EQ(empty.drawingDirection(), 1);
    EXPECT_TRUE(empty.isDirty());
    empty.setText(QStringLiteral(""));
    EXPECT_TRUE(empty.isValid());

    KTextBaseData item(QPointF(1, 2), QPointF(3, 4), 2.5, 0, 3, 1, 1, 2, 1.0, QStringLiteral("AB\nCD\\PEF"),
                       QStringLiteral("Arial"), true, false, 0.5, true);
    // The constructor turns a line feed into the code \P and leaves a \P already in the text
    // alone, so both breaks end up in the same form.
    EXPECT_EQ(item.text(), QStringLiteral("AB\\PCD\\PEF"));
    EXPECT_EQ(item.flags(), KTextBaseData::Bold | KTextBaseData::SingleLine);
    EXPECT_EQ(item.widthFactor(), 1.0);
    EXPECT_EQ(item.alignmentPoint(), QPointF(3, 4));
    item.setText(QStringLiteral("no breaks \\P"));
    EXPECT_EQ(item.text(), QStringLiteral("no breaks \\P"));

    item.setText(QStringLiteral("\u00d85"));
    EXPECT_EQ(item.escapedText(true), QStringLiteral("\\U+00d85"));
    EXPECT_EQ(item.escapedText(false), QStringLiteral("\u00d85"));
    item.setText(QStringLiteral("plain ascii"));
    EXPECT_EQ(item.escapedText(true), QStringLiteral("plain ascii"));
    // This character lies above U+FFFF and is stored as two UTF-16 units. Each unit gets its own
    // escape, d83d and then de00.
    item.setText(QString::fromUcs4(U"\U0001F600"));
    EXPECT_EQ(item.escapedText(true), QStringLiteral("\\U+d83d\\U+de00"));
    EXPECT_TRUE(item.reserved1().isEmpty());
}

TEST(KMTextSplitter, RunsWithTheirStyles)
{
    // The closing brace brings back the height from before the opening one, so "cd" is at 1 again.
    EXPECT_EQ(process(QStringLiteral("{\\H2;ab}cd")).summary(), QStringList({"ab@2", "cd@1"}));
    // With the x suffix the number multiplies the current height instead of replacing it: 4 * 0.5
    // = 2, then 2 * 0.5 = 1.
    EXPECT_EQ(process(QStringLiteral("\\H0.5x;\\H0.5x;z"), false, 4).summary(), QStringList({"z@1"}));
    // \H with no number sets the height to 0; it does not return to the base height.
    EXPECT_EQ(process(QStringLiteral("\\H3;a\\H;b")).summary(), QStringList({"a@3", "b@0"}));

    const Recorder font = process(QStringLiteral("\\fArial|b1;x{\\fTimes|i1|b0;y}z"));
    // Three texts arrive as four runs, one coming before the first font code takes effect, so the
    // checks start at index 1.
    ASSERT_EQ(font.runs.size(), 4);
    EXPECT_EQ(font.runs[1].text, "x");
    EXPECT_EQ(font.runs[1].family, "Arial");
    EXPECT_TRUE(font.runs[1].bold);
    EXPECT_EQ(font.runs[2].text, "y");
    EXPECT_EQ(font.runs[2].family, "Times");
    EXPECT_TRUE(font.runs[2].italic);
    EXPECT_FALSE(font.runs[2].bold);
    EXPECT_EQ(font.runs[3].text, "z");
    EXPECT_EQ(font.runs[3].family, "Arial");
    EXPECT_TRUE(font.runs[3].bold);

    const Recorder under = process(QStringLiteral("{\\Lab}cd"));
    ASSERT_EQ(under.runs.size(), 3);
    EXPECT_EQ(under.runs[1].text, "ab");
    EXPECT_TRUE(under.runs[1].underline);
    EXPECT_EQ(under.runs[2].text, "cd");
    EXPECT_FALSE(under.runs[2].underline);

    // Stacks give their parts; \S1/2; and \S1#2; stay text.
    const Recorder stack = process(QStringLiteral("x\\S1^2;y"));
    ASSERT_EQ(stack.stacks.size(), 1);
    EXPECT_EQ(stack.stacks[0], qMakePair(QStringLiteral("1"), QStringLiteral("2")));
    EXPECT_EQ(stack.summary(), QStringList({"x@1", "y@1"}));
    // A stack code needs a "^" between its parts. Without one nothing is recognised and the whole
    // code, backslash and semicolon included, stays in the line.
    EXPECT_EQ(process(QStringLiteral("\\S1/2;")).lines, QStringList({"\\S1/2;"}));
    EXPECT_EQ(process(QStringLiteral("\\S1#2;")).lines, QStringList({"\\S1#2;"}));

    // A doubled backslash before P is one backslash and no break.
    EXPECT_EQ(process(QStringLiteral("a\\\\Pb")).lines, QStringList({"a\\Pb"}));
    // A lone \p breaks the line just as \P does. The "c" after it is not taken as a paragraph code
    // because no ";" follows.
    EXPECT_EQ(process(QStringLiteral("a\\Pb\\pc")).lines, QStringList({"a", "b", "c"}));
    // Character codes.
    EXPECT_EQ(process(QStringLiteral("%%d%%p%%c%%u\\~\\U+4e2d\\{\\}")).lines,
              QStringList({QStringLiteral("\u00b0\u00b1\u00f8\u00a0\u4e2d{}")}));
}

TEST(KMTextSplitter, ParagraphCodesAndUnbalancedBraces)
{
    // Paragraph codes are consumed whole, never cut into a break and stray text.
    for (const char *code : {"\\pxi-3,l3,t3;", "\\pi-2.5;", "\\pxqc;", "\\pl1.5;", "\\pr2;", "\\pt3,6;",
                             "\\pxsm1.5,a;", "\\pxqj;", "\\pxi0,l0,r0,t2,4;"}) {
        // The word after the code makes either failure visible: leftover characters would stand
        // before it, and a break would add a second line.
        const Recorder rec = process(QString::fromLatin1(code) + QStringLiteral("text"));
        EXPECT_EQ(rec.lines, QStringList({"text"})) << code;
    }
    // An unbalanced closing brace keeps the base level: later text keeps the
    // item's height and font.
    const Recorder rec = process(QStringLiteral("a}b{\\H2;c}}d"), false, 5);
    // Only the brace pair around "c" opens and closes a level, so 2 holds for "c" alone. The
    // braces after "a" and "c}" have nothing to close and change nothing.
    EXPECT_EQ(rec.summary(), QStringList({"ab@5", "c@2", "d@5"}));
    EXPECT_EQ(rec.runs.last().family, "standard");
}

TEST(KMTextSplitter, WordWrapSplitsSpaceRuns)
{
    QStringList pieces, codes;
    KMTextSplitter::split(QStringLiteral("ab cd"), true, pieces, codes);
    // With wrapping on, a space run is a piece of its own and also appears twice among the codes.
    // That keeps one more piece than codes, here 3 and 2.
    EXPECT_EQ(pieces, QStringList({"ab", " ", "cd"}));
    EXPECT_EQ(codes, QStringList({" ", " "}));
    // The same lists are passed again: split() empties them first, or the pieces of the first call
    // would still be there.
    KMTextSplitter::split(QStringLiteral("ab cd"), false, pieces, codes);
    EXPECT_EQ(pieces, QStringList({"ab cd"}));
    EXPECT_TRUE(codes.isEmpty());
    EXPECT_EQ(process(QStringLiteral("ab  cd"), true).summary(), QStringList({"ab@1", "  @1", "cd@1"}));
}

TEST(KMTextSplitter, SingleLinePercentCodes)
{
    struct Case { QString in; QString text; QList<QPair<int, int>> underlined; };
    // Each pair is start and length in the text without its codes. An underline that is never
    // switched off runs to the end, and an on-off pair with nothing between still yields a range
    // of length 0. Of three percent signs one survives, two at the end vanish, and before digits
    // that form no code the two signs are dropped.
    const QList<Case> cases = {
        {QStringLiteral("a%%ub%%uc"), QStringLiteral("abc"), {{1, 1}}},
        {QStringLiteral("a%%ub"), QStringLiteral("ab"), {{1, 1}}},
        {QStringLiteral("%%U%%uxy"), QStringLiteral("xy"), {{0, 0}}},
        {QStringLiteral("5%%%"), QStringLiteral("5%"), {}},
        {QStringLiteral("50%%"), QStringLiteral("50"), {}},
        {QStringLiteral("%%176"), QStringLiteral("176"), {}},
        {QStringLiteral("%%d%%P%%c"), QStringLiteral("\u00b0\u00b1\u00f8"), {}},
        {QStringLiteral("\\U+4E2D"), QStringLiteral("\u4e2d"), {}},
    };
    for (const Case &c : cases) {
        const KMTextSplitter::SingleLine s = KMTextSplitter::singleLine(c.in);
        EXPECT_EQ(s.text, c.text) << c.in.toStdString();
        QList<QPair<int, int>> got;
        for (const auto &r : s.underlines) {
            got.append({r.start, r.length});
            EXPECT_EQ(r.format.underlineStyle(), QTextCharFormat::SingleUnderline);
        }
        EXPECT_EQ(got, c.underlined) << c.in.toStdString();
    }
    EXPECT_TRUE(KMTextSplitter::singleLine(QStringLiteral(" a")).startsWithSpace);
    EXPECT_TRUE(KMTextSplitter::singleLine(QStringLiteral("a ")).endsWithSpace);
}

// MTEXT strings as ezdxf writes them into a DXF file: the concatenated run
// texts equal ezdxf's plain text of the same MTEXT.
TEST(KMTextSplitter, PlainTextMatchesEzdxf)
{
    const QString dir = VarnokTest::workDir();
    // The script saves the strings to a DXF file, reads that file back and dumps ezdxf's plain
    // text of each, so both sides work from the same stored strings. The 300 w's make one string
    // too long for a single group, which exercises the joining of chunks below.
    const QString script = VarnokTest::writeFile("mtext.py", R"PY(
import json, sys
import ezdxf
from ezdxf.tools.text import plain_mtext
texts = [r"{\H2;ab}cd", r"\fArial|b1;x", r"\H0.5x;\H0.5x;z", r"a\\Pb", r"Line1\PLine2",
         r"{\LUnder}lined", r"\pxi-3,l3,t3;Indented\Ptext", r"\pxqc;Centred", r"A\~B",
         r"\C1;red\c255;x", r"Brace \{x\}", r"\Ftxt.shx;F", r"\W0.8;\Q15;\T1.2;\A1;ok",
         r"\Oover\o \Kstrike\k", r"{\fTimes New Roman|i1;it}al", r"x\Xy", r"a}b", r"\pt3,6;tab",
         r"\pxsm1.5,a;x", "w" * 300 + r"\Pend", r"{\H0.7x;\fArial|b1|i0|c0|p34;bold }plain",
         r"\L\H3;big\l small", r"one\Ptwo\Pthree", r"%%d%%p sign", "\u4e2d\u6587\\P\u00e9t\u00e9"]
doc = ezdxf.new("R2018")
msp = doc.modelspace()
for t in texts:
    msp.add_mtext(t)
doc.saveas(sys.argv[1])
back = ezdxf.readfile(sys.argv[1])
plain = [plain_mtext(m.text) for m in back.modelspace().query("MTEXT")]
json.dump(plain, open(sys.argv[2], "w"))
)PY");
    const QString dxf = dir + QStringLiteral("/mtext.dxf");
    const QString json = dir + QStringLiteral("/plain.json");
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {script, dxf, json});
    // False on a timeout as well as when Python can't be started, so the exit code is read only
    // after a finished run.
    ASSERT_TRUE(py.waitForFinished(60000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();

    // The MTEXT strings of the file: group 3 chunks, then group 1.
    QFile file(dxf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&file);
    // DXF files of this version are UTF-8; the stream would otherwise decode with the locale's
    // codec and could spoil the non-ASCII strings.
    in.setCodec("UTF-8");
    QStringList mtexts;
    bool inMText = false;
    QString current;
    while (!in.atEnd()) {
        // A DXF file is a sequence of line pairs, group code and then value, so two lines are read
        // per turn to stay in step. The code is trimmed because it may be padded; the value is
        // not, since its spaces belong to the text.
        const int code = in.readLine().trimmed().toInt();
        const QString value = in.readLine();
        // Group 0 begins the next entity and so ends the one before. The last MTEXT is stored too,
        // because the file goes on with further group 0 entries after it.
        if (code == 0) {
            if (inMText)
                mtexts << current;
            inMText = value == QLatin1String("MTEXT");
            current.clear();
        } else if (inMText && (code == 1 || code == 3)) {
            current += value;
        }
    }
    QFile plainFile(json);
    ASSERT_TRUE(plainFile.open(QIODevice::ReadOnly));
    const QJsonArray plain = QJsonDocument::fromJson(plainFile.readAll()).array();
    ASSERT_EQ(mtexts.size(), plain.size());
    // The number of strings in the script; it must change with that list. It also keeps two empty
    // lists from passing as equal.
    ASSERT_EQ(mtexts.size(), 25);
    for (int i = 0; i < mtexts.size(); ++i) {
        // Wrapping only cuts the text into more pieces, so the joined result must be the same both
        // ways.
        for (bool wrap : {false, true}) {
            QString got = process(mtexts[i], wrap).lines.join(QLatin1Char('\n'));
            // \~ comes out here as a no-break space, while ezdxf's plain text has an ordinary one.
            got.replace(QChar(0x00A0), QLatin1Char(' '));
            EXPECT_EQ(got, plain[i].toString()) << mtexts[i].toStdString() << " wrap " << wrap;
        }
    }
}

namespace {

// The alternation the splitter follows, as a regular expression: the
// reference for short texts, where its backtracking costs nothing.
void regexSplit(const QString &text, bool wrap, QStringList &pieces, QStringList &codes)
{
    // At each position the first alternative that matches wins, so the order is part of the rule:
    // the bare \p stands behind the longer paragraph codes, or it would cut them short. In "\\P"
    // the match at the first backslash takes both backslashes, and the P is left as text.
    static const QString alternation = QStringLiteral(
        R"(\\pql;|\\pqc;|\\pqr;|\\pxql;|\\pxqc;|\\pxqr;|\\pxsm(\d*\.?\d*),?[a-z]*;|\\pt(\d*\.?\d*,?)*;|)"
        R"(\\pxt(\d*\.?\d*,?)*;|\\p[a-z*][-+a-z0-9.,*]*;|\\P|\\X|\\H(\d*\.?\d*)(x?);|\\S([^^]*)\^([^;]*);|)"
        R"(\\C(\d+);|\\c(\d+);|\\~|\\O|\\o|\\L|\\l|\\K|\\k|\\W(\d*\.?\d*)x?;|\\Q(\d*\.?\d*);|\\T(\d*\.?\d*);|)"
        R"(\\A(\d+);|\\F([^|;]*)[^;]*;|)"
        R"(\\f([^|;]*)(?:\|+([bicp])(\d+))?(?:\|+([bicp])(\d+))?(?:\|+([bicp])(\d+))?(?:\|+([bicp])(\d+))?([^;]*);|)"
        R"(\{|\}|\\\\|\\\{|\\\}|%%[dD]|%%[pP]|%%[cC]|%%[uU]|\\[Uu]\+([0-9a-fA-F]{4})|\\p([lr]\d*\.?\d*;)?|)"
        R"(\\p(?:x?i(-?\d*\.?\d*)(?:,l-?\d*\.?\d*)(?:,t-?\d*\.?\d*);)?)");
    const QRegularExpression re(QLatin1Char('(') + alternation + (wrap ? QStringLiteral("|[ ]+)") : QStringLiteral(")")));
    pieces.clear();
    codes.clear();
    int last = 0;
    QRegularExpressionMatchIterator it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // The text before each match is a piece even when it is empty, as between two codes in a
        // row.
        pieces << text.mid(last, m.capturedStart(0) - last);
        // The comma puts both appends under the condition. A space run thus adds two pieces and,
        // with the append below, two codes, while any other match adds one of each.
        if (m.captured(0).startsWith(QLatin1Char(' ')))
            pieces << m.captured(0), codes << m.captured(0);
        codes << m.captured(0);
        last = m.capturedEnd(0);
    }
    // The rest after the last match is added even if empty, so there is one more piece than codes
    // for every text.
    pieces << text.mid(last);
}

} // namespace

TEST(KMTextSplitter, ScannerCutsAsTheCodePatternsDo)
{
    // Texts built from the pieces of every code, cut short and run together.
    const QStringList atoms = {
        "\\", "\\p", "ql;", "xqc;", "xsm1.5,ab;", "t1,2.5,;", "xt3;", "xi-3,l3,t3;", "i2;", "l2.5;", "r;",
        "\\P", "\\X", "\\H2.5x;", "\\H;", "\\S1^2;", "\\S1#2;", "^", ";", "\\C1;", "\\c;", "\\~", "\\O", "\\o",
        "\\L", "\\l", "\\K", "\\k", "\\W0.8;", "\\Q15;", "\\T1.1;", "\\A1;", "\\Farial.ttf|b1;", "\\fSimSun|b1|i0;",
        "\\f", "|", "b1", "{", "}", "\\\\", "\\{", "\\}", "%%d", "%%P", "%%c", "%%u", "%%x", "\\U+4E2D", "\\u+12",
        "a", "  ", " ", "中", "1", ".", ",", "x", "\n"};
    // A fixed seed repeats the same texts on every run of a build, so a mismatch can be
    // reproduced.
    std::mt19937 random(138);
    // Both bounds are inclusive, hence the size less one.
    std::uniform_int_distribution<int> pick(0, atoms.size() - 1);
    std::uniform_int_distribution<int> count(1, 12);
    for (int round = 0; round < 4000; ++round) {
        QString text;
        for (int k = count(random); k > 0; --k)
            text += atoms.at(pick(random));
        for (const bool wrap : {false, true}) {
            QStringList pieces, codes, expectedPieces, expectedCodes;
            KMTextSplitter::split(text, wrap, pieces, codes);
            regexSplit(text, wrap, expectedPieces, expectedCodes);
            // The first mismatch ends the test, and the message carries the generated text needed
            // to repeat it.
            ASSERT_EQ(codes, expectedCodes) << qPrintable(text) << " wrap " << wrap;
            ASSERT_EQ(pieces, expectedPieces) << qPrintable(text) << " wrap " << wrap;
        }
    }
}

TEST(KMTextSplitter, UnendedCodesCostLinearTime)
{
    // Codes that never reach their ";" (or "^"): the patterns backtracked over
    // the rest of the text at each of them.
    for (const char *unit : {"{\\f", "{\\F", "\\S", "\\S^", "\\f|b1", "\\pxsm1"}) {
        // Twenty thousand copies, up to 120 000 characters for the longest unit. In the two units
        // with a brace, each copy also opens a group that is never closed, so the style levels are
        // stressed as well.
        const QString text = QString::fromLatin1(unit).repeated(20000);
        QElapsedTimer clock;
        clock.start();
        QStringList pieces, codes;
        KMTextSplitter::split(text, true, pieces, codes);
        // The result is dropped; the call adds the cost of styles and sink to the measured time.
        process(text);
        // Cubic time took minutes for a tenth of this.
        EXPECT_LT(clock.elapsed(), 5000) << unit;
    }
}
