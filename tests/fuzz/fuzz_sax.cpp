// SAX parser: events from arbitrary bytes are well formed: attribute arrays
// are null-terminated name/value pairs, starts and ends pair up by name, text
// lengths match their strings.
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "files/TSSAXParser.h"

using namespace tessera;

namespace {

class Checker : public TSSAXDelegator {
public:
    void startElement(void* ctx, const char* name, const char** atts) override
    {
        if (!name || !atts)
            abort();
        size_t count = 0;
        for (; atts[count]; ++count)
            (void)std::strlen(atts[count]);
        if (count % 2 != 0)
            abort();
        open.emplace_back(name);
    }
    void endElement(void* ctx, const char* name) override
    {
        if (open.empty() || open.back() != name)
            abort();
        open.pop_back();
    }
    void textHandler(void* ctx, const char* s, int len) override
    {
        if (!s || len < 0 || std::strlen(s) != static_cast<size_t>(len))
            abort();
    }

    std::vector<std::string> open;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SaxParser parser;
    Checker checker;
    parser.init("UTF-8");
    parser.setDelegator(&checker);
    if (!parser.parse(reinterpret_cast<const char*>(data), static_cast<unsigned int>(size)))
        abort();
    if (!checker.open.empty())
        abort();
    return 0;
}
