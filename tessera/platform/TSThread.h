#ifndef TESSERA_PLATFORM_TSTHREAD_H
#define TESSERA_PLATFORM_TSTHREAD_H

namespace tessera {

/**
 * The platform autorelease pool of a worker thread, kept for the thread's
 * life and released with this object, on that thread. This platform has no
 * such pools: the operations do nothing.
 */
class PlatformThread {
public:
    PlatformThread() = default;
    ~PlatformThread();
    PlatformThread(const PlatformThread&) = delete;
    PlatformThread& operator=(const PlatformThread&) = delete;

    void createAutoreleasePool();

private:
    void* m_autoreleasePool = nullptr;
};

} // namespace tessera

#endif
