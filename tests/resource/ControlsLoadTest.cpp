// Every control loads with no warning, alone and used with its defaults;
// the controls configuration sets the style and the font.

#include "ControlView.h"

#include <QQuickStyle>
#include <QFont>

namespace {

// Names are turned into urls by the first test, so an entry has to match its QML file name without
// the suffix. KBasicArea, KBasicButton and KPopupButton stand in both lists because each set has
// its own.
const char *const familyControls[] = {
    "KBasicArea", "KBasicButton", "KPopupButton", "KPopupBasicButton", "KTopGroup", "KGroupBox",
    "KButton", "KCheckBox", "KComboBox", "KTextEdit", "KTextInput", "KTextField", "KComboBoxImage",
    "KCalendar", "KTimeEdit", "CustomRectText"};
const char *const hookControls[] = {"KBasicArea", "KBasicButton", "KPopupButton", "KMenu", "KMenuItem", "KWindow2"};

} // namespace

// Loads each control from its own url with no document around it, so a control that relies on a
// name from its surroundings shows up as a warning. A view per url keeps the warnings of one
// control from being blamed on the next.
TEST(ControlsLoad, EachControlAloneLoadsWithoutWarnings)
{
    std::vector<QString> urls;
    for (const char *name : familyControls)
        urls.push_back(QStringLiteral("qrc:/%1.qml").arg(QLatin1String(name)));
    for (const char *name : hookControls)
        urls.push_back(QStringLiteral("qrc:/KBasicControls/%1.qml").arg(QLatin1String(name)));
    for (const QString &url : urls) {
        ControlView view;
        QQmlComponent component(&view.engine, QUrl(url));
        std::unique_ptr<QObject> object(component.create());
        ASSERT_TRUE(object) << url.toStdString() << ": " << component.errorString().toStdString();
        // Lets queued work run before the warnings are read, since some arise only after create()
        // has returned.
        QCoreApplication::processEvents();
        EXPECT_TRUE(view.warnings.isEmpty()) << url.toStdString() << ": " << view.warnings.join('\n').toStdString();
    }
}

// One document for each set, in a scope of its own so that the first view is gone before the
// second is built. The url passed to load() decides which KBasicArea, KBasicButton and
// KPopupButton are meant.
TEST(ControlsLoad, DocumentsUsingEveryControlLoadWithoutWarnings)
{
    {
        ControlView view;
        ASSERT_TRUE(view.load(R"(
import QtQuick 2.15
import QtQuick.Controls 2.15
Column {
    KBasicArea { width: 40; height: 20 }
    KBasicButton { text: "打开" }
    KPopupButton { text: "菜单"; popupMenu: Menu { MenuItem { text: "a" } } }
    KPopupBasicButton { text: "加工" }
    KTopGroup { width: 200; height: 90; title: "常用功能" }
    KGroupBox { title: "组"; Item { width: 10; height: 10 } }
    KButton { text: "确定" }
    KCheckBox { text: "启用" }
    KComboBox { model: ["a", "b"] }
    KTextEdit {}
    KTextInput {}
    KTextField { text: "1.5" }
    KComboBoxImage { model: ["0", "1"] }
    KCalendar {}
    KTimeEdit {}
    CustomRectText { width: 200; text: "参数" }
}
)", QStringLiteral("qrc:/ControlTest.qml"), QSize(400, 1200)));
        // The document is shown by now; the wait gives layout and drawing time to raise warnings
        // that creation alone does not.
        QTest::qWait(50);
        EXPECT_TRUE(view.warnings.isEmpty()) << view.warnings.join('\n').toStdString();
    }
    {
        ControlView view;
        ASSERT_TRUE(view.load(R"(
import QtQuick 2.15
Column {
    KBasicArea { width: 40; height: 20 }
    KBasicButton {}
    KPopupButton { popupMenu: KMenu { KMenuItem { text: "" } } }
    KMenu { KMenuItem {} }
    KMenuItem {}
    KWindow2 {}
}
)", QStringLiteral("qrc:/KBasicControls/ControlTest.qml")));
        QTest::qWait(50);
        EXPECT_TRUE(view.warnings.isEmpty()) << view.warnings.join('\n').toStdString();
    }
}

// The Label sets no font of its own, so the size and weight read from it are the ones the
// configuration supplies. The weight of 99 is the top of Qt 5's scale from 0 to 99.
TEST(ControlsLoad, ConfigurationSetsFusionAndTheFont)
{
    ControlView view;
    QQuickItem *root = view.load(R"(
import QtQuick 2.15
import QtQuick.Controls 2.15
Label { objectName: "label"; text: "x" }
)");
    ASSERT_TRUE(root);
    EXPECT_EQ(QQuickStyle::name(), QStringLiteral("Fusion"));
    const QFont font = root->property("font").value<QFont>();
    EXPECT_EQ(font.pixelSize(), 15);
    EXPECT_EQ(font.weight(), 99);
}
