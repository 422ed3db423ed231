// The galvo calibration dialog offscreen with its back-end: it loads without
// a warning, is of a fixed size that fits the smallest screen and names
// every control; the grid choice writes the back-end's text, the field size
// shows the larger block, the table has its four column titles and the
// camera button asks for the vision dialog.

#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/Preferences.h"
#include "tests/machineparams/DialogTestSupport.h"
#include "tests/support/VarnokTest.h"
#include "vision/CGalvoCalib.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QStringListModel>

#include <gtest/gtest.h>

namespace {

QStringList unnamedControls(QQuickItem *item)
{
    bool control = false;
    for (const char *type : {"QQuickAbstractButton", "QQuickTextField", "QQuickComboBox"})
        control = control || item->inherits(type);
    if (control)
        return item->objectName().isEmpty() ? QStringList{QString::fromLatin1(item->metaObject()->className())}
                                            : QStringList();
    QStringList out;
    for (QQuickItem *child : item->childItems())
        out << unnamedControls(child);
    return out;
}

QQuickItem *named(QQuickWindow *window, const QString &name)
{
    return ParamTest::DialogView::find(window->contentItem(), name);
}

} // namespace

TEST(GalvoCaliDialog, LoadsFixedNamesItsControlsAndWritesTheGrid)
{
    GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    galvo->setMaxBlockWidth(70);
    galvo->setMaxBlockHeight(90);
    CGalvoCalib *cali = CGalvoCalib::instance();
    cali->setArray(QStringLiteral("11 X 11"));
    QQmlEngine engine;
    QStringListModel list;
    QStringListModel table;
    VarnokTest::MessageCapture log;
    std::unique_ptr<QQuickWindow> window = ParamTest::openWindowDialog(
        engine, QStringLiteral("GalvoCaliDialog.qml"),
        {{"galvoCalib", cali},
         {"galvoParameter", galvo},
         {"preferences", Preferences::instance()},
         {"listViewModel", &list},
         {"tableViewModel", &table}});
    ASSERT_TRUE(window);
    EXPECT_EQ(window->title(), QStringLiteral("振镜校正"));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(window->size(), window->minimumSize());
    EXPECT_LE(window->width(), 1366);
    EXPECT_LE(window->height() + 30, 728);
    EXPECT_EQ(unnamedControls(window->contentItem()), QStringList());
    for (const QString &text : log.texts())
        EXPECT_FALSE(text.contains(QLatin1String("qrc:/"))) << text.toStdString();

    // The choice shows the stored text; a new one is written back.
    QQuickItem *combo = named(window.get(), QStringLiteral("combo_array"));
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->property("currentText").toString(), QStringLiteral("11 X 11"));
    EXPECT_EQ(combo->property("count").toInt(), 25);
    combo->setProperty("currentIndex", 0);
    QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, 0));
    EXPECT_EQ(cali->array(), QStringLiteral("3 X 3"));
    EXPECT_DOUBLE_EQ(cali->fieldSize(), 90.0);
    EXPECT_EQ(named(window.get(), QStringLiteral("field_fieldSize"))->property("text").toString(),
              QStringLiteral("90.000"));

    QStringList titles;
    for (int i = 0; i < 4; ++i) {
        QQuickItem *label = named(window.get(), QStringLiteral("label_galvoCaliColumn%1").arg(i));
        ASSERT_TRUE(label) << i;
        titles << label->property("text").toString();
    }
    EXPECT_EQ(titles, (QStringList{"序号", "理论坐标", "实际坐标", "偏移量"}));

    QSignalSpy asked(window.get(), SIGNAL(openDialog(QString)));
    QMetaObject::invokeMethod(named(window.get(), QStringLiteral("button_camera")), "clicked");
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.at(0).at(0).toString(), QStringLiteral("VisionDialog.qml"));
}
