// What the window's entries reach: every document a window names is among the
// resources, entries still to come say why they are off, no control is live
// without an action, every dialog window carries its own title, nothing reads
// Chinese in English, and the ribbon of every tab fits the smallest screen on
// every machine type in both languages.

#include "MainWindowSupport.h"

#include "editor/KDrawingView.h"
#include "layers/CStatusIO.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/AdminLogin.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/LaserSettingParameter.h"
#include "process/CProcessAction.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMetaMethod>
#include <QQmlListReference>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <functional>
#include <map>
#include <memory>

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

// QObject::receivers is protected; named through a subclass that makes it
// public, its member pointer is still QObject's own.
struct ReceiverCount : QObject
{
    using QObject::receivers;
};

int receiverCount(const QObject *object, const QMetaMethod &signal)
{
    const QByteArray name = QByteArray::number(QSIGNAL_CODE) + signal.methodSignature();
    return (object->*(&ReceiverCount::receivers))(name.constData());
}

int receiverCount(const QObject *object, const char *signature)
{
    const int index = object->metaObject()->indexOfSignal(signature);
    return index < 0 ? 0 : receiverCount(object, object->metaObject()->method(index));
}

// The signals of a press. None of them notifies a property, so no binding
// listens to them: every receiver is a handler or a forwarding connection.
const QSet<QByteArray> pressSignals = {"clicked", "pressed", "released", "toggled", "triggered",
                                       "pressAndHold", "doubleClicked", "canceled", "activated"};

// A check box or choice acts through its state too: a handler of its change
// or a binding that reads it.
int pressReceivers(const QObject *object)
{
    int count = 0;
    const bool checkable = object->property("checkable").toBool();
    const QMetaObject *meta = object->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        if (m.methodType() == QMetaMethod::Signal && m.parameterCount() <= 1
            && (pressSignals.contains(m.name()) || (checkable && m.name() == "checkedChanged")))
            count += receiverCount(object, m);
    }
    return count;
}

bool inherits(QObject *object, const char *className) { return object && object->inherits(className); }

bool insideComboBox(QObject *object)
{
    for (QObject *up = object->parent(); up; up = up->parent())
        if (inherits(up, "QQuickComboBox"))
            return true;
    auto *item = qobject_cast<QQuickItem *>(object);
    for (QQuickItem *up = item ? item->parentItem() : nullptr; up; up = up->parentItem())
        if (inherits(up, "QQuickComboBox") || inherits(up->parent(), "QQuickComboBox"))
            return true;
    return false;
}

// A control an operator presses: a stock button (a tab button acts through
// its bar, a combo box's rows through the box), a menu entry, or one of the
// system's own buttons (an item of a document with a clicked() signal).
bool isPressable(QObject *object)
{
    if (inherits(object, "QQuickTabButton"))
        return false;
    if (inherits(object, "QQuickAbstractButton"))
        return !insideComboBox(object);
    if (!qobject_cast<QQuickItem *>(object) || inherits(object, "QQuickMouseArea"))
        return false;
    return object->metaObject()->indexOfSignal("clicked()") >= 0;
}

// The document type a class of a QML object stands for ("Button" for
// "Button_QMLTYPE_3"), or nothing for a class of C++ or an inline one.
QString documentType(const QMetaObject *meta)
{
    const QString className = QString::fromLatin1(meta->className());
    const int cut = className.indexOf(QLatin1String("_QMLTYPE_"));
    return cut > 0 ? className.left(cut) : QString();
}

// The press receivers a control has without a handler of its document: those
// its stock type or the system's basic area and button connect themselves
// (a menu entry's click forwarded to its trigger, the button's release to
// its click), counted on a fresh object of that type. Handlers written in any
// other document of the system (a switch that stores its value) are actions.
class Forwarding
{
public:
    explicit Forwarding(QQmlEngine &engine) : m_engine(engine) {}

    int of(QObject *object)
    {
        // Objects of one type may each have a metaobject of their own; the
        // type's own bindings may read a check box's state.
        const bool checkable = object->property("checkable").toBool();
        const bool checked = object->property("checked").toBool();
        const QByteArray key = object->metaObject()->className() + QByteArray(checkable ? "c" : "")
                               + QByteArray(checked ? "+" : "-");
        const auto found = m_counts.find(key);
        if (found != m_counts.end())
            return found->second;
        int count = 0;
        for (const QMetaObject *m = object->metaObject(); m; m = m->superClass()) {
            const std::optional<int> fresh = freshCount(m, checkable, checked);
            if (fresh) {
                count = *fresh;
                break;
            }
        }
        m_counts[key] = count;
        return count;
    }

private:
    std::optional<int> freshCount(const QMetaObject *meta, bool checkable, bool checked)
    {
        const QString type = documentType(meta);
        if (type.isEmpty())
            return std::nullopt;
        // A type of the system's documents (either set of basic controls has
        // a KBasicButton) is looked up where its file lies, a stock one
        // anywhere.
        QStringList folders;
        for (const char *own : {"qrc:/", "qrc:/KBasicControls/"})
            if (QFile::exists(QString::fromLatin1(own).mid(3) + type + QStringLiteral(".qml")))
                folders << QString::fromLatin1(own);
        if (!folders.isEmpty() && type != QLatin1String("KBasicArea") && type != QLatin1String("KBasicButton"))
            return std::nullopt;
        if (folders.isEmpty())
            folders << QStringLiteral("qrc:/");
        for (const QString &folder : folders) {
            QQmlComponent component(&m_engine);
            component.setData("import QtQuick 2.15\nimport QtQuick.Controls 2.15\n" + type.toUtf8() + " {}\n",
                              QUrl(folder + QStringLiteral("Baseline.qml")));
            // A style's inner type (the calendar's) has no name to make one by.
            if (!component.isReady())
                continue;
            std::unique_ptr<QObject> fresh(component.create());
            // The document's own type is built on the one named.
            if (!fresh || fresh->metaObject()->superClass()->className() != QByteArray(meta->className()))
                continue;
            if (fresh->property("checkable").isValid())
                fresh->setProperty("checkable", checkable);
            if (checked)
                fresh->setProperty("checked", true);
            return pressReceivers(fresh.get());
        }
        return std::nullopt;
    }

    QQmlEngine &m_engine;
    std::map<QByteArray, int> m_counts;
};

// Whether the document that declares a control reads its state by its id
// (a choice taken when the dialog applies, say).
bool stateReadByName(QObject *object)
{
    QQmlContext *context = qmlContext(object);
    const QString id = context ? context->nameForObject(object) : QString();
    if (id.isEmpty())
        return false;
    const QString text = documentText(context->baseUrl().toString().mid(3));
    return text.contains(QRegularExpression(QStringLiteral("\\b%1\\.(checked|checkState)\\b").arg(id)));
}

// Every pressable control of the window, its dialogs and menus that is not
// one still to come (disabled, with its reason), with its place.
struct Control
{
    QObject *object;
    QString where;
};

QString describe(QObject *object)
{
    QStringList path;
    for (QObject *o = object; o && path.size() < 6; o = o->parent()) {
        QString part = o->objectName();
        if (part.isEmpty())
            part = QString::fromLatin1(o->metaObject()->className()).section(QLatin1String("_QMLTYPE_"), 0, 0);
        path.prepend(part);
    }
    const QVariant text = object->property("text");
    return path.join(QLatin1Char('/')) + QStringLiteral(" \"") + text.toString() + QLatin1Char('"');
}

// Every object of the window, its dialogs and its menus, with the shape
// dialogs of drawing by values loaded, and the laser page once for each
// kind of laser.
void forEachWindowObject(Window &w, const std::function<void(QObject *)> &visit)
{
    QList<QObject *> roots{w.window};
    for (const QString &file : w.window->property("dialogFiles").toStringList())
        if (QObject *dialog = w.dialog(file))
            roots << dialog;
    QSet<QObject *> seen;
    for (QObject *root : roots)
        forEachObject(root, visit, seen);

    QList<QObject *> later;
    QSet<QObject *> looked;
    forEachObject(
        w.dialog(QStringLiteral("DrawDataDialog.qml")),
        [&](QObject *object) {
            if (inherits(object, "QQuickLoader") && object->objectName().startsWith(QLatin1String("drawDataLoader_"))) {
                object->setProperty("active", true);
                later << object->property("item").value<QObject *>();
            }
        },
        looked);
    EXPECT_GE(later.size(), 6);
    for (QObject *shape : later)
        forEachObject(shape, visit, seen);

    LaserSettingParameter *laser = LaserSettingParameter::instance();
    const int type = laser->laserType();
    QObject *pages = w.object(QStringLiteral("laserParameterDialog"));
    ASSERT_TRUE(pages);
    for (const int kind : {0, 1, 2, 5, 10, 11, 14}) {
        laser->setLaserType(kind);
        QCoreApplication::processEvents();
        QSet<QObject *> inner;
        QObject *loader = MainWindowTest::findObject(pages, QStringLiteral("dialogLoader"), inner);
        ASSERT_TRUE(loader);
        forEachObject(loader->property("item").value<QObject *>(), visit, seen);
    }
    laser->setLaserType(type);
}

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
    // The help entry, the coil task's one-key job import and the two-platform
    // two-file switch have no action.
    for (const char *name : {"button_help", "oneKeyLoadVkcButton", "check_useDoubleFiles"})
        EXPECT_TRUE(pending.contains(QLatin1String(name))) << name << ": " << pending.join(' ').toStdString();
}

// No control of the window, its dialogs and its menus is live without an
// action: a press of one reaches a handler (of its own document, of a
// component built for it, of its menu or group), opens its menu, or sets a
// choice that is read; or the control is one still to come, off with its
// reason. Receivers that the stock types and the basic button connect on a
// fresh object only forward the press and do not count.
TEST(WindowEntries, EveryControlThatCanBePressedHasAnAction)
{
    allowEverything();
    Window w(false, QSize(1366, 768));
    ASSERT_TRUE(w.window);
    // Buttons whose group holds the action.
    QMap<QObject *, QObject *> groupOf;
    std::vector<QObject *> pressable;
    forEachWindowObject(w, [&](QObject *object) {
        if (inherits(object, "QQuickButtonGroup")) {
            QQmlListReference buttons(object, "buttons");
            for (int i = 0; i < buttons.count(); ++i)
                groupOf[buttons.at(i)] = object;
        }
        if (!isPressable(object))
            return;
        // A part of a control (an entry's icon) is pressed with it.
        auto *item = qobject_cast<QQuickItem *>(object);
        for (QQuickItem *up = item ? item->parentItem() : nullptr; up; up = up->parentItem())
            if (isPressable(up))
                return;
        pressable.push_back(object);
    });
    ASSERT_GT(pressable.size(), 300u);

    Forwarding forwarding(w.engine);
    const auto acts = [&](QObject *object) {
        int own = pressReceivers(object) - forwarding.of(object);
        // A menu takes every entry's trigger, a button group each click and
        // check.
        if (inherits(object, "QQuickMenuItem") && object->property("menu").value<QObject *>())
            own -= 1;
        if (groupOf.contains(object))
            own -= 2;
        // A button of an action, an entry of a sub-menu, a button of a menu,
        // a choice its dialog reads by name when it applies.
        return own > 0 || object->property("action").value<QObject *>()
               || object->property("subMenu").value<QObject *>() || object->property("popupMenu").value<QObject *>()
               || (object->property("checkable").toBool() && stateReadByName(object));
    };
    QStringList without;
    int pending = 0, checked = 0;
    for (QObject *object : pressable) {
        auto *item = qobject_cast<QQuickItem *>(object);
        QQuickItem *parent = item ? item->parentItem() : nullptr;
        if (parent && parent->property("reason").isValid()) {
            ++pending;
            EXPECT_FALSE(item->isEnabled()) << describe(object).toStdString();
            continue;
        }
        // Off by its own setting (a menu's caption row): nothing to press.
        if (item && !item->isEnabled() && (!parent || parent->isEnabled()))
            continue;
        ++checked;
        if (acts(object))
            continue;
        // One of a group of choices acts when the group or another choice
        // of it does: choosing this one unchooses that. Without a group,
        // choices that exclude each other share their parent.
        QList<QObject *> mates;
        bool groupActs = false;
        if (QObject *group = groupOf.value(object)) {
            groupActs = receiverCount(group, "clicked(QQuickAbstractButton*)") > 0
                        || receiverCount(group, "checkedButtonChanged()") > 0;
            QQmlListReference buttons(group, "buttons");
            for (int i = 0; i < buttons.count(); ++i)
                mates << buttons.at(i);
        } else if (parent && object->property("autoExclusive").toBool()) {
            for (QQuickItem *sibling : parent->childItems())
                if (sibling->property("autoExclusive").toBool())
                    mates << sibling;
        }
        for (QObject *mate : mates)
            groupActs = groupActs || (mate != object && acts(mate));
        if (groupActs)
            continue;
        without << describe(object);
    }
    EXPECT_GE(pending, 18);
    EXPECT_GT(checked, 300);
    EXPECT_TRUE(without.isEmpty()) << without.size() << " controls without an action:\n"
                                   << without.join(QLatin1Char('\n')).toStdString();
}

// In English no text of the window, its dialogs (every page) and its menus
// holds a Chinese character: captions, entries, titles, tool tips, list
// choices. The language menu names Chinese in Chinese.
TEST(WindowEntries, InEnglishNoTextOfTheWindowIsChinese)
{
    allowEverything();
    Language english(0);
    Window w(false, QSize(1366, 768));
    ASSERT_TRUE(w.window);
    const QRegularExpression chinese(QStringLiteral("[\\x{3000}-\\x{303f}\\x{4e00}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    const QSet<QString> languageNames = {QStringLiteral("简体中文")};

    // Each text once, with the first place it shows.
    QMap<QString, QString> found;
    int texts = 0;
    const auto check = [&](QObject *object, const char *property, const QString &text) {
        ++texts;
        if (text.contains(chinese) && !languageNames.contains(text) && !found.contains(text))
            found.insert(text, describe(object) + QLatin1Char('.') + QLatin1String(property));
    };
    forEachWindowObject(w, [&](QObject *object) {
        for (const char *property : {"text", "title", "placeholderText", "caption", "unit", "displayText"}) {
            const QVariant value = object->property(property);
            if (value.type() == QVariant::String)
                check(object, property, value.toString());
        }
        if (inherits(object, "QQuickComboBox")) {
            const int count = object->property("count").toInt();
            for (int i = 0; i < count; ++i) {
                QString entry;
                QMetaObject::invokeMethod(object, "textAt", Q_RETURN_ARG(QString, entry), Q_ARG(int, i));
                check(object, "textAt", entry);
            }
        }
    });
    QStringList lines;
    for (auto it = found.begin(); it != found.end(); ++it)
        lines << it.key() + QStringLiteral("    (") + it.value() + QLatin1Char(')');
    EXPECT_GT(texts, 2000);
    EXPECT_TRUE(lines.isEmpty()) << lines.size() << " Chinese texts in English:\n"
                                 << lines.join(QLatin1Char('\n')).toStdString();
}

// In English the IO status names the configuration's functions in English
// (the simulated machine's lamps, emergency stop and safety door); a name the
// operator gave a function shows as typed.
TEST(WindowEntries, InEnglishTheIOStatusNamesTheFunctionsInEnglish)
{
    allowEverything();
    // Built before the translators are in, as at the program's start.
    CHardwareConfig *config = CHardwareConfig::instance();
    Language english(0);
    const QStringList defaultOutputNames = config->outputIONameList();
    QStringList outputNames = defaultOutputNames;
    outputNames[5] = QStringLiteral("Air knife 左");
    config->setOutputIONameList(outputNames);
    Window w(false, QSize(1366, 768));
    ASSERT_TRUE(w.window);
    ASSERT_TRUE(w.dialog(QStringLiteral("StatusIODialog.qml")));

    // Function index -> port, as the hardware configuration stores them.
    const auto ports = [](int count, std::initializer_list<std::pair<int, int>> used) {
        QJsonArray array;
        for (int i = 0; i < count; ++i)
            array.append(-1);
        for (const auto &entry : used)
            array[entry.first] = entry.second;
        return array;
    };
    QJsonObject hardware;
    hardware.insert(QStringLiteral("gpioInput"), ports(31, {{4, 9}, {3, 10}}));
    hardware.insert(QStringLiteral("gpioOutput"), ports(21, {{0, 0}, {1, 1}, {2, 2}, {19, 3}, {5, 6}}));
    const QJsonObject document{{QStringLiteral("hardwareConfig"), hardware}};
    CStatusIO *status = CStatusIO::instance();
    status->loadIONames(document, QStringLiteral("gpioInput"));
    status->loadIONames(document, QStringLiteral("gpioOutput"));
    emit status->inputIONameChanged();
    emit status->outputIONameChanged();
    config->setOutputIONameList(defaultOutputNames);
    QCoreApplication::processEvents();

    const struct
    {
        const char *item;
        const char *text;
    } names[] = {{"name_IN9", "Emergency stop"}, {"name_IN10", "Safety door"}, {"name_IN0", ""},
                 {"name_OUT0", "Red lamp"},      {"name_OUT1", "Yellow lamp"}, {"name_OUT2", "Green lamp"},
                 {"name_OUT3", "Cutting finished"}, {"name_OUT6", "Air knife 左"}, {"name_OUT4", ""}};
    for (const auto &name : names) {
        QObject *label = w.object(QLatin1String(name.item));
        ASSERT_TRUE(label) << name.item;
        EXPECT_EQ(label->property("text").toString(), QString::fromUtf8(name.text)) << name.item;
    }
    const QJsonObject unused{{QStringLiteral("hardwareConfig"), QJsonObject()}};
    status->loadIONames(unused, QStringLiteral("gpioInput"));
    status->loadIONames(unused, QStringLiteral("gpioOutput"));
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
