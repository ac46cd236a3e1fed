#ifndef TESSERA_TESTS_EXTENSIONS_STUDIO_COMPONENTTESTSUPPORT_H
#define TESSERA_TESTS_EXTENSIONS_STUDIO_COMPONENTTESTSUPPORT_H

// Component descriptions written as JSON text and handed to a component.

#include <gtest/gtest.h>

#include <string>

#include <rapidjson/document.h>

#include "scene/TSComponent.h"

namespace tessera_test {

/** Parses `description` (JSON text; "null" for none) and hands it to the component's serialize. */
inline bool serializeFrom(tessera::TSComponent* component, const std::string& description)
{
    rapidjson::Document document;
    document.Parse(description.c_str());
    EXPECT_FALSE(document.HasParseError()) << description;
    return component->serialize(document.IsNull() ? nullptr : &document);
}

/** A description of `className` with "fileData" holding `fileData` (a JSON object's members). */
inline std::string describe(const std::string& className, const std::string& fileData,
                            const std::string& extra = "")
{
    return "{\"classname\": \"" + className + "\"" + extra + ", \"fileData\": {" + fileData + "}}";
}

} // namespace tessera_test

#endif
