#include "yxCore/yxcBinary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using yx::cmn::yxBINOWNER_COPY;
using yx::cmn::yxBINOWNER_OWN;
using yx::cmn::yxBINOWNER_REFER;
using yx::cmn::yxcBinary;
using yx::cmn::yxeBinOwner;

namespace {

const uint8_t kBytes[] = {0xde, 0xad, 0xbe, 0xef};

uint8_t* NewBuffer(uint32_t size, uint8_t fill)
{
    uint8_t* p = new uint8_t[size];
    std::memset(p, fill, size);
    return p;
}

bool SameBytes(const yxcBinary& bin, const uint8_t* bytes, uint32_t size)
{
    return bin.GetSize() == size && bin.GetBinary() != nullptr &&
           std::memcmp(bin.GetBinary(), bytes, size) == 0;
}

void ExpectEmpty(const yxcBinary& bin)
{
    EXPECT_TRUE(bin.IsEmpty());
    EXPECT_EQ(bin.GetBinary(), nullptr);
    EXPECT_EQ(bin.GetSize(), 0u);
}

} // namespace

TEST(Binary, DefaultObjectIsEmpty)
{
    yxcBinary bin;
    ExpectEmpty(bin);
}

TEST(Binary, CopyKeepsAPrivateCopy)
{
    uint8_t source[4];
    std::memcpy(source, kBytes, sizeof source);
    yxcBinary bin;
    const uint8_t* held = bin.SetBinary(yxBINOWNER_COPY, source, 4);
    ASSERT_NE(held, nullptr);
    EXPECT_NE(held, source);
    EXPECT_EQ(bin.GetBinary(), held);
    EXPECT_TRUE(SameBytes(bin, kBytes, 4));
    source[0] = 0;
    EXPECT_TRUE(SameBytes(bin, kBytes, 4));
    // The copy is owned: leaving this scope must free it, or LeakSanitizer reports it.
}

TEST(Binary, ReferPointsAtTheCallersBytesAndNeverFreesThem)
{
    std::unique_ptr<uint8_t[]> owner(NewBuffer(4, 0x11));
    {
        yxcBinary bin;
        EXPECT_EQ(bin.SetBinary(yxBINOWNER_REFER, owner.get(), 4), owner.get());
        EXPECT_EQ(bin.GetBinary(), owner.get());
        EXPECT_EQ(bin.GetSize(), 4u);
        EXPECT_FALSE(bin.IsEmpty());
        owner[1] = 0x22;
        EXPECT_EQ(bin.GetBinary()[1], 0x22);
    }
    // Still alive and ours to free: a free by the object would show up here under ASan.
    EXPECT_EQ(owner[0], 0x11);
}

TEST(Binary, OwnFreesTheBufferOnDestruction)
{
    uint8_t* q = NewBuffer(8, 0x5a);
    yxcBinary bin;
    EXPECT_EQ(bin.SetBinary(yxBINOWNER_OWN, q, 8), q);
    EXPECT_EQ(bin.GetBinary(), q);
    EXPECT_EQ(bin.GetSize(), 8u);
    // No delete here: a leak would be reported if the object did not free q.
}

TEST(Binary, RemoveOwnershipHandsTheBufferBack)
{
    uint8_t* q = NewBuffer(8, 0x5a);
    {
        yxcBinary bin(yxBINOWNER_OWN, q, 8);
        bin.RemoveOwnership();
        EXPECT_EQ(bin.GetBinary(), q);
        EXPECT_EQ(bin.GetSize(), 8u);
        // Replacing the bytes must not free q either.
        bin.SetBinary(yxBINOWNER_COPY, kBytes, 4);
        EXPECT_TRUE(SameBytes(bin, kBytes, 4));
    }
    EXPECT_EQ(q[7], 0x5a);
    delete[] q; // a second free by the object would be a double free under ASan
}

TEST(Binary, NullOrZeroSizeGivesAnEmptyOwner)
{
    const yxeBinOwner modes[] = {yxBINOWNER_REFER, yxBINOWNER_OWN, yxBINOWNER_COPY,
                                 static_cast<yxeBinOwner>(9)};
    for (yxeBinOwner mode : modes) {
        yxcBinary bin(yxBINOWNER_COPY, kBytes, 4);
        EXPECT_EQ(bin.SetBinary(mode, kBytes, 0), nullptr) << mode;
        ExpectEmpty(bin);
        bin.SetBinary(yxBINOWNER_COPY, kBytes, 4);
        EXPECT_EQ(bin.SetBinary(mode, nullptr, 4), nullptr) << mode;
        ExpectEmpty(bin);
        // Empty again means owner again: taking over a buffer now must free it.
        bin.SetBinary(yxBINOWNER_OWN, NewBuffer(2, 1), 2);
    }
}

TEST(Binary, EachSetLetsGoOfWhatWasHeld)
{
    // Owned, then referred, then owned again: every owned buffer is freed exactly once.
    yxcBinary bin(yxBINOWNER_OWN, NewBuffer(3, 7), 3);
    bin.SetBinary(yxBINOWNER_OWN, NewBuffer(5, 8), 5);
    EXPECT_EQ(bin.GetSize(), 5u);
    bin.SetBinary(yxBINOWNER_REFER, kBytes, 4);
    EXPECT_EQ(bin.GetBinary(), kBytes);
    bin.SetBinary(yxBINOWNER_OWN, NewBuffer(6, 9), 6);
    EXPECT_EQ(bin.GetSize(), 6u);
    EXPECT_EQ(bin.GetBinary()[5], 9);
}

TEST(Binary, UnknownModeBehavesLikeRefer)
{
    uint8_t local[4] = {1, 2, 3, 4};
    {
        yxcBinary bin(static_cast<yxeBinOwner>(7), local, 4);
        EXPECT_EQ(bin.GetBinary(), local);
        bin.SetBinary(static_cast<yxeBinOwner>(7), local, 2);
        EXPECT_EQ(bin.GetSize(), 2u);
    }
    // Freeing a stack array would abort under ASan before reaching this line.
    EXPECT_EQ(local[3], 4);
}

TEST(Binary, SetSizeGivesAFreshZeroedBuffer)
{
    yxcBinary bin(yxBINOWNER_COPY, kBytes, 4);
    uint8_t* p = bin.SetSize(16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(bin.GetBinary(), p);
    EXPECT_EQ(bin.GetSize(), 16u);
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(p[i], 0) << i;
    }
    std::memset(p, 0xff, 16); // writable over its whole size
    EXPECT_EQ(bin.SetSize(0), nullptr);
    ExpectEmpty(bin);
}

TEST(Binary, SetSizeOverReferredBytesLeavesThemAlone)
{
    uint8_t* q = NewBuffer(4, 3);
    {
        yxcBinary bin(yxBINOWNER_REFER, q, 4);
        EXPECT_NE(bin.SetSize(4), nullptr);
        EXPECT_NE(bin.GetBinary(), q);
    }
    EXPECT_EQ(q[0], 3);
    delete[] q;
}

TEST(Binary, ConstructFromAnotherObject)
{
    yxcBinary source(yxBINOWNER_COPY, kBytes, 4);

    yxcBinary copy(yxBINOWNER_COPY, source);
    EXPECT_NE(copy.GetBinary(), source.GetBinary());
    EXPECT_TRUE(SameBytes(copy, kBytes, 4));

    yxcBinary view(yxBINOWNER_REFER, source);
    EXPECT_EQ(view.GetBinary(), source.GetBinary());

    yxcBinary empty;
    yxcBinary fromEmpty(yxBINOWNER_COPY, empty);
    ExpectEmpty(fromEmpty);
}

TEST(Binary, OwnFromAnotherObjectCopiesInsteadOfSharing)
{
    // Two owners of one buffer would free it twice when both are destroyed.
    yxcBinary source(yxBINOWNER_COPY, kBytes, 4);
    yxcBinary taker(yxBINOWNER_OWN, source);
    EXPECT_NE(taker.GetBinary(), source.GetBinary());
    EXPECT_TRUE(SameBytes(taker, kBytes, 4));

    yxcBinary other;
    EXPECT_NE(other.SetBinary(yxBINOWNER_OWN, source), source.GetBinary());
    EXPECT_TRUE(SameBytes(other, kBytes, 4));
}

TEST(Binary, HandingBackItsOwnBytesKeepsThemReadable)
{
    const yxeBinOwner modes[] = {yxBINOWNER_REFER, yxBINOWNER_OWN, yxBINOWNER_COPY};
    for (yxeBinOwner mode : modes) {
        yxcBinary bin(yxBINOWNER_COPY, kBytes, 4);
        // Whole buffer through the pointer overload, then a tail slice, then via the object itself.
        bin.SetBinary(mode, bin.GetBinary(), bin.GetSize());
        EXPECT_TRUE(SameBytes(bin, kBytes, 4)) << mode;
        bin.SetBinary(mode, bin.GetBinary() + 2, 2);
        EXPECT_TRUE(SameBytes(bin, kBytes + 2, 2)) << mode;
        bin.SetBinary(mode, bin);
        EXPECT_TRUE(SameBytes(bin, kBytes + 2, 2)) << mode;
    }
}

TEST(Binary, ReferringToItselfWhileReferringStaysAReference)
{
    uint8_t local[4] = {4, 3, 2, 1};
    yxcBinary bin(yxBINOWNER_REFER, local, 4);
    EXPECT_EQ(bin.SetBinary(yxBINOWNER_REFER, bin), local);
    EXPECT_EQ(bin.GetSize(), 4u);
}
