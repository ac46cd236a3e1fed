#ifndef TESSERA_CORE_TSCOSTBUDGET_H
#define TESSERA_CORE_TSCOSTBUDGET_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace tessera {

/**
 * What building one thing may spend, and what it has spent: one picture,
 * one map, one sound, one file read. A limit belongs to the thing built,
 * never to a sum of independent things (a map's layers are parts of one
 * map, and share its budget of quads; two maps have two).
 *
 * The engine's readers and the libraries they drive charge the budget where
 * the cost arises, not from what a file declares at the door: an allocation
 * hook charges the bytes it hands out and gives them back when they are
 * freed, a progress hook charges the work done (rows, scans, index entries,
 * samples), a buffer sized from a header charges its size before it is
 * allocated. Bytes a decoder skips are never charged.
 *
 * The first charge past a limit refuses the thing: it logs once what was
 * refused and why ("picture a.png refused: pixels need 268435456 bytes more
 * than its 67108864"), and every later charge fails too, so a reader that
 * goes on by mistake still spends nothing more. A budget is used by one
 * thread at a time (the thread that builds its thing).
 */
class TSCostBudget {
public:
    /** No limit on bytes or work. */
    static constexpr uint64_t kUnlimited = UINT64_MAX;

    /**
     * `what` names the kind of thing in the log ("picture", "atlas",
     * "sound", "file"); `name` which one (a path or a layer's name; may be
     * empty).
     */
    TSCostBudget(const char* what, std::string name, uint64_t byteLimit, uint64_t workLimit = kUnlimited);

    /**
     * Charges `bytes` newly held, for `reason` ("pixels", "index entries").
     * False, and the thing refused, when the bytes held would pass the byte
     * limit (nothing is charged then), or once it is refused.
     */
    bool chargeBytes(uint64_t bytes, const char* reason);
    /** Gives back bytes charged before (a buffer freed); never below zero. */
    void releaseBytes(uint64_t bytes);
    /**
     * Charges `units` of work (rows decoded, scans, entries, samples) for
     * `reason`; false, and the thing refused, past the work limit.
     */
    bool chargeWork(uint64_t units, const char* reason);
    /** Refuses the thing for a reason a reader found itself (logged once). */
    void refuse(const std::string& reason);

    /**
     * A block of `size` bytes charged to the budget, for the allocation
     * hooks of the libraries (zlib, libpng, ...): nullptr when the charge is
     * refused or the allocation fails. Freed by release() alone.
     */
    void* allocate(size_t size, const char* reason);
    /** Frees a block of allocate() and gives its bytes back; nullptr is ignored. */
    void release(void* block);

    bool refused() const { return !m_refusal.empty(); }
    /** The logged text of the refusal; empty while none. */
    const std::string& refusal() const { return m_refusal; }
    uint64_t bytesHeld() const { return m_bytesHeld; }
    uint64_t peakBytes() const { return m_peakBytes; }
    uint64_t work() const { return m_work; }
    uint64_t byteLimit() const { return m_byteLimit; }
    uint64_t workLimit() const { return m_workLimit; }
    const char* what() const { return m_what; }
    const std::string& name() const { return m_name; }

private:
    TSCostBudget(const TSCostBudget&) = delete;
    TSCostBudget& operator=(const TSCostBudget&) = delete;

    const char* m_what;
    std::string m_name;
    uint64_t m_byteLimit;
    uint64_t m_workLimit;
    uint64_t m_bytesHeld = 0;
    uint64_t m_peakBytes = 0;
    uint64_t m_work = 0;
    std::string m_refusal;
};

} // namespace tessera

#endif
