#include "textures/internal/TSJpegMarkerReader.h"

#include <algorithm>
#include <cstring>

namespace tessera {

namespace {

constexpr unsigned char kMarkerStart = 0xFF;
constexpr unsigned char kStartOfImage = 0xD8;
constexpr unsigned char kEndOfImage = 0xD9;
constexpr unsigned char kStartOfScan = 0xDA;

/** SOF0 to SOF15, whose range DHT, JPG and DAC share. */
bool isFrameCode(unsigned char code)
{
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

} // namespace

uint64_t TSJpegFrame::blocks(int index) const
{
    unsigned int mostAcross = 1;
    unsigned int mostDown = 1;
    for (int i = 0; i < componentCount; ++i) {
        mostAcross = std::max<unsigned int>(mostAcross, horizontal[i]);
        mostDown = std::max<unsigned int>(mostDown, vertical[i]);
    }
    const uint64_t across = (uint64_t(width) * horizontal[index] + mostAcross * 8 - 1) / (mostAcross * 8);
    const uint64_t down = (uint64_t(height) * vertical[index] + mostDown * 8 - 1) / (mostDown * 8);
    return across * down;
}

uint64_t TSJpegFrame::allBlocks() const
{
    uint64_t all = 0;
    for (int i = 0; i < componentCount; ++i) {
        all += blocks(i);
    }
    return all;
}

size_t TSJpegMarkerReader::read(const unsigned char* bytes, size_t count, Listener& listener)
{
    size_t at = 0;
    while (at < count) {
        switch (m_step) {
        case Step::Start: {
            // libjpeg reads nothing that does not begin with its start of image.
            const unsigned char expected = m_start == 0 ? kMarkerStart : kStartOfImage;
            const bool begins = bytes[at] == expected;
            listener.bytes(bytes + at, 1, true);
            ++at;
            if (!begins) {
                m_step = Step::Stopped;
            } else if (++m_start == 2) {
                m_step = Step::Seek;
            }
            break;
        }
        case Step::Seek: {
            // A scan's entropy-coded data, or bytes between segments that
            // libjpeg passes over, up to the next 0xFF.
            const auto* marker = static_cast<const unsigned char*>(std::memchr(bytes + at, 0xFF, count - at));
            const size_t run = marker ? static_cast<size_t>(marker - (bytes + at)) : count - at;
            if (run > 0) {
                listener.bytes(bytes + at, run, true);
            }
            at += run;
            if (marker) {
                ++at;
                m_step = Step::Code;
            }
            break;
        }
        case Step::Code: {
            // The 0xFF before the code is given with it.
            const unsigned char code = bytes[at];
            listener.bytes(&kMarkerStart, 1, true);
            if (code == 0xFF) {
                // Fill: this one now before the code.
                ++at;
            } else if (code >= 0xC0 && (code < 0xD0 || code > 0xD9)) {
                beginSegment(code, listener);
                // A segment left out is given as an empty comment, so that
                // what is kept reads as the stream did (the bytes around
                // it stay apart from any marker).
                static const unsigned char s_emptyComment[3] = {0xFE, 0x00, 0x02};
                if (m_keep) {
                    listener.bytes(bytes + at, 1, true);
                } else {
                    listener.bytes(s_emptyComment, sizeof s_emptyComment, true);
                }
                ++at;
            } else {
                listener.bytes(bytes + at, 1, true);
                ++at;
                if (code == kEndOfImage) {
                    m_step = Step::Ended;
                } else if (code == kStartOfImage) {
                    m_step = Step::Stopped; // a second one
                } else {
                    // A stuffed zero, a restart marker, or a marker of no
                    // segment that libjpeg skips (or stops at): data.
                    m_step = Step::Seek;
                }
            }
            break;
        }
        case Step::Length:
            m_length[m_lengthRead++] = bytes[at];
            listener.bytes(bytes + at, 1, m_keep);
            ++at;
            if (m_lengthRead == 2) {
                // libjpeg skips no bytes of a segment too short for its length.
                const size_t length = (size_t(m_length[0]) << 8) | m_length[1];
                m_payload = length >= 2 ? length - 2 : 0;
                m_remaining = m_payload;
                m_step = Step::Segment;
                if (m_remaining == 0) {
                    endSegment(listener);
                }
            }
            break;
        case Step::Segment: {
            const size_t run = std::min(m_remaining, count - at);
            const size_t done = m_payload - m_remaining;
            if (done < kHeaderBytes) {
                std::memcpy(m_header + done, bytes + at, std::min(run, kHeaderBytes - done));
            }
            listener.bytes(bytes + at, run, m_keep);
            at += run;
            m_remaining -= run;
            if (m_remaining == 0) {
                endSegment(listener);
            }
            break;
        }
        case Step::Ended:
            listener.bytes(bytes + at, count - at, false);
            return at;
        case Step::Stopped:
            // What libjpeg stops at it meets as it is: the bytes stay.
            listener.bytes(bytes + at, count - at, true);
            return at;
        }
    }
    return at;
}

void TSJpegMarkerReader::beginSegment(unsigned char code, Listener& listener)
{
    m_code = code;
    m_keep = m_scanned || listener.keepSegment(code);
    m_lengthRead = 0;
    m_step = Step::Length;
}

void TSJpegMarkerReader::endSegment(Listener& listener)
{
    m_step = Step::Seek;
    if (isFrameCode(m_code)) {
        if (!readFrame()) {
            m_step = Step::Stopped;
            return;
        }
        listener.frame(m_frame);
    } else if (m_code == kStartOfScan && !readScan(listener)) {
        m_step = Step::Stopped;
    }
}

bool TSJpegMarkerReader::readFrame()
{
    // Every kind of frame counts, those libjpeg refuses too; a second frame
    // and a damaged one libjpeg refuses.
    if (m_frame.componentCount > 0 || m_payload < 6) {
        return false;
    }
    const unsigned int height = (unsigned(m_header[1]) << 8) | m_header[2];
    const unsigned int width = (unsigned(m_header[3]) << 8) | m_header[4];
    const int count = m_header[5];
    if (width == 0 || height == 0 || count == 0 || count > kJpegMaxComponents ||
        m_payload != 6 + 3 * static_cast<size_t>(count)) {
        return false;
    }
    TSJpegFrame frame;
    frame.width = width;
    frame.height = height;
    frame.progressive = m_code == 0xC2 || m_code == 0xC6 || m_code == 0xCA || m_code == 0xCE;
    frame.componentCount = count;
    for (int i = 0; i < count; ++i) {
        const unsigned char* component = m_header + 6 + 3 * i;
        frame.ids[i] = component[0];
        frame.horizontal[i] = component[1] >> 4;
        frame.vertical[i] = component[1] & 15;
        if (frame.horizontal[i] < 1 || frame.horizontal[i] > 4 || frame.vertical[i] < 1 || frame.vertical[i] > 4) {
            return false;
        }
    }
    m_frame = frame;
    return true;
}

bool TSJpegMarkerReader::readScan(Listener& listener)
{
    const int count = m_header[0];
    if (m_frame.componentCount == 0 || m_payload < 1 || count < 1 || count > 4 ||
        m_payload != 4 + 2 * static_cast<size_t>(count)) {
        return false;
    }
    int components[4 * kJpegMaxComponents];
    int found = 0;
    for (int i = 0; i < count; ++i) {
        const unsigned char id = m_header[1 + 2 * i];
        const int before = found;
        for (int c = 0; c < m_frame.componentCount; ++c) {
            if (m_frame.ids[c] == id) {
                components[found++] = c;
            }
        }
        if (found == before) {
            return false;
        }
    }
    m_scanned = true;
    return listener.scan(m_frame, components, found);
}

} // namespace tessera
