#ifndef TESSERA_GAME_SAVEDINFOFIELDS_H
#define TESSERA_GAME_SAVEDINFOFIELDS_H

#include <climits>
#include <string>
#include <type_traits>

#include "core/TSDictionary.h"

/**
 * The two sides of a saved object's dictionary of texts, for objects that
 * list their saved fields once, in file order, as calls
 * visitor(key, field) and, for integers and enumerations,
 * visitor(key, field, lowest, highest).
 *
 * The writer puts every field into the dictionary as text: integers and
 * enumerations "%d", floats "%f" (widened to double, six decimals), booleans
 * "true" or "false". The reader takes them back strictly: a missing key, a
 * text not in its field's form, a float that is not finite or an integer
 * outside [lowest, highest] makes ok() false. Main thread only.
 */
class SavedInfoWriter {
public:
    explicit SavedInfoWriter(tessera::TSDictionary* out) : m_out(out) {}

    void operator()(const char* key, int value, int lowest = INT_MIN, int highest = INT_MAX);
    void operator()(const char* key, float value);
    void operator()(const char* key, bool value);

private:
    tessera::TSDictionary* m_out;
};

class SavedInfoReader {
public:
    /** With `store` false the reader only checks; the fields keep their values. */
    SavedInfoReader(tessera::TSDictionary* in, bool store) : m_in(in), m_store(store) {}

    void operator()(const char* key, int& field, int lowest = INT_MIN, int highest = INT_MAX);
    void operator()(const char* key, float& field);
    void operator()(const char* key, bool& field);
    template <typename Enum, std::enable_if_t<std::is_enum_v<Enum>, int> = 0>
    void operator()(const char* key, Enum& field, int lowest, int highest)
    {
        int value = 0;
        if (readInt(key, lowest, highest, value) && m_store)
            field = static_cast<Enum>(value);
    }

    /** Whether every field read so far was present and sound. */
    bool ok() const { return m_ok; }

private:
    /** The text under key; false when there is none. */
    bool text(const char* key, std::string& out) const;
    /** The integer under key into value; false (and not ok) when it is missing, malformed or out of range. */
    bool readInt(const char* key, int lowest, int highest, int& value);

    tessera::TSDictionary* m_in;
    bool m_store;
    bool m_ok = true;
};

/** A new autoreleased dictionary holding what fields(writer) writes. */
template <typename Fields>
tessera::TSDictionary* writeSavedInfo(Fields&& fields)
{
    tessera::TSDictionary* info = tessera::TSDictionary::create();
    SavedInfoWriter writer(info);
    fields(writer);
    return info;
}

/**
 * Runs fields(reader) with a reader that only checks and, when every field
 * is sound, again with one that stores: the fields change all or not at
 * all. Returns whether they changed.
 */
template <typename Fields>
bool readSavedInfo(tessera::TSDictionary* info, Fields&& fields)
{
    SavedInfoReader check(info, false);
    fields(check);
    if (!check.ok())
        return false;
    SavedInfoReader store(info, true);
    fields(store);
    return true;
}

#endif
