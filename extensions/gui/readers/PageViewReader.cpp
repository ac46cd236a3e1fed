/*
 * Hands a page view's options unchanged to the layout reader, which applies the common, layout and
 * colour keys; no further keys are read here.
 */
#include "gui/readers/PageViewReader.h"

namespace tessera {
namespace extension {

PageViewReader* PageViewReader::sharedReader()
{
    return sharedInstanceOf<PageViewReader>();
}

TSObject* PageViewReader::createInstance()
{
    return sharedReader();
}

void PageViewReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    LayoutReader::setPropsFromJsonDictionary(widget, options);
}

} // namespace extension
} // namespace tessera
