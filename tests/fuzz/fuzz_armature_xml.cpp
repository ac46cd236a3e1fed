// The XML armature reader: any bytes are read as an armature file (armatures,
// animations with poses expressed in their parent bones' key frames, skin
// textures), then every record is checked and the file unloaded.
#include <cstddef>
#include <cstdint>

#include "fuzz_armature_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return armature_fuzz::readCheckAndUnload(data, size, "armature.xml",
                                             &tessera::extension::TSDataReaderHelper::addDataFromXml);
}
