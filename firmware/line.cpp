#include "line.h"

#include <algorithm>
#include <cstring>

namespace firmware {

namespace {
constexpr size_t kIdentPrefixLength = sizeof kIdentPrefix - 1;

bool isReplyCode(uint8_t code, bool deviceErrors) {
    return (code >= kReplyEnter && code <= kReplyEnd) || (deviceErrors && (code & 0xF0) == 0xE0);
}

// How far bytes at p (n of them) go towards a whole reply frame: n when they are its start, 0 when they are not.
size_t replyFrameMatch(const uint8_t* p, size_t n, bool deviceErrors) {
    const size_t m = std::min(n, kReplyFrameLength);
    if (m >= 1 && p[0] != kFrameLead0) return 0;
    if (m >= 2 && p[1] != kFrameLead1) return 0;
    if (m >= 3 && !isReplyCode(p[2], deviceErrors)) return 0;
    if (m >= 4 && p[3] != kFrameTail) return 0;
    return m;
}

// How far bytes at p go towards "TENVOR": the number matched, 0 when they differ.
size_t identPrefixMatch(const uint8_t* p, size_t n) {
    const size_t m = std::min(n, kIdentPrefixLength);
    return std::memcmp(p, kIdentPrefix, m) == 0 ? m : 0;
}
} // namespace

ReplyVerdict ReplyScan::add(const uint8_t* data, size_t length) {
    m_buf.insert(m_buf.end(), data, data + length);
    for (;;) {
        if (m_tailDue && !m_buf.empty()) {
            if (m_buf[0] == kFrameTail) m_buf.erase(m_buf.begin());
            m_tailDue = false;
        }
        m_verdict = judgeReply(m_buf.data(), m_buf.size(), m_rule);
        if (m_verdict != ReplyVerdict::Earlier) return m_verdict;
        // Drop the reply to the frame before, with its closing FF when it has one (it may still be on its way).
        size_t take = 3;
        if (m_buf.size() == 3)
            m_tailDue = true;
        else if (m_buf[3] == kFrameTail)
            take = kReplyFrameLength;
        m_buf.erase(m_buf.begin(), m_buf.begin() + long(take));
        ++m_dropped;
    }
}

size_t ReplyScan::replyLength() const {
    return std::min(m_buf.size(), kMaxReplyLength);
}

std::vector<LineSorter::Piece> LineSorter::add(const uint8_t* data, size_t length) {
    m_held.append(reinterpret_cast<const char*>(data), length);
    return sort(false);
}

std::vector<LineSorter::Piece> LineSorter::flush() {
    return sort(true);
}

std::vector<LineSorter::Piece> LineSorter::sort(bool final) {
    std::vector<Piece> out;
    std::string report;
    auto emit = [&](Kind kind, std::string bytes) {
        if (!report.empty()) out.push_back({Kind::Report, std::move(report)});
        report.clear();
        out.push_back({kind, std::move(bytes)});
    };
    const auto* p = reinterpret_cast<const uint8_t*>(m_held.data());
    const size_t n = m_held.size();
    size_t i = 0;
    size_t keepFrom = n;
    while (i < n) {
        const size_t rest = n - i;
        if (p[i] == kFrameLead0) {
            const size_t m = replyFrameMatch(p + i, rest, m_awaitingReply);
            if (m == kReplyFrameLength) {
                emit(Kind::Reply, m_held.substr(i, m));
                i += m;
                continue;
            }
            if (m == rest && !final) {
                keepFrom = i;
                break;
            }
        } else if (p[i] == uint8_t(kIdentPrefix[0])) {
            const size_t m = identPrefixMatch(p + i, rest);
            if (m == rest && m < kIdentPrefixLength && !final) {
                keepFrom = i;
                break;
            }
            if (m == kIdentPrefixLength) {
                const size_t window = std::min(rest, kMaxIdentLength);
                size_t len = identReplyLength(p + i, window);
                for (size_t k = 1; k + 1 < len; ++k) {
                    if (p[i + k] == kFrameLead0 && p[i + k + 1] == kFrameLead1) {
                        len = k;
                        break;
                    }
                }
                // Running to the end of what came, it may go on; a CR there may have its LF still to come.
                if (!final && (len == rest || (len + 1 == rest && p[i + len] == '\r'))) {
                    keepFrom = i;
                    break;
                }
                emit(Kind::Identification, m_held.substr(i, len));
                i += len;
                // What ended it: a zero byte, or one line end (CR, LF or CR LF).
                if (i < n && p[i] == 0) {
                    ++i;
                } else if (i < n && p[i] == '\r') {
                    ++i;
                    if (i < n && p[i] == '\n') ++i;
                } else if (i < n && p[i] == '\n') {
                    ++i;
                }
                continue;
            }
        }
        report.push_back(char(p[i]));
        ++i;
    }
    if (!report.empty()) out.push_back({Kind::Report, std::move(report)});
    m_held.erase(0, keepFrom);
    return out;
}

std::string reportText(const std::vector<LineSorter::Piece>& pieces) {
    std::string text;
    for (const LineSorter::Piece& piece : pieces)
        if (piece.kind == LineSorter::Kind::Report) text += piece.bytes;
    return text;
}

} // namespace firmware
