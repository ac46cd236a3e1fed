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
    const std::string& folder = fileFolder();
    loadImage(checkBox, &ui::CheckBox::loadTextureBackGround, options, "backGroundBoxData", folder);
    loadImage(checkBox, &ui::CheckBox::loadTextureBackGroundSelected, options, "backGroundBoxSelectedData",
              folder);
    loadImage(checkBox, &ui::CheckBox::loadTextureFrontCross, options, "frontCrossData", folder);
    loadImage(checkBox, &ui::CheckBox::loadTextureBackGroundDisabled, options, "backGroundBoxDisabledData",
              folder);
    loadImage(checkBox, &ui::CheckBox::loadTextureFrontCrossDisabled, options, "frontCrossDisabledData", folder);
    setColorPropsFromJsonDictionary(widget, options);
}

} // namespace extension
} // namespace tessera
