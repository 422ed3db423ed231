// The pictures of the ribbon, the left toolbar and the machine panel: every
// button that shows an icon has loaded its own picture, so a missing file, a
// misspelt name, a file left out of the resources or a missing SVG image
// plugin shows here.

#include "MainWindowSupport.h"

#include "machineparams/AdminLogin.h"

#include <QImageReader>
#include <QMap>
#include <QQuickItem>

using MainWindowTest::Window;

namespace {

struct Icon
{
    QString button; // objectName of the button showing it
    QString source;
    int status = -1;
    QSizeF size;
};

// The icon images below one region root, with the nearest named button above
// each and the page (a tab's row, the toolbar, the panel) the button sits on.
void collectIcons(QQuickItem *item, const QString &page, QMap<QString, QList<Icon>> &pages)
{
    QString here = page;
    if (item->objectName().startsWith(QLatin1String("page_")))
        here = item->objectName();
    if (item->objectName() == QLatin1String("icon") && item->inherits("QQuickImage") &&
        item->parentItem() && item->parentItem()->property("hasIcon").toBool()) {
        QQuickItem *button = item->parentItem();
        // The split button's upper half shows the picture for it.
        if (button->objectName() == QLatin1String("upperButton"))
            button = button->parentItem();
        Icon icon;
        icon.button = button->objectName();
        icon.source = item->property("source").toUrl().toString();
        icon.status = item->property("status").toInt();
        icon.size = QSizeF(item->property("implicitWidth").toReal(), item->property("implicitHeight").toReal());
        pages[here] << icon;
    }
    for (QQuickItem *child : item->childItems())
        collectIcons(child, here, pages);
}

} // namespace

TEST(RibbonPictures, EveryButtonShowsItsOwnLoadedPicture)
{
    ASSERT_TRUE(QImageReader::supportedImageFormats().contains("svg"))
        << "the Qt SVG image-format plugin (Debian libqt5svg5) is not installed";

    // The operator tab exists only before the first login.
    AdminLogin::instance()->setFristLogin(true);
    Window w(false);
    ASSERT_TRUE(w.window);

    QMap<QString, QList<Icon>> pages;
    for (const char *region : {"mainTop", "mainLeft", "mainRight"}) {
        QQuickItem *root = w.item(QString::fromLatin1(region));
        ASSERT_TRUE(root) << region;
        collectIcons(root, QString::fromLatin1(region), pages);
    }

    // Eight ribbon tabs, the toolbar column and the panel's machine buttons.
    for (const char *page : {"page_0", "page_1", "page_2", "page_3", "page_4", "page_5", "page_6", "page_7",
                             "mainLeft", "mainRight"})
        EXPECT_FALSE(pages.value(QString::fromLatin1(page)).isEmpty()) << page;
    int count = 0;
    for (const QList<Icon> &icons : pages)
        count += icons.size();
    // Every button of the three regions, the hidden ones too: 77 in the
    // ribbon, 17 tools, 12 machine buttons.
    EXPECT_EQ(count, 107);

    const QSet<QString> twins = {QStringLiteral("button_splitBlock"), QStringLiteral("button_splitBlockMenu")};
    for (auto page = pages.cbegin(); page != pages.cend(); ++page) {
        QMap<QString, QString> owner; // picture -> first button showing it on this page
        for (const Icon &icon : page.value()) {
            SCOPED_TRACE((page.key() + QLatin1Char('/') + icon.button + QLatin1Char(' ') + icon.source).toStdString());
            EXPECT_EQ(icon.status, 1); // Image.Ready
            EXPECT_TRUE(icon.source.startsWith(QLatin1String("qrc:/pic/ribbon/")));
            EXPECT_TRUE(icon.source.endsWith(QLatin1String(".svg")));
            EXPECT_EQ(icon.size, QSizeF(30, 30));
            // Two buttons of one page never share a picture, but for the split
            // button and its plain twin, of which only one is ever shown.
            const QString first = owner.value(icon.source);
            if (!first.isEmpty())
                EXPECT_TRUE(twins.contains(first) && twins.contains(icon.button))
                    << "same picture as " << first.toStdString();
            owner.insert(icon.source, icon.button);
        }
    }
}
