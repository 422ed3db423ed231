#include "jobedit/CDataModelManger.h"

#include "entities/KEntityCircle.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPoint.h"

#include <gtest/gtest.h>

TEST(CDataModelManger, PreparedDataValidity)
{
    CDataModelManger *manager = CDataModelManger::instance();
    EXPECT_EQ(manager, CDataModelManger::instance());
    EXPECT_FALSE(manager->dataReady()); // nothing prepared at start
    manager->setDataReadySucceed(true);
    EXPECT_TRUE(manager->dataReady());
    // QML reaches both slots by name.
    ASSERT_TRUE(QMetaObject::invokeMethod(manager, "setDataReadySucceed", Q_ARG(bool, false)));
    bool ready = true;
    ASSERT_TRUE(QMetaObject::invokeMethod(manager, "dataReady", Q_RETURN_ARG(bool, ready)));
    EXPECT_FALSE(ready);
}

TEST(CDataModelManger, SmallEntityIsAtMostHalfAMillimetreBothWays)
{
    struct Case
    {
        KEntityHandle entity;
        bool small;
    };
    const Case cases[] = {
        {KEntityHandle(new KEntityCircle(0, 0, 0.2, 0, false)), true},   // 0.4 across
        {KEntityHandle(new KEntityCircle(0, 0, 0.25, 0, false)), true},  // exactly 0.5
        {KEntityHandle(new KEntityCircle(0, 0, 0.3, 0, false)), false},  // 0.6 across
        {KEntityHandle(new KEntityLine(0, 0, 0.4, 0)), true},            // no height
        {KEntityHandle(new KEntityLine(0, 0, 0.1, 0.7)), false},         // narrow but tall
        {KEntityHandle(new KEntityPoint(3, 4)), true},
        {KEntityHandle(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CDataModelManger::isSmallEntity(c.entity), c.small)
            << (c.entity ? c.entity->boundingRect().width() : -1.0);
}
