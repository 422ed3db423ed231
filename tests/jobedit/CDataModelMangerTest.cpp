#include "jobedit/CDataModelManger.h"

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
