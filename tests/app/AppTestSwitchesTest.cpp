/*
 * Runs a table of switch values through AppTestSwitches::answer and compares the button chosen for
 * each message request. The three requests differ in how their buttons are given: a captioned
 * list, standard button flags, or none.
 */
#include "app/AppTestSwitches.h"

#include <gtest/gtest.h>

TEST(AppTestSwitches, BoxesAnswerTheirFirstButtonOrTheOneNamedForTheirText)
{
    KInteraction::MessageRequest quit = KInteraction::buttonRequest(
        QMessageBox::Warning, QString(), QStringLiteral("软件是否要退出？"),
        {{QMessageBox::Yes, QStringLiteral("是")}, {QMessageBox::No, QStringLiteral("否")}});
    KInteraction::MessageRequest plain;
    plain.text = QStringLiteral("文件已修改，是否保存？");
    // The flags name No first, yet the plain value "1" must give Yes: the order they are combined
    // in does not count.
    plain.buttons = QMessageBox::No | QMessageBox::Yes | QMessageBox::Cancel;
    KInteraction::MessageRequest bare;
    bare.buttons = QMessageBox::NoButton;

    const struct
    {
        const char *value;
        // A row only refers to its request, so the three requests above must live as long as the
        // table.
        const KInteraction::MessageRequest &request;
        QMessageBox::StandardButton expected;
    } cases[] = {
        {"1", quit, QMessageBox::Yes},
        {"1", plain, QMessageBox::Yes}, // Qt's order of the standard buttons
        {"1", bare, QMessageBox::Ok},
        {"软件是否要退出？=No", quit, QMessageBox::No},
        {"软件是否要退出？=否", quit, QMessageBox::No}, // by its caption
        {"other=No;软件是否要退出？=否", quit, QMessageBox::No},
        {"软件是否要退出？=No", plain, QMessageBox::Yes}, // another text
        {"文件已修改，是否保存？=Cancel", plain, QMessageBox::Cancel},
        {"软件是否要退出？=NoSuchButton", quit, QMessageBox::Yes},
        {"软件是否*=否", quit, QMessageBox::No}, // a text by its beginning
        {"*=No", quit, QMessageBox::No},
        {"软件是否=否", quit, QMessageBox::Yes}, // without '*' only the whole text
        {"是否*=Cancel", plain, QMessageBox::Yes},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AppTestSwitches::answer(QString::fromUtf8(c.value), c.request), c.expected) << c.value;
}
