#pragma once

// One of the log windows ("软件日志", "生产记录") loaded from the resources
// with the log database, the two table models and the user settings as its
// context, opened as the main window opens it; items found by objectName.

#include "../machineparams/DialogTestSupport.h"
#include "app/SQLiteList.h"
#include "app/TableViewModel.h"
#include "layers/CUserParaConfig.h"

#include <QDate>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

class LogWindow
{
public:
    LogWindow(const QString &file, SQLiteList *list)
    {
        // Painting without OpenGL, also where the binary runs offscreen.
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        QQmlContext *context = m_engine.rootContext();
        context->setContextProperty(QStringLiteral("sqliteList"), list);
        context->setContextProperty(QStringLiteral("tableModel"), TableViewModel::instance());
        context->setContextProperty(QStringLiteral("capLogTableModel"), TableViewModel::capLogInstance());
        context->setContextProperty(QStringLiteral("userParaConfig"), CUserParaConfig::instance());
        QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/") + file));
        m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
        if (!m_window) {
            m_errors = component.errorString();
            return;
        }
        QMetaObject::invokeMethod(m_window.get(), "openWindow");
        m_exposed = QTest::qWaitForWindowExposed(m_window.get());
    }

    bool ready() const { return m_window && m_exposed; }
    QString errors() const { return m_errors; }
    QQuickWindow *window() const { return m_window.get(); }

    QQuickItem *item(const QString &name) const
    {
        return ParamTest::DialogView::expectItem(m_window ? m_window->contentItem() : nullptr, name);
    }

    void click(const QString &name) { ParamTest::DialogView::clickItem(m_window.get(), item(name), name); }

    // One end of the span: the day and the time of day.
    void setSpanEnd(const QString &picker, const QDate &date, const QString &time)
    {
        QQuickItem *end = item(picker);
        ASSERT_NE(end, nullptr);
        end->setProperty("date", date);
        end->setProperty("time", time);
    }

    void choose(const QString &combo, int index)
    {
        QQuickItem *target = item(combo);
        ASSERT_NE(target, nullptr);
        target->setProperty("currentIndex", index);
        ASSERT_TRUE(QMetaObject::invokeMethod(target, "activated", Q_ARG(int, index)));
    }

private:
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QString m_errors;
    bool m_exposed = false;
};
