#ifndef TESSERA_GUI_JSONVALUEHELPER_H
#define TESSERA_GUI_JSONVALUEHELPER_H

#include <cstddef>
#include <cstdint>

#include <rapidjson/document.h>

namespace tessera {
namespace extension {

/**
 * Reads values out of parsed JSON with a default per key, for every reader
 * of UI files, UI animations, armatures and components. A missing member, a
 * member that is null, a null root and an element outside its array all
 * give the default; so does a value of another type than the one read (a
 * string where a number is read, a number with a fraction or beyond 32 bits
 * where an integer is read). Nothing here ever aborts on the document's
 * shape. Strings and values returned point into the caller's document.
 */
class JsonValueHelper {
public:
    /** Documents nested deeper than this are refused by parse. */
    static constexpr int kMaxNestingDepth = 512;

    static JsonValueHelper* sharedHelper();

    /**
     * Parses `text` (up to `length` bytes or its first zero byte) into
     * `document`. Text that is not JSON, or that nests arrays and objects
     * deeper than kMaxNestingDepth, leaves the document null and returns
     * false.
     */
    static bool parse(rapidjson::Document& document, const char* text, size_t length);

    /** The member named `key`; the shared null value when it is missing or `root` is no object. */
    const rapidjson::Value& getSubValue(const rapidjson::Value& root, const char* key);
    /** Element `index` of the array member `key`; the shared null value when there is none. */
    const rapidjson::Value& getSubValueAt(const rapidjson::Value& root, const char* key, int index);
    /** The same as getSubValueAt. */
    const rapidjson::Value& getValueFromArray(const rapidjson::Value& root, const char* key, int index);
    /**
     * Element `index` of `root`; the shared null value when `root` is no
     * array or has no such element. A reader of every element of an array
     * member looks the member up once (getSubValue) and reads its elements
     * here: the lookups by key walk the members before it each time.
     */
    const rapidjson::Value& getValueAt(const rapidjson::Value& root, int index);
    /** The elements of an array; 0 for any other value. */
    static int sizeOf(const rapidjson::Value& array);

    /** An integer, or a number without fraction (20.0), that fits in 32 bits. */
    int getIntValue(const rapidjson::Value& root, const char* key, int def = 0);
    /** `value` read as getIntValue reads a member. */
    static int intOf(const rapidjson::Value& value, int def = 0);
    /** Any number that fits in a float, narrowed to it. */
    float getFloatValue(const rapidjson::Value& root, const char* key, float def = 0.0f);
    /** `value` read as getFloatValue reads a member. */
    static float floatOf(const rapidjson::Value& value, float def = 0.0f);
    bool getBooleanValue(const rapidjson::Value& root, const char* key, bool def = false);
    /** The member's characters inside the document; `def` itself when the member is no string. */
    const char* getStringValue(const rapidjson::Value& root, const char* key, const char* def = nullptr);
    /** `value` read as getStringValue reads a member. */
    static const char* stringOf(const rapidjson::Value& value, const char* def = nullptr);
    int getArrayCount(const rapidjson::Value& root, const char* key, int def = 0);
    float getFloatValueFromArray(const rapidjson::Value& root, const char* key, int index, float def = 0.0f);
    const char* getStringValueFromArray(const rapidjson::Value& root, const char* key, int index,
                                        const char* def = nullptr);

    bool isNotNull(const rapidjson::Value& value);
    /** Whether `root` is an object with a member `key`; a member holding null counts. */
    bool hasMember(const rapidjson::Value& root, const char* key);
    bool isValidArrayIndex(const rapidjson::Value& value, int index);

    /**
     * How many member names the lookups by key of this thread have compared
     * with their keys so far: the work they cost, which grows with the
     * members before the one found.
     */
    static uint64_t namesCompared();

    /**
     * While one lives, the lookups by key in its object (on this thread) go
     * through a table of the object's member names grouped by their first
     * character, made once, instead of a walk over all the members: for an
     * object read by many keys, most of them missing, such as a widget's
     * options. They find what the walk finds (the first member of a name).
     * An object of more than kMaxMembers members is walked as before. The
     * object must not change while indexed; indexes are made and destroyed
     * in nested order, on the stack.
     */
    class MemberIndex {
    public:
        static constexpr unsigned kMaxMembers = 128;

        explicit MemberIndex(const rapidjson::Value& object);
        ~MemberIndex();
        MemberIndex(const MemberIndex&) = delete;
        MemberIndex& operator=(const MemberIndex&) = delete;

        /** The member `key` of the object, nullptr when it has none; only when indexes(object). */
        const rapidjson::Value* find(const char* key) const;
        bool indexes(const rapidjson::Value& object) const { return m_used && &object == m_object; }

    private:
        /** The groups of names, by the low bits of their first character (letters each have their own). */
        static constexpr unsigned kGroups = 64;
        /** The end of a group's chain. */
        static constexpr uint8_t kNone = 0xFF;

        struct Name {
            const char* characters;
            unsigned length;
            const rapidjson::Value* value;
        };

        static unsigned groupOf(char first) { return static_cast<unsigned char>(first) & (kGroups - 1); }

        const rapidjson::Value* m_object;
        const MemberIndex* m_previous;
        bool m_used;
        /**
         * Group g is a chain in the members' order: m_names[m_first[g]], then
         * m_names[m_next[that]], and so on up to kNone.
         */
        uint8_t m_first[kGroups];
        uint8_t m_next[kMaxMembers];
        Name m_names[kMaxMembers];
    };

private:
    JsonValueHelper() = default;
};

} // namespace extension
} // namespace tessera

#endif
