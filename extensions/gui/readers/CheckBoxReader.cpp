#include "gui/readers/CheckBoxReader.h"

#include "gui/UICheckBox.h"

namespace tessera {
namespace extension {

CheckBoxReader* CheckBoxReader::sharedReader()
{
    return sharedInstanceOf<CheckBoxReader>();
}

TSObject* CheckBoxReader::createInstance()
{
    return sharedReader();
}

void CheckBoxReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    setCommonPropsFromJsonDictionary(widget, options);
    auto* checkBox = static_cast<ui::CheckBox*>(widget);
    const std::string folder = fileFolder();
    const ImageReference background = imageReference(options, "backGroundBoxData", folder);
    if (background.usable)
        checkBox->loadTextureBackGround(background.c_str(), background.type);
    const ImageReference selected = imageReference(options, "backGroundBoxSelectedData", folder);
    if (selected.usable)
        checkBox->loadTextureBackGroundSelected(selected.c_str(), selected.type);
    const ImageReference cross = imageReference(options, "frontCrossData", folder);
    if (cross.usable)
        checkBox->loadTextureFrontCross(cross.c_str(), cross.type);
    const ImageReference backgroundDisabled = imageReference(options, "backGroundBoxDisabledData", folder);
    if (backgroundDisabled.usable)
        checkBox->loadTextureBackGroundDisabled(backgroundDisabled.c_str(), backgroundDisabled.type);
    const ImageReference crossDisabled = imageReference(options, "frontCrossDisabledData", folder);
    if (crossDisabled.usable)
        checkBox->loadTextureFrontCrossDisabled(crossDisabled.c_str(), crossDisabled.type);
    setColorPropsFromJsonDictionary(widget, options);
}

} // namespace extension
} // namespace tessera
