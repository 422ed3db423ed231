// What the window's entries reach: every document a window names is among the
// resources, entries still to come say why they are off, every dialog window
// carries its own title, and the ribbon of every tab fits the smallest screen
// on every machine type in both languages.

#include "MainWindowSupport.h"

#include "editor/KDrawingView.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/AdminLogin.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "process/CProcessAction.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <functional>

static void initTranslations()
{
    Q_INIT_RESOURCE(varnok_translations);
}

using MainWindowTest::Window;

namespace {

void allowEverything()
{
    CProcessAction::instance()->setEnableProcessBtnCtrl(true);
    CProcessAction::instance()->setEmergencyStopCtrl(true);
    AdminLogin::instance()->setUser(QList<bool>({true, false, false}));
    AdminLogin::instance()->setButtonEnable(QList<bool>({true, true, true, true, true, true, true, true}));
}

// Every object below from: items, their QObject children (menus and their
// entries), windows' content.
void forEachObject(QObject *from, const std::function<void(QObject *)> &visit, QSet<QObject *> &seen)
{
    if (!from || seen.contains(from))
        return;
    seen.insert(from);
    visit(from);
    for (QObject *child : from->children())
        forEachObject(child, visit, seen);
    if (auto *item = qobject_cast<QQuickItem *>(from))
        for (QQuickItem *child : item->childItems())
            forEachObject(child, visit, seen);
    if (auto *window = qobject_cast<QQuickWindow *>(from))
        forEachObject(window->contentItem(), visit, seen);
}

// The QML text of a resource document without its comments.
QString documentText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString text = QString::fromUtf8(file.readAll());
    text.remove(QRegularExpression(QStringLiteral("//[^\n]*")));
    return text;
}

// An English window with its translator for as long as it lives.
struct Language
{
    explicit Language(int language)
    {
        initTranslations();
        if (language == 0) {
            EXPECT_TRUE(english.load(QStringLiteral(":/varnok_en_us.qm")));
            QCoreApplication::installTranslator(&english);
        }
        CUserParaConfig::instance()->setLanguage(language);
    }
    ~Language()
    {
        QCoreApplication::removeTranslator(&english);
        CUserParaConfig::instance()->setLanguage(1);
    }
    QTranslator english;
};

// Lets the window lay out what changed: positioners place their items when
// the window polishes before a frame.
void settle(QQuickWindow *window)
{
    QSignalSpy frames(window, &QQuickWindow::frameSwapped);
    window->update();
    frames.wait(1000);
    QCoreApplication::processEvents();
}

QRectF sceneRect(QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

} // namespace

// A document named by an entry, a loader or a dialog of the window must be
// among the resources: a live entry whose document is missing does nothing.
// Only main.qml's list of the dialogs created at start may name documents
// still to come (their loaders stay empty).
TEST(WindowEntries, EveryDocumentTheWindowNamesIsAmongTheResources)
{
    QStringList documents = QDir(QStringLiteral(":/")).entryList({QStringLiteral("*.qml")}, QDir::Files);
    for (const QString &file : QDir(QStringLiteral(":/KBasicControls")).entryList({QStringLiteral("*.qml")}))
        documents << QStringLiteral("KBasicControls/") + file;
    ASSERT_GT(documents.size(), 60);
    ASSERT_TRUE(documents.contains(QStringLiteral("MainTop.qml")));

    const QRegularExpression named(QStringLiteral("\"([A-Za-z0-9_]+\\.qml)\""));
    const QRegularExpression startList(
        QStringLiteral("property var (dialogFiles|keptOpenOnClose|regionFiles): \\[[^\\]]*\\]"));
    int names = 0;
    for (const QString &document : documents) {
        QString text = documentText(QStringLiteral(":/") + document);
        if (document == QLatin1String("main.qml")) {
            ASSERT_TRUE(text.contains(startList)) << "main.qml keeps its dialog list";
            text.remove(startList);
        }
        for (auto match = named.globalMatch(text); match.hasNext();) {
            const QString target = match.next().captured(1);
            const QString path = QStringLiteral(":/") + target;
            ++names;
            EXPECT_TRUE(QFile::exists(path))
                << document.toStdString() << " names " << target.toStdString()
                << ", which is not among the resources";
        }
    }
    EXPECT_GT(names, 50);
}

// An entry whose screen is still to come is off and says why, on hover;
// nothing else of the window carries such a reason.
TEST(WindowEntries, EntriesStillToComeAreDisabledAndSayWhy)
{
    allowEverything();
    Window w(false, QSize(1366, 768));
    ASSERT_TRUE(w.window);
    QList<QObject *> roots{w.window};
    for (const QString &file : w.window->property("dialogFiles").toStringList())
        if (QObject *dialog = w.dialog(file))
            roots << dialog;

    QStringList pending;
    QSet<QObject *> seen;
    for (QObject *root : roots) {
        forEachObject(
            root,
            [&](QObject *object) {
                const QVariant reason = object->property("reason");
                if (!reason.isValid() || reason.type() != QVariant::String)
                    return;
                // The entry itself and the hover area over it, by name.
                QString entryName;
                QObject *hover = nullptr;
                QSet<QObject *> inner;
                forEachObject(
                    object,
                    [&](QObject *o) {
                        if (o != object && o->objectName().endsWith(QLatin1String("_hover"))) {
                            hover = o;
                            entryName = o->objectName().chopped(6);
                        }
                    },
                    inner);
                ASSERT_TRUE(hover) << "an entry with a reason and no hover area";
                QSet<QObject *> again;
                QObject *entry = MainWindowTest::findObject(object, entryName, again);
                ASSERT_TRUE(entry) << entryName.toStdString();
                pending << entryName;
                EXPECT_FALSE(entry->property("enabled").toBool()) << entryName.toStdString();
                EXPECT_FALSE(reason.toString().trimmed().isEmpty()) << entryName.toStdString();
                EXPECT_TRUE(hover->property("hoverEnabled").toBool()) << entryName.toStdString();
            },
            seen);
    }
    // The help entry has no action.
    EXPECT_TRUE(pending.contains(QStringLiteral("button_help"))) << pending.join(' ').toStdString();
}

// Every dialog window says which it is: a window titled with the program's
// name, or with nothing, tells the operator nothing. The homing window has
// no frame to carry a title.
TEST(WindowEntries, EveryDialogWindowCarriesItsOwnTitle)
{
    allowEverything();
    Window w(false);
    ASSERT_TRUE(w.window);
    int checked = 0;
    for (const QString &file : w.window->property("dialogFiles").toStringList()) {
        auto *dialog = qobject_cast<QQuickWindow *>(w.dialog(file));
        if (!dialog || (dialog->flags() & Qt::FramelessWindowHint))
            continue;
        ++checked;
        const QString title = dialog->title().trimmed();
        EXPECT_FALSE(title.isEmpty()) << file.toStdString();
        EXPECT_NE(title, CHardwareConfig::instance()->titel()) << file.toStdString();
        EXPECT_NE(title, QCoreApplication::applicationName()) << file.toStdString();
    }
    EXPECT_GT(checked, 40);
}

// Every tab of the ribbon lies inside a 1366 px window, on every machine
// type with every optional group shown, in Chinese and in English: nothing
// runs past the right edge and no tab needs its scroll arrows.
TEST(MainRibbon, EveryTabFitsA1366PixelWindowOnEveryMachineInBothLanguages)
{
    CHardwareConfig *hardware = CHardwareConfig::instance();
    CGlobalParameter *global = CGlobalParameter::instance();
    const int mode = hardware->axisCtrlMode();
    const bool fly = hardware->supportFlyCut(), doubleHead = hardware->useDoubleHeadCut(),
               axisW = hardware->haveAxisW(), mixCut = global->mixCut();
    allowEverything();
    AdminLogin::instance()->setFristLogin(true);

    const struct
    {
        int mode;
        bool extras; // flying, two heads, the W axis
        bool mixCut;
    } machines[] = {{0, true, false}, {1, true, false}, {2, true, false}, {3, true, false},
                    {4, true, false}, {5, true, false}, {0, false, true},  {3, true, true}};
    for (const int language : {1, 0}) {
        Language chosen(language);
        Window w(false, QSize(1366, 768));
        ASSERT_TRUE(w.window);
        QObject *top = w.object(QStringLiteral("mainTop"));
        QQuickItem *groupRow = w.item(QStringLiteral("groupRow"));
        QQuickItem *tabRow = w.item(QStringLiteral("tabRow"));
        QQuickItem *style = w.item(QStringLiteral("button_style"));
        ASSERT_TRUE(top && groupRow && tabRow && style);
        EXPECT_LE(sceneRect(tabRow).right(), sceneRect(style).left()) << "tab headers under the style button";
        for (const auto &m : machines) {
            hardware->setAxisCtrlMode(m.mode);
            hardware->setSupportFlyCut(m.extras);
            hardware->setUseDoubleHeadCut(m.extras);
            hardware->setHaveAxisW(m.extras);
            global->setMixCut(m.mixCut);
            for (int tab = 0; tab < 8; ++tab) {
                top->setProperty("currentTab", tab);
                settle(w.window);
                SCOPED_TRACE(QStringLiteral("%1, mode %2%3%4, tab %5")
                                 .arg(language == 0 ? "en" : "zh")
                                 .arg(m.mode)
                                 .arg(m.extras ? " with every option" : "")
                                 .arg(m.mixCut ? ", mixed cutting" : "")
                                 .arg(tab)
                                 .toStdString());
                EXPECT_FALSE(groupRow->property("overflows").toBool());
                QQuickItem *page = w.item(QStringLiteral("page_%1").arg(tab));
                ASSERT_TRUE(page);
                ASSERT_TRUE(page->isVisible());
                int shown = 0;
                QSet<QObject *> seen;
                forEachObject(
                    page,
                    [&](QObject *object) {
                        auto *item = qobject_cast<QQuickItem *>(object);
                        const QString name = object->objectName();
                        if (!item || !item->isVisible()
                            || !(name.startsWith(QLatin1String("button_")) || name.startsWith(QLatin1String("group_"))))
                            return;
                        ++shown;
                        const QRectF r = sceneRect(item);
                        EXPECT_GE(r.left(), 0) << name.toStdString();
                        EXPECT_LE(r.right(), 1366) << name.toStdString();
                        EXPECT_LE(r.right(), sceneRect(groupRow).right() + 0.5) << name.toStdString();
                    },
                    seen);
                EXPECT_GT(shown, 1);
            }
        }
    }
    hardware->setAxisCtrlMode(mode);
    hardware->setSupportFlyCut(fly);
    hardware->setUseDoubleHeadCut(doubleHead);
    hardware->setHaveAxisW(axisW);
    global->setMixCut(mixCut);
}

// Narrower than its tab, the ribbon scrolls: the arrow at the right end
// brings the last group into view, the one at the left end the first, and
// each is off where there is nothing more on its side.
TEST(MainRibbon, ATabWiderThanTheWindowScrollsByItsArrows)
{
    allowEverything();
    Window w(false, QSize(700, 600));
    ASSERT_TRUE(w.window);
    QObject *top = w.object(QStringLiteral("mainTop"));
    top->setProperty("currentTab", 0);
    settle(w.window);
    QQuickItem *groupRow = w.item(QStringLiteral("groupRow"));
    QQuickItem *left = w.item(QStringLiteral("ribbonScrollLeft"));
    QQuickItem *right = w.item(QStringLiteral("ribbonScrollRight"));
    QQuickItem *first = w.item(QStringLiteral("button_overallOffset"));
    QQuickItem *last = w.item(QStringLiteral("button_layerSetting"));
    ASSERT_TRUE(groupRow && left && right && first && last);
    EXPECT_TRUE(top->property("compactSelect").toBool());
    ASSERT_TRUE(groupRow->property("overflows").toBool());
    ASSERT_TRUE(left->isVisible() && right->isVisible());
    const auto view = [&] {
        const QRectF r = sceneRect(groupRow);
        return r.adjusted(left->width(), 0, -right->width(), 0);
    };
    EXPECT_TRUE(view().contains(sceneRect(first)));
    EXPECT_FALSE(view().contains(sceneRect(last)));
    EXPECT_FALSE(left->isEnabled());
    EXPECT_TRUE(right->isEnabled());

    for (int clicks = 0; right->isEnabled() && clicks < 20; ++clicks) {
        ASSERT_TRUE(w.click(QStringLiteral("ribbonScrollRight")));
        settle(w.window);
    }
    EXPECT_FALSE(right->isEnabled());
    EXPECT_TRUE(left->isEnabled());
    EXPECT_TRUE(view().contains(sceneRect(last))) << "the last button uncovered by the arrow";
    // The last button works where it stands now.
    EXPECT_TRUE(w.click(QStringLiteral("button_layerSetting")));
    auto *layers = qobject_cast<QQuickWindow *>(w.dialog(QStringLiteral("LayerSettingDialog.qml")));
    ASSERT_TRUE(layers);
    EXPECT_TRUE(QTest::qWaitFor([layers] { return layers->isVisible(); }, 5000));
    layers->close();

    for (int clicks = 0; left->isEnabled() && clicks < 20; ++clicks) {
        ASSERT_TRUE(w.click(QStringLiteral("ribbonScrollLeft")));
        settle(w.window);
    }
    EXPECT_TRUE(view().contains(sceneRect(first)));

    // Wide enough again: no arrows, and the tab starts at its left end.
    w.resize(QSize(1920, 1080));
    settle(w.window);
    EXPECT_FALSE(groupRow->property("overflows").toBool());
    EXPECT_FALSE(left->isVisible() || right->isVisible());
    EXPECT_TRUE(sceneRect(groupRow).contains(sceneRect(last)));
}

// In English the message area's lines read English, stamped in the
// language's own form; in Chinese as before.
TEST(MessageArea, LinesReadTheLanguageOfTheWindow)
{
    const struct
    {
        int language;
        const char *stamp;
        const char *homed;
    } languages[] = {
        {0, "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} >> (.*)$", "Axis 3 homed"},
        {1, "^\\d{4}年\\d{1,2}月\\d{1,2}日 \\d\\d:\\d\\d:\\d\\d\\.\\d{3} >> (.*)$", "3轴回零完成"},
    };
    for (const auto &l : languages) {
        SCOPED_TRACE(l.language);
        Language chosen(l.language);
        Window w(false, QSize(1366, 768));
        ASSERT_TRUE(w.window);
        // The homing worker's line, as it reaches the canvas's notice.
        emit KDrawingView::instance()->notifyMessage(QCoreApplication::translate("CMotionControlManager", "%1轴回零完成").arg(3));
        QObject *view = w.object(QStringLiteral("systemView"));
        ASSERT_TRUE(view);
        const QString text = view->property("text").toString();
        const QRegularExpressionMatch line =
            QRegularExpression(QString::fromUtf8(l.stamp)).match(text.split(QLatin1Char('\n')).last());
        ASSERT_TRUE(line.hasMatch()) << text.toStdString();
        EXPECT_EQ(line.captured(1), QString::fromUtf8(l.homed));
    }
}
