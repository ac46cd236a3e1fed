/*
 * Keeps a running account of bytes held and work done against two limits, and turns the first
 * overrun into a lasting refusal. Both charge methods test refused() first and call refuse() on an
 * overrun; the refusal text itself is the state they test. allocate() and release() wrap malloc
 * and free around the byte account, so a freed block gives back the size it was charged.
 */
#include "core/TSCostBudget.h"

#include "platform/TSCommon.h"

#include <cstddef>
#include <cstdlib>
#include <string>
#include <utility>

namespace tessera {

namespace {

// allocate() keeps a block's size in front of it, aligned for any type.
constexpr size_t kBlockHeader = alignof(std::max_align_t) > sizeof(size_t) ? alignof(std::max_align_t)
                                                                           : sizeof(size_t);

} // namespace

TSCostBudget::TSCostBudget(const char* what, std::string name, uint64_t byteLimit, uint64_t workLimit)
    : m_what(what ? what : "thing"), m_name(std::move(name)), m_byteLimit(byteLimit), m_workLimit(workLimit)
{
}

bool TSCostBudget::chargeBytes(uint64_t bytes, const char* reason)
{
    if (refused()) {
        return false;
    }
    // Subtracting from the limit avoids a sum that could wrap. With a limit of 100 and 80 held, a
    // charge of 30 fails because 80 > 70; the first test keeps the subtraction from going below
    // zero.
    if (bytes > m_byteLimit || m_bytesHeld > m_byteLimit - bytes) {
        refuse(std::string(reason ? reason : "memory") + " need " + std::to_string(m_bytesHeld + bytes) +
               " bytes, more than its " + std::to_string(m_byteLimit));
        return false;
    }
    m_bytesHeld += bytes;
    if (m_bytesHeld > m_peakBytes) {
        m_peakBytes = m_bytesHeld;
    }
    return true;
}

void TSCostBudget::releaseBytes(uint64_t bytes)
{
    m_bytesHeld = bytes > m_bytesHeld ? 0 : m_bytesHeld - bytes;
}

bool TSCostBudget::chargeWork(uint64_t units, const char* reason)
{
    if (refused()) {
        return false;
    }
    if (units > m_workLimit || m_work > m_workLimit - units) {
        refuse(std::string(reason ? reason : "work") + " pass " + std::to_string(m_workLimit) + " units of work");
        return false;
    }
    m_work += units;
    return true;
}

void TSCostBudget::refuse(const std::string& reason)
{
    if (refused()) {
        return;
    }
    m_refusal = std::string(m_what) + (m_name.empty() ? "" : " ") + m_name + " refused: " + reason;
    tsLog("%s", m_refusal.c_str());
}

void* TSCostBudget::allocate(size_t size, const char* reason)
{
    if (size > SIZE_MAX - kBlockHeader || !chargeBytes(size, reason)) {
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(std::malloc(size + kBlockHeader));
    if (!block) {
        // The bytes were charged before malloc ran, so its failure must undo the charge.
        releaseBytes(size);
        refuse(std::string(reason ? reason : "memory") + ": out of memory for " + std::to_string(size) + " bytes");
        return nullptr;
    }
    *reinterpret_cast<size_t*>(block) = size;
    return block + kBlockHeader;
}

void TSCostBudget::release(void* block)
{
    if (!block) {
        return;
    }
    // Steps back over the header to the address malloc returned; the stored size must be read
    // before free.
    unsigned char* start = static_cast<unsigned char*>(block) - kBlockHeader;
    releaseBytes(*reinterpret_cast<size_t*>(start));
    std::free(start);
}

} // namespace tessera
