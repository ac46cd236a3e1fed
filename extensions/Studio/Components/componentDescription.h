#ifndef TESSERA_STUDIO_COMPONENTS_COMPONENTDESCRIPTION_H
#define TESSERA_STUDIO_COMPONENTS_COMPONENTDESCRIPTION_H

// What the studio components share in reading their descriptions: the class
// name and component name, the referenced files, and JSON files read whole.

#include <string>

#include <rapidjson/document.h>

namespace tessera {

class TSComponent;

namespace extension {

/** The description's files ("fileData"), their full paths resolved. */
struct ComponentFiles {
    bool hasPath = false;
    std::string path;
    bool hasPlistFile = false;
    std::string plistFile;
    int resourceType = -1;
};

/**
 * The description's "classname", or null when the description is null or
 * has none. The component is named after "name" when present, otherwise
 * after the class name.
 */
const char* readComponentClassName(TSComponent* component, const void* description);

/**
 * The description's "fileData": false when it is missing or no object.
 * "path" and "plistFile", when present as text, are turned into full paths.
 */
bool readComponentFiles(const void* description, ComponentFiles* files);

/**
 * Reads the whole file (a full path or a resource name) and parses it into
 * `document`: false for a file that cannot be read, is empty, starts with a
 * zero byte or is not JSON (the document is then null).
 */
bool readJsonFile(const char* fileName, rapidjson::Document& document);

} // namespace extension
} // namespace tessera

#endif
