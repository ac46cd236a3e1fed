#ifndef TESSERA_BASE_TSOBJECT_H
#define TESSERA_BASE_TSOBJECT_H

#include <atomic>
#include <cstdint>

namespace tessera {

class TSObject;
class TSDataVisitor;

/** Where a copy goes: an existing object to fill, or null for a new one. */
struct CopyZone {
    explicit CopyZone(TSObject* object = nullptr) : m_copyObject(object) {}
    TSObject* m_copyObject;
};

/** Interface of copyable objects. The copy belongs to the caller (count 1). */
class TSCopying {
public:
    virtual ~TSCopying() = default;
    virtual TSObject* copyWithZone(CopyZone* zone);
    TSCopying& operator=(const TSCopying&) { return *this; }
};

/**
 * Root of the engine's reference-counted objects. A new object holds one
 * reference owned by its maker; `release` deletes it when the count reaches 0.
 * `autorelease` hands that reference to the current autorelease pool.
 */
class TSObject : public TSCopying {
public:
    TSObject();
    TSObject(const TSObject& other);
    ~TSObject() override;

    /**
     * Copies what a derived record holds, never the lifetime bookkeeping:
     * the id, script id and both counts stay those of this object.
     */
    TSObject& operator=(const TSObject& other);

    void retain() { ++m_referenceCount; }
    void release();
    TSObject* autorelease();
    TSObject* copy();
    unsigned int retainCount() const { return m_referenceCount; }

    virtual bool isEqual(const TSObject* other);
    virtual void acceptVisitor(TSDataVisitor& visitor);
    virtual void update(float /*dt*/) {}

    unsigned int m_id;
    int m_scriptId;
    /** Reference count: 1 after construction. */
    unsigned int m_referenceCount;
    /** Number of pending releases in autorelease pools. */
    unsigned int m_autoreleaseCount;

private:
    /** Ids are taken on the texture loader thread too. */
    static std::atomic<unsigned int> s_objectCount;
};

/** Helpers used by the engine's property accessors. */
// clang-format off
#define TS_SAFE_DELETE(p) do { delete (p); (p) = nullptr; } while (0)
#define TS_SAFE_DELETE_ARRAY(p) do { delete[] (p); (p) = nullptr; } while (0)
#define TS_SAFE_RELEASE(p) do { if (p) { (p)->release(); } } while (0)
#define TS_SAFE_RELEASE_NULL(p) do { if (p) { (p)->release(); (p) = nullptr; } } while (0)
#define TS_SAFE_RETAIN(p) do { if (p) { (p)->retain(); } } while (0)
// clang-format on

/** The engine's version text. */
const char* tsEngineVersion();

} // namespace tessera

#endif
