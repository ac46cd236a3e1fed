/*
 * Reads the JSON file named by a component description into m_document and answers typed lookups
 * from it. serialize() takes the name and path out of the description and hands the path to
 * parse(), which fills the document; the getters pass their key and default on to the shared JSON
 * helper. A lookup made before any parse works on a null document.
 */
#include "Studio/Components/TSComAttribute.h"

#include "Studio/Components/componentClasses.h"
#include "Studio/Components/componentDescription.h"
#include "gui/JsonValueHelper.h"

namespace tessera {
namespace extension {

TSComAttribute::TSComAttribute()
{
    m_name = "TSComAttribute";
}

TSComAttribute::~TSComAttribute() = default;

TSComAttribute* TSComAttribute::create()
{
    return createComponent<TSComAttribute>();
}

bool TSComAttribute::serialize(void* description)
{
    if (!readComponentClassName(this, description))
        return false;
    ComponentFiles files;
    if (!readComponentFiles(description, &files) || !files.hasPath || files.resourceType != 0)
        return false;
    // The result of parse() is not passed on: true here means the description was usable, not that
    // the file held JSON.
    parse(files.path);
    return true;
}

bool TSComAttribute::parse(const std::string& jsonFile)
{
    return readJsonFile(jsonFile.c_str(), m_document);
}

int TSComAttribute::getInt(const char* key, int def) const
{
    return JsonValueHelper::sharedHelper()->getIntValue(m_document, key, def);
}

float TSComAttribute::getFloat(const char* key, float def) const
{
    return JsonValueHelper::sharedHelper()->getFloatValue(m_document, key, def);
}

bool TSComAttribute::getBool(const char* key, bool def) const
{
    return JsonValueHelper::sharedHelper()->getBooleanValue(m_document, key, def);
}

const char* TSComAttribute::getCString(const char* key, const char* def) const
{
    return JsonValueHelper::sharedHelper()->getStringValue(m_document, key, def);
}

} // namespace extension
} // namespace tessera

extern "C" tessera::TSObject* tsCreateComAttribute()
{
    return tessera::extension::TSComAttribute::create();
}
