// uiStyle: the service password (taken from the defaults file beside the
// program until the program's settings hold it, kept there only as a salted
// hash), the input and password checks, and the properties QML writes.

#include "app/uiStyle.h"
#include "layers/CArrayProcess.h"
#include "process/CProcessAction.h"

#include "VarnokTest.h"

#include <QDir>
#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QSignalSpy>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

// Callers rely on the file being complete on return: the local QFile closes and flushes at the end
// of the scope. WriteOnly truncates, so a second call replaces the earlier text instead of adding
// to it. A failed ASSERT leaves only this helper; the calling test goes on.
void writeDefaults(const QByteArray &text)
{
    const QString dir = qEnvironmentVariable("VARNOK_APP_DIR");
    ASSERT_FALSE(dir.isEmpty());
    QDir().mkpath(dir);
    QFile f(dir + QStringLiteral("/defaults.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// The settings file as the program leaves it on disk.
QByteArray settingsFile()
{
    QSettings s(QStringLiteral("Brontix"), QStringLiteral("Varnok"));
    // The sync writes pending changes out before the file is read as raw bytes, so a check sees
    // what was just stored. A file that can't be opened gives an empty array.
    s.sync();
    QFile f(s.fileName());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads the raw stored text, hash form included. A key that was never set gives an empty string,
// which the test without a defaults file relies on.
QString storedPassword()
{
    return QSettings(QStringLiteral("Brontix"), QStringLiteral("Varnok")).value(uiStyle::passwordKey()).toString();
}

} // namespace

TEST(UiStyle, ServicePasswordFromTheDefaultsFile)
{
    // The file the program ships.
    QFile shipped(QStringLiteral(VARNOK_DEFAULTS_INI));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    writeDefaults(shipped.readAll());
    VarnokTest::ScriptedDialogs dialogs;
    uiStyle style;
    // This first check has to come before the looks at the settings below: it is what takes the
    // password out of the defaults file and stores its hash.
    EXPECT_TRUE(style.passwordChecked(QStringLiteral("kom482")));
    EXPECT_TRUE(dialogs.messages().isEmpty());
    // Case matters, and a refusal shows exactly one box. The box list was empty after the success
    // above, so index 0 is this refusal.
    EXPECT_FALSE(style.passwordChecked(QStringLiteral("KOM482")));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("密码输入错误！请重新输入。"));
    EXPECT_TRUE(dialogs.messages().at(0).title.isEmpty());

    // The settings hold a hash, never the password.
    EXPECT_TRUE(settingsFile().contains("servicePassword"));
    // The look for the key name just before gives this line its weight, since an empty or unread
    // file would also lack the password.
    EXPECT_FALSE(settingsFile().contains("kom482"));
    EXPECT_TRUE(storedPassword().startsWith(QStringLiteral("pbkdf2-sha256$")));
    // A changed defaults file no longer matters once the key is set.
    writeDefaults("[passwords]\nservice=other1\n");
    // The same object checks again with "other1" now in the file. The old password still passing
    // and the new one failing shows that the stored key wins over the defaults.
    EXPECT_TRUE(style.passwordChecked(QStringLiteral("kom482")));
    EXPECT_FALSE(style.passwordChecked(QStringLiteral("other1")));
}

// A stored value that is not in hash form counts as the password itself. The first successful
// check replaces it with its hash, so the plain text is gone from the file afterwards.
TEST(UiStyle, PlainValueInTheSettingsIsHashedOnFirstUse)
{
    writeDefaults("[passwords]\nservice=kom482\n");
    // The key is set before the first check, so the password in the defaults file just written
    // must not be taken over. The two values differ so that the last line can tell which one
    // counts.
    QSettings(QStringLiteral("Brontix"), QStringLiteral("Varnok")).setValue(uiStyle::passwordKey(), "abc123");
    VarnokTest::ScriptedDialogs dialogs;
    uiStyle style;
    EXPECT_TRUE(style.passwordChecked(QStringLiteral("abc123")));
    EXPECT_FALSE(settingsFile().contains("abc123"));
    // The same password again, this time matched against the hash that the first check left
    // behind.
    EXPECT_TRUE(style.passwordChecked(QStringLiteral("abc123")));
    EXPECT_FALSE(style.passwordChecked(QStringLiteral("kom482")));
}

// Two hashes of one password differ, yet both must match, so the salt needed for a comparison has
// to come from the stored text itself.
TEST(UiStyle, SaltedHashes)
{
    const QString a = uiStyle::hashPassword(QStringLiteral("kom482"));
    const QString b = uiStyle::hashPassword(QStringLiteral("kom482"));
    EXPECT_NE(a, b); // a new salt each time
    EXPECT_TRUE(uiStyle::matchesHash(QStringLiteral("kom482"), a));
    EXPECT_TRUE(uiStyle::matchesHash(QStringLiteral("kom482"), b));
    // A password one character short must fail, which rules out a comparison by prefix.
    EXPECT_FALSE(uiStyle::matchesHash(QStringLiteral("kom48"), a));
    // Damaged stored forms never match and never hang.
    for (const char *bad : {"", "pbkdf2-sha256", "pbkdf2-sha256$x$AAAA$AAAA", "pbkdf2-sha256$0$AAAA$AAAA",
                            "pbkdf2-sha256$2000000000$AAAA$AAAA", "md5$1$AAAA$AAAA", "pbkdf2-sha256$1$$"})
        EXPECT_FALSE(uiStyle::matchesHash(QStringLiteral("kom482"), QString::fromLatin1(bad))) << bad;
}

// Needs a program folder without a defaults file and settings without the key; either one left
// over from another test could let the first check pass.
TEST(UiStyle, NoDefaultsFileNoPassword)
{
    VarnokTest::ScriptedDialogs dialogs;
    uiStyle style;
    EXPECT_FALSE(style.passwordChecked(QStringLiteral("kom482")));
    // With nothing stored, an empty input must not count as equal to the empty stored value.
    EXPECT_FALSE(style.passwordChecked(QString()));
    // Failed checks must not write a key, or a defaults file added later would be ignored.
    EXPECT_TRUE(storedPassword().isEmpty());
}

// This form compares its two arguments with each other and needs neither defaults file nor
// settings, so none are prepared. One match and one mismatch leave a single box.
TEST(UiStyle, TwoTextForm)
{
    VarnokTest::ScriptedDialogs dialogs;
    uiStyle style;
    EXPECT_TRUE(style.passwordChecked(QStringLiteral("a1"), QStringLiteral("a1")));
    EXPECT_FALSE(style.passwordChecked(QStringLiteral("A1"), QStringLiteral("a1")));
    EXPECT_EQ(dialogs.messages().size(), 1);
}

TEST(UiStyle, InputChecked)
{
    const QString minimum = QStringLiteral("输入值超过最小允许范围！请重新输入！");
    const QString maximum = QStringLiteral("输入值超过最大允许范围！请重新输入！");
    const QString invalid = QStringLiteral("输入值无效！请重新输入！");
    // The range is 0 to 10 in each case. The limits have a small tolerance: 10.0000005 and
    // -0.0000005 pass, 10.01 does not. A warning text given by the caller replaces the built-in
    // one, whichever way the input is wrong.
    const struct
    {
        double input;
        const char *warning;
        bool result;
        QString shown; // empty: no box
    } cases[] = {
        {10.0000005, "", true, {}},
        {-0.0000005, "", true, {}},
        {0, "", true, {}},
        {10, "", true, {}},
        {10.01, "", false, maximum},
        {-1, "", false, minimum},
        {-1, "X", false, QStringLiteral("X")},
        {11, "X", false, QStringLiteral("X")},
        // An emptied field arrives as NaN.
        {qQNaN(), "", false, invalid},
        {qQNaN(), "X", false, QStringLiteral("X")},
        {qInf(), "", false, maximum},
        {-qInf(), "", false, minimum},
    };
    uiStyle style;
    for (const auto &c : cases) {
        // New for each case, so the number of boxes starts at zero and an earlier case can't hide
        // a missing one.
        VarnokTest::ScriptedDialogs dialogs;
        const QString warning = QString::fromUtf8(c.warning);
        // An empty warning in the table selects the overload with three arguments; it is not
        // passed on as an empty text.
        const bool result = warning.isEmpty() ? style.inputChecked(c.input, 0, 10)
                                              : style.inputChecked(c.input, 0, 10, warning);
        EXPECT_EQ(result, c.result) << c.input;
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(dialogs.messages().isEmpty()) << c.input;
            continue;
        }
        ASSERT_EQ(dialogs.messages().size(), 1) << c.input;
        const KInteraction::MessageRequest box = dialogs.messages().at(0);
        EXPECT_EQ(box.text, c.shown);
        EXPECT_TRUE(box.modal);
        EXPECT_TRUE(box.title.isEmpty());
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        ASSERT_EQ(box.textButtons.size(), 1);
        EXPECT_EQ(box.textButtons.at(0).text, QStringLiteral("确定"));
    }
}

TEST(UiStyle, PasswordTextsCompareExactly)
{
    VarnokTest::ScriptedDialogs dialogs;
    uiStyle style;
    EXPECT_FALSE(style.passwordChecked(QStringLiteral("kom482"), QStringLiteral("KOM482")));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("密码输入错误！请重新输入。"));
    EXPECT_TRUE(dialogs.messages().at(0).title.isEmpty());
    EXPECT_EQ(dialogs.messages().at(0).textButtons.at(0).text, QStringLiteral("确定"));
    EXPECT_TRUE(style.passwordChecked(QStringLiteral("kom482"), QStringLiteral("kom482")));
    EXPECT_FALSE(style.passwordChecked(QStringLiteral("kom48"), QStringLiteral("kom482")));
    // The successful check in between adds no box: two refusals, two boxes.
    EXPECT_EQ(dialogs.messages().size(), 2);
}

TEST(UiStyle, PropertiesFromQml)
{
    // Declared before the engine and so destroyed after it; the context property is a plain
    // pointer to this object.
    uiStyle style;
    EXPECT_EQ(style.windowColor(), QStringLiteral("#CFFFFF"));
    EXPECT_EQ(style.oemID(), 0);
    QSignalSpy colour(&style, &uiStyle::windowColorChanged);
    QSignalSpy oem(&style, &uiStyle::oemIDChanged);
    QSignalSpy icon(&style, &uiStyle::appIconPathChanged);
    QSignalSpy hasIcon(&style, &uiStyle::hasIconPathChanged);

    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("uiStyle"), &style);
    // Evaluates one piece of script as QML would and returns its value. A script error fails the
    // test here and names the code, so a misspelt property can't pass unnoticed.
    auto run = [&](const char *code) {
        QQmlExpression expression(engine.rootContext(), nullptr, QString::fromUtf8(code));
        const QVariant value = expression.evaluate();
        EXPECT_FALSE(expression.hasError()) << code << expression.error().toString().toStdString();
        return value;
    };
    run("uiStyle.windowColor = '#666666'");
    EXPECT_EQ(colour.count(), 1);
    // Writing the value already held must not signal again, or QML bindings would be evaluated for
    // nothing; the count stays at 1.
    run("uiStyle.windowColor = '#666666'");
    EXPECT_EQ(colour.count(), 1);
    EXPECT_EQ(run("uiStyle.windowColor").toString(), QStringLiteral("#666666"));
    run("uiStyle.oemID = 3; uiStyle.oemID = 3");
    EXPECT_EQ(oem.count(), 1);
    run("uiStyle.appIconPath = '/x/app.ico'; uiStyle.hasIconPath = true; uiStyle.hasIconPath = true");
    EXPECT_EQ(style.appIconPath(), QStringLiteral("/x/app.ico"));
    EXPECT_EQ(icon.count(), 1);
    EXPECT_EQ(hasIcon.count(), 1);
    // The QML checks pick their overload by the number of arguments.
    VarnokTest::ScriptedDialogs dialogs;
    // parseFloat('') is NaN, which is how an emptied field reaches the check. This call and the
    // next show one box each and the matching passwords none, hence two boxes below.
    EXPECT_EQ(run("uiStyle.inputChecked(parseFloat(''), 0, 10)"), QVariant(false));
    EXPECT_EQ(run("uiStyle.inputChecked(-1, 0, 10, 'X')"), QVariant(false));
    EXPECT_EQ(run("uiStyle.passwordChecked('a', 'a')"), QVariant(true));
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("输入值无效！请重新输入！"));
    EXPECT_EQ(dialogs.messages().at(1).text, QStringLiteral("X"));

    // Nothing is stored: a new object starts over.
    EXPECT_EQ(uiStyle().windowColor(), QStringLiteral("#CFFFFF"));
}

TEST(UiStyle, IconFromTheProgramFolder)
{
    const QString folder = qEnvironmentVariable("VARNOK_APP_DIR");
    ASSERT_FALSE(folder.isEmpty());
    {
        // Made while the folder has no icon, so it reports the built-in relative path. The scope
        // ends this object before the file appears.
        uiStyle style;
        EXPECT_EQ(style.appIconPath(), QStringLiteral("./pic/app.ico"));
        EXPECT_FALSE(style.hasIconPath());
    }
    QFile ico(folder + QStringLiteral("/app.ico"));
    ASSERT_TRUE(ico.open(QIODevice::WriteOnly));
    // The length is given because the data starts with a zero byte; without it the text would
    // count as empty and nothing would be written.
    ico.write("\0\0\1\0", 4);
    ico.close();
    uiStyle style;
    EXPECT_EQ(style.appIconPath(), QDir(folder).filePath(QStringLiteral("app.ico")));
    EXPECT_TRUE(style.hasIconPath());
}

// The main window closes only while no job runs, and then only on "是".
TEST(UiStyle, ClosingAsksWhileIdleAndRefusesWhileAJobRuns)
{
    CProcessAction *process = CProcessAction::instance();
    CArrayProcess *array = CArrayProcess::instance();
    // A start button that is enabled stands for idle. In array mode the array's button decides,
    // otherwise that of the single process: row 3 asks although the process is busy, row 5 refuses
    // although the array is idle.
    const struct
    {
        bool processIdle, arrayMode, arrayIdle;
        QMessageBox::StandardButton answer;
        bool asked, result;
    } cases[] = {
        {true, false, false, QMessageBox::Yes, true, true},
        {true, false, false, QMessageBox::No, true, false},
        {false, true, true, QMessageBox::Yes, true, true},
        {false, true, false, QMessageBox::Yes, false, false},
        {false, false, true, QMessageBox::Yes, false, false},
    };
    for (const auto &c : cases) {
        process->setStartBtn(c.processIdle);
        process->setArrayProcessMode(c.arrayMode);
        array->setStartBtn(c.arrayIdle);
        VarnokTest::ScriptedDialogs dialogs;
        // The answer is queued in the refusing cases too. There it is Yes, and the result must
        // still be false.
        dialogs.answerNextMessage(c.answer);
        uiStyle style;
        EXPECT_EQ(style.isClosedSoftware(), c.result) << c.processIdle << c.arrayMode << c.arrayIdle;
        ASSERT_EQ(dialogs.messages().size(), 1);
        const KInteraction::MessageRequest box = dialogs.messages().constFirst();
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        EXPECT_TRUE(box.title.isEmpty());
        EXPECT_TRUE(box.modal);
        QStringList buttons;
        for (const auto &b : box.textButtons)
            buttons << b.text;
        if (c.asked) {
            EXPECT_EQ(box.text, QStringLiteral("软件是否要退出？"));
            EXPECT_EQ(buttons, (QStringList{QStringLiteral("是"), QStringLiteral("否")}));
        } else {
            EXPECT_EQ(box.text, QStringLiteral("正在加工，不能退出！"));
            EXPECT_EQ(buttons, QStringList{QStringLiteral("确定")});
        }
    }
    // Both objects are shared by the whole test program, so they are put back to idle and out of
    // array mode for the tests that follow.
    process->setStartBtn(true);
    process->setArrayProcessMode(false);
    array->setStartBtn(true);
}
