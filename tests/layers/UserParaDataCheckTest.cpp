// The three checks of CUserParaConfig that dialogs run before they save: the
// split block size against the galvo limits and the confirmation chains of
// large overall offsets, rotations and reduce/expand values.

#include "layers/CUserParaConfig.h"

#include "machineparams/CUserParaManager.h"
#include "machineparams/GalvoSettingParameter.h"

#include "VarnokTest.h"

#include <QMetaProperty>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Every change signal of the configuration, to tell which were re-emitted.
class ChangeSignals
{
public:
    explicit ChangeSignals(CUserParaConfig *config)
    {
        const QMetaObject *mo = config->metaObject();
        for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
            const QMetaMethod signal = mo->property(i).notifySignal();
            // The "2" is the code that the SIGNAL() macro puts before a signature; with it a spy
            // can be attached to a signal found only at run time.
            m_spies.emplace_back(mo->property(i).name(),
                                 std::make_unique<QSignalSpy>(config, "2" + signal.methodSignature()));
        }
    }

    // The names come in the order the properties are declared, not the order of emission, and a
    // signal emitted twice is listed twice. Expected lists in the tests have to follow both rules.
    QStringList emitted() const
    {
        QStringList names;
        for (const auto &entry : m_spies)
            for (int i = 0; i < entry.second->count(); ++i)
                names << QString::fromLatin1(entry.first) + QStringLiteral("Changed");
        return names;
    }

private:
    // QSignalSpy is a QObject and cannot be moved, so the vector holds pointers to it. The names
    // point into the static meta object and need no owner.
    std::vector<std::pair<const char *, std::unique_ptr<QSignalSpy>>> m_spies;
};

// SetUp zeroes these in the shared manager. A value that a check reads but this list lacks would
// carry over from one table row to the next and could raise extra questions.
const char *const checkedValues[] = {
    "offsetX",      "offsetY",      "offsetX2",     "offsetY2",       "offsetX3",       "offsetY3",
    "offsetX4",     "offsetY4",     "rotateAngle",  "rotateAngle2",   "rotateAngle3",   "rotateAngle4",
    "reduceExpandX", "reduceExpandY", "reduceExpandX2", "reduceExpandY2"};

class UserParaCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = CUserParaManager::instance();
        // The names must match the manager's properties exactly: for an unknown name setProperty
        // only adds a dynamic property, and the real value would stay as it was.
        for (const char *name : checkedValues)
            manager->setProperty(name, 0.0);
        GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
        galvo->setMaxBlockWidth(50);
        galvo->setMaxBlockHeight(50);
        galvo->setMinBlockWidth(10);
        galvo->setMinBlockHeight(10);
    }

    QStringList texts() const
    {
        QStringList out;
        for (const KInteraction::MessageRequest &request : dialogs.messages())
            out << request.text;
        return out;
    }

    CUserParaManager *manager = nullptr;
    CUserParaConfig config;
    VarnokTest::ScriptedDialogs dialogs;
};

} // namespace

TEST_F(UserParaCheck, BlockSizeAgainstGalvoLimits)
{
    struct Row
    {
        double width;
        double height;
        QStringList texts;
        QStringList signalNames;
    };
    const QString wideText = QStringLiteral("当前分块宽度(60mm)大于振镜最大分块宽度(50mm),\n请重新输入!");
    const QString narrowText = QStringLiteral("当前分块宽度(5mm)小于振镜最小分块宽度(10mm);\n请重新输入!");
    const QString tallText = QStringLiteral("当前分块高度(60mm)大于振镜最大分块高度(50mm);\n请重新输入!");
    const QString lowText = QStringLiteral("当前分块高度(5mm)小于振镜最小分块高度(10mm);\n请重新输入!");
    // The limits themselves are allowed (50 x 10 passes), and a bad width does not end the check:
    // 60 x 5 gives both messages, width first, and both signals.
    const Row rows[] = {
        {60, 5, {wideText, lowText}, {"blockWidthChanged", "blockHeightChanged"}},
        {5, 20, {narrowText}, {"blockWidthChanged"}},
        {20, 60, {tallText}, {"blockHeightChanged"}},
        {50, 10, {}, {}},
        {10, 50, {}, {}},
    };
    for (const Row &row : rows) {
        VarnokTest::ScriptedDialogs boxes;
        manager->setBlockWidth(row.width);
        manager->setBlockHeight(row.height);
        // Created after the setters, so that only signals from the check itself are counted.
        ChangeSignals spies(&config);
        EXPECT_EQ(config.dataCheck(), row.texts.isEmpty()) << row.width << " x " << row.height;
        QStringList shown;
        for (const KInteraction::MessageRequest &request : boxes.messages()) {
            shown << request.text;
            EXPECT_EQ(request.icon, QMessageBox::Warning);
            EXPECT_TRUE(request.title.isEmpty());
            ASSERT_EQ(request.textButtons.size(), 1);
            EXPECT_EQ(request.textButtons.first().text, QStringLiteral("确定"));
        }
        EXPECT_EQ(shown, row.texts) << row.width << " x " << row.height;
        EXPECT_EQ(spies.emitted(), row.signalNames) << row.width << " x " << row.height;
    }
}

TEST_F(UserParaCheck, OverallOffsetChainsAskOncePerChainEitherSign)
{
    struct Row
    {
        std::vector<std::pair<const char *, double>> values;
        QStringList texts;
    };
    // Every chain takes its values in the order 1, 2, 3, 4 and asks about the first whose
    // magnitude is above 5: offsetX 6 is asked about and offsetX2 7 is not. The text says 1 for
    // values 1 and 3 and 2 for values 2 and 4, so offsetX4 = 8 appears as X2. 5.0000005 raises no
    // question, as the comparison leaves a small tolerance, and 12.3456 is printed rounded to
    // 12.346.
    const Row rows[] = {
        {{{"offsetX", 6}, {"offsetX2", 7}}, {"当前整体偏移补偿X1(6.000)设置较大，是否继续使用该值？"}},
        {{{"offsetX4", 8}}, {"当前整体偏移补偿X2(8.000)设置较大，是否继续使用该值？"}},
        {{{"offsetX3", 5.5}}, {"当前整体偏移补偿X1(5.500)设置较大，是否继续使用该值？"}},
        {{{"offsetY", 5.0000005}}, {}},
        {{{"offsetY", 5}, {"offsetY2", -5}}, {}},
        {{{"offsetX", -20}}, {"当前整体偏移补偿X1(-20.000)设置较大，是否继续使用该值？"}},
        {{{"offsetY3", 12.3456}, {"offsetY4", 99}}, {"当前整体偏移补偿Y1(12.346)设置较大，是否继续使用该值？"}},
        {{{"offsetY2", -7}}, {"当前整体偏移补偿Y2(-7.000)设置较大，是否继续使用该值？"}},
        {{{"rotateAngle2", 30}, {"rotateAngle3", 40}}, {"当前整体旋转角度2(30.000)设置较大，是否继续使用该值？"}},
        {{{"rotateAngle4", 6}}, {"当前整体旋转角度2(6.000)设置较大，是否继续使用该值？"}},
        // One question per chain, the chains in the order X, Y, rotation.
        {{{"rotateAngle", 9}, {"offsetY", 8}, {"offsetX", 7}},
         {"当前整体偏移补偿X1(7.000)设置较大，是否继续使用该值？", "当前整体偏移补偿Y1(8.000)设置较大，是否继续使用该值？",
          "当前整体旋转角度1(9.000)设置较大，是否继续使用该值？"}},
        // The reduce/expand values belong to the other dialog.
        {{{"reduceExpandX", 50}}, {}},
    };
    for (const Row &row : rows) {
        // The manager is shared by all rows, so the previous row's values must be zeroed before
        // this row's are set.
        SetUp();
        VarnokTest::ScriptedDialogs boxes;
        for (const auto &value : row.values)
            manager->setProperty(value.first, value.second);
        ChangeSignals spies(&config);
        EXPECT_TRUE(config.dataCheck2()) << "unscripted questions answer their first button, 是";
        QStringList shown;
        for (const KInteraction::MessageRequest &request : boxes.messages()) {
            shown << request.text;
            EXPECT_TRUE(request.title.isEmpty());
            ASSERT_EQ(request.textButtons.size(), 2);
            EXPECT_EQ(request.textButtons.at(0).text, QStringLiteral("是"));
            EXPECT_EQ(request.textButtons.at(1).text, QStringLiteral("否"));
        }
        EXPECT_EQ(shown, row.texts) << row.texts.value(0).toStdString();
        EXPECT_TRUE(spies.emitted().isEmpty());
    }
}

TEST_F(UserParaCheck, DeclinedQuestionFailsAndReemitsOnlyItsValue)
{
    manager->setOffsetX(6);
    manager->setRotateAngle3(10);
    ChangeSignals spies(&config);
    // Answers are used up in the order of the questions: Yes goes to the X chain, No to the
    // rotation chain. One refusal is enough to fail the check.
    dialogs.answerNextMessage(QMessageBox::Yes);
    dialogs.answerNextMessage(QMessageBox::No);
    EXPECT_FALSE(config.dataCheck2());
    EXPECT_EQ(texts(), (QStringList{"当前整体偏移补偿X1(6.000)设置较大，是否继续使用该值？",
                                    "当前整体旋转角度1(10.000)设置较大，是否继续使用该值？"}));
    EXPECT_EQ(spies.emitted(), QStringList{"rotateAngle3Changed"});
    // config keeps 0 although the manager holds 10, so the check reads the manager's value and
    // does not copy it.
    EXPECT_EQ(config.rotateAngle3(), 0.0) << "a check changes no value";
    EXPECT_EQ(manager->rotateAngle3(), 10.0);

    // A box closed without an answer declines as well.
    ChangeSignals again(&config);
    // Cancel counts as a refusal, and the Yes queued after it does not make the result true. The
    // new spies start from zero, whereas the first set still holds the earlier emission.
    dialogs.answerNextMessage(QMessageBox::Cancel);
    dialogs.answerNextMessage(QMessageBox::Yes);
    EXPECT_FALSE(config.dataCheck2());
    EXPECT_EQ(again.emitted(), QStringList{"offsetXChanged"});
}

TEST_F(UserParaCheck, OffsetDialogChains)
{
    struct Row
    {
        std::vector<std::pair<const char *, double>> values;
        QStringList texts;
    };
    // Here the chains are offset X, offset Y, reduce/expand X and reduce/expand Y, each with
    // values 1 and 2 only, and the texts carry no number. offsetX3 and rotateAngle at 40 therefore
    // pass without a question.
    const Row rows[] = {
        {{{"offsetX2", 9}}, {"当前整体偏移补偿X(9.000)设置较大，是否继续使用该值？"}},
        {{{"offsetY", -6}, {"offsetY2", 8}}, {"当前整体偏移补偿Y(-6.000)设置较大，是否继续使用该值？"}},
        {{{"reduceExpandX", 5.25}}, {"当前整体缩放补偿X(5.250)设置较大，是否继续使用该值？"}},
        {{{"reduceExpandY2", 6}}, {"当前整体缩放补偿Y(6.000)设置较大，是否继续使用该值？"}},
        {{{"offsetX3", 40}, {"rotateAngle", 40}}, {}},
        {{{"offsetX", 6}, {"offsetY2", 7}, {"reduceExpandX2", 8}, {"reduceExpandY", 9}},
         {"当前整体偏移补偿X(6.000)设置较大，是否继续使用该值？", "当前整体偏移补偿Y(7.000)设置较大，是否继续使用该值？",
          "当前整体缩放补偿X(8.000)设置较大，是否继续使用该值？", "当前整体缩放补偿Y(9.000)设置较大，是否继续使用该值？"}},
    };
    for (const Row &row : rows) {
        SetUp();
        VarnokTest::ScriptedDialogs boxes;
        for (const auto &value : row.values)
            manager->setProperty(value.first, value.second);
        // One Yes is queued for each expected question; comparing the texts below catches a
        // question too many or too few.
        for (int i = 0; i < row.texts.size(); ++i)
            boxes.answerNextMessage(QMessageBox::Yes);
        EXPECT_TRUE(config.dataCheck3());
        QStringList shown;
        for (const KInteraction::MessageRequest &request : boxes.messages())
            shown << request.text;
        EXPECT_EQ(shown, row.texts);
    }

    // Declined: the reduce/expand Y value of platform 2 is shown again.
    SetUp();
    manager->setOffsetX(6);
    manager->setReduceExpandY2(7);
    ChangeSignals spies(&config);
    dialogs.answerNextMessage(QMessageBox::Yes);
    dialogs.answerNextMessage(QMessageBox::No);
    EXPECT_FALSE(config.dataCheck3());
    // The accepted offsetX stays silent; the refused value alone is emitted again.
    EXPECT_EQ(spies.emitted(), QStringList{"reduceExpandY2Changed"});
}
