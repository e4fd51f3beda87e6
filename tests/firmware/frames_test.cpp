/*
 * Tests the firmware frame helpers from the outside: fixed command arrays compared byte for byte,
 * block header and data frames built from an address and payload, replies judged by their third
 * byte, and identification replies parsed from a raw read. The tests share no state, so any one
 * can run alone.
 */
#include "frames.h"

#include <gtest/gtest.h>

using namespace firmware;
using V = std::vector<uint8_t>;

// Turns a fixed-size command array into a vector, so EXPECT_EQ can compare it with a brace list
// and print both on failure.
template <size_t N> V v(const std::array<uint8_t, N>& a) {
    return V(a.begin(), a.end());
}

TEST(Frames, CommandBytesAreTheToolsOwn) {
    EXPECT_EQ(v(EnterCmd(Section::Program)), (V{0xD1, 0xEE, 0xC0, 0x3A, 0x7C, 0x19, 0xE4, 0x52, 0xFF}));
    EXPECT_EQ(v(EnterCmd(Section::Data)), (V{0xD1, 0xEE, 0xC0, 0x52, 0xE4, 0x19, 0x7C, 0x3A, 0xFF}));
    EXPECT_EQ(v(EraseCmd(Section::Program)), (V{0xD1, 0xEE, 0xC2, 0x00, 0x40, 0x00, 0x08, 0xF2, 0xFF}));
    EXPECT_EQ(v(EraseCmd(Section::Data)), (V{0xD1, 0xEE, 0xC2, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF}));
    EXPECT_EQ(v(EndCmd), (V{0xD1, 0xEE, 0xC3, 0xFF}));
    EXPECT_EQ(v(ProbeCmd), (V{0xD1, 0xEE, 0xC9}));
}

TEST(Frames, BlockHeaderAndData) {
    // 100 bytes at index 3 of the program section: base + 6144, length field 106.
    EXPECT_EQ(v(BlockHeaderCmd(kProgramBase + 3 * kBlockSize, 100)),
              (V{0xD1, 0xEE, 0xC1, 0x00, 0x58, 0x00, 0x08, 0x6A, 0x00, 0xFF}));
    const V payload(2048, 0xFF);
    const V frame = blockDataFrame(payload.data(), 2048, 0x0102);
    // The frame is the payload plus a six-byte trailer: 2048 + 6 = 2054.
    ASSERT_EQ(frame.size(), 2054u);
    // 2048 x 255 = 0x0007F800, little-endian; the index big-endian.
    EXPECT_EQ(V(frame.end() - 6, frame.end()), (V{0x00, 0xF8, 0x07, 0x00, 0x01, 0x02}));
    // A null, empty payload still gets the trailer: a zero sum and index 2.
    EXPECT_EQ(blockDataFrame(nullptr, 0, 2), (V{0, 0, 0, 0, 0x00, 0x02}));
}

TEST(Frames, ReplyJudgedByItsThirdByte) {
    const uint8_t ok[] = {0xD1, 0xEE, 0x83, 0xFF};
    const uint8_t err[] = {0x00, 0x00, 0xE5};
    EXPECT_TRUE(isAccepted(ok, 4, kReplyErase));
    // A count of 2 hides the third byte, so the reply is refused even though the buffer holds it.
    EXPECT_FALSE(isAccepted(ok, 2, kReplyErase));
    // The same bytes fail when another reply code is expected.
    EXPECT_FALSE(isAccepted(ok, 4, kReplyEnd));
    EXPECT_TRUE(isDeviceError(err, 3));
    EXPECT_FALSE(isDeviceError(err, 2));
    EXPECT_FALSE(isDeviceError(ok, 4));
}

TEST(Frames, DeviceIdReplyTable) {
    struct Case {
        std::string bytes;
        size_t count;
        bool isReply;
        std::string text, model;
    };
    // Holds 14 bytes, but its case passes a count of 11, so the trailing -XX lies outside the
    // scan.
    const std::string bounded = std::string("TENVOR-QM82", 11) + "-XX";
    // A reply must begin at the first byte with TENVOR and hold more after it. Its text ends at a
    // line break, a zero byte, the count, or a repeated TENVOR. The model is what follows the
    // text's last hyphen, and is empty when a hyphen ends the text.
    const Case cases[] = {
        {"TENVOR-QM82", 11, true, "TENVOR-QM82", "QM82"},
        {"TENVOR-2024-QM82", 16, true, "TENVOR-2024-QM82", "QM82"},
        {std::string("TENVOR-QM82\r\n\0-junk", 19), 19, true, "TENVOR-QM82", "QM82"},
        {"TENVOR-QM82\n\r\n", 14, true, "TENVOR-QM82", "QM82"},
        {"TENVOR-QM82TENVOR-QM82", 22, true, "TENVOR-QM82", "QM82"}, // a repeated probe answered in the same read
        {"TENVOR-QM82\r\nP0301", 18, true, "TENVOR-QM82", "QM82"},
        {bounded, 11, true, "TENVOR-QM82", "QM82"}, // the count bounds the scan, not the zero byte
        {"TENVORX-QM82", 12, true, "TENVORX-QM82", "QM82"},
        {"TENVOR-", 7, true, "TENVOR-", ""},
        {"TENVOR-QM82-", 12, true, "TENVOR-QM82-", ""},
        {"TENVOR", 6, false, "", ""},
        {"TENVO", 5, false, "", ""},
        {"HELLO-QM82", 10, false, "", ""},
        {"xTENVOR-QM82", 12, false, "", ""},
        {std::string("\0TENVOR-QM82", 12), 12, false, "", ""},
        {"", 0, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const auto r = deviceIdReply(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.count);
        // ASSERT ends the loop on a wrong verdict, so an empty result is never dereferenced below.
        ASSERT_EQ(r.has_value(), c.isReply);
        if (!r) continue;
        EXPECT_EQ(r->text, c.text);
        EXPECT_EQ(r->model, c.model);
    }
    // A null buffer gives no reply, whatever the count.
    EXPECT_FALSE(deviceIdReply(nullptr, 8));
}
