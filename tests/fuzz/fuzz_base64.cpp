// Base64 decoding: never writes past the documented buffer size, and both
// entry points agree.
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "files/base64.h"

using namespace tessera;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const unsigned int length = static_cast<unsigned int>(size);
    // Exactly the documented size, on the heap so that an overrun is caught.
    std::vector<unsigned char> buffer(static_cast<size_t>(length) * 3 / 4 + 1);
    unsigned int written = 0;
    const int errors = tsBase64DecodeInto(data, length, buffer.data(), &written);
    if (written > buffer.size() || (errors != 0 && errors != 1))
        abort();

    unsigned char* out = nullptr;
    const int decoded = tsBase64Decode(data, length, &out);
    if (errors) {
        if (out || decoded != 0)
            abort();
        return 0;
    }
    if (!out || decoded != static_cast<int>(written) || std::memcmp(out, buffer.data(), written) != 0)
        abort();
    delete[] out;
    return 0;
}
