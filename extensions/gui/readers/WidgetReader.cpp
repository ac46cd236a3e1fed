/*
 * Copies the options shared by all widget kinds from JSON onto a widget, and supplies the static
 * helpers that readers of particular kinds build on. setPropsFromJsonDictionary runs the common
 * keys and then the colour keys; setCommonKeys can also be called alone, with flags that leave out
 * placement or size. Missing keys fall into two groups: some leave the widget's setting untouched,
 * others reset it to a default. Nothing is stored between calls, and the folder for local images
 * is asked of GUIReader each time.
 */
#include "gui/readers/WidgetReader.h"

#include <cmath>
#include <cstring>

#include "gui/UILayoutParameter.h"
#include "gui/readers/GUIReader.h"

namespace tessera {
namespace extension {

namespace {

/** A colour or anchor key: the file's value when the key is there (null reads as 0), else `fallback`. */
int presentInt(const rapidjson::Value& options, const char* key, int fallback)
{
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    // Presence is tested apart from the value so that the two cases differ: a missing "colorR"
    // gives 255, but one that is there and null gives 0.
    return json->hasMember(options, key) ? json->getIntValue(options, key, 0) : fallback;
}

float presentFloat(const rapidjson::Value& options, const char* key, float fallback)
{
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    return json->hasMember(options, key) ? json->getFloatValue(options, key, 0.0f) : fallback;
}

} // namespace

WidgetReader* WidgetReader::sharedReader()
{
    return sharedInstanceOf<WidgetReader>();
}

TSObject* WidgetReader::createInstance()
{
    return sharedReader();
}

bool WidgetReader::has(const rapidjson::Value& options, const char* key)
{
    return json()->hasMember(options, key);
}

const std::string& WidgetReader::fileFolder()
{
    return GUIReader::sharedReader()->getFilePath();
}

Rect WidgetReader::capInsets(const rapidjson::Value& options)
{
    // Each missing inset reads as 0, so options without any of them give an all-zero rectangle.
    return Rect(json()->getFloatValue(options, "capInsetsX", 0.0f),
                json()->getFloatValue(options, "capInsetsY", 0.0f),
                json()->getFloatValue(options, "capInsetsWidth", 0.0f),
                json()->getFloatValue(options, "capInsetsHeight", 0.0f));
}

int WidgetReader::truncatedInt(const rapidjson::Value& options, const char* key, int fallback)
{
    // A missing key reads as 0 and returns 0, not the fallback, which is kept for values outside
    // an int and for NaN. So 12.9 gives 12, -12.9 gives -12 and 3000000000 gives the fallback.
    const float number = std::trunc(json()->getFloatValue(options, key, 0.0f));
    // Beyond an int the conversion would be undefined.
    if (!(number >= -2147483648.0f && number < 2147483648.0f))
        return fallback;
    return static_cast<int>(number);
}

WidgetReader::ImageReference WidgetReader::imageReference(const rapidjson::Value& options, const char* key,
                                                          const std::string& folder)
{
    const rapidjson::Value& data = json()->getSubValue(options, key);
    // Both keys in one walk over the (small) object, the first member of
    // each name counting as in any lookup.
    const rapidjson::Value* pathValue = nullptr;
    const rapidjson::Value* typeValue = nullptr;
    // Options without such an object leave both pointers null. The type then counts as 0, a local
    // file with no name, which is usable but loads as null.
    if (data.IsObject()) {
        // The lengths are compared first, so memcmp never reads past a shorter name; the numbers
        // passed below must match the literals.
        auto named = [](const rapidjson::Value& name, const char* wanted, unsigned length) {
            return name.GetStringLength() == length && std::memcmp(name.GetString(), wanted, length) == 0;
        };
        for (auto member = data.MemberBegin(); member != data.MemberEnd(); ++member) {
            // The null checks make the first of several equal names win. A second "path" falls
            // through to the other test and fails there on its length.
            if (!pathValue && named(member->name, "path", 4))
                pathValue = &member->value;
            else if (!typeValue && named(member->name, "resourceType", 12))
                typeValue = &member->value;
        }
    }
    const char* path = pathValue && pathValue->IsString() ? pathValue->GetString() : nullptr;
    ImageReference image;
    switch (typeValue ? JsonValueHelper::intOf(*typeValue, 0) : 0) {
    case ui::kTextureResLocal:
        image.usable = true;
        // The folder is added only to a real name; on its own it would pass for a file.
        if (path && *path)
            image.name = folder + path;
        break;
    case ui::kTextureResPlist:
        image.usable = true;
        image.type = ui::kTextureResPlist;
        image.frame = path; // not copied: the name is used while the document is read
        break;
    // Any other type leaves `usable` false, and loadImage then makes no call at all.
    default:
        break;
    }
    return image;
}

void WidgetReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    setCommonPropsFromJsonDictionary(widget, options);
    setColorPropsFromJsonDictionary(widget, options);
}

void WidgetReader::setCommonKeys(ui::Widget* widget, const rapidjson::Value& options, bool placementKeys,
                                 bool sizeKeys)
{
    JsonValueHelper* helper = json();
    // Keys guarded by hasMember keep the widget's current value when they are missing. Those read
    // without the guard, such as the tag, position and z-order, are reset to the default given.
    if (helper->hasMember(options, "ignoreSize"))
        widget->setIgnoreSize(helper->getBooleanValue(options, "ignoreSize", false));
    if (placementKeys) {
        // Assigned by enumValue only on success, so it may be used only inside the if.
        ui::SizeType sizeType;
        if (enumValue(options, "sizeType", ui::kSizeAbsolute, ui::kSizePercent, sizeType))
            widget->setSizeType(sizeType);
        ui::PositionType positionType;
        if (enumValue(options, "positionType", ui::kPositionAbsolute, ui::kPositionPercent, positionType))
            widget->setPositionType(positionType);
        // Set whatever the size type is, so missing percents become 0.
        widget->setSizePercent(TSPoint(helper->getFloatValue(options, "sizePercentX", 0.0f),
                                       helper->getFloatValue(options, "sizePercentY", 0.0f)));
        widget->setPositionPercent(TSPoint(helper->getFloatValue(options, "positionPercentX", 0.0f),
                                           helper->getFloatValue(options, "positionPercentY", 0.0f)));
    }
    // With the size keys wanted, a missing "width" or "height" sets that side to 0.
    if (sizeKeys)
        widget->setSize(
            TSSize(helper->getFloatValue(options, "width", 0.0f), helper->getFloatValue(options, "height", 0.0f)));
    widget->setTag(helper->getIntValue(options, "tag", 0));
    widget->setActionTag(helper->getIntValue(options, "actiontag", 0));
    widget->setTouchEnabled(helper->getBooleanValue(options, "touchAble", false));
    widget->setName(helper->getStringValue(options, "name", "default"));
    widget->setPosition(
        TSPoint(helper->getFloatValue(options, "x", 0.0f), helper->getFloatValue(options, "y", 0.0f)));
    // A scale that is present but not a number reads as 0, not as 1.
    if (helper->hasMember(options, "scaleX"))
        widget->setScaleX(helper->getFloatValue(options, "scaleX", 0.0f));
    if (helper->hasMember(options, "scaleY"))
        widget->setScaleY(helper->getFloatValue(options, "scaleY", 0.0f));
    if (helper->hasMember(options, "rotation"))
        widget->setRotation(helper->getFloatValue(options, "rotation", 0.0f));
    if (helper->hasMember(options, "visible"))
        widget->setVisible(helper->getBooleanValue(options, "visible", false));
    widget->setZOrder(helper->getIntValue(options, "ZOrder", 0));
    if (placementKeys && helper->hasMember(options, "layoutParameter"))
        readLayoutParameter(widget, helper->getSubValue(options, "layoutParameter"));
}

void WidgetReader::readLayoutParameter(ui::Widget* widget, const rapidjson::Value& parameter)
{
    JsonValueHelper* helper = json();
    ui::LayoutParameter* made = nullptr;
    // Each case fills in what is particular to its kind and leaves the result in `made`, so that
    // the margins are read once for both.
    switch (helper->getIntValue(parameter, "type", 0)) {
    case ui::kLayoutParameterLinear: {
        ui::LinearLayoutParameter* linear = ui::LinearLayoutParameter::create();
        ui::LinearGravity gravity;
        if (enumValue(parameter, "gravity", ui::kLinearGravityNone, ui::kLinearGravityCenterHorizontal, gravity))
            linear->setGravity(gravity);
        made = linear;
        break;
    }
    case ui::kLayoutParameterRelative: {
        ui::RelativeLayoutParameter* relative = ui::RelativeLayoutParameter::create();
        relative->setRelativeName(helper->getStringValue(parameter, "relativeName", ""));
        relative->setRelativeToWidgetName(helper->getStringValue(parameter, "relativeToName", ""));
        ui::RelativeAlign align;
        // A number outside the enumerators leaves the alignment that create() gave.
        if (enumValue(parameter, "align", ui::kRelativeAlignNone, ui::kRelativeLocationBelowRightAlign, align))
            relative->setAlign(align);
        made = relative;
        break;
    }
    default:
        // For any other type the widget keeps the layout parameter it has.
        return;
    }
    if (!made)
        return;
    made->setMargin(ui::Margin(helper->getFloatValue(parameter, "marginLeft", 0.0f),
                               helper->getFloatValue(parameter, "marginTop", 0.0f),
                               helper->getFloatValue(parameter, "marginRight", 0.0f),
                               helper->getFloatValue(parameter, "marginDown", 0.0f)));
    // Handed over last, once the margins and the settings of its kind are complete.
    widget->setLayoutParameter(made);
}

void WidgetReader::setColorPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    JsonValueHelper* helper = json();
    // Unlike the colour below, a missing opacity leaves the widget's own in place.
    if (helper->hasMember(options, "opacity"))
        widget->setOpacity(lowByte(helper->getIntValue(options, "opacity", 0)));
    // The colour is always set, white when no channel is given. Channels wrap and are not clamped:
    // 256 becomes 0, 300 becomes 44 and -1 becomes 255.
    widget->setColor(tsColorRGB8{lowByte(presentInt(options, "colorR", 255)),
                                 lowByte(presentInt(options, "colorG", 255)),
                                 lowByte(presentInt(options, "colorB", 255))});
    // Containers default to the corner at 0 and other widgets to their middle. Each axis falls
    // back by itself: a non-container with only "anchorPointX" 1 gets (1, 0.5).
    const float anchor = widget->getWidgetType() == ui::kWidgetTypeContainer ? 0.0f : 0.5f;
    widget->setAnchorPoint(
        TSPoint(presentFloat(options, "anchorPointX", anchor), presentFloat(options, "anchorPointY", anchor)));
    // Missing flips read as false, so a flip set earlier is undone.
    widget->setFlipX(helper->getBooleanValue(options, "flipX", false));
    widget->setFlipY(helper->getBooleanValue(options, "flipY", false));
}

} // namespace extension
} // namespace tessera
