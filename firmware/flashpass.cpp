/*
 * Drives one flash pass over a section as a fixed run of exchanges: enter, erase, the section in
 * blocks of kBlockSize bytes (each a header frame and a data frame), then the end frame. Every
 * step goes through one local lambda that gives the caller's exchange a ReplyRule naming the
 * step's own code and the code of the step before, so a late reply to the previous frame is
 * dropped, not taken. The first step whose reply lacks the expected code ends the pass, and the
 * result names that step and, for block steps, the block.
 */
#include "flashpass.h"

#include <algorithm>
#include <vector>

namespace firmware {

float blockProgress(uint32_t remaining, uint32_t total, int flag) {
    // An empty section has nothing to divide: it is at its start.
    const float p = total == 0 ? 0.0f : 1.0f - float(double(remaining) / double(total));
    // Maps p into the flag's half: remaining 1024 of total 4096 gives p 0.75, so 0.375 for flag 2
    // and 0.875 for flag 3; any other flag keeps 0.75.
    if (flag == 2) return p * 0.5f;
    if (flag == 3) return p * 0.5f + 0.5f;
    return p;
}

PassResult runPass(const Exchange& exchange, const uint8_t* section, uint32_t total, const Frame9& enter,
                   const Frame9& erase, uint32_t base, int flag, const PassTimeouts& timeouts,
                   const BlockProgress& progress, const PassHooks& hooks) {
    PassResult result;
    uint8_t reply[kReplyBufferSize];
    // The code of the step acknowledged last: a late or second copy of it may still come.
    uint8_t earlier = 0;
    auto step = [&](const uint8_t* frame, size_t length, uint32_t timeoutMs, uint8_t code) {
        const long long n = exchange(frame, (long long)length, timeoutMs, ReplyRule{code, earlier}, reply);
        earlier = code;
        return isAccepted(reply, n, code);
    };

    if (!step(enter.data(), enter.size(), timeouts.enterMs, kReplyEnter)) {
        result.failedAt = PassStep::Enter;
        return result;
    }
    if (hooks.entered) hooks.entered();
    if (!step(erase.data(), erase.size(), timeouts.eraseMs, kReplyErase)) {
        result.failedAt = PassStep::Erase;
        return result;
    }
    // Total 5000 gives blocks of 2048, 2048 and 904 bytes and breaks after the short one; when
    // total is a multiple of kBlockSize, 0 included, a last block with no payload follows.
    for (uint32_t i = 0;; ++i) {
        const uint32_t offset = kBlockSize * i;
        const uint32_t remaining = total - offset;
        if (progress) progress(blockProgress(remaining, total, flag));
        if (hooks.blockStarts) hooks.blockStarts(i);
        const uint32_t n = std::min(remaining, kBlockSize);
        const auto header = BlockHeaderCmd(base + offset, n);
        if (!step(header.data(), header.size(), timeouts.headerMs, kReplyBlockHeader)) {
            result.failedAt = PassStep::BlockHeader;
            result.failedBlock = i;
            return result;
        }
        const std::vector<uint8_t> data = blockDataFrame(section + offset, n, uint16_t(i));
        if (!step(data.data(), data.size(), timeouts.dataMs, kReplyBlockData)) {
            result.failedAt = PassStep::BlockData;
            result.failedBlock = i;
            return result;
        }
        if (remaining < kBlockSize) break;
    }
    if (!step(EndCmd.data(), EndCmd.size(), timeouts.endMs, kReplyEnd)) {
        result.failedAt = PassStep::End;
        return result;
    }
    result.ok = true;
    return result;
}

const char* passStepName(PassStep step) {
    switch (step) {
    case PassStep::None:
        return "none";
    case PassStep::Enter:
        return "enter";
    case PassStep::Erase:
        return "erase";
    case PassStep::BlockHeader:
        return "block header";
    case PassStep::BlockData:
        return "block data";
    case PassStep::End:
        return "end";
    }
    return "?";
}

} // namespace firmware
