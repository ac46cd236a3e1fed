// The attribute component's file and the component descriptions: any bytes
// are read as the attribute file (through the file system, as the component
// reads it) and answer every typed lookup of every top-level member, each
// giving its default for a value of another type; the same bytes parsed as
// a component description go through the component's serialize, whose file
// may be the scratch file or any other. Nothing may abort.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Studio/Components/TSComAttribute.h"
#include "fuzz_scratch.h"
#include "gui/JsonValueHelper.h"

using tessera::extension::JsonValueHelper;
using tessera::extension::TSComAttribute;

namespace {

void lookUpEveryMember(const TSComAttribute* attributes)
{
    static const char kDefault[] = "default";
    const rapidjson::Document& document = attributes->getDocument();
    if (!document.IsObject())
        return;
    for (const auto& member : document.GetObject()) {
        const char* key = member.name.GetString();
        // A key holding a zero byte is looked up by its text before it.
        if (std::strlen(key) != member.name.GetStringLength())
            continue;
        const rapidjson::Value& value = JsonValueHelper::sharedHelper()->getSubValue(document, key);
        if (!value.IsInt() && !value.IsDouble() && attributes->getInt(key, 12345) != 12345)
            std::abort();
        if (!value.IsNumber() && attributes->getFloat(key, -2.5f) != -2.5f)
            std::abort();
        if (!value.IsBool() && attributes->getBool(key, true) != true)
            std::abort();
        const char* text = attributes->getCString(key, kDefault);
        if (value.IsString() ? text != value.GetString() : text != kDefault)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string file = fuzz::scratchFolder("component_attributes") + "attributes.json";
    if (!fuzz::writeFile(file, data, size))
        std::abort();

    auto* attributes = new TSComAttribute();
    const bool parsed = attributes->parse(file);
    if (!parsed && !attributes->getDocument().IsNull())
        std::abort(); // a failed read keeps nothing
    lookUpEveryMember(attributes);

    rapidjson::Document description;
    JsonValueHelper::parse(description, reinterpret_cast<const char*>(data), size);
    attributes->serialize(&description);
    lookUpEveryMember(attributes);
    attributes->release();
    return 0;
}
