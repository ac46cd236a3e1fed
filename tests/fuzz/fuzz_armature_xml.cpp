// The XML armature reader: any bytes are read as an armature file (armatures,
// animations with poses expressed in their parent bones' key frames, skin
// textures), then every record is checked and the file unloaded.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Studio/Armature/utils/TSDataReaderHelper.h"
#include "fuzz_armature_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tessera::extension;
    const std::string text(reinterpret_cast<const char*>(data), size);
    _DataInfo info;
    info.filename = "fuzz/armature.xml";
    info.baseFilePath = "fuzz/";
    TSDataReaderHelper::sharedDataReaderHelper()->addDataFromXml(text.data(), text.size(), &info);
    armature_fuzz::checkAndUnload(info.filename);
    return 0;
}
