// The service password: taken from the defaults file beside the program until
// the program's settings hold it, kept there only as a salted hash.

#include "app/uiStyle.h"

#include "VarnokTest.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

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
    s.sync();
    QFile f(s.fileName());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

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
    EXPECT_TRUE(style.passwordChecked(QStringLiteral("kom482")));
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_FALSE(style.passwordChecked(QStringLiteral("KOM482")));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("密码输入错误！请重新输入。"));
    EXPECT_TRUE(dialogs.messages().at(0).title.isEmpty());

    // The settings hold a hash, never the password.
    EXPECT_TRUE(settingsFile().contains("servicePassword"));
    EXPECT_FALSE(settingsFile().contains("kom482"));
    EXPECT_TRUE(storedPassword().startsWith(QStringLiteral("pbkdf2-sha256$")));
    // A changed defaults file no longer matters once the key is set.
    writeDefaults("[passwords]\nservice=other1\n");
    EXPECT_TRUE(style.passwordChecked(QStringLiteral("kom482")));
    EXPECT_FALSE(style.passwordChecked(QStringLiteral("other1")));
}

TEST(UiStyle, PlainValueInTheSettingsIsHashedOnFirstUse)
{
    writeDefaults("[passwords]\nservice=kom482\n");
    QSettings(QStringLiteral("Brontix"), QStringLiteral("Varnok")).setValue(uiStyle::passwordKey(), "abc123");
    VarnokTest::ScriptedDialogs dialogs;
    uiStyle style;
    EXPECT_TRUE(style.passwordChecked(QStringLiteral("abc123")));
    EXPECT_FALSE(settingsFile().contains("abc123"));
    EXPECT_TRUE(style.passwordChecked(QStringLiteral("abc123")));
    EXPECT_FALSE(style.passwordChecked(QStringLiteral("kom482")));
}

TEST(UiStyle, SaltedHashes)
{
    const QString a = uiStyle::hashPassword(QStringLiteral("kom482"));
    const QString b = uiStyle::hashPassword(QStringLiteral("kom482"));
    EXPECT_NE(a, b); // a new salt each time
    EXPECT_TRUE(uiStyle::matchesHash(QStringLiteral("kom482"), a));
    EXPECT_TRUE(uiStyle::matchesHash(QStringLiteral("kom482"), b));
    EXPECT_FALSE(uiStyle::matchesHash(QStringLiteral("kom48"), a));
    // Damaged stored forms never match and never hang.
    for (const char *bad : {"", "pbkdf2-sha256", "pbkdf2-sha256$x$AAAA$AAAA", "pbkdf2-sha256$0$AAAA$AAAA",
                            "pbkdf2-sha256$2000000000$AAAA$AAAA", "md5$1$AAAA$AAAA", "pbkdf2-sha256$1$$"})
        EXPECT_FALSE(uiStyle::matchesHash(QStringLiteral("kom482"), QString::fromLatin1(bad))) << bad;
}

TEST(UiStyle, NoDefaultsFileNoPassword)
{
    VarnokTest::ScriptedDialogs dialogs;
    uiStyle style;
    EXPECT_FALSE(style.passwordChecked(QStringLiteral("kom482")));
    EXPECT_FALSE(style.passwordChecked(QString()));
    EXPECT_TRUE(storedPassword().isEmpty());
}

TEST(UiStyle, TwoTextForm)
{
    VarnokTest::ScriptedDialogs dialogs;
    uiStyle style;
    EXPECT_TRUE(style.passwordChecked(QStringLiteral("a1"), QStringLiteral("a1")));
    EXPECT_FALSE(style.passwordChecked(QStringLiteral("A1"), QStringLiteral("a1")));
    EXPECT_EQ(dialogs.messages().size(), 1);
}
