// Keeps the Mesa DRI driver mapped for the life of each test process.
//
// The driver is unloaded when the last GL display closes, before the leak
// check runs at exit; blocks it keeps for itself (its JIT state among them)
// then show up as leaks from an unknown module that no suppression can name.
// Loading it once more with RTLD_NODELETE keeps it resident, so its memory
// stays reachable and is judged like any other library's.
#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace {

struct KeepGLDriverLoaded {
    KeepGLDriverLoaded()
    {
        std::string folders;
        if (const char* env = std::getenv("LIBGL_DRIVERS_PATH"))
            folders = std::string(env) + ":";
        folders += "/usr/lib/x86_64-linux-gnu/dri:/usr/lib/aarch64-linux-gnu/dri:/usr/lib64/dri:/usr/lib/dri";
        size_t start = 0;
        while (start <= folders.size()) {
            const size_t end = folders.find(':', start);
            const std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!folder.empty()) {
                for (const char* driver : {"/swrast_dri.so", "/kms_swrast_dri.so"})
                    dlopen((folder + driver).c_str(), RTLD_LAZY | RTLD_NODELETE);
            }
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
};

const KeepGLDriverLoaded s_keepGLDriverLoaded;

} // namespace
