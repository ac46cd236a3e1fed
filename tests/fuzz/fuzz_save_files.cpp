// Save-file reader: any bytes, taken as each of the state store's three files
// (with a digest or without), restore without crashing into values inside
// their ranges; what is restored saves to files that restore and save to the
// very same bytes. The bytes as
// one enciphered text decipher to a text that enciphers and deciphers back,
// and every dictionary value among them deciphers as the board's entries do.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/TSAutoreleasePool.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "fuzz_scratch.h"
#include "platform/linux/TSFileUtilsLinux.h"
#include "state/SaveDataCipher.h"
#include "state/VariableBank.h"

using namespace tessera;

namespace {

const char* const kFiles[] = {VariableBank::kVariableFileName, VariableBank::kLevelScoreFileName,
                              VariableBank::kLevelStarFileName};

void check(bool condition)
{
    if (!condition)
        abort();
}

bool within(int value, int lowest, int highest)
{
    return value >= lowest && value <= highest;
}

/** The three files' bytes after the store saves itself. */
std::string savedBytes(VariableBank& bank, const std::string& folder)
{
    bank.saveInfoToFile();
    std::string all;
    for (const char* name : kFiles)
        all += fuzz::readFile(folder + name) + '\0';
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Every save syncs the files it writes: on a memory file system, where
    // there is one, that costs nothing.
    std::error_code ec;
    const std::string& folder =
        fuzz::scratchFolder("save_files", std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp");
    static const bool s_ready = [&] {
        TSFileUtilsLinux::setWritablePath(folder);
        return true;
    }();
    (void)s_ready;

    // The bytes as each file, with no copy or backup of an earlier input to
    // fall back on: what is read is the input's.
    for (const char* name : kFiles) {
        for (const char* suffix : {".copy", ".bak"})
            std::remove((folder + name + suffix).c_str());
        if (!fuzz::writeFile(folder + name, data, size))
            return 0;
    }
    {
        VariableBank bank;
        bank.resetInfoFromFile();
        check(within(bank.getGameState(), kGameStateNone, kGameStateLevelEnd));
        check(within(bank.getGenerateRow(), 0, 10));
        check(within(bank.getColorTag(), kCellYellow, kCellNone));
        check(within(bank.getEffectType(), kEffectLevel1, kEffectNone));
        check(within(bank.getFromType(), kEnterNewGame, kEnterResume));
        check(within(bank.getLevel(), 0, VariableBank::kLevelLimit));
        check(within(bank.getMaxLevel(), 1, VariableBank::kLevelLimit));

        const std::string first = savedBytes(bank, folder);
        VariableBank again;
        again.resetInfoFromFile();
        check(savedBytes(again, folder) == first);
    }

    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string plain = decodeString(text, kSaveDataKey);
    check(plain.find('\0') == std::string::npos);
    check(decodeString(encodeString(plain, kSaveDataKey), kSaveDataKey) == plain);

    fuzz::writeFile(folder + "nested.plist", data, size);
    if (TSDictionary* file = TSDictionary::createWithContentsOfFile((folder + "nested.plist").c_str())) {
        for (TSDictElement* e = file->firstElement(); e; e = TSDictionary::nextElement(e))
            if (auto* inner = dynamic_cast<TSDictionary*>(e->getObject()))
                check(decodeDictionary(inner)->count() <= inner->count());
        file->release();
    }
    AutoreleasePoolManager::sharedPoolManager()->pop();
    return 0;
}
