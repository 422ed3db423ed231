// The numeric entry takes plain decimal numbers only; the time field steps
// the part under the cursor with carry.

#include "ControlView.h"

namespace {

// Types through real key events, so whatever filters input in the field applies key by key.
// Selecting all and deleting first makes the result independent of the earlier text. Keys must be
// Latin-1 characters, as toLatin1() narrows each one.
QString typedInto(ControlView &view, QQuickItem *field, const QString &keys)
{
    auto *input = field->property("contentItem").value<QQuickItem *>();
    input->forceActiveFocus();
    EXPECT_TRUE(input->hasActiveFocus());
    QTest::keyClick(&view.window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&view.window, Qt::Key_Backspace);
    for (const QChar ch : keys)
        QTest::keyClick(&view.window, ch.toLatin1());
    return field->property("editText").toString();
}

} // namespace

TEST(EntryFields, TextEditAcceptsPlainDecimalNumbersOnly)
{
    ControlView view;
    ASSERT_TRUE(view.load(R"(
import QtQuick 2.15
Item {
    KTextEdit { objectName: "edit"; x: 100; y: 50; caption: "速度"; unit: "mm/s" }
    KTextEdit { objectName: "off"; x: 100; y: 100; enabled: false }
}
)"));
    QQuickItem *edit = view.item("edit");
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->property("editText").toString(), QStringLiteral("0"));

    // A refused key is dropped and typing goes on: in 1e3 the e is lost and 13 remains, in 1.2.3
    // the second point goes and leaves 1.23. A sign counts only at the front, so 2-1 becomes 21.
    const struct { const char *typed, *kept; } cases[] = {
        {"1000", "1000"}, {"-2.5", "-2.5"}, {"0.5", "0.5"}, {"+3", "+3"},
        {"1e3", "13"}, {"abc", ""}, {"1,5", "15"}, {"1.2.3", "1.23"}, {"2-1", "21"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(typedInto(view, edit, QString::fromUtf8(c.typed)), QString::fromUtf8(c.kept)) << c.typed;

    QQuickItem *caption = edit->findChild<QQuickItem *>("caption");
    QQuickItem *unit = edit->findChild<QQuickItem *>("unit");
    ASSERT_TRUE(caption && unit);
    // Both gaps are 8: the caption ends 8 before the field's left edge, and the unit starts 8 past
    // its right edge, at 108 for the default width of 100.
    EXPECT_DOUBLE_EQ(caption->x() + caption->width(), -8.0);
    EXPECT_DOUBLE_EQ(unit->x(), edit->width() + 8.0);
    EXPECT_DOUBLE_EQ(edit->width(), 100.0);
    EXPECT_DOUBLE_EQ(edit->height(), 25.0);
    EXPECT_DOUBLE_EQ(view.item("off")->opacity(), 0.3);
}

TEST(EntryFields, TimeEditStepsTheSelectedPartWithCarry)
{
    ControlView view;
    ASSERT_TRUE(view.load(R"(
import QtQuick 2.15
KTimeEdit { objectName: "time"; x: 10; y: 10 }
)"));
    QQuickItem *time = view.item("time");
    ASSERT_TRUE(time);
    QQuickItem *up = time->findChild<QQuickItem *>("upButton");
    QQuickItem *down = time->findChild<QQuickItem *>("downButton");
    ASSERT_TRUE(up && down);
    EXPECT_DOUBLE_EQ(up->width(), 20.0);
    EXPECT_DOUBLE_EQ(up->height(), 16.5);

    // The cursor picks the part: 0 to 2 the hours, 3 to 5 the minutes, 6 to 8 the seconds, which
    // start at 0, 3 and 6. A carry reaches the higher parts, so 10:59:30 with a minute added is
    // 11:00:30, and 23:59:59 with a second added wraps to 00:00:00.
    const struct { const char *start; int cursor; bool up; const char *result; int selStart; } cases[] = {
        {"23:59:59", 7, true, "00:00:00", 6},
        {"00:00:00", 1, false, "23:00:00", 0},
        {"10:59:30", 4, true, "11:00:30", 3},
        {"00:00:00", 8, false, "23:59:59", 6},
        {"12:00:00", 2, true, "13:00:00", 0},
        {"12:00:00", 3, false, "11:59:00", 3},
    };
    for (const auto &c : cases) {
        time->setProperty("text", QString::fromLatin1(c.start));
        // Set after the text, because assigning a new text moves the cursor.
        time->setProperty("cursorPosition", c.cursor);
        view.click(c.up ? up : down);
        EXPECT_EQ(time->property("text").toString(), QString::fromLatin1(c.result)) << c.start << " at " << c.cursor;
        EXPECT_EQ(time->property("selectionStart").toInt(), c.selStart) << c.start;
        // The two digits of the stepped part stay selected after the click, so the selection ends
        // two places after its start.
        EXPECT_EQ(time->property("selectionEnd").toInt(), c.selStart + 2) << c.start;
    }
}
