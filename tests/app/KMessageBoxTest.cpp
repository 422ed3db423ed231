/*
 * Checks the message boxes of KMessageBox in two ways. With ScriptedDialogs in scope no window is
 * made, and the tests compare the recorded requests: modality, icon, title, buttons and time-out.
 * With RealBoxes the actual QMessageBox objects are followed through showing, pressing, timing out
 * and being replaced. Modal calls block until a button is pressed, so their answers are queued
 * before the call. The last test runs a separate program to check how a process ends after showing
 * a box.
 */
#include "app/KMessageBox.h"

#include "BoxDriver.h"
#include "VarnokTest.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The button texts in request order, so that comparing with ok or yesNo also checks which button
// comes first.
QStringList texts(const KInteraction::MessageRequest &request)
{
    QStringList out;
    for (const KInteraction::MessageButton &b : request.textButtons)
        out << b.text;
    return out;
}

// The order in yesNo matters: the first button is also the default one.
const QStringList ok{QStringLiteral("确定")};
const QStringList yesNo{QStringLiteral("是"), QStringLiteral("否")};

} // namespace

TEST(KMessageBox, FormTable)
{
    // One call form and the request it must produce; 0 in timeoutMs means that the box has no
    // time-out.
    struct Form
    {
        const char *name;
        std::function<void(KMessageBox &)> call;
        bool modal;
        QMessageBox::Icon icon;
        QString title;
        QStringList buttons;
        int timeoutMs;
    };
    const QString x = QStringLiteral("x");
    // The forms differ in more than their texts. qmlWarning with a time is not modal while the one
    // without is, and titledWarning is given "T" but must ask for an empty title.
    const QList<Form> forms = {
        {"qmlWarning(text)", [&](KMessageBox &b) { b.qmlWarning(x); }, true, QMessageBox::Warning, "", ok, 0},
        {"qmlWarning(text, timer)", [&](KMessageBox &b) { b.qmlWarning(x, 800); }, false, QMessageBox::Warning, "",
         ok, 800},
        {"qmlWarning(title, text)", [&](KMessageBox &b) { b.qmlWarning(QStringLiteral("T"), x); }, true,
         QMessageBox::Warning, "T", yesNo, 0},
        {"information", [&](KMessageBox &b) { b.information(x, 1200); }, false, QMessageBox::Information, "", ok,
         1200},
        {"timedWarning", [&](KMessageBox &b) { b.timedWarning(x, 1500); }, false, QMessageBox::Warning, "", ok,
         1500},
        {"titledWarning", [&](KMessageBox &b) { b.titledWarning(QStringLiteral("T"), x); }, false,
         QMessageBox::Warning, "", ok, 0},
        {"warning", [&](KMessageBox &b) { b.warning(x); }, false, QMessageBox::Warning, "", ok, 0},
    };
    KMessageBox boxes;
    for (const Form &form : forms) {
        // A new recorder in each round, so the single message counted belongs to this form.
        VarnokTest::ScriptedDialogs dialogs;
        form.call(boxes);
        ASSERT_EQ(dialogs.messages().size(), 1) << form.name;
        const KInteraction::MessageRequest r = dialogs.messages().at(0);
        EXPECT_EQ(r.modal, form.modal) << form.name;
        EXPECT_EQ(r.icon, form.icon) << form.name;
        EXPECT_EQ(r.title, form.title) << form.name;
        EXPECT_EQ(r.text, x) << form.name;
        EXPECT_EQ(texts(r), form.buttons) << form.name;
        // The default is the first button in every form, "是" for the question and "确定" for the
        // rest.
        EXPECT_EQ(r.defaultButton, r.textButtons.at(0).button) << form.name;
        EXPECT_EQ(r.timeoutMs, form.timeoutMs) << form.name;
    }
    // Scripted, no box was made.
    EXPECT_EQ(boxes.currentBox(), nullptr);

    VarnokTest::ScriptedDialogs dialogs;
    // The answers are used up in order, Yes by the first question and No by the second, so the
    // third one below finds none left.
    dialogs.answerNextMessage(QMessageBox::Yes);
    dialogs.answerNextMessage(QMessageBox::No);
    EXPECT_TRUE(boxes.qmlWarning(QString(), QStringLiteral("q")));
    EXPECT_FALSE(boxes.qmlWarning(QString(), QStringLiteral("q")));
    // Unscripted, the default "是".
    EXPECT_TRUE(boxes.qmlWarning(QString(), QStringLiteral("q")));
}

TEST(KMessageBox, QmlToldApartByArguments)
{
    VarnokTest::ScriptedDialogs dialogs;
    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("messageBox"), KMessageBox::instance());
    // Runs one line of JavaScript in the context that knows messageBox, and reports a script error
    // together with the code that caused it.
    auto eval = [&](const char *code) {
        QQmlExpression expression(engine.rootContext(), nullptr, QString::fromUtf8(code));
        const QVariant value = expression.evaluate();
        EXPECT_FALSE(expression.hasError()) << code << expression.error().toString().toStdString();
        return value;
    };
    eval("messageBox.qmlWarning('x')");
    // The overloads share one name, so QML must pick by arguments: a number in second place means
    // a time-out, a string means title and text.
    eval("messageBox.qmlWarning('x', 800)");
    dialogs.answerNextMessage(QMessageBox::No);
    const QVariant no = eval("messageBox.qmlWarning('', 'q')");
    // No answer is queued any more, so the default "是" applies. The strict comparison fails for
    // anything that merely converts to true.
    const QVariant yes = eval("messageBox.qmlWarning('', 'q') === true");

    const QList<KInteraction::MessageRequest> r = dialogs.messages();
    ASSERT_EQ(r.size(), 4);
    EXPECT_TRUE(r[0].modal);
    EXPECT_EQ(texts(r[0]), ok);
    EXPECT_FALSE(r[1].modal);
    EXPECT_EQ(r[1].timeoutMs, 800);
    EXPECT_TRUE(r[2].modal);
    EXPECT_EQ(r[2].text, QStringLiteral("q"));
    EXPECT_EQ(texts(r[2]), yesNo);
    // Checks the type as well as the value, since an undefined or a number 0 would also turn into
    // false.
    EXPECT_EQ(no.userType(), QMetaType::Bool);
    EXPECT_FALSE(no.toBool());
    EXPECT_TRUE(yes.toBool()); // a JavaScript boolean, strictly true
}

TEST(KMessageBox, NonModalBoxesReplaceEachOther)
{
    RealBoxes real;
    KMessageBox boxes;
    boxes.information(QStringLiteral("a"), 1200);
    // A QPointer becomes null when its object is deleted, which lets the test tell a deleted box
    // from a hidden one.
    QPointer<QMessageBox> first = boxes.currentBox();
    ASSERT_TRUE(first);
    boxes.information(QStringLiteral("b"), 1200);
    QPointer<QMessageBox> second = boxes.currentBox();
    // The old box is already gone when the second call returns, so two boxes are not on screen
    // together.
    EXPECT_TRUE(first.isNull());
    ASSERT_TRUE(second);
    ASSERT_EQ(visibleBoxes().size(), 1);
    EXPECT_EQ(visibleBoxes().at(0), second.data());
    EXPECT_EQ(second->text(), QStringLiteral("b"));
    EXPECT_FALSE(second->isModal());
    EXPECT_TRUE(second->windowTitle().isEmpty());
    EXPECT_EQ(second->icon(), QMessageBox::Information);
    // The box has no parent, so no window deletes it; KMessageBox has to do that when it shows the
    // next one.
    EXPECT_EQ(second->parent(), nullptr);
    EXPECT_EQ(buttonTexts(second), ok);
    // Compared with an untouched QMessageBox, so any extra flag on the box would show up here.
    EXPECT_EQ(second->windowFlags(), QMessageBox().windowFlags());

    // Without a time-out the box stays until the operator or the next box.
    boxes.titledWarning(QStringLiteral("不显示"), QStringLiteral("w"));
    QPointer<QMessageBox> warning = boxes.currentBox();
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(warning->icon(), QMessageBox::Warning);
    EXPECT_TRUE(warning->windowTitle().isEmpty());
    // Runs the event loop for a moment, so that a wrongly started timer or a pending deletion
    // would get its chance.
    QTest::qWait(50);
    EXPECT_TRUE(warning->isVisible());
    warning->buttons().at(0)->click();
    EXPECT_FALSE(warning->isVisible());
    EXPECT_FALSE(warning.isNull()); // hidden, kept until replaced
}

TEST(KMessageBox, TimedBoxes)
{
    RealBoxes real;
    KMessageBox boxes;

    // Closes by itself after its time.
    QElapsedTimer clock;
    // Started before the box is made, so the measured time can't be shorter than the box's own.
    clock.start();
    boxes.timedWarning(QStringLiteral("t"), 300);
    QPointer<QMessageBox> timed = boxes.currentBox();
    ASSERT_TRUE(timed && timed->isVisible());
    EXPECT_EQ(timed->icon(), QMessageBox::Warning);
    // Waits for the box to hide and gives up after 3300 ms, which leaves a slow machine room.
    QTRY_VERIFY_WITH_TIMEOUT(!timed->isVisible(), 300 + 3000);
    // The lower limit is 10 ms under the 300 asked for, to allow for timer rounding.
    EXPECT_GE(clock.elapsed(), 290);

    // Pressed at 100 ms: hides at once; the timer's time later changes nothing.
    boxes.timedWarning(QStringLiteral("t2"), 300);
    QPointer<QMessageBox> pressed = boxes.currentBox();
    QTest::qWait(100);
    pressed->buttons().at(0)->click();
    EXPECT_FALSE(pressed->isVisible());
    // With the 100 ms before the press this makes 400 ms, beyond the timer's 300.
    QTest::qWait(300);
    EXPECT_FALSE(pressed->isVisible());
    // The pressed box is hidden but still the current one; it goes when the next box is shown.
    EXPECT_EQ(boxes.currentBox(), pressed.data());

    // Replaced before its time: its timer goes with it.
    boxes.timedWarning(QStringLiteral("t3"), 100);
    QPointer<QMessageBox> replaced = boxes.currentBox();
    boxes.warning(QStringLiteral("last"));
    EXPECT_TRUE(replaced.isNull());
    // 250 ms is well past the 100 ms of the replaced box. A timer that had survived it would have
    // closed "last" by then.
    QTest::qWait(250);
    ASSERT_TRUE(boxes.currentBox());
    EXPECT_TRUE(boxes.currentBox()->isVisible());
}

TEST(KMessageBox, ModalFormsWithRealBoxes)
{
    RealBoxes real;
    KMessageBox boxes;
    BoxPresser presser;
    // Answers are queued by box text before the first call, because qmlWarning returns only after
    // a button was pressed and the test can't act in between.
    presser.press(QStringLiteral("q1"), QStringLiteral("是"));
    presser.press(QStringLiteral("q2"), QStringLiteral("否"));
    presser.press(QStringLiteral("m"), QStringLiteral("确定"));
    EXPECT_TRUE(boxes.qmlWarning(QStringLiteral("标题"), QStringLiteral("q1")));
    EXPECT_FALSE(boxes.qmlWarning(QStringLiteral("标题"), QStringLiteral("q2")));
    boxes.qmlWarning(QStringLiteral("m"));

    // Works on what the presser noted while the box was open; the box itself has been closed by
    // now.
    const SeenBox question = presser.box(QStringLiteral("q1"));
    EXPECT_TRUE(question.modal);
    EXPECT_EQ(question.title, QStringLiteral("标题"));
    EXPECT_EQ(question.buttons, yesNo);
    EXPECT_EQ(question.defaultButton, QStringLiteral("是"));
    const SeenBox plain = presser.box(QStringLiteral("m"));
    EXPECT_TRUE(plain.modal);
    EXPECT_TRUE(plain.title.isEmpty());
    EXPECT_EQ(plain.icon, QMessageBox::Warning);
    EXPECT_EQ(plain.buttons, ok);
    // No modal box is left on screen once its call has returned.
    EXPECT_TRUE(visibleBoxes().isEmpty());
}

// A box with a short text is still as wide as its title needs beside a
// frame's window icon and buttons: a window manager would cut it ("Va…ok").
// Without a title the frame shows the program's name.
TEST(KMessageBox, ShortBoxesLeaveRoomForTheirTitle)
{
    RealBoxes real;
    KMessageBox boxes;
    // Takes the bold font of a subwindow title bar as the measure of how wide a title is drawn,
    // since the frame itself isn't part of the box's width.
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const QFontMetrics title(titleFont);
    // A frame's icon and three buttons take about 90 px beside the title.
    constexpr int frameRoom = 100;

    boxes.information(QStringLiteral("保存成功"), 1200);
    QPointer<QMessageBox> saved = boxes.currentBox();
    ASSERT_TRUE(saved && saved->isVisible());
    EXPECT_TRUE(saved->windowTitle().isEmpty());
    // The box has an empty title, so the width must fit the program's name instead.
    EXPECT_GE(saved->width(), title.horizontalAdvance(QCoreApplication::applicationName()) + frameRoom);

    BoxPresser presser;
    const QString longTitle = QStringLiteral("切换参数组：默认参数到新的参数组");
    presser.press(QStringLiteral("是否？"), QStringLiteral("否"));
    EXPECT_FALSE(boxes.qmlWarning(longTitle, QStringLiteral("是否？")));
    // The presser recorded the width while the box was open. The question is only three characters
    // long, so it is the title that calls for this width.
    EXPECT_GE(presser.box(QStringLiteral("是否？")).width, title.horizontalAdvance(longTitle) + frameRoom);
}

// Needs a process of its own: a crash while a program shuts down can't be seen from inside the
// test program.
TEST(KMessageBox, AProgramThatShowedATimedBoxExitsNormally)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Added to a copy of the present environment, so the child finds its libraries as usual and
    // needs no screen.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(APP_EXIT_CHILD_PATH), {QStringLiteral("saved-box")});
    // The wait is bounded, so a child that hangs on exit fails the test instead of blocking the
    // run.
    ASSERT_TRUE(child.waitForFinished(kHangBoundMs));
    const QString err = QString::fromUtf8(child.readAllStandardError());
    // Looks at the exit status before the code, because the code means something only after a
    // normal exit; the child's error output goes into the failure text.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << err.toStdString();
    // A clean exit alone would also pass if no box had come up; this output line ties the result
    // to a child that did report one.
    EXPECT_EQ(QString::fromUtf8(child.readAllStandardOutput()), QStringLiteral("shown 1\n"));
}
