// Pictures of the windows "软件日志" and "生产记录" on the suite's X server,
// compared region by region with the references in screenshots/.

#include "../app/LogQuerySupport.h"
#include "../app/LogWindow.h"

#include "ScreenshotCheck.h"

using LogQuery::Database;

namespace {

// Both directories are macros that the build must define as string literals, since QStringLiteral
// accepts nothing else.
ScreenshotCheck screenshots()
{
    return ScreenshotCheck(QStringLiteral(VARNOK_SCREENSHOT_REF_DIR), QStringLiteral(VARNOK_SCREENSHOT_OUT_DIR));
}

QRect sceneRect(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
}

QImage settledShot(QQuickWindow *window)
{
    return ScreenshotCheck::settledGrab(window);
}

} // namespace

TEST_F(Database, LogWindowWithMixedLevelsAndTheFilterOpen)
{
    LogQuery::seed(QStringLiteral("VarnokLog"),
                   {{"2026-03-01 10:00:00", "警告", "default", "伺服报警：X轴"},
                    {"2026-03-01 10:05:00", "致命错误", "card", "板卡连接已断开！"},
                    {"2026-03-01 10:10:00", "一般信息", "default", "加工完成"}});
    LogWindow window(QStringLiteral("LogRecordDialog.qml"), &list);
    ASSERT_TRUE(window.ready()) << window.errors().toStdString();
    // The span runs from the first to the last second of the day, so the three seeded times lie
    // inside it and the query has to return all three.
    window.setSpanEnd(QStringLiteral("startPicker"), QDate(2026, 3, 1), QStringLiteral("00:00:00"));
    window.setSpanEnd(QStringLiteral("stopPicker"), QDate(2026, 3, 1), QStringLiteral("23:59:59"));
    window.click(QStringLiteral("queryButton"));
    ASSERT_EQ(list.count(), 3);

    // The rows first, then the filter opened over them.
    const QImage rows = settledShot(window.window());
    const ScreenshotCheck check = screenshots();
    EXPECT_EQ(check.check(rows, "logWindow-table", sceneRect(window.item(QStringLiteral("logTable")))), QString());
    QQuickItem *filter = window.item(QStringLiteral("levelFilter"));
    ASSERT_TRUE(filter);
    // The popup is no item of the scene but a separate object, so its state and geometry are read
    // through properties.
    QObject *popup = filter->property("popup").value<QObject *>();
    ASSERT_TRUE(popup);
    QMetaObject::invokeMethod(popup, "open");
    const QImage shot = settledShot(window.window());
    ASSERT_TRUE(popup->property("visible").toBool());
    const QRectF popupRect(popup->property("x").toReal(), popup->property("y").toReal(),
                           popup->property("width").toReal(), popup->property("height").toReal());
    // A popup's position is relative to its parent, so it is mapped through the filter. With a 100
    // by 30 filter and a 100 by 90 popup at (0, 30), the union is 100 by 120 and shows both.
    const QRect filterRegion = filter->mapRectToScene(popupRect).toAlignedRect().united(sceneRect(filter));
    EXPECT_EQ(check.check(shot, "logWindow-filterOpen", filterRegion), QString());
    const QRect span = sceneRect(window.item(QStringLiteral("startPicker")))
                           .united(sceneRect(window.item(QStringLiteral("stopPicker"))));
    EXPECT_EQ(check.check(shot, "logWindow-span", span), QString());
}

TEST_F(Database, ProductionWindowWithItsTotals)
{
    // The third row has letters where the others have numbers: it still counts as a row, and the
    // totals are pictured with such a row in the result.
    LogQuery::seed(QStringLiteral("CapLog"),
                   {LogQuery::capRow("2026-03-01 10:00:00", "a.dxf", "3", "1.5"),
                    LogQuery::capRow("2026-03-01 11:00:00", "b.dxf", "4", "2.25"),
                    LogQuery::capRow("2026-03-01 12:00:00", "c.dxf", "a", "x")});
    LogWindow window(QStringLiteral("CapLogDialog.qml"), &list);
    ASSERT_TRUE(window.ready()) << window.errors().toStdString();
    window.setSpanEnd(QStringLiteral("startPicker"), QDate(2026, 3, 1), QStringLiteral("00:00:00"));
    window.setSpanEnd(QStringLiteral("stopPicker"), QDate(2026, 3, 1), QStringLiteral("23:59:59"));
    window.click(QStringLiteral("queryButton"));
    ASSERT_EQ(list.capLogCount(), 3);

    const QImage shot = settledShot(window.window());
    QQuickItem *area = window.item(QStringLiteral("processAreaText"));
    ASSERT_TRUE(area);
    // The compared region is the parent of the area text, so whatever else that parent holds is
    // part of the picture.
    QQuickItem *totals = area->parentItem();
    const ScreenshotCheck check = screenshots();
    EXPECT_EQ(check.check(shot, "capLogWindow-totals", sceneRect(totals)), QString());
    EXPECT_EQ(check.check(shot, "capLogWindow-table", sceneRect(window.item(QStringLiteral("capLogTable")))), QString());
}
