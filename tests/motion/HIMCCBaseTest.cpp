/*
 * Checks the card interface in two ways: what its default operations return or leave untouched,
 * and where its virtual functions stand in the vtable. The second check turns member pointers into
 * table indexes and compares them with a run of consecutive numbers, first the interface's
 * operations, then those the driver adds. Inserting, removing or reordering a virtual function
 * shifts the entries after it and fails the test. It is compiled only where __GNUC__ is defined,
 * because the index calculation depends on how that ABI stores member pointers.
 */
#include "BareCard.h"
#include "motion/HIMCCBase.h"
#include "motion/MCC_TEST_BASIC.h"

#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

#if defined(__GNUC__)
// Itanium C++ ABI: a pointer to a virtual member holds 1 + its byte offset in the vtable.
template<typename Pointer>
std::ptrdiff_t slotOf(Pointer member)
{
    std::ptrdiff_t raw = 0;
    // C++ has no cast from a member pointer to an integer, so the first word is copied out. With
    // 8-byte pointers the entry at offset 16 is held as 17, and (17 - 1) / 8 gives index 2.
    std::memcpy(&raw, &member, sizeof raw);
    return (raw - 1) / std::ptrdiff_t(sizeof(void *));
}
#endif

} // namespace

TEST(HIMCCBase, InterfaceDefaults)
{
    BareCard card;
    EXPECT_FALSE(card.MoveXY2(1.0, 2.0));
    EXPECT_FALSE(card.ReservedQuery());
    EXPECT_FALSE(card.InitAxes(TMCCPara()));
    // Values other than zero are used so that a default that wrote 0 to its outputs would be
    // noticed.
    double x = 7.0, y = 8.0;
    card.GetZero2(&x, &y);
    card.SetZeroHere2(&x, &y);
    EXPECT_EQ(x, 7.0);
    EXPECT_EQ(y, 8.0);
    card.SetZero(1.0, 2.0);
    card.SetZero2(1.0, 2.0);
    card.StopJog(1, 10);

    MCC_TEST_BASIC driver; // keeps the interface's ReservedQuery
    EXPECT_FALSE(driver.ReservedQuery());
    EXPECT_STREQ(driver.GetName(), "MCC_TEST_BASIC");
}

#if defined(__GNUC__)
TEST(HIMCCBase, SlotOrder)
{
    // The destructor takes the first two entries (complete and deleting).
    const std::vector<std::ptrdiff_t> slotIndexes = {
        slotOf(&HIMCCBase::SetPara),       slotOf(&HIMCCBase::SetLimitFlags),  slotOf(&HIMCCBase::Config),
        slotOf(&HIMCCBase::Open),          slotOf(&HIMCCBase::Close),          slotOf(&HIMCCBase::OpenBuffer),
        slotOf(&HIMCCBase::CloseBuffer),   slotOf(&HIMCCBase::IsBufferOpen),   slotOf(&HIMCCBase::GetScaleX),
        slotOf(&HIMCCBase::GetScaleY),     slotOf(&HIMCCBase::GetScaleZ),      slotOf(&HIMCCBase::GetResponse),
        slotOf(&HIMCCBase::GetResponseText), slotOf(&HIMCCBase::SendCommand),  slotOf(&HIMCCBase::LoadCorFile),
        slotOf(&HIMCCBase::FileDownload),  slotOf(&HIMCCBase::FileUpload),     slotOf(&HIMCCBase::SendLine),
        slotOf(&HIMCCBase::GetBufferCount), slotOf(&HIMCCBase::IsBufferFull),  slotOf(&HIMCCBase::IsBufferEmpty),
        slotOf(&HIMCCBase::GetAxisPos),    slotOf(&HIMCCBase::GetPos),         slotOf(&HIMCCBase::GetPos2),
        slotOf(&HIMCCBase::MoveXY),        slotOf(&HIMCCBase::MoveAxis),       slotOf(&HIMCCBase::MoveXY2),
        slotOf(&HIMCCBase::JogAxis),       slotOf(&HIMCCBase::MoveAxisRel),    slotOf(&HIMCCBase::KillAxis),
        slotOf(&HIMCCBase::Abort),         slotOf(&HIMCCBase::StopAxis),       slotOf(&HIMCCBase::GetVariable),
        slotOf(&HIMCCBase::SetZeroHere),   slotOf(&HIMCCBase::SetZeroHere2),   slotOf(&HIMCCBase::SetZero),
        slotOf(&HIMCCBase::SetZero2),      slotOf(&HIMCCBase::GetZero),        slotOf(&HIMCCBase::GetZero2),
        slotOf(&HIMCCBase::ReservedQuery), slotOf(&HIMCCBase::StopJog),        slotOf(&HIMCCBase::InitAxes),
        // The driver's own, after the interface's.
        slotOf(&MCC_TEST_BASIC::GetName),  slotOf(&MCC_TEST_BASIC::GetScaleW), slotOf(&MCC_TEST_BASIC::GetScaleX2),
        slotOf(&MCC_TEST_BASIC::GetScaleY2), slotOf(&MCC_TEST_BASIC::GetScaleZ2),
        slotOf(&MCC_TEST_BASIC::GetScaleW2), slotOf(&MCC_TEST_BASIC::ReadGpIn),
        slotOf(&MCC_TEST_BASIC::ReadGpOut), slotOf(&MCC_TEST_BASIC::WriteGpOut), slotOf(&MCC_TEST_BASIC::ReadExIn),
        slotOf(&MCC_TEST_BASIC::WriteExOut), slotOf(&MCC_TEST_BASIC::ReadExOut),
        slotOf(&MCC_TEST_BASIC::ReadH24ExIn), slotOf(&MCC_TEST_BASIC::WriteH24ExOut),
    };
    // The count catches an operation left out at the end of the list, which the loop alone would
    // not notice.
    ASSERT_EQ(slotIndexes.size(), 42u + 14u);
    // Index 0 (SetPara) must be in slot 2, and index 42 (GetName), the driver's first, in slot 44.
    // The message counts operations from 1.
    for (size_t i = 0; i < slotIndexes.size(); ++i)
        EXPECT_EQ(slotIndexes[i], std::ptrdiff_t(i) + 2) << "operation " << i + 1;
}
#endif
