/*
 * Checks how the card library is bound at run time: bindMccLibrary fills the function pointers in
 * MccBinding from the library that VARNOK_PELCARD_LIBRARY names, and unbindMccLibrary empties them
 * again. The binding is shared by the whole process, so each test first sets up a LibraryName,
 * whose destructor leaves the next test an unbound start. A bind returns 0 when complete, -1 when
 * the library or a name is missing, and -2 when a library is already held. The later tests carry a
 * failed binding on to a card object, whose Config must then fail.
 */
#include "motion/MCC_TEST_BASIC.h"
#include "motion/MccBinding.h"
#include "motion/TTestMccPara.h"

#include "VarnokTest.h"

#include <QThread>
#include <gtest/gtest.h>

namespace {

// Must be declared before the first bind of a test, as the variable is read from the environment
// when binding.
struct LibraryName
{
    explicit LibraryName(const char *name) { qputenv("VARNOK_PELCARD_LIBRARY", name); }
    ~LibraryName()
    {
        unbindMccLibrary();
        qunsetenv("VARNOK_PELCARD_LIBRARY");
    }
};

} // namespace

TEST(MccBinding, BindsOnceAndAgainAfterUnbinding)
{
    LibraryName name(PELCARD_LIBRARY_PATH);
    VarnokTest::ScriptedDialogs dialogs;
    EXPECT_FALSE(MccBinding::isLoaded());
    EXPECT_EQ(MccBinding::mcc_open, nullptr);

    ASSERT_EQ(bindMccLibrary(), 0);
    EXPECT_TRUE(MccBinding::isLoaded());
    ASSERT_NE(MccBinding::mcc_config, nullptr);
    ASSERT_NE(MccBinding::mcc_gm_load_corfile, nullptr);
    const auto open = MccBinding::mcc_open;
    const auto last = MccBinding::mcc_gm_load_corfile;

    // Bound already: nothing is loaded or resolved again.
    EXPECT_EQ(bindMccLibrary(), -2);
    EXPECT_EQ(MccBinding::mcc_open, open);
    EXPECT_EQ(MccBinding::mcc_gm_load_corfile, last);

    unbindMccLibrary();
    EXPECT_FALSE(MccBinding::isLoaded());
    EXPECT_EQ(MccBinding::mcc_open, nullptr);
    EXPECT_EQ(MccBinding::mcc_gm_load_corfile, nullptr);
    unbindMccLibrary(); // nothing held: nothing happens

    EXPECT_EQ(bindMccLibrary(), 0);
    EXPECT_NE(MccBinding::mcc_do_cpwm, nullptr);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST(MccBinding, MissingNameKeepsTheLibraryAndFailsConfig)
{
    LibraryName name(PELCARD_STUB_PATH);
    VarnokTest::ScriptedDialogs dialogs;
    EXPECT_EQ(bindMccLibrary(), -1);
    // The names before the missing one stay resolved, the rest stay empty.
    EXPECT_NE(MccBinding::mcc_config, nullptr);
    EXPECT_NE(MccBinding::mcc_file_upload, nullptr);
    EXPECT_EQ(MccBinding::mcc_do_cpwm, nullptr);
    EXPECT_EQ(MccBinding::mcc_gm_load_corfile, nullptr);
    EXPECT_TRUE(MccBinding::isLoaded());
    // The failed bind still holds its library, so a retry is refused with -2 until
    // unbindMccLibrary has run.
    EXPECT_EQ(bindMccLibrary(), -2);

    MCC_TEST_BASIC card;
    ASSERT_TRUE(card.SetPara(TTestMccPara()));
    EXPECT_FALSE(card.Config());
    EXPECT_TRUE(dialogs.messages().isEmpty()); // a missing name shows nothing
}

TEST(MccBinding, MissingLibraryWarnsAndFails)
{
    LibraryName name("libNoSuchPelcard.so");
    VarnokTest::ScriptedDialogs dialogs;
    EXPECT_EQ(bindMccLibrary(), -1);
    EXPECT_FALSE(MccBinding::isLoaded());
    ASSERT_EQ(dialogs.messages().size(), 1);
    const KInteraction::MessageRequest box = dialogs.messages().first();
    EXPECT_EQ(box.text, QStringLiteral("Pelcard.dll加载失败 "));
    EXPECT_TRUE(box.title.isEmpty());
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    // Nothing is held, so the next attempt loads again (and warns again),
    // also from a worker thread.
    int result = 0;
    // The result is a plain int: the worker writes it, and it is read here only after wait has
    // returned true.
    QThread *worker = QThread::create([&] { result = bindMccLibrary(); });
    worker->start();
    ASSERT_TRUE(worker->wait(5000));
    delete worker;
    EXPECT_EQ(result, -1);
    EXPECT_EQ(dialogs.messages().size(), 2);

    // The card stays unconnected and sends nothing.
    MCC_TEST_BASIC card;
    ASSERT_TRUE(card.SetPara(TTestMccPara()));
    EXPECT_FALSE(card.Config());
    EXPECT_FALSE(card.Open());
    EXPECT_FALSE(card.SendCommand(QStringLiteral("ver")));
}
