#ifndef TESSERA_STUDIO_COMPONENTS_TSCOMATTRIBUTE_H
#define TESSERA_STUDIO_COMPONENTS_TSCOMATTRIBUTE_H

#include <string>

#include <rapidjson/document.h>

#include "scene/TSComponent.h"

namespace tessera {
namespace extension {

/**
 * A component that carries a node's data: a JSON file named by its
 * description, kept parsed for as long as the component lives, and read by
 * typed lookups with a default for what is missing or of another type.
 * Made by name as "TSComAttribute".
 *
 * Its description: {"classname": ..., "name": ... (optional: the class name
 * when absent), "fileData": {"path": the JSON file, "resourceType": 0}}.
 */
class TSComAttribute : public TSComponent {
public:
    TSComAttribute();
    ~TSComAttribute() override;

    static TSComAttribute* create();

    /**
     * Takes the name and reads the file of a description (a
     * rapidjson::Value). False for a null description, one without
     * "classname", "fileData" or "path", or whose resource type is not 0;
     * a file that does not read as JSON still gives true, with an empty
     * document.
     */
    bool serialize(void* description) override;

    /** Reads the whole file into the document; false (and a null document) when it does not read as JSON. */
    bool parse(const std::string& jsonFile);

    /** The top-level member `key` of the file, read as the type asked for. */
    int getInt(const char* key, int def = 0) const;
    float getFloat(const char* key, float def = 0.0f) const;
    bool getBool(const char* key, bool def = false) const;
    /** Points into the document: valid until the next parse or the component's end. */
    const char* getCString(const char* key, const char* def = nullptr) const;

    /** The parsed file: null before a file was read or after one failed. */
    const rapidjson::Document& getDocument() const { return m_document; }

private:
    rapidjson::Document m_document;
};

} // namespace extension
} // namespace tessera

#endif
