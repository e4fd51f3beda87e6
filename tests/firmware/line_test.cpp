#include "line.h"

#include <gtest/gtest.h>

using namespace firmware;
using V = std::vector<uint8_t>;

namespace {
V reply(uint8_t code) {
    return {kFrameLead0, kFrameLead1, code, kFrameTail};
}
V join(std::initializer_list<V> parts) {
    V all;
    for (const V& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}
V text(const std::string& s) {
    return V(s.begin(), s.end());
}

// Each byte on its own, then all at once: the verdict must not depend on how the line cut the bytes.
template <typename F> void inEveryCut(const V& bytes, F check) {
    for (size_t chunk : {size_t(1), size_t(3), bytes.size()}) {
        SCOPED_TRACE("chunks of " + std::to_string(chunk));
        check(bytes, chunk);
    }
}
} // namespace

TEST(ReplyScan, RepliesToTheFrameBeforeAreDroppedHoweverTheLineCutsThem) {
    const ReplyRule data{kReplyBlockData, kReplyBlockHeader};
    struct Case {
        V bytes;
        ReplyVerdict verdict;
        int dropped;
    };
    const Case cases[] = {
        {join({reply(0x82), reply(0x84)}), ReplyVerdict::Accepted, 1},
        {join({reply(0x82), reply(0x82), reply(0x84)}), ReplyVerdict::Accepted, 2},
        {join({V{0xD1, 0xEE, 0x82}, reply(0x84)}), ReplyVerdict::Accepted, 1}, // a dropped reply without its FF
        {join({reply(0x82), reply(0xE3)}), ReplyVerdict::DeviceError, 1},
        {reply(0x82), ReplyVerdict::Incomplete, 1},
        {join({reply(0x81), reply(0x84)}), ReplyVerdict::Other, 0}, // not the step before: no accepted reply
        {text("TENVOR"), ReplyVerdict::Other, 0},
    };
    for (const Case& c : cases) {
        inEveryCut(c.bytes, [&](const V& bytes, size_t chunk) {
            ReplyScan scan(data);
            for (size_t i = 0; i < bytes.size(); i += chunk)
                scan.add(bytes.data() + i, std::min(chunk, bytes.size() - i));
            EXPECT_EQ(scan.verdict(), c.verdict);
            EXPECT_EQ(scan.dropped(), c.dropped);
            if (c.verdict == ReplyVerdict::Accepted) {
                EXPECT_EQ(V(scan.reply(), scan.reply() + scan.replyLength()), reply(0x84));
            }
        });
    }
    ReplyScan any{ReplyRule{}};
    EXPECT_EQ(any.add(reply(0x82).data(), 4), ReplyVerdict::Accepted);
}

TEST(LineSorter, ReportTextKeepsItsBytesAndLosesEveryReply) {
    // A late erase reply, two answers to repeated probes and report text in a Cyrillic code page, whose "Со" is D1 EE:
    // "Содержание", and "Соня", whose bytes are those of a device-error reply.
    const V cyrillic = {0xD1, 0xEE, 0xE4, 0xE5, 0xF0, 0xE6, 0xE0, 0xED, 0xE8,
                        0xE5, 0x0D, 0x0A, 0xD1, 0xEE, 0xED, 0xFF, 0x0D, 0x0A};
    const V line = join({text("P0301 01 MISFIRE\r\n"), reply(0x83), text("TENVOR-QM82"), text("TENVOR-QM82\r\n"),
                         cyrillic, reply(0x85), text("END T")});
    inEveryCut(line, [&](const V& bytes, size_t chunk) {
        LineSorter sorter;
        std::vector<LineSorter::Piece> pieces;
        for (size_t i = 0; i < bytes.size(); i += chunk) {
            auto more = sorter.add(bytes.data() + i, std::min(chunk, bytes.size() - i));
            pieces.insert(pieces.end(), more.begin(), more.end());
        }
        EXPECT_EQ(sorter.holding(), 1u); // a "T" may begin an identification
        auto rest = sorter.flush();
        pieces.insert(pieces.end(), rest.begin(), rest.end());
        EXPECT_EQ(reportText(pieces), "P0301 01 MISFIRE\r\n" + std::string(cyrillic.begin(), cyrillic.end()) + "END T");
        std::vector<std::string> idents;
        int replies = 0;
        for (const auto& p : pieces) {
            if (p.kind == LineSorter::Kind::Identification) idents.push_back(p.bytes);
            replies += p.kind == LineSorter::Kind::Reply;
        }
        EXPECT_EQ(idents, (std::vector<std::string>{"TENVOR-QM82", "TENVOR-QM82"}));
        EXPECT_EQ(replies, 2);
    });
    // While a probe awaits its answer, a device error is one.
    LineSorter probing;
    probing.setAwaitingReply(true);
    const auto pieces = probing.add(reply(0xE3).data(), 4);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].kind, LineSorter::Kind::Reply);
}
