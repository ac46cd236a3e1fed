// Debian's rapidjson (1.1) starts its parse stacks at null and computes
// null + n on the first push, which clang's undefined-behaviour checker
// stops on; the pointer is only compared, never used. The parser's code is
// instantiated here alone, without that one check.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("pointer-overflow"))), apply_to = function)
#endif
#include <rapidjson/document.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif

#include "gui/JsonValueHelper.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace tessera {
namespace extension {

namespace {

/** What a missing member or element reads as. */
const rapidjson::Value& nullValue()
{
    static const rapidjson::Value s_null;
    return s_null;
}

/** Whether `root` nests arrays and objects deeper than `limit`; walked without recursion. */
bool nestsDeeperThan(const rapidjson::Value& root, int limit)
{
    std::vector<std::pair<const rapidjson::Value*, int>> pending{{&root, 1}};
    while (!pending.empty()) {
        const rapidjson::Value* value = pending.back().first;
        const int depth = pending.back().second;
        pending.pop_back();
        if (value->IsArray()) {
            if (depth > limit)
                return true;
            for (const rapidjson::Value& item : value->GetArray())
                pending.emplace_back(&item, depth + 1);
        } else if (value->IsObject()) {
            if (depth > limit)
                return true;
            for (const auto& member : value->GetObject())
                pending.emplace_back(&member.value, depth + 1);
        }
    }
    return false;
}

/** The index the lookups of this thread go through, the innermost one alive. */
thread_local const JsonValueHelper::MemberIndex* s_memberIndex = nullptr;

/** The member names the lookups of this thread have compared with their keys. */
thread_local uint64_t s_namesCompared = 0;

/** The first character of a member name, zero for an empty one. */
char firstOf(const rapidjson::Value& name)
{
    return name.GetStringLength() ? name.GetString()[0] : '\0';
}

/**
 * The member `key` of an object no index holds, by a walk over its members.
 * Kept out of memberOf: inlined there, its frame would slow every indexed
 * lookup.
 */
[[gnu::noinline]] const rapidjson::Value* walkedMemberOf(const rapidjson::Value& root, const char* key)
{
    // The first member of the key's name: lengths compared before any bytes.
    const size_t length = std::strlen(key);
    for (auto member = root.MemberBegin(); member != root.MemberEnd(); ++member) {
        const rapidjson::Value& name = member->name;
        if (name.GetStringLength() == length && std::memcmp(name.GetString(), key, length) == 0) {
            s_namesCompared += static_cast<uint64_t>(member - root.MemberBegin()) + 1;
            return &member->value;
        }
    }
    s_namesCompared += root.MemberCount();
    return nullptr;
}

/** The member `key` of `root`, nullptr when it has none or `root` is no object. */
const rapidjson::Value* memberOf(const rapidjson::Value& root, const char* key)
{
    if (!key || !root.IsObject())
        return nullptr;
    if (s_memberIndex && s_memberIndex->indexes(root))
        return s_memberIndex->find(key);
    return walkedMemberOf(root, key);
}

} // namespace

JsonValueHelper* JsonValueHelper::sharedHelper()
{
    static JsonValueHelper* s_sharedHelper = new JsonValueHelper();
    return s_sharedHelper;
}

bool JsonValueHelper::parse(rapidjson::Document& document, const char* text, size_t length)
{
    if (!text) {
        document.SetNull();
        return false;
    }
    if (const void* zero = std::memchr(text, 0, length))
        length = static_cast<size_t>(static_cast<const char*>(zero) - text);
    // Iterative: the parser's own stack does not grow with the nesting.
    document.Parse<rapidjson::kParseIterativeFlag>(text, length);
    if (document.HasParseError() || nestsDeeperThan(document, kMaxNestingDepth)) {
        document.SetNull();
        return false;
    }
    return true;
}

const rapidjson::Value& JsonValueHelper::getSubValue(const rapidjson::Value& root, const char* key)
{
    const rapidjson::Value* value = memberOf(root, key);
    return value ? *value : nullValue();
}

const rapidjson::Value& JsonValueHelper::getSubValueAt(const rapidjson::Value& root, const char* key, int index)
{
    return getValueAt(getSubValue(root, key), index);
}

const rapidjson::Value& JsonValueHelper::getValueFromArray(const rapidjson::Value& root, const char* key,
                                                           int index)
{
    return getSubValueAt(root, key, index);
}

const rapidjson::Value& JsonValueHelper::getValueAt(const rapidjson::Value& root, int index)
{
    if (!isValidArrayIndex(root, index))
        return nullValue();
    return root[static_cast<rapidjson::SizeType>(index)];
}

int JsonValueHelper::sizeOf(const rapidjson::Value& array)
{
    return array.IsArray() ? static_cast<int>(array.Size()) : 0;
}

int JsonValueHelper::getIntValue(const rapidjson::Value& root, const char* key, int def)
{
    return intOf(getSubValue(root, key), def);
}

int JsonValueHelper::intOf(const rapidjson::Value& value, int def)
{
    if (value.IsInt())
        return value.GetInt();
    if (value.IsDouble()) {
        const double number = value.GetDouble();
        if (number >= INT_MIN && number <= INT_MAX && std::trunc(number) == number)
            return static_cast<int>(number);
    }
    return def;
}

float JsonValueHelper::getFloatValue(const rapidjson::Value& root, const char* key, float def)
{
    return floatOf(getSubValue(root, key), def);
}

float JsonValueHelper::floatOf(const rapidjson::Value& value, float def)
{
    if (!value.IsNumber())
        return def;
    const double number = value.GetDouble();
    return std::fabs(number) <= FLT_MAX ? static_cast<float>(number) : def;
}

bool JsonValueHelper::getBooleanValue(const rapidjson::Value& root, const char* key, bool def)
{
    const rapidjson::Value& value = getSubValue(root, key);
    return value.IsBool() ? value.GetBool() : def;
}

const char* JsonValueHelper::getStringValue(const rapidjson::Value& root, const char* key, const char* def)
{
    return stringOf(getSubValue(root, key), def);
}

const char* JsonValueHelper::stringOf(const rapidjson::Value& value, const char* def)
{
    return value.IsString() ? value.GetString() : def;
}

int JsonValueHelper::getArrayCount(const rapidjson::Value& root, const char* key, int def)
{
    const rapidjson::Value& value = getSubValue(root, key);
    return value.IsArray() ? static_cast<int>(value.Size()) : def;
}

float JsonValueHelper::getFloatValueFromArray(const rapidjson::Value& root, const char* key, int index, float def)
{
    return floatOf(getSubValueAt(root, key, index), def);
}

const char* JsonValueHelper::getStringValueFromArray(const rapidjson::Value& root, const char* key, int index,
                                                     const char* def)
{
    return stringOf(getSubValueAt(root, key, index), def);
}

bool JsonValueHelper::isNotNull(const rapidjson::Value& value)
{
    return !value.IsNull();
}

bool JsonValueHelper::hasMember(const rapidjson::Value& root, const char* key)
{
    return memberOf(root, key) != nullptr;
}

bool JsonValueHelper::isValidArrayIndex(const rapidjson::Value& value, int index)
{
    return value.IsArray() && index >= 0 && static_cast<rapidjson::SizeType>(index) < value.Size();
}

uint64_t JsonValueHelper::namesCompared()
{
    return s_namesCompared;
}

JsonValueHelper::MemberIndex::MemberIndex(const rapidjson::Value& object)
    : m_object(&object), m_previous(s_memberIndex), m_used(false)
{
    if (!object.IsObject() || object.MemberCount() > kMaxMembers)
        return;
    // Each member goes to the front of its group's chain, last member first,
    // so that every chain ends up in the members' order.
    std::memset(m_first, kNone, sizeof m_first);
    auto begin = object.MemberBegin();
    for (unsigned i = object.MemberCount(); i-- > 0;) {
        const rapidjson::Value& name = begin[i].name;
        const unsigned group = groupOf(firstOf(name));
        m_names[i] = Name{name.GetString(), name.GetStringLength(), &begin[i].value};
        m_next[i] = m_first[group];
        m_first[group] = static_cast<uint8_t>(i);
    }
    m_used = true;
    s_memberIndex = this;
}

JsonValueHelper::MemberIndex::~MemberIndex()
{
    if (m_used)
        s_memberIndex = m_previous;
}

const rapidjson::Value* JsonValueHelper::MemberIndex::find(const char* key) const
{
    unsigned i = m_first[groupOf(key[0])];
    if (i == kNone)
        return nullptr;
    // Only a name of the key's length can match (a name may hold zero bytes,
    // which the key cannot); its bytes are compared at once.
    const size_t length = std::strlen(key);
    for (; i != kNone; i = m_next[i]) {
        ++s_namesCompared;
        const Name& name = m_names[i];
        if (name.length == length && std::memcmp(name.characters, key, length) == 0)
            return name.value;
    }
    return nullptr;
}

} // namespace extension
} // namespace tessera
