/*
 * Paints Chinese text through Qt Quick in an exposed window, grabs the pixels and compares them
 * with private-use characters painted by the same path. A font has to be found first, and a null
 * image ends the test before any pixels are compared.
 */
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Both arguments go unescaped into single-quoted QML strings, so a quote or a backslash in them
// would break the source. The result is null if no window was created or it was not exposed within
// 5 seconds.
QImage paintText(const QString &family, const QString &text)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    const QByteArray qml = QStringLiteral(
        "import QtQuick 2.15\n"
        "import QtQuick.Window 2.15\n"
        "Window { width: 240; height: 80; visible: true; color: 'white'\n"
        "  Text { x: 10; y: 10; text: '%1'; font.family: '%2'; font.pixelSize: 40; color: 'black' } }\n")
        .arg(text, family).toUtf8();
    component.setData(qml, QUrl());
    std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window)
        return QImage();
    if (!QTest::qWaitForWindowExposed(window, 5000))
        return QImage();
    QTest::qWait(50);
    return window->grabWindow();
}

int darkPixels(const QImage &img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qGray(img.pixel(x, y)) < 128 ? 1 : 0;
    return n;
}

} // namespace

TEST(CjkQmlPaint, SaveSucceededTextPaintsRealGlyphs)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (run the tests under Xvfb)";

    QString family;
    const QStringList families = QFontDatabase().families(QFontDatabase::SimplifiedChinese);
    for (const QString &f : families)
        if (f.contains(QLatin1String("CJK")) || f.contains(QLatin1String("WenQuanYi"))) {
            family = f;
            break;
        }
    ASSERT_FALSE(family.isEmpty()) << "no Simplified Chinese font installed";

    const QImage text = paintText(family, QStringLiteral("保存成功"));
    // U+E000 is a private-use code point, for which a font normally has only its missing-glyph
    // box. Text painted as boxes would look like this image.
    const QImage boxes = paintText(family, QString(4, QChar(0xE000)));
    ASSERT_FALSE(text.isNull());
    ASSERT_FALSE(boxes.isNull());
    EXPECT_GT(darkPixels(text), 200);
    EXPECT_NE(text, boxes);
    EXPECT_NE(darkPixels(text), darkPixels(boxes));
}
