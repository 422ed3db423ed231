// The English translation compiled into the app library's resource.

#include "app/KMessageBox.h"
#include "app/uiStyle.h"
#include "automation/KPLCManager.h"
#include "common/TMessageBox.h"
#include "jobedit/KBlockOrder.h"
#include "machineparams/Preferences.h"
#include "tests/editor/ManualOrderFixture.h"

#include "BoxDriver.h"
#include "VarnokTest.h"

#include <QDirIterator>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>

// Checks that the program's texts have an English translation and that it reaches the screen. One
// group of tests installs the compiled translation through the English guard and reads boxes,
// captions, labels and logs. The other works on the sources: lupdate collects the texts passed
// through a translation call and each must have its English, while a scan of the QML and JS
// documents reports Chinese literals outside such a call, which lupdate cannot see. This function
// stands outside any namespace because Q_INIT_RESOURCE cannot be used inside one; it registers the
// library's resource so that the translation can be found.
static void initTranslations()
{
    Q_INIT_RESOURCE(varnok_translations);
}

namespace {

// Switches the process to English for as long as the object lives; the destructor takes the
// translator out again, so later tests read the source texts. Tests ask loaded() first, because
// without a translation every lookup simply returns the Chinese source.
class English
{
public:
    English()
    {
        // The resource has to be registered before the load, or the ":/" path leads nowhere.
        initTranslations();
        m_loaded = m_translator.load(QStringLiteral(":/varnok_en_us.qm"));
        QCoreApplication::installTranslator(&m_translator);
    }
    ~English() { QCoreApplication::removeTranslator(&m_translator); }
    bool loaded() const { return m_loaded; }

private:
    // Qt keeps only a pointer to an installed translator, so it has to live as long as the guard
    // does.
    QTranslator m_translator;
    bool m_loaded = false;
};

} // namespace

TEST(Translation, RealBoxesReadEnglish)
{
    English english;
    ASSERT_TRUE(english.loaded());
    RealBoxes real;
    BoxPresser presser;

    KMessageBox boxes;
    // This box does not hold the caller, so its button is read while it is still up. The calls
    // further down wait for an answer and need their press arranged first.
    boxes.information(QStringLiteral("saved"), 1200);
    EXPECT_EQ(buttonTexts(boxes.currentBox()), QStringList{QStringLiteral("OK")});

    // The press names the English caption, so an untranslated button would not be found.
    presser.press(QStringLiteral("question"), QStringLiteral("No"));
    EXPECT_FALSE(boxes.qmlWarning(QString(), QStringLiteral("question")));
    EXPECT_EQ(presser.box(QStringLiteral("question")).buttons, (QStringList{"Yes", "No"}));

    presser.press(QStringLiteral("critical"), QStringLiteral("Retry"));
    std::atomic<int> index{-2};
    QThread *worker = QThread::create(
        [&] { index = TMessageBox::critical(QString(), QStringLiteral("critical"), TMessageBox::CancelRetryIgnore); });
    worker->start();
    // Polls while running events, because the worker's box needs the GUI thread to show it and to
    // take the press.
    QTRY_COMPARE_WITH_TIMEOUT(index.load(), 1, 5000);
    worker->wait(5000);
    delete worker;
    EXPECT_EQ(presser.box(QStringLiteral("critical")).buttons, (QStringList{"Cancel", "Retry", "Ignore"}));

    presser.press(QStringLiteral("warning"), QStringLiteral("OK"));
    TMessageBox::warning(QString(), QStringLiteral("warning"));
    EXPECT_EQ(presser.box(QStringLiteral("warning")).buttons, QStringList{QStringLiteral("OK")});
    presser.press(QStringLiteral("yes"), QStringLiteral("Yes"));
    // Code 0 still brings Yes and No, and Yes is position 0.
    EXPECT_EQ(TMessageBox::warningWithButtons(QString(), QStringLiteral("yes"), 0), 0);
}

// In Chinese, with Qt's own translation the program installs, a box of
// standard buttons (the two-axis flying refusal's) reads "确定" like the
// program's own boxes.
TEST(Translation, StandardButtonsOfARealBoxFollowTheProgramsLanguage)
{
    QTranslator qt;
    ASSERT_TRUE(qt.load(Preferences::qtTranslationName(1), QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        << "Qt's Chinese translation (qttranslations5-l10n)";
    // Only Qt's own translator is installed here, so the message keeps its source text and the
    // button alone shows the effect.
    QCoreApplication::installTranslator(&qt);
    RealBoxes real;
    BoxPresser presser;
    const QString text = QStringLiteral("没有进行二维飞行数据规划，不能加工！");
    presser.press(text, QStringLiteral("确定"));
    KInteraction::warning(QString(), text);
    EXPECT_EQ(presser.box(text).buttons, QStringList{QStringLiteral("确定")});
    QCoreApplication::removeTranslator(&qt);
}

TEST(Translation, UiStyleTexts)
{
    English english;
    ASSERT_TRUE(english.loaded());
    VarnokTest::ScriptedDialogs dialogs;
    uiStyle style;
    // Four refusals, each with a message of its own: two different passwords, a value that is not
    // a number, one above the range of 0 to 10 and one below it.
    EXPECT_FALSE(style.passwordChecked(QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_FALSE(style.inputChecked(qQNaN(), 0, 10));
    EXPECT_FALSE(style.inputChecked(11, 0, 10));
    EXPECT_FALSE(style.inputChecked(-1, 0, 10));
    const QList<KInteraction::MessageRequest> r = dialogs.messages();
    ASSERT_EQ(r.size(), 4);
    for (const KInteraction::MessageRequest &m : r) {
        EXPECT_EQ(m.textButtons.at(0).text, QStringLiteral("OK"));
        // Every text is English: no character beyond ASCII is left.
        for (QChar c : m.text)
            EXPECT_LT(c.unicode(), 128) << m.text.toStdString();
    }
}

// Captions the machine panel and the login dialog take from the services'
// own texts (the caption is compared with its translation to decide what a
// click does), and the panel's new state text.
TEST(Translation, PanelAndLoginCaptions)
{
    English english;
    ASSERT_TRUE(english.loaded());
    const struct
    {
        const char *context;
        const char *source;
        const char *english;
    } table[] = {
        {"CMotionControlManager", "   回    零", "Home"},
        {"CMotionCtrl", "停止回零", "Stop homing"},
        {"CMarkLocatorAction", "   自动定位", "Auto locate"},
        {"MainRight", "本块结束后暂停", "Pausing after this block"},
        {"AdminDialog", "用户登录", "Login"},
        {"AdminDialog", "登录", "Log in"},
        {"AdminDialog", "开软件前登录", "Log in at start"},
        {"CutPreView", "平台没有移动到预览位置，请检查板卡连接和目标位置！",
         "The platform did not move to the preview position; check the card link and the target position!"},
    };
    for (const auto &row : table)
        EXPECT_EQ(QCoreApplication::translate(row.context, row.source), QString::fromUtf8(row.english))
            << row.context << " " << row.source;
}

// The texts of the subsystems below the program read English too.
TEST(KBlockOrder, LabelsTranslate)
{
    English english;
    ASSERT_TRUE(english.loaded());
    EXPECT_EQ(KBlockOrder::label(0), QStringLiteral("Left bottom to right"));
    EXPECT_EQ(KBlockOrder::label(6), QStringLiteral("Right up to bottom"));
    EXPECT_EQ(KBlockOrder::label(8), QStringLiteral("Default"));
}

TEST_F(ManualOrder, TranslatedMessagesAreFilledToo)
{
    English english;
    ASSERT_TRUE(english.loaded());
    // The numbers must be put into the translated text: the first entity clicked gets 1, and 2
    // comes next.
    click(2);
    EXPECT_EQ(lastInfo(), QStringLiteral("Order number of this entity set to 1, next order number 2"));
    // These four clicks number the remaining entities, so the last one gets 5 and the closing
    // message replaces the "next order number" one. Its trailing space is part of the expected
    // text.
    for (int original : {1, 3, 4, 5})
        click(original);
    EXPECT_EQ(lastInfo(), QStringLiteral("Order number of this entity set to 5, all order numbers set "));
}

TEST(ProcessHooks, ActionLogsAndTheMissingFileWarningReadEnglish)
{
    English english;
    ASSERT_TRUE(english.loaded());
    KPLCManager *hooks = KPLCManager::instance();
    // The hooks belong to a shared instance, so the default tree is built first to start from a
    // known state.
    hooks->buildDefaultTree(nullptr);
    // Hooks are looked up by their Chinese name even in English mode: the key is not translated,
    // and the first log line below shows it unchanged.
    CustomProcess *hook = hooks->processMap.value(QStringLiteral("停止")).data();
    for (const char *name : {"开光闸", "关光闸", "开红光", "关红光"})
        hook->addBack(hook->rowCount() - 1, QString::fromUtf8(name));
    VarnokTest::MessageCapture log;
    hook->testDo();
    QStringList lines;
    // Only the info messages are compared; anything logged at another level is passed over.
    for (const VarnokTest::LoggedMessage &m : log.messages())
        if (m.type == QtInfoMsg)
            lines << m.text;
    EXPECT_EQ(lines, (QStringList{"停止", "Open shutter", "Close shutter", "Red light on", "Red light off"}));

    VarnokTest::ScriptedDialogs dialogs;
    // The text is translated right here, when the argument is built, so the guard has to be in
    // place before this call.
    hooks->loadFile(QStringLiteral("missing.plcp"), true, true,
                    QObject::tr("默认的PLC过程文件不存在，请找官方修复"));
    ASSERT_EQ(dialogs.messages().size(), 1);
    const KInteraction::MessageRequest box = dialogs.messages().at(0);
    // Only the beginning is compared, which leaves the rest of the box's text open.
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("The default PLC process file does not exist")));
    ASSERT_EQ(box.textButtons.size(), 2);
    EXPECT_EQ(box.textButtons.at(0).text, QStringLiteral("Yes"));
    EXPECT_EQ(box.textButtons.at(1).text, QStringLiteral("No"));
}

namespace {

// An element's text with the characters that the .ts form writes as
// <byte value="x.."/> (a carriage return, say) put back.
QString elementText(QXmlStreamReader &xml)
{
    // Expects the reader on the element's start tag and leaves it on the end tag. Only the end of
    // a byte element is passed over; any other end tag finishes the text.
    QString text;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::Characters) {
            text += xml.text();
        } else if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("byte")) {
            const QStringRef value = xml.attributes().value(QLatin1String("value"));
            bool ok = false;
            // The value is hexadecimal after an "x" and decimal otherwise, so "xd" and "13" both
            // give the carriage return. A value that is no number adds nothing.
            const uint code = value.startsWith(QLatin1Char('x')) ? value.mid(1).toUInt(&ok, 16) : value.toUInt(&ok);
            if (ok)
                text += QChar(code);
        } else if (token == QXmlStreamReader::EndElement && xml.name() != QLatin1String("byte")) {
            break;
        }
    }
    return text;
}

// (context, source) -> translation of a .ts file; an unfinished or empty
// translation counts as none.
std::map<std::pair<QString, QString>, QString> readTs(const QString &path)
{
    std::map<std::pair<QString, QString>, QString> messages;
    QFile file(path);
    // A file that cannot be opened gives an empty map; the caller notices it by the size check or
    // by finding every text untranslated.
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    QXmlStreamReader xml(&file);
    // Both keep their last value while the reader moves on: a context's name comes before its
    // messages and a source before its translation, so together they form the key when the
    // translation arrives.
    QString context, source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = elementText(xml);
        } else if (xml.name() == QLatin1String("translation")) {
            const bool unfinished = xml.attributes().value(QLatin1String("type")) == QLatin1String("unfinished");
            const QString text = elementText(xml);
            // Creates the entry even when there is no usable translation. That is what makes the
            // fresh lupdate result, where everything is unfinished, usable as a list of texts. A
            // later unfinished duplicate does not wipe out a text already kept.
            QString &kept = messages[{context, source}];
            if (!unfinished && !text.isEmpty())
                kept = text;
        }
    }
    return messages;
}

} // namespace

// Every text the program and its windows pass through the translation has
// its English one: a text without one stays Chinese in English mode (the
// message area's homing lines, a window's captions). The texts are those
// Qt's own lupdate finds in the sources.
TEST(Translation, EveryTranslatedTextOfTheSourcesHasItsEnglish)
{
    const QString lupdate = QStandardPaths::findExecutable(QStringLiteral("lupdate"));
    // A missing tool fails the test instead of skipping it, so the check cannot drop out
    // unnoticed.
    ASSERT_FALSE(lupdate.isEmpty()) << "lupdate (qttools5-dev-tools) is needed";
    const QString root = QStringLiteral(VARNOK_SOURCE_ROOT);
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    // The paths go to lupdate through a list file, given as "@file" below, because hundreds of
    // them would make a very long command line.
    QFile list(work.filePath(QStringLiteral("files.txt")));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    const QStringList kept = {"app", "automation", "cardclient", "common", "documents", "editor", "entities",
                              "flycut", "flyscan", "geometry", "interpolation", "jobedit", "lasers", "layers",
                              "machineparams", "motion", "process", "settings", "src", "vision"};
    int files = 0;
    for (const QString &folder : kept) {
        QDirIterator it(root + QLatin1Char('/') + folder,
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.qml"), QStringLiteral("*.js")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            list.write(it.next().toUtf8() + '\n');
            ++files;
        }
    }
    // Closing writes out what is still buffered; lupdate reads the file next.
    list.close();
    // Guards against a wrong source root: with no files there would be no texts, and nothing to
    // find untranslated.
    ASSERT_GT(files, 500);

    const QString found = work.filePath(QStringLiteral("found.ts"));
    QProcess run;
    // The output is a new file in the temporary folder, so it holds only what the sources contain
    // now and the program's own .ts file is not touched.
    run.start(lupdate, {QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none"),
                        QLatin1Char('@') + list.fileName(), QStringLiteral("-ts"), found});
    ASSERT_TRUE(run.waitForFinished(120000)) << "lupdate did not end";
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();

    const auto texts = readTs(found);
    const auto english = readTs(root + QStringLiteral("/src/resource/varnok_en_us.ts"));
    // Again a lower bound, so that an empty or half-read result cannot pass as complete.
    ASSERT_GT(texts.size(), 2000u);
    QStringList untranslated;
    for (const auto &text : texts) {
        const auto match = english.find(text.first);
        // A text lacks its English in two ways: the .ts file does not know it, or knows it with an
        // empty or unfinished translation, which readTs stores as an empty string.
        if (match == english.end() || match->second.isEmpty())
            untranslated << text.first.first + QStringLiteral(": ") + text.first.second;
    }
    EXPECT_TRUE(untranslated.isEmpty()) << untranslated.size() << " texts without English:\n"
                                        << untranslated.join(QLatin1Char('\n')).toStdString();
}

namespace {

// A string literal of a QML or JS document with Chinese in it, outside a
// translation call, with its line.
struct Literal
{
    // The line on which the literal begins, counted from 1.
    int line;
    QString text;
};

bool isChinese(QChar c)
{
    // Counts CJK punctuation, the common ideographs and the full-width forms, so a literal holding
    // nothing but "：" is Chinese too.
    const ushort u = c.unicode();
    return (u >= 0x3000 && u <= 0x303f) || (u >= 0x4e00 && u <= 0x9fff) || (u >= 0xff00 && u <= 0xffef);
}

// Walks through the source once and steps over each comment and each literal as a whole, so a
// quote inside a comment opens no string and "//" inside a string starts no comment. Escapes are
// kept as written.
QList<Literal> untranslatedChinese(const QString &source)
{
    // What stands before a literal that the translation sees: the call, or
    // qsTranslate's context argument.
    static const QRegularExpression translated(QStringLiteral(
        "(\\b(qsTr|QT_TR_NOOP|qsTrId)\\s*\\(\\s*|\\b(qsTranslate|QT_TRANSLATE_NOOP)\\s*\\(\\s*(\"[^\"]*\"|'[^']*')\\s*,\\s*)$"));
    QList<Literal> found;
    int line = 1;
    for (int i = 0; i < source.size(); ++i) {
        const QChar c = source.at(i);
        if (c == QLatin1Char('\n')) {
            ++line;
        } else if (c == QLatin1Char('/') && source.midRef(i, 2) == QLatin1String("//")) {
            // Stops one before the line break, so that the loop's own step lands on it and the
            // line is counted. Without a further line break the comment runs to the end of the
            // source and the scan is over.
            i = source.indexOf(QLatin1Char('\n'), i) - 1;
            if (i < 0)
                break;
        } else if (c == QLatin1Char('/') && source.midRef(i, 2) == QLatin1String("/*")) {
            const int end = source.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                break;
            // The jump passes over the line breaks inside the comment, so they are added here. The
            // next line puts i on the closing slash, and the loop steps past it.
            line += source.midRef(i, end - i).count(QLatin1Char('\n'));
            i = end + 1;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`')) {
            int end = i + 1;
            while (end < source.size() && source.at(end) != c)
                end += source.at(end) == QLatin1Char('\\') ? 2 : 1;
            const QString text = source.mid(i + 1, end - i - 1);
            // Only up to 80 characters before the literal are examined: for a literal at 200 these
            // are 120 to 199, for one at 30 they are 0 to 29. A call that begins further back is
            // not recognised.
            if (std::any_of(text.begin(), text.end(), isChinese)
                && !translated.match(source.mid(std::max(0, i - 80), std::min(i, 80))).hasMatch())
                found << Literal{line, text};
            // Added after the literal is recorded, so a template string over several lines is
            // reported with its first line.
            line += text.count(QLatin1Char('\n'));
            i = end;
        }
    }
    return found;
}

} // namespace

// Every Chinese text of the window's documents goes through the translation
// (qsTr, qsTranslate in libraries, QT_TR_NOOP for tables), so that the check
// above sees it and English mode shows its English. Left out are the names
// the hook tree compares, which are never shown, and the language entry and
// warning, which speak the language they switch to.
TEST(Translation, NoChineseTextOfTheDocumentsIsOutsideTheTranslation)
{
    const struct
    {
        const char *file;
        const char *text;
    } kept[] = {
        {"EditCustomActionDialog.qml", "自定义过程"},
        {"EditCustomActionDialog.qml", "交换工作台"},
        {"MainTop.qml", "简体中文"},
        {"MainTop.qml", "切换语言到中文，请重启软件！"},
    };
    // The key is the document and the text together, so an exception covers that text in that one
    // document, however often it occurs there, and nowhere else.
    QSet<QString> keptTexts;
    for (const auto &k : kept)
        keptTexts << QString::fromUtf8(k.file) + QLatin1Char(':') + QString::fromUtf8(k.text);
    // Starts with every exception and loses each one that is met; what is left at the end is an
    // exception the documents no longer need.
    QSet<QString> unused = keptTexts;

    const QString folder = QStringLiteral(VARNOK_SOURCE_ROOT "/src/resource");
    QStringList outside;
    int documents = 0;
    QDirIterator it(folder, {QStringLiteral("*.qml"), QStringLiteral("*.js")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        ++documents;
        // The path is relative to the resource folder, so an exception for a document in a
        // subfolder would have to name the subfolder as well.
        const QString name = QDir(folder).relativeFilePath(file.fileName());
        for (const Literal &literal : untranslatedChinese(QString::fromUtf8(file.readAll()))) {
            const QString key = name + QLatin1Char(':') + literal.text;
            if (keptTexts.contains(key))
                unused.remove(key);
            else
                outside << QStringLiteral("%1:%2: %3").arg(name).arg(literal.line).arg(literal.text);
        }
    }
    // A wrong folder would yield no documents and so no findings; the bound keeps that from
    // passing.
    EXPECT_GT(documents, 100);
    EXPECT_TRUE(outside.isEmpty()) << outside.size() << " Chinese texts outside the translation:\n"
                                   << outside.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(unused.isEmpty()) << "no longer in the documents: " << QStringList(unused.values()).join(' ').toStdString();
}

// The scan itself: what it takes for translated and what it reports.
TEST(Translation, DocumentScanTellsTranslatedTextsFromBareOnes)
{
    // Each line tries one rule: a translated text, a line comment, a bare text, both calls with a
    // context or a table entry, a block comment over a line break, and a condition with only one
    // branch translated.
    const QString source = QStringLiteral(
        "Label { text: qsTr(\"确定\") }\n"
        "// a comment \"注释\" is no text\n"
        "Label { text: \"取消\" }\n"
        "var m = qsTranslate(\"MainViewMath\", '请指定终点') + QT_TR_NOOP(\"表\")\n"
        "/* \"块\"\n */ var t = 'x' + \"尺寸\\\"：\"\n"
        "info(ok ? qsTr(\"成功\") : \"失败\")\n");
    const QList<Literal> found = untranslatedChinese(source);
    ASSERT_EQ(found.size(), 3);
    EXPECT_EQ(found.at(0).line, 3);
    EXPECT_EQ(found.at(0).text, QStringLiteral("取消"));
    EXPECT_EQ(found.at(1).line, 6);
    // The escaped quote neither ends the literal nor loses its backslash, since the scan returns
    // the text as it stands in the source.
    EXPECT_EQ(found.at(1).text, QStringLiteral("尺寸\\\"："));
    EXPECT_EQ(found.at(2).line, 7);
    EXPECT_EQ(found.at(2).text, QStringLiteral("失败"));
}
