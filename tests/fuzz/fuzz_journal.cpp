// Journal lines: any bytes are read without crashing; a line that reads is
// written back to a line that reads the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/Journal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string line(reinterpret_cast<const char*>(data), size);
    Journal::Entry entry;
    if (!Journal::parseLine(line, entry))
        return 0;
    const std::string written = Journal::formatLine(entry.frame, entry.service, entry.event, entry.fields);
    if (written.find('\n') != std::string::npos)
        std::abort();
    Journal::Entry again;
    if (!Journal::parseLine(written, again) || again.frame != entry.frame || again.service != entry.service ||
        again.event != entry.event || again.fields != entry.fields)
        std::abort();
    return 0;
}
