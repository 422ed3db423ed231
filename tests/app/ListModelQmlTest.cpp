// The calibration views read the models by role name: a ListView on the
// message list and a Quick Controls 1 TableView on the point table.

#include "ListModelSupport.h"

#include "VarnokTest.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Delegates hang in the item tree, not always in the object tree.
void collectItems(QQuickItem *item, const QString &objectName, QList<QQuickItem *> &items)
{
    // childItems() lists direct children alone, so the function calls itself to reach delegates
    // that a view nests deeper, such as those inside a ListView's content item.
    for (QQuickItem *child : item->childItems()) {
        // Skipping a hidden item skips its whole subtree. Nothing visible is lost, as an item
        // under a hidden parent also reports isVisible() as false.
        if (!child->isVisible())
            continue;
        // A match does not end the descent, so a named item inside another of the same name would
        // be listed too.
        if (child->objectName() == objectName)
            items << child;
        collectItems(child, objectName, items);
    }
}

// Texts of the visible items with the given object name, in reading order.
QStringList itemTexts(QQuickItem *root, const QString &objectName)
{
    QList<QQuickItem *> items;
    collectItems(root, objectName, items);
    // Children come in the item tree's order, which need not match the screen. Scene coordinates
    // give items under different parents a common origin; y decides first and x only breaks ties,
    // so the cells of one row must share exactly the same y to stay together.
    std::sort(items.begin(), items.end(), [](QQuickItem *a, QQuickItem *b) {
        const QPointF pa = a->mapToScene({0, 0}), pb = b->mapToScene({0, 0});
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    QStringList texts;
    for (QQuickItem *item : items)
        texts << item->property("text").toString();
    return texts;
}

struct QmlView
{
    // The offscreen platform has no OpenGL: paint in software, chosen before the window exists.
    struct SoftwareBackend
    {
        // Members are built in the order they are declared, so this runs before the window member
        // below is constructed. Moving backend under window would choose the renderer too late.
        SoftwareBackend() { QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software); }
    } backend;
    QQmlEngine engine;
    QQuickWindow window;
    // Declared last and so destroyed first, while the window and the engine it was created with
    // still exist. setParentItem() gives the window no ownership; this pointer keeps it.
    std::unique_ptr<QQuickItem> root;

    // Loads the item under the window with the model published under its context name.
    bool load(const QByteArray &qml, QObject *model, const QString &contextName)
    {
        // Set before create(), because the bindings look up the context name when the item is
        // created.
        engine.rootContext()->setContextProperty(contextName, model);
        QQmlComponent component(&engine);
        component.setData(qml, QUrl("qrc:/ListModelView.qml"));
        // The cast gives null when creation fails or when the QML root is not an Item; both end in
        // the failure branch below.
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!root) {
            ADD_FAILURE() << component.errorString().toStdString();
            return false;
        }
        // Without a visual parent the item would belong to no window and would not be shown.
        root->setParentItem(window.contentItem());
        window.resize(640, 480);
        window.show();
        return true;
    }
};

} // namespace

TEST(ListModelQml, ListViewReadsTheMessageFields)
{
    GalvoCalibListModel model;
    model.append("移动到第1点", "blue", "[OK]");
    model.append("识别失败", "red", "");
    QmlView view;
    ASSERT_TRUE(view.load(R"(
import QtQuick 2.15
ListView {
    width: 400; height: 300
    model: listViewModel
    delegate: Text { objectName: "line"; text: strInfo + "|" + strColor + "|" + strStart; color: strColor }
})", &model, GalvoCalibListModel::contextName()));

    const QStringList expected{"移动到第1点|blue|[OK]", "识别失败|red|"};
    // The delegates are not expected at once: qWaitFor runs the event loop and compares again
    // until the texts match or kHangBoundMs has passed. The failure text collects them anew.
    EXPECT_TRUE(QTest::qWaitFor([&] { return itemTexts(view.root.get(), "line") == expected; }, int(kHangBoundMs)))
        << itemTexts(view.root.get(), "line").join("; ").toStdString();

    // The view is already showing both rows, so this tests live updates. Role 259 is strStart: the
    // second row's third field goes from empty to "[OK]".
    model.setGalvoListData(1, "[OK]", 259);
    model.append("完成", "black", "");
    const QStringList updated{"移动到第1点|blue|[OK]", "识别失败|red|[OK]", "完成|black|"};
    EXPECT_TRUE(QTest::qWaitFor([&] { return itemTexts(view.root.get(), "line") == updated; }, int(kHangBoundMs)))
        << itemTexts(view.root.get(), "line").join("; ").toStdString();
}

TEST(ListModelQml, TableViewShowsThePointColumnsByRoleName)
{
    GalvoCalibTableModel model;
    model.append("1", "(-5.000,5.000)", "(-4.990,5.010)", "(0.010,0.010)");
    model.append("2", "(0.000,5.000)", "EMPTY", "EMPTY");
    // Role 261 is the row's colour. It is set before the view loads, so the delegates read red
    // from the start.
    model.setGalvoTableData(1, "red", 261);
    QmlView view;
    ASSERT_TRUE(view.load(R"(
import QtQuick 2.15
import QtQuick.Controls 1.4
TableView {
    width: 600; height: 300
    model: tableViewModel
    TableViewColumn { role: "No"; title: "序号"; width: 60 }
    TableViewColumn { role: "theory"; title: "理论坐标"; width: 160 }
    TableViewColumn { role: "actual"; title: "实际坐标"; width: 160 }
    TableViewColumn { role: "offset"; title: "偏移量"; width: 160 }
    itemDelegate: Text { objectName: "cell"; text: styleData.value; color: model ? model.strColor : "black" }
})", &model, GalvoCalibTableModel::contextName()));

    // Two rows of four columns, read by y and then x, give eight texts. The columns find their
    // values by role name, not by position.
    const QStringList expected{"1", "(-5.000,5.000)", "(-4.990,5.010)", "(0.010,0.010)",
                               "2", "(0.000,5.000)", "EMPTY",          "EMPTY"};
    EXPECT_TRUE(QTest::qWaitFor([&] { return itemTexts(view.root.get(), "cell") == expected; }, int(kHangBoundMs)))
        << itemTexts(view.root.get(), "cell").join("; ").toStdString();

    // Each cell is drawn in its row's colour.
    QStringList colours;
    QList<QQuickItem *> cells;
    collectItems(view.root.get(), "cell", cells);
    for (QQuickItem *cell : cells)
        if (cell->property("text").toString() == "EMPTY")
            colours << cell->property("color").value<QColor>().name();
    // Only the second row holds "EMPTY", in its actual and offset cells, hence two entries.
    // QColor::name() writes red as "#ff0000".
    EXPECT_EQ(colours, (QStringList{"#ff0000", "#ff0000"}));
}
