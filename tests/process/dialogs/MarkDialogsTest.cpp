// The text and code dialogs against the real marking back-end: the fields
// become its properties and the buttons reach its slots, whose work shows on
// the current document.

#include "process/KMarkAction.h"

#include "documents/KDocumentManager.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/KEntityBarcode.h"
#include "entities/text/KEntityText.h"
#include "layers/CUserParaConfig.h"
#include "tests/editor/EditorCommandFixture.h"
#include "tests/machineparams/DialogTestSupport.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <memory>

namespace {

using EditorFixture::add;
using EditorFixture::lastCommand;
using ParamTest::DialogView;

// Opens a dialog file with the two singletons it binds to, then fills fields and presses buttons
// by item name. The singletons outlive a test, so a test sets the values it depends on before
// opening.
class MarkDialog : public ::testing::Test
{
protected:
    // Replaces the window of an earlier call, so one test can go through several dialogs. A failed
    // assertion leaves this helper but not the calling test.
    void open(const QString &file)
    {
        window = ParamTest::openWindowDialog(engine, file,
                                             {{"markAction", KMarkAction::instance()},
                                              {"userParaConfig", CUserParaConfig::instance()}});
        ASSERT_TRUE(window);
    }

    QQuickItem *item(const QString &name) { return DialogView::expectItem(window->contentItem(), name); }
    // Writes the text property directly instead of sending key presses, so the field needs no
    // focus.
    void type(const QString &field, const QString &text)
    {
        QQuickItem *target = item(field);
        ASSERT_NE(target, nullptr);
        target->setProperty("text", text);
    }
    void click(const QString &button) { DialogView::clickItem(window.get(), item(button), button); }
    // False for a missing item as well as for a hidden one, so a negative check on its own does
    // not prove that the button exists.
    bool shown(const QString &button) { return item(button) && item(button)->isVisible(); }

    KMarkAction *mark = KMarkAction::instance();
    QQmlEngine engine;
    // Declared after the engine so that it is destroyed first; the QML objects in the window need
    // their engine until then.
    std::unique_ptr<QQuickWindow> window;
};

// Null for an empty handle or another entity type, which makes the cast valid and lets callers
// test the result. The pointer is borrowed and lasts no longer than the entity.
const KEntityText *asText(const KEntityHandle &h)
{
    return h && h->type() == KEntity::Text ? static_cast<const KEntityText *>(h.data()) : nullptr;
}

const KEntityBarcode *asCode(const KEntityHandle &h)
{
    return h && h->type() == KEntity::Barcode ? static_cast<const KEntityBarcode *>(h.data()) : nullptr;
}

} // namespace

// Follows values along the whole path: field, property of the marking back-end, then the entity in
// the command that OK puts on the current document.
TEST_F(MarkDialog, TextDialogAddsTheTypedText)
{
    // Set before opening, because the list is expected to come up on the family the back-end
    // already holds.
    mark->setFontFamily(QStringLiteral("DejaVu Sans"));
    open(QStringLiteral("DrawTextDialog.qml"));
    EXPECT_EQ(window->title(), QStringLiteral("添加文字"));
    EXPECT_EQ(item("textContent")->property("text").toString(), QStringLiteral("TEXT"));
    EXPECT_EQ(item("textFontFamily")->property("currentText").toString(), QStringLiteral("DejaVu Sans"));
    EXPECT_GT(item("textFontFamily")->property("count").toInt(), 1) << "the system's font families";

    type("textContent", QStringLiteral("Lot 7"));
    type("textHeight", QStringLiteral("4.5"));
    type("textWidth", QStringLiteral("2"));
    type("textSpacing", QStringLiteral("9"));
    type("textX", QStringLiteral("12"));
    // The row number is stored unchanged as the alignment, so reordering the rows would change the
    // meaning of saved texts.
    item("textAlign")->setProperty("currentIndex", 4);
    click(QStringLiteral("textOk"));

    EXPECT_EQ(mark->fontStr(), QStringLiteral("Lot 7"));
    EXPECT_EQ(mark->fontHeight(), 4.5);
    // The typed 9 is above the limit, so the property ends at 3 rather than refusing the input.
    EXPECT_EQ(mark->fontSpacing(), 3.0) << "spacing stops at 3";
    const KModifyEntityCommand *cmd = lastCommand();
    ASSERT_TRUE(cmd);
    ASSERT_EQ(cmd->newList().size(), 1);
    const KEntityText *text = asText(cmd->newList().first());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->fields().text, QStringLiteral("Lot 7"));
    EXPECT_EQ(text->fields().fontName, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(text->fields().charHeightScale, 4.5);
    EXPECT_EQ(text->fields().charWidthScale, 2);
    EXPECT_EQ(text->fields().x, 12);
    EXPECT_EQ(text->fields().alignment, 4);
    EXPECT_FALSE(window->isVisible());
}

// The font database tells a family made by several foundries apart as
// "C059 [UKWN]"; the list names each family once, by its name, and a text
// that kept such a name still finds its family.
TEST_F(MarkDialog, FontFamiliesAreListedOnceByTheirNames)
{
    // A stored name with the foundry suffix must still select the plain entry "DejaVu Sans".
    mark->setFontFamily(QStringLiteral("DejaVu Sans [PfEd]"));
    open(QStringLiteral("DrawTextDialog.qml"));
    QQuickItem *box = item("textFontFamily");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->property("currentText").toString().toStdString(), "DejaVu Sans");
    QStringList names;
    for (int i = 0; i < box->property("count").toInt(); ++i) {
        QString name;
        // Asks the box for the text of row i, as the user would see it, instead of reading its
        // model.
        QMetaObject::invokeMethod(box, "textAt", Q_RETURN_ARG(QString, name), Q_ARG(int, i));
        EXPECT_FALSE(name.contains(QLatin1Char('['))) << name.toStdString();
        // Compares with the rows collected so far, so a family listed twice fails at its second
        // row.
        EXPECT_FALSE(names.contains(name)) << name.toStdString();
        names << name;
    }
    EXPECT_TRUE(names.contains(QStringLiteral("DejaVu Sans")));
    click(QStringLiteral("textOk"));
    // OK writes the plain name back, so the suffix is gone from the property as well.
    EXPECT_EQ(mark->fontFamily().toStdString(), "DejaVu Sans");
}

// Runs the same sequence on both dialogs: with the property list visible the edit button is
// hidden, without it the button appears and changes the existing entity through an undoable
// command.
TEST_F(MarkDialog, EditButtonsShowOnlyWithoutThePropertyListAndEditTheSelection)
{
    KTextFields f;
    f.text = QStringLiteral("old");
    const KEntityHandle oldText = add(new KEntityText(f));
    KBarcodeParams p;
    p.text = QStringLiteral("old");
    const KEntityHandle oldCode = add(new KEntityBarcode(p));

    CUserParaConfig::instance()->setVisiblePropertyList(true);
    open(QStringLiteral("DrawTextDialog.qml"));
    EXPECT_TRUE(shown(QStringLiteral("textOk")));
    EXPECT_FALSE(shown(QStringLiteral("textEdit")));
    // The window stays open across this change, so the button has to follow the setting live and
    // not just at opening.
    CUserParaConfig::instance()->setVisiblePropertyList(false);
    EXPECT_TRUE(shown(QStringLiteral("textEdit")));
    type("textContent", QStringLiteral("new"));
    click(QStringLiteral("textEdit"));
    const KModifyEntityCommand *edit = lastCommand();
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->text(), QStringLiteral("编辑"));
    EXPECT_TRUE(edit->oldList().contains(oldText));
    bool textEdited = false;
    // Searches the whole new list, since the edit may cover other selected entities and the order
    // is not part of the check.
    for (const KEntityHandle &h : edit->newList())
        textEdited |= asText(h) && asText(h)->fields().text == QLatin1String("new");
    EXPECT_TRUE(textEdited);

    // Back to visible first, so that the code dialog also starts with its edit button hidden.
    CUserParaConfig::instance()->setVisiblePropertyList(true);
    open(QStringLiteral("DrawCodeDialog.qml"));
    EXPECT_EQ(window->title(), QStringLiteral("条码"));
    EXPECT_FALSE(shown(QStringLiteral("codeEdit")));
    CUserParaConfig::instance()->setVisiblePropertyList(false);
    ASSERT_TRUE(shown(QStringLiteral("codeEdit")));
    type("codeContent", QStringLiteral("changed"));
    click(QStringLiteral("codeEdit"));
    const KModifyEntityCommand *codeEdit = lastCommand();
    // The comparison with the earlier command matters: had the second click done nothing,
    // lastCommand() would still return the text edit.
    ASSERT_TRUE(codeEdit && codeEdit != edit);
    bool codeEdited = false;
    for (const KEntityHandle &h : codeEdit->newList())
        codeEdited |= asCode(h) && asCode(h)->barcodeParams().text == QLatin1String("changed");
    EXPECT_TRUE(codeEdited);
    // An edit puts a changed copy in the new list and leaves the old entity as it was, which undo
    // relies on.
    EXPECT_EQ(asCode(oldCode)->barcodeParams().text, QStringLiteral("old"));
}

// Only some fields are typed; the width is first checked at its preset of 5 and then replaced by
// 7.
TEST_F(MarkDialog, CodeDialogAddsTheCode)
{
    open(QStringLiteral("DrawCodeDialog.qml"));
    EXPECT_EQ(item("codeWidth")->property("text").toString(), QStringLiteral("5"));
    type("codeContent", QStringLiteral("SN-0042"));
    item("codeFormat")->setProperty("currentIndex", 1);
    type("codeWidth", QStringLiteral("7"));
    type("codeCenterX", QStringLiteral("-3"));
    click(QStringLiteral("codeCreate"));

    EXPECT_EQ(mark->codeStr(), QStringLiteral("SN-0042"));
    EXPECT_EQ(mark->codeFormat(), 1);
    const KModifyEntityCommand *cmd = lastCommand();
    ASSERT_TRUE(cmd);
    ASSERT_EQ(cmd->newList().size(), 1);
    const KEntityBarcode *code = asCode(cmd->newList().first());
    ASSERT_TRUE(code);
    EXPECT_EQ(code->barcodeParams().text, QStringLiteral("SN-0042"));
    // Row 1 of the list is kept as 1 in the back-end property but becomes 128 in the entity, so
    // the two numbers must not be compared directly.
    EXPECT_EQ(code->barcodeParams().format, 128);
    EXPECT_EQ(code->barcodeParams().width, 7);
    EXPECT_EQ(code->barcodeParams().cx, -3);
}
