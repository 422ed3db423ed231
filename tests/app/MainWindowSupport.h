#pragma once

// The main window loaded with the published objects, optionally with
// recording objects in place of some back-ends under the same QML names, and
// the window's items found and clicked by objectName.

#include "app/QmlPublication.h"
#include "editor/KImageView.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/AdminLogin.h"
#include "process/CProcessAction.h"

#include "VarnokTest.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>
#include <optional>
#include <ostream>

// Readable lists in failures.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace MainWindowTest {

// The window's two languages: a short name and the configuration's code.
struct Language
{
    const char *name;
    int code; // 0 English, 1 Chinese
};
inline constexpr Language languages[] = {{"zh", 1}, {"en", 0}};

// An administrator logged in at an idle machine, the emergency stop released.
inline void setIdleAdministrator()
{
    CProcessAction::instance()->setEnableProcessBtnCtrl(true);
    CProcessAction::instance()->setEmergencyStopCtrl(true);
    AdminLogin::instance()->setUser({true, false, false});
}

// The program in a language while this lives: the configuration's language,
// and for English its catalogue (the caller runs
// Q_INIT_RESOURCE(varnok_translations) first). Chinese again at the end.
class LanguageScope
{
public:
    explicit LanguageScope(const Language &language)
    {
        if (language.code == 0) {
            EXPECT_TRUE(m_english.load(QStringLiteral(":/varnok_en_us.qm")));
            QCoreApplication::installTranslator(&m_english);
        }
        CUserParaConfig::instance()->setLanguage(language.code);
    }
    ~LanguageScope()
    {
        QCoreApplication::removeTranslator(&m_english);
        CUserParaConfig::instance()->setLanguage(1);
    }

private:
    QTranslator m_english;
};

// Back-ends replaced by recorders: every listed member appends
// "<object>.<member>[:<arguments>]" to calls; listed properties record their
// writes as "<object>.<property>=<value>". splitBlockModel() and haveMark()
// answer the recorder's blockMode and haveMark.
inline QByteArray recorderQml()
{
    struct Object
    {
        const char *name;
        const char *properties; // QML property declarations, recorded on change
        const char *members;
    };
    const Object objects[] = {
        {"actionDispatch", "property string currentfileName: \"\"; property string currentOperation: \"select\"",
         "selectAll selectInverted selectLayer reset undo redo mergePolyline splitPolyline groupSelected "
         "breakupSelected eraseSelected alignToVertical alignToHorizontal openFile newFile saveFile"},
        {"drawingView", "", "fitAll fitSelected fitCutRange notifyUpdate notifyDrawInfo"},
        {"markAction", "", "openFile newFile saveFile updateList"},
        {"dataModelManger", "", "selectSize slectCutted slectNoCutted updateBlockModel"},
        {"blockModelView", "property bool showBlockIndex: false", "update"},
        {"cutPreView", "", "update"},
        {"markLocatorAction", "property int moduleNo: 1",
         "resetData redoMarkEnt addLocatorModule deleteLocateMode onekeyAddLocatorModule onekeyDeleteLocateModule"},
        {"manualSort", "property bool manualSortMode: false; property int count: -1", "beforeSort"},
        {"editingView", "", "clearView"},
        {"cutter", "", "getVersion"},
        {"messageBox", "", "qmlWarning"},
        {"userParaManager", "property int language: -1", ""},
        {"userParaConfig",
         "property bool visiblePropertyList: false; property int language: 1; property int recentFileCount: 3; "
         "property bool isSave: true",
         "saveSetup"},
    };
    QByteArray qml = "import QtQuick 2.15\nQtObject {\n id: recorder\n property var calls: []\n"
                     " property bool blockMode: false\n property bool haveMark: false\n"
                     " function rec(text, args) {\n"
                     "  var parts = []\n"
                     "  for (var i = 0; args !== undefined && i < args.length; ++i) parts.push(String(args[i]))\n"
                     "  var c = calls; c.push(parts.length ? text + \":\" + parts.join(\",\") : text); calls = c\n"
                     " }\n";
    for (const Object &o : objects) {
        qml += QByteArray(" property QtObject ") + o.name + ": QtObject {\n";
        const QList<QByteArray> properties = QByteArray(o.properties).split(';');
        for (QByteArray p : properties) {
            p = p.trimmed();
            if (p.isEmpty())
                continue;
            qml += "  " + p + "\n";
            const QByteArray name = p.split(' ').at(2).chopped(1);
            qml += "  on" + name.left(1).toUpper() + name.mid(1) + "Changed: recorder.rec(\"" + o.name + "." + name +
                   "=\" + " + name + ")\n";
        }
        for (const QByteArray &m : QByteArray(o.members).split(' ')) {
            if (!m.isEmpty())
                qml += "  function " + m + "() { recorder.rec(\"" + o.name + "." + m + "\", arguments) }\n";
        }
        if (qstrcmp(o.name, "dataModelManger") == 0)
            qml += "  function splitBlockModel() { return recorder.blockMode }\n";
        if (qstrcmp(o.name, "markLocatorAction") == 0)
            qml += "  function haveMark() { return recorder.haveMark }\n";
        qml += " }\n";
    }
    qml += "}\n";
    return qml;
}

inline QObject *findObject(QObject *from, const QString &name, QSet<QObject *> &seen)
{
    if (!from || seen.contains(from))
        return nullptr;
    seen.insert(from);
    if (from->objectName() == name)
        return from;
    for (QObject *child : from->children())
        if (QObject *found = findObject(child, name, seen))
            return found;
    if (auto *item = qobject_cast<QQuickItem *>(from)) {
        for (QQuickItem *child : item->childItems())
            if (QObject *found = findObject(child, name, seen))
                return found;
    }
    if (auto *window = qobject_cast<QQuickWindow *>(from))
        return findObject(window->contentItem(), name, seen);
    return nullptr;
}

class Window
{
public:
    // Publishes the services, puts the recorders in place of theirs when
    // asked, and loads main.qml at the given size.
    explicit Window(bool recorders, QSize size = QSize(1920, 1080))
    {
        // Offscreen windows paint without OpenGL.
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        QmlPublication::publish(engine, cameraView);
        if (recorders) {
            QQmlComponent component(&engine);
            component.setData(recorderQml(), QUrl(QStringLiteral("qrc:/Recorder.qml")));
            // The engine outlives every binding that reads the recorders.
            recorder = component.create();
            EXPECT_TRUE(recorder) << component.errorString().toStdString();
            recorder->setParent(&engine);
            for (const char *name : {"actionDispatch", "drawingView", "markAction", "dataModelManger",
                                     "blockModelView", "cutPreView", "markLocatorAction", "manualSort",
                                     "editingView", "cutter", "messageBox", "userParaManager", "userParaConfig"})
                engine.rootContext()->setContextProperty(QLatin1String(name),
                                                         recorder->property(name).value<QObject *>());
        }
        QObject::connect(&engine, &QQmlEngine::warnings, [this](const QList<QQmlError> &list) {
            for (const QQmlError &e : list)
                warnings << e.toString();
        });
        engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
        if (!engine.rootObjects().isEmpty())
            window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        if (window) {
            window->setWindowState(Qt::WindowNoState);
            resize(size);
            // The opening animation scales the content from 0 to 1.
            QQuickItem *content = item(QStringLiteral("fileNameLabel"))->parentItem();
            EXPECT_TRUE(QTest::qWaitFor([content] { return content->scale() == 1 && content->opacity() == 1; }));
        }
    }

    void resize(QSize size)
    {
        window->resize(size);
        QTRY_COMPARE(window->size(), size);
        QCoreApplication::processEvents();
    }

    QObject *object(const QString &name) const
    {
        QSet<QObject *> seen;
        return findObject(window, name, seen);
    }

    QQuickItem *item(const QString &name) const { return qobject_cast<QQuickItem *>(object(name)); }

    // Clicks the middle of a shown item; false when it is missing or hidden.
    bool click(const QString &name)
    {
        QQuickItem *target = item(name);
        if (!target || !target->isVisible() || !target->window())
            return false;
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(target->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QCoreApplication::processEvents();
        return true;
    }

    QVariant call(const char *function, const QVariant &argument = QVariant())
    {
        QVariant result;
        if (argument.isValid())
            QMetaObject::invokeMethod(window, function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, argument));
        else
            QMetaObject::invokeMethod(window, function, Q_RETURN_ARG(QVariant, result));
        return result;
    }

    // The dialog object openWindow goes to, or null when its document is absent.
    QObject *dialog(const QString &file) { return call("dialog", file).value<QObject *>(); }

    QStringList calls() const { return recorder ? recorder->property("calls").toStringList() : QStringList(); }
    void clearCalls() { recorder->setProperty("calls", QVariant::fromValue(QVariantList())); }
    QObject *recorded(const char *name) const { return recorder->property(name).value<QObject *>(); }

    QQmlApplicationEngine engine;
    std::optional<KImageView> cameraView;
    QObject *recorder = nullptr;
    QQuickWindow *window = nullptr;
    QStringList warnings;
};

} // namespace MainWindowTest
