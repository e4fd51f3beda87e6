// What the scan tool sends on its line, sorted. Qt-free and transport-free; both updaters read the line through it.
//
// Two readers: ReplyScan, inside a flash exchange, finds the reply to the frame just sent among what arrives (a late
// reply to the frame before is dropped); LineSorter, outside a flash, tells report text from identification replies
// and from replies to frames that came after their exchange had ended, so that no protocol byte reaches a report.
#pragma once

#include "frames.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace firmware {

// Gathers the bytes one exchange reads and judges them reply by reply.
class ReplyScan {
public:
    explicit ReplyScan(const ReplyRule& rule) : m_rule(rule) {}

    // Adds bytes read from the line and judges what has come so far. Replies that answer the frame before are
    // dropped as they are found; the verdict is that of the first reply left (Incomplete while it has fewer than
    // three bytes).
    ReplyVerdict add(const uint8_t* data, size_t length);
    ReplyVerdict verdict() const { return m_verdict; }
    // The reply judged: at most kMaxReplyLength bytes from its start.
    const uint8_t* reply() const { return m_buf.data(); }
    size_t replyLength() const;
    // Replies dropped as answers to the frame before.
    int dropped() const { return m_dropped; }
    // Whether any byte of a reply not yet judged is in hand.
    bool pending() const { return !m_buf.empty(); }

private:
    ReplyRule m_rule;
    std::vector<uint8_t> m_buf;
    ReplyVerdict m_verdict = ReplyVerdict::Incomplete;
    int m_dropped = 0;
    bool m_tailDue = false; // a dropped reply's closing FF may still come
};

// Sorts the line outside a flash into report text, identification replies and stray replies to frames, in the order
// they came. A reply is recognised only whole (D1 EE, an acknowledgement code, FF); a device-error code (E0..EF) only
// while a frame sent outside a flash (the probe) awaits its answer, since those bytes are letters of a Cyrillic code
// page ("Соня" is D1 EE ED FF). So report text keeps its bytes. An identification reply ("TENVOR"...) ends at a zero
// byte, CR or LF (taken with it), a second reply or a reply frame, or when the line falls quiet; it is at most
// kMaxIdentLength bytes.
class LineSorter {
public:
    enum class Kind { Report, Identification, Reply };
    struct Piece {
        Kind kind;
        std::string bytes; // an identification without what ended it
    };
    // A longer "TENVOR" run is report text that happens to start so; the reply is cut here.
    static constexpr size_t kMaxIdentLength = 128;

    // Takes bytes as they arrive and returns the pieces now settled. Bytes that may begin an identification or a
    // reply are held back until what follows settles them, or until flush().
    std::vector<Piece> add(const uint8_t* data, size_t length);
    // The line has fallen quiet (or is closing): what is held back is settled as it stands.
    std::vector<Piece> flush();
    // Whether a probe awaits its answer, which may be a device error.
    void setAwaitingReply(bool awaiting) { m_awaitingReply = awaiting; }
    // Bytes held back for what follows.
    size_t holding() const { return m_held.size(); }
    // Starts over: nothing held, no probe awaiting its answer.
    void clear() {
        m_held.clear();
        m_awaitingReply = false;
    }

private:
    std::vector<Piece> sort(bool final);
    std::string m_held;
    bool m_awaitingReply = false;
};

// Report text in pieces: every Report piece joined, the rest left out.
std::string reportText(const std::vector<LineSorter::Piece>& pieces);

} // namespace firmware
