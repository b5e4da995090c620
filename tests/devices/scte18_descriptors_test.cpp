// The descriptor panel's rules over a recipient's four descriptor slots.
#include <gtest/gtest.h>

#include "pages/ops/device_scte18_descriptors.h"

namespace ondrel {
namespace {

Scte18Descriptor custom_of(std::size_t n) { return Scte18Descriptor::custom(Bytes(n, 0xAB)); }

Scte18Descriptor a_vecima() {
    Scte18Descriptor::Vecima v;
    return Scte18Descriptor::vecima(v);
}

TEST(CustomDescriptorText, OnlyHexadecimalPairsMakeADescriptor) {
    struct Case {
        const char* text;
        bool ok;
        const char* marked;
        Bytes bytes;  // empty: the slot stays empty
    };
    const Case cases[] = {
        {"1G", false, "1*", {}},
        {"1F", true, "", {}},
        {"1F2A", true, "", {0x1F, 0x2A}},
        {"1f2a", true, "", {0x1F, 0x2A}},
        {"1F2A3", true, "", {0x1F, 0x2A}},  // an odd last digit has no pair
        {"G", true, "", {}},                // one character is not checked and gives nothing
        {"1F 2A", false, "1F*2A", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        CustomText r = read_custom_descriptor_text(k.text);
        EXPECT_EQ(r.ok, k.ok);
        EXPECT_EQ(r.marked, k.marked);
        if (k.bytes.empty()) {
            EXPECT_FALSE(r.descriptor);
        } else {
            ASSERT_TRUE(r.descriptor);
            EXPECT_EQ(r.descriptor->kind(), Scte18Descriptor::kCustom);
            EXPECT_EQ(Bytes(r.descriptor->payload().begin(), r.descriptor->payload().end()), k.bytes);
            EXPECT_EQ(custom_descriptor_text(*r.descriptor), "1F2A");
        }
    }
}

TEST(DescriptorSlots, AddTakesTheNextFreeSlotOfFour) {
    Scte18Descriptors d{};
    EXPECT_EQ(choose_descriptor_slot(d, -1).slot, 0);
    d[0] = custom_of(4);
    d[1] = custom_of(4);
    EXPECT_EQ(choose_descriptor_slot(d, -1).slot, 2);
    d[2] = custom_of(4);
    d[3] = custom_of(4);
    EXPECT_EQ(choose_descriptor_slot(d, -1).refusal, kDescriptorsCountReached);
    EXPECT_TRUE(choose_descriptor_slot(d, 3).refusal.empty()) << "an existing slot may still be edited";
}

TEST(DescriptorSlots, VecimaStandsAloneBothWays) {
    Scte18Descriptors d{};
    d[0] = a_vecima();
    EXPECT_EQ(choose_descriptor_slot(d, -1).refusal, kDescriptorsVecimaAlone);
    EXPECT_TRUE(choose_descriptor_slot(d, 0).refusal.empty());
    EXPECT_TRUE(vecima_selectable(d, 0));

    Scte18Descriptors other{};
    other[0] = custom_of(4);
    EXPECT_FALSE(vecima_selectable(other, 1)) << "only slot 0";
    other[1] = custom_of(4);
    EXPECT_FALSE(vecima_selectable(other, 0)) << "another descriptor exists";
}

TEST(DescriptorSlots, LengthLimitsBeforeAddingAndAfterStoring) {
    Scte18Descriptors d{};
    // The stored payloads can reach 268 bytes; three of them total 816.
    for (int i = 0; i < 3; ++i) {
        d[static_cast<std::size_t>(i)] = custom_of(4);
        d[static_cast<std::size_t>(i)].set_u16(2, 268);
    }
    EXPECT_EQ(descriptors_total(d), 816u);
    EXPECT_TRUE(choose_descriptor_slot(d, -1).refusal.empty());
    // A fourth of 268 would bring it to 1,088: above 1,087, so the slot is cleared again.
    Scte18Descriptor big = custom_of(4);
    big.set_u16(2, 268);
    EXPECT_EQ(store_descriptor(d, 3, big), kDescriptorsTooLong);
    EXPECT_TRUE(d[3].empty());
    EXPECT_EQ(store_descriptor(d, 3, custom_of(255)), std::nullopt);
    EXPECT_EQ(descriptors_total(d), 816u + 259u);

    // The block keeps only what fits its own 512 bytes.
    Scte18Recipient r;
    r.ip = 0x0100000A;
    r.descriptors = d;
    Scte18Block block;
    ASSERT_GE(block.put_recipient(r), 0);
    block.validate();
    EXPECT_LE(descriptors_total(block.recipients[0].descriptors), Scte18Block::kMaxDescriptorBytes);
}

TEST(DescriptorSlots, StoringNoneClearsTheSlot) {
    Scte18Descriptors d{};
    d[0] = custom_of(4);
    EXPECT_EQ(store_descriptor(d, 0, Scte18Descriptor{}), std::nullopt);
    EXPECT_TRUE(d[0].empty());
}

}  // namespace
}  // namespace ondrel
