// The JSON armature reader: any bytes are read as an armature file of any
// data version (armatures, animations, textures, sprite-sheet list), then
// every record is checked and the file unloaded.
#include <cstddef>
#include <cstdint>

#include "fuzz_armature_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return armature_fuzz::readCheckAndUnload(data, size, "armature.json",
                                             &tessera::extension::TSDataReaderHelper::addDataFromJson);
}
