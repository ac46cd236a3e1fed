/*
 * Turns the untyped descriptions handed to studio components into names, full paths and parsed
 * JSON. The two description readers look members up through the shared JsonValueHelper with
 * fallback defaults, while readJsonFile loads a document from disk.
 */
#include "Studio/Components/componentDescription.h"

#include <memory>

#include "files/TSFileUtils.h"
#include "gui/JsonValueHelper.h"
#include "scene/TSComponent.h"

namespace tessera {
namespace extension {

namespace {

// The pointer must address a rapidjson::Value, since the cast cannot check the type.
const rapidjson::Value& descriptionOf(const void* description)
{
    return *static_cast<const rapidjson::Value*>(description);
}

/** The member as text, when it is present and a string. */
bool readText(const rapidjson::Value& object, const char* key, std::string* text)
{
    // The null default stands for a missing member; `text` then keeps its former value.
    const char* value = JsonValueHelper::sharedHelper()->getStringValue(object, key, nullptr);
    if (!value)
        return false;
    *text = TSFileUtils::sharedFileUtils()->fullPathForFilename(value);
    return true;
}

} // namespace

const char* readComponentClassName(TSComponent* component, const void* description)
{
    if (!description)
        return nullptr;
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    const rapidjson::Value& root = descriptionOf(description);
    const char* className = json->getStringValue(root, "classname", nullptr);
    if (!className)
        return nullptr;
    const char* name = json->getStringValue(root, "name", nullptr);
    // Reached only once a class name is found, so a description without one leaves the component's
    // name unchanged.
    component->setName(name ? name : className);
    return className;
}

bool readComponentFiles(const void* description, ComponentFiles* files)
{
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    const rapidjson::Value& fileData = json->getSubValue(descriptionOf(description), "fileData");
    // Returning here leaves `files` untouched.
    if (!fileData.IsObject())
        return false;
    files->hasPath = readText(fileData, "path", &files->path);
    files->hasPlistFile = readText(fileData, "plistFile", &files->plistFile);
    files->resourceType = json->getIntValue(fileData, "resourceType", -1);
    return true;
}

bool readJsonFile(const char* fileName, rapidjson::Document& document)
{
    // Clearing first means that the early returns below leave no earlier content in the document.
    document.SetNull();
    if (!fileName || !*fileName)
        return false;
    TSFileUtils* fileUtils = TSFileUtils::sharedFileUtils();
    const std::string fullPath = fileUtils->fullPathForFilename(fileName);
    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> bytes(fileUtils->getFileData(fullPath.c_str(), "r", &size));
    // The size is tested before the first byte, so an empty buffer is not read.
    if (!bytes || size == 0 || bytes[0] == 0)
        return false;
    return JsonValueHelper::parse(document, reinterpret_cast<const char*>(bytes.get()), size);
}

} // namespace extension
} // namespace tessera
