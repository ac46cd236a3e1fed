// The JSON value helpers that every UI, animation and armature reader reads
// through: any bytes are parsed (text that is not JSON gives null), then
// every getter runs on every member of every object and on every element
// of every array, with indices inside and outside; nothing may abort, and a
// getter that finds no value of its type returns the default it was given.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gui/JsonValueHelper.h"

using tessera::extension::JsonValueHelper;

namespace {

void readMembers(JsonValueHelper* helper, const rapidjson::Value& object)
{
    static const char kDefault[] = "default";
    for (const auto& member : object.GetObject()) {
        const char* key = member.name.GetString();
        // A key holding a zero byte is looked up by its text before it.
        if (std::strlen(key) == member.name.GetStringLength() && !helper->hasMember(object, key))
            std::abort();
        const rapidjson::Value& value = helper->getSubValue(object, key);
        if (!value.IsInt() && !value.IsDouble() && helper->getIntValue(object, key, 12345) != 12345)
            std::abort();
        if (!value.IsNumber() && helper->getFloatValue(object, key, -2.5f) != -2.5f)
            std::abort();
        helper->getBooleanValue(object, key, true);
        if (!value.IsString() && helper->getStringValue(object, key, kDefault) != kDefault)
            std::abort();
        const int count = helper->getArrayCount(object, key, -1);
        if (value.IsArray() != (count >= 0))
            std::abort();
        for (int index = -1; index <= count + 1; ++index) {
            helper->getFloatValueFromArray(object, key, index, 0.0f);
            helper->getStringValueFromArray(object, key, index, kDefault);
            const rapidjson::Value& element = helper->getSubValueAt(object, key, index);
            if (helper->isValidArrayIndex(value, index) != (index >= 0 && index < count))
                std::abort();
            if (&element != &helper->getValueFromArray(object, key, index))
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    JsonValueHelper* helper = JsonValueHelper::sharedHelper();
    rapidjson::Document document;
    if (!JsonValueHelper::parse(document, reinterpret_cast<const char*>(data), size)) {
        if (!document.IsNull())
            std::abort();
        return 0;
    }
    // Every value of the document, without recursion.
    std::vector<const rapidjson::Value*> pending{&document};
    while (!pending.empty()) {
        const rapidjson::Value* value = pending.back();
        pending.pop_back();
        // Keyed reads on anything: only objects have members.
        if (helper->getIntValue(*value, "key", 77) != 77 && !value->IsObject())
            std::abort();
        helper->getValueAt(*value, -1);
        helper->getValueAt(*value, 0);
        if (value->IsObject()) {
            readMembers(helper, *value);
            for (const auto& member : value->GetObject())
                pending.push_back(&member.value);
        } else if (value->IsArray()) {
            for (const rapidjson::Value& item : value->GetArray())
                pending.push_back(&item);
        }
    }
    return 0;
}
