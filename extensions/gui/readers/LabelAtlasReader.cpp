#include "gui/readers/LabelAtlasReader.h"

#include "gui/UILabelAtlas.h"

namespace tessera {
namespace extension {

LabelAtlasReader* LabelAtlasReader::sharedReader()
{
    return sharedInstanceOf<LabelAtlasReader>();
}

TSObject* LabelAtlasReader::createInstance()
{
    return sharedReader();
}

void LabelAtlasReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    setCommonPropsFromJsonDictionary(widget, options);
    auto* label = static_cast<ui::LabelAtlas*>(widget);
    if (has(options, "stringValue") && has(options, "charMapFile") && has(options, "itemWidth") &&
        has(options, "itemHeight") && has(options, "startCharMap")) {
        const rapidjson::Value& data = json()->getSubValue(options, "charMapFileData");
        const char* path = json()->getStringValue(data, "path", nullptr);
        // Only a file beside the UI file; without a name there is nothing to load.
        if (json()->getIntValue(data, "resourceType", 0) == ui::kTextureResLocal && path && *path)
            label->setProperty(json()->getStringValue(options, "stringValue", ""), fileFolder() + path,
                               json()->getIntValue(options, "itemWidth", 0),
                               json()->getIntValue(options, "itemHeight", 0),
                               json()->getStringValue(options, "startCharMap", ""));
    }
    setColorPropsFromJsonDictionary(widget, options);
}

} // namespace extension
} // namespace tessera
