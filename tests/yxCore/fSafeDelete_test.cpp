/*
 * Checks that yxfSafeDelete runs the destructor once, nulls the pointer and returns true, then
 * returns false when handed the null pointer.
 */
#include "yxCore/yxfCore.h"

#include <gtest/gtest.h>

using yx::cmn::yxfSafeDelete;

namespace {
struct Counted {
    explicit Counted(int& n) : count(n) { ++count; }
    ~Counted() { --count; }
    int& count;
};
} // namespace

TEST(SafeDelete, DeletesOnceAndNullsThePointer)
{
    int alive = 0;
    Counted* p = new Counted(alive);
    ASSERT_EQ(alive, 1);
    EXPECT_TRUE(yxfSafeDelete(p));
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(alive, 0);
    EXPECT_FALSE(yxfSafeDelete(p));
}
