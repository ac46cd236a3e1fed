// A stand-in fuzz target for the check of the replay's per-input limits: an
// input "spin" keeps the processor busy and "hog" takes memory, each up to a
// bound far past the limits the check sets, then gives up; any other input
// returns at once.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (input == "spin") {
        volatile uint64_t turns = 0;
        while (std::clock() < 20 * CLOCKS_PER_SEC)
            turns = turns + 1;
    } else if (input == "hog") {
        constexpr size_t kBlock = size_t(16) << 20;
        std::vector<void*> blocks;
        for (int i = 0; i < 64; ++i) { // 1 GiB at most
            void* block = std::malloc(kBlock);
            if (!block)
                break;
            std::memset(block, 1, kBlock);
            blocks.push_back(block);
        }
        for (void* block : blocks)
            std::free(block);
    }
    return 0;
}
