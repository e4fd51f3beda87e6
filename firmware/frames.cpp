/*
 * Builds the scan tool's command frames and reads its replies. Enter and erase frames are nine
 * bytes: two lead bytes, a command byte, five section-dependent bytes and the tail. A block goes
 * as a header carrying its address and frame length, then a data frame of payload, byte sum and
 * index. judgeReply sorts a reply by its third byte, and identReplyLength and deviceIdReply cut
 * and parse the unframed identification text.
 */
#include "frames.h"

#include <cstring>

namespace firmware {

namespace {
// Key bytes 3..7 of the program section's enter frame; the data section's are the same reversed.
constexpr uint8_t kEnterKey[5] = {0x3A, 0x7C, 0x19, 0xE4, 0x52};
// Byte 7 of the erase frame, per section.
constexpr uint8_t kEraseTagProgram = 0xF2;
constexpr uint8_t kEraseTagData = 0x00;

void putLE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
} // namespace

Frame9 EnterCmd(Section s) {
    Frame9 f{kFrameLead0, kFrameLead1, kCmdEnter, 0, 0, 0, 0, 0, kFrameTail};
    for (int i = 0; i < 5; ++i)
        f[3 + i] = s == Section::Program ? kEnterKey[i] : kEnterKey[4 - i];
    return f;
}

Frame9 EraseCmd(Section s) {
    Frame9 f{kFrameLead0, kFrameLead1, kCmdErase, 0, 0, 0, 0, 0, kFrameTail};
    putLE32(&f[3], sectionBase(s));
    f[7] = s == Section::Program ? kEraseTagProgram : kEraseTagData;
    return f;
}

uint32_t sectionBase(Section s) {
    return s == Section::Program ? kProgramBase : kDataBase;
}

std::array<uint8_t, 10> BlockHeaderCmd(uint32_t address, uint32_t payloadLength) {
    std::array<uint8_t, 10> f{kFrameLead0, kFrameLead1, kCmdBlockHeader, 0, 0, 0, 0, 0, 0, kFrameTail};
    putLE32(&f[3], address);
    // Payload 2048 gives 2054 (0x0806): byte 7 is 0x06 and byte 8 is 0x08; only the low 16 bits
    // are sent.
    const uint32_t len = payloadLength + kBlockOverhead;
    f[7] = uint8_t(len);
    f[8] = uint8_t(len >> 8);
    return f;
}

std::vector<uint8_t> blockDataFrame(const uint8_t* payload, uint32_t payloadLength, uint16_t index) {
    std::vector<uint8_t> f(payloadLength + kBlockOverhead);
    for (uint32_t i = 0; i < payloadLength; ++i)
        f[i] = payload[i];
    // A full block sums to at most 2048 × 255 = 522240, well inside 32 bits.
    putLE32(&f[payloadLength], byteSum(payload, payloadLength));
    f[payloadLength + 4] = uint8_t(index >> 8);
    f[payloadLength + 5] = uint8_t(index);
    return f;
}

uint32_t byteSum(const uint8_t* data, size_t length) {
    uint32_t sum = 0;
    for (size_t i = 0; i < length; ++i)
        sum += data[i];
    return sum;
}

ReplyVerdict judgeReply(const uint8_t* reply, size_t length, const ReplyRule& rule) {
    if (length < 3) return ReplyVerdict::Incomplete;
    const uint8_t code = reply[2];
    // Tested before the rule, so an E0..EF reply is never Accepted, even under a rule whose code
    // is 0.
    if ((code & 0xF0) == 0xE0) return ReplyVerdict::DeviceError;
    if (rule.code == 0 || code == rule.code) return ReplyVerdict::Accepted;
    if (rule.earlier != 0 && code == rule.earlier) return ReplyVerdict::Earlier;
    return ReplyVerdict::Other;
}

size_t identReplyLength(const uint8_t* data, size_t count) {
    constexpr size_t prefix = sizeof kIdentPrefix - 1;
    size_t n = 0;
    while (n < count && data[n] != 0 && data[n] != '\r' && data[n] != '\n') {
        // A whole prefix found past the first byte ends the text there, as when two replies are
        // read back to back with no terminator; a prefix cut off by the end of the data stays part
        // of the text.
        if (n > 0 && count - n >= prefix && std::memcmp(data + n, kIdentPrefix, prefix) == 0) break;
        ++n;
    }
    return n;
}

std::optional<DeviceIdReply> deviceIdReply(const uint8_t* data, size_t count) {
    if (!data) return std::nullopt;
    std::string text(reinterpret_cast<const char*>(data), identReplyLength(data, count));
    if (text.compare(0, sizeof kIdentPrefix - 1, kIdentPrefix) != 0) return std::nullopt;
    const size_t lastSeparator = text.rfind(kIdentSeparator);
    // With no separator there is no second field; with several, the model is what follows the
    // last.
    if (lastSeparator == std::string::npos) return std::nullopt;
    DeviceIdReply reply;
    reply.model = text.substr(lastSeparator + 1);
    reply.text = std::move(text);
    return reply;
}

} // namespace firmware
