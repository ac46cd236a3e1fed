#include "state/SavedGame.h"

#include <algorithm>

#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "state/GameUtilities.h"
#include "state/SaveDataCipher.h"
#include "state/VariableBank.h"

using namespace tessera;

namespace {

const char kNumberKey[] = "number";
const char kGameKey[] = "game";

/** The save that parts are read for: its number and game, and its state. */
struct Wanted {
    int number;
    std::string game;
    const VariableBank* state;
};

/** Whether the file is one of the wanted save (see SavedGame.h). */
SaveFiles::Verdict ofSave(TSDictionary* file, const Wanted& wanted)
{
    const SavedGame::Stamp stamp = SavedGame::stampOf(file);
    if (stamp.number < 0)
        return SaveFiles::Verdict::kDamaged;
    if (stamp.number != wanted.number)
        return SaveFiles::Verdict::kRefuse;
    return stamp.game == wanted.game ? SaveFiles::Verdict::kTake : SaveFiles::Verdict::kDamaged;
}

/** How one part was read. */
struct Reading {
    SaveFiles::Found found = SaveFiles::Found::kNone;
    bool damaged = false;
};

/** Reads the part of the wanted save into `reading`; false when it is not there. */
bool readOf(const SavedGame::Part& part, const Wanted& wanted, Reading& reading)
{
    reading.found = SaveFiles::Found::kNone;
    if (part.mayBeAbsent && !SaveFiles::exists(part.name))
        return true;
    auto check = [&part, &wanted](TSDictionary* file) {
        const SaveFiles::Verdict save = ofSave(file, wanted);
        return save == SaveFiles::Verdict::kTake ? part.parse(file, *wanted.state) : save;
    };
    SaveFiles::Damage damage;
    const bool read = SaveFiles::read(part.name, reading.found, check, &damage) != nullptr;
    reading.damaged = reading.damaged || damage.file;
    return read;
}

/** Reads every part of the wanted save (all of them, so that every damage is found); false when one is missing. */
bool readAll(const std::vector<SavedGame::Part>& parts, const Wanted& wanted, std::vector<Reading>& readings)
{
    bool whole = true;
    for (size_t i = 0; i < parts.size(); ++i)
        whole = readOf(parts[i], wanted, readings[i]) && whole;
    return whole;
}

/**
 * A part taken from its backup while a file of another save stands in its
 * place (one cut short before its state, or a newer one given up): the
 * backup takes the file's place again.
 */
void settle(const SavedGame::Part& part, SaveFiles::Found found)
{
    if (found == SaveFiles::Found::kBackup && SaveFiles::isThere(part.name))
        SaveFiles::putBackupInPlace(part.name);
}

/** The number of the save file `name` (or its backup); -1 when it has none. */
int numberIn(const char* name, bool backup)
{
    TSDictionary* file = SaveFiles::peek(name, backup);
    return file ? SavedGame::stampOf(file).number : -1;
}

} // namespace

namespace SavedGame {

void stamp(TSDictionary* file, int number)
{
    TSDictionary* stamp = TSDictionary::create();
    stamp->setObject(TSString::createWithFormat("%d", number), kNumberKey);
    const std::string game = VariableBank::sharedVariableBank()->getGameIdentity();
    if (!game.empty())
        stamp->setObject(TSString::create(game), kGameKey);
    file->setObject(encodeDictionary(stamp), kStampKey);
}

Stamp stampOf(TSDictionary* file)
{
    Stamp stamp;
    TSObject* entry = file->objectForKey(kStampKey);
    if (!entry) {
        stamp.number = 0;
        return stamp;
    }
    auto* saved = dynamic_cast<TSDictionary*>(entry);
    TSDictionary* plain = saved ? decodeDictionary(saved) : nullptr;
    const auto* number = plain ? dynamic_cast<const TSString*>(plain->objectForKey(kNumberKey)) : nullptr;
    if (!number || !readIntText(number->getString(), stamp.number) || stamp.number < 0) {
        stamp.number = -1;
        return stamp;
    }
    if (TSObject* game = plain->objectForKey(kGameKey)) {
        const auto* text = dynamic_cast<const TSString*>(game);
        if (!text || text->getString().empty()) {
            stamp.number = -1;
            return stamp;
        }
        stamp.game = text->getString();
    }
    return stamp;
}

From restore(const std::vector<Part>& parts)
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    std::vector<Reading> newer(parts.size());
    std::vector<Reading> older(parts.size());
    // The parts whose places the save chosen may settle: none for a save in its intro.
    const std::vector<Reading>* settled = &newer;
    From from = From::kNone;
    if (readAll(parts, {bank->getSaveNumber(), bank->getGameIdentity(), bank}, newer)) {
        from = From::kNewer;
    } else {
        // The previous save, whole and of the same game; a game given up for
        // a new one is not brought back.
        VariableBank previous;
        if (VariableBank::readPreviousSave(previous) && previous.getSaveNumber() != bank->getSaveNumber() &&
            previous.getGameIdentity() == bank->getGameIdentity()) {
            const bool intro = previous.getGameState() == kGameStateIntro;
            if (intro ||
                readAll(parts, {previous.getSaveNumber(), previous.getGameIdentity(), &previous}, older)) {
                int highest = std::max(bank->getSaveNumber(), previous.getSaveNumber());
                for (const Part& part : parts)
                    highest = std::max({highest, numberIn(part.name, false), numberIn(part.name, true)});
                bank->resetInfoFromBackup();
                bank->setSaveNumber(highest);
                settled = intro ? nullptr : &older;
                from = From::kPrevious;
            }
        }
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        if (from != From::kNone && settled)
            settle(parts[i], (*settled)[i].found);
        if (newer[i].damaged || older[i].damaged)
            SaveFiles::journalDamaged(parts[i].name, from != From::kNone ? "backup" : "defaults");
    }
    return from;
}

bool readPart(const Part& part, bool* damaged)
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    Reading reading;
    const bool read = readOf(part, {bank->getSaveNumber(), bank->getGameIdentity(), bank}, reading);
    if (read)
        settle(part, reading.found);
    if (damaged)
        *damaged = reading.damaged;
    else if (reading.damaged)
        SaveFiles::journalDamaged(part.name, read ? "backup" : "defaults");
    return read;
}

} // namespace SavedGame
