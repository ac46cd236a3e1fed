// Save-file reader: any bytes, taken as each file of a save of the state
// store (every place of its state, its records; as text or in the compact
// form, a gzip stream, inflated within the most a save file may hold) and
// as each file of the earlier layout (with a digest or without), restore
// without crashing into values inside their ranges; what is restored saves to a save that restores
// and saves to the very same content. The bytes as
// one enciphered text decipher to a text that enciphers and deciphers back,
// and every dictionary value among them deciphers as the board's entries do.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/TSAutoreleasePool.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "fuzz_scratch.h"
#include "platform/linux/TSFileUtilsLinux.h"
#include "state/SaveDataCipher.h"
#include "state/SaveFiles.h"
#include "state/SaveGenerations.h"
#include "state/SavedGame.h"
#include "state/VariableBank.h"

using namespace tessera;

namespace {

const char* const kRecords[] = {VariableBank::kLevelScoreFileName, VariableBank::kLevelStarFileName};

void check(bool condition)
{
    if (!condition)
        abort();
}

bool within(int value, int lowest, int highest)
{
    return value >= lowest && value <= highest;
}

/**
 * What a save of the store holds after the store saves itself: its state's
 * entries but the save's own number and the digests it names, then the
 * records' bytes.
 */
std::string savedContent(VariableBank& bank)
{
    check(bank.saveInfoToFile());
    const std::string save = SaveGenerations::folderOf(SaveGenerations::numbers().front());
    TSDictionary* state = decodeDictionary(SaveFiles::readSound(save + VariableBank::kVariableFileName));
    std::map<std::string, std::string> entries;
    for (TSDictElement* e = state->firstElement(); e; e = TSDictionary::nextElement(e))
        if (auto* text = dynamic_cast<TSString*>(e->getObject()))
            entries[e->getStringKey()] = text->getString();
    entries.erase("saveNumber");
    std::string all;
    for (const auto& [key, value] : entries)
        if (key.rfind("digest:", 0) != 0)
            all += key + '=' + value + '\n';
    for (const char* name : kRecords)
        all += fuzz::readFile(save + name) + '\0';
    return all;
}

/** A launch's read of the saves. */
void load(VariableBank& bank)
{
    SavedGame::forget();
    bank.resetInfoFromFile();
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

    // The bytes as each file of a save (every place of its state and its
    // records), and as each file of the earlier layout, with nothing else
    // to fall back on: what is read is the input's.
    for (const bool earlier : {false, true}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            std::filesystem::remove_all(entry.path(), ec);
        std::vector<std::string> names = {VariableBank::kVariableFileName, VariableBank::kLevelScoreFileName,
                                          VariableBank::kLevelStarFileName};
        std::string place = folder;
        if (!earlier) {
            place = SaveGenerations::folderOf(1);
            std::filesystem::create_directories(place, ec);
            names.push_back(std::string(VariableBank::kVariableFileName) + SaveGenerations::kCopySuffix);
            names.push_back(SaveGenerations::kManifestName);
        }
        for (const std::string& name : names)
            if (!fuzz::writeFile(place + name, data, size))
                return 0;
        VariableBank bank;
        load(bank);
        check(within(bank.getGameState(), kGameStateNone, kGameStateLevelEnd));
        check(within(bank.getGenerateRow(), 0, 10));
        check(within(bank.getColorTag(), kCellYellow, kCellNone));
        check(within(bank.getEffectType(), kEffectLevel1, kEffectNone));
        check(within(bank.getFromType(), kEnterNewGame, kEnterResume));
        check(within(bank.getLevel(), 0, VariableBank::kLevelLimit));
        check(within(bank.getMaxLevel(), 1, VariableBank::kLevelLimit));

        const std::string first = savedContent(bank);
        VariableBank again;
        load(again);
        check(savedContent(again) == first);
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
