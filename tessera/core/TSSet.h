#ifndef TESSERA_BASE_TSSET_H
#define TESSERA_BASE_TSSET_H

#include <set>

#include "core/TSObject.h"

namespace tessera {

/** Set of retained objects ordered by address; each object at most once. */
class TSSet : public TSObject {
public:
    using Storage = std::set<TSObject*>;
    using const_iterator = Storage::const_iterator;

    TSSet();
    TSSet(const TSSet& other);
    ~TSSet() override;
    TSSet& operator=(const TSSet&) = delete;

    /** A new set sharing the members (each retained once more); count 1, not autoreleased. */
    TSSet* copy();
    TSSet* mutableCopy();

    int count() const { return static_cast<int>(m_members.size()); }
    void addObject(TSObject* object);
    void removeObject(TSObject* object);
    bool containsObject(TSObject* object) const;

    const_iterator begin() const { return m_members.begin(); }
    const_iterator end() const { return m_members.end(); }

    void acceptVisitor(TSDataVisitor& visitor) override;

private:
    void releaseAll();

    Storage m_members;
};

} // namespace tessera

#endif
