#include "state/SavedGame.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "base/Journal.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "files/TSFileUtils.h"
#include "state/GameUtilities.h"
#include "state/SaveDataCipher.h"
#include "state/SaveFiles.h"
#include "state/SaveGenerations.h"
#include "state/VariableBank.h"

using namespace tessera;

namespace {

const char kNumberKey[] = "number";
const char kGameKey[] = "game";
/** The state names each other file of its save with its digest under this prefix and the file's name. */
const char kDigestPrefix[] = "digest:";
const char kBackupSuffix[] = ".bak";

/** The save files of the records, the board and the flying scores. */
const char* const kRecordNames[] = {VariableBank::kLevelScoreFileName, VariableBank::kLevelStarFileName};
const char* const kBoardSideNames[] = {SaveFiles::kBoardFileName, SaveFiles::kFlyingScoresFileName};

bool isRecord(const std::string& name)
{
    return name == VariableBank::kLevelScoreFileName || name == VariableBank::kLevelStarFileName;
}

bool isBoardSide(const std::string& name)
{
    return name == SaveFiles::kBoardFileName || name == SaveFiles::kFlyingScoresFileName;
}

std::string writable()
{
    return TSFileUtils::sharedFileUtils()->getWritablePath();
}

/**
 * Where a save is and what its state says of it. Numbers from 1 are the
 * folders of the saves; 0 and -1 the earlier layout's save and its backup,
 * whose files of a board are chosen by their stamp.
 */
struct Place {
    int number = 0;
    /** Of a folder: where it is (ending with '/'). */
    std::string folder;
    /** The game the state is of. */
    std::string game;
    /** Of a folder: the digest the state names for each other file. */
    std::map<std::string, std::string> digests;
    /** Of the earlier layout: the save number the state holds, which its board's stamp carries. */
    int stampNumber = 0;

    bool earlier() const { return number <= 0; }
};

/** The save the game stands on: the one this program chose or wrote last. */
struct Standing {
    bool known = false;
    Place place;
    /** Whether it is whole: only then does the game hold its board and flying scores. */
    bool whole = false;
    /** When it is not whole: the newest whole save before it (0: none), which is kept beside it. */
    int wholeBefore = 0;
    /** The numbers of the saves proven in the folder of the saves, newest first. */
    std::vector<int> proven;
    /** The highest number of a folder holding a file of a save, proven or not: the next save goes above it. */
    int highest = 0;
};

/** A board-side file of the game in progress as the game holds it in memory. */
struct HeldFile {
    /** What it holds: stamped, without a digest entry. */
    std::shared_ptr<TSDictionary> file;
    /** Its stored form, made at its first write and kept for the next (the same content gives the same bytes). */
    SaveFiles::Stored stored;
};

/**
 * The board and the flying scores of the game in progress, as the game
 * holds them across the main menu: those of the save it went on from, then
 * those the play scene gave each save, whatever that save did.
 */
struct HeldGame {
    bool known = false;
    /** The game they are of. */
    std::string game;
    /** By name; a file not held was not there (the flying scores of a save from before them). */
    std::map<std::string, HeldFile> files;
};

/** What the game holds of its saves, for one writable folder. */
struct Memory {
    std::string writable;
    Standing standing;
    HeldGame held;
};

Memory& memory()
{
    // Lives until the process ends.
    static Memory* s_memory = new Memory();
    if (s_memory->writable != writable()) {
        *s_memory = Memory();
        s_memory->writable = writable();
    }
    return *s_memory;
}

Standing& standing()
{
    return memory().standing;
}

HeldGame& held()
{
    return memory().held;
}

/** The file, retained for as long as the game holds it. */
std::shared_ptr<TSDictionary> retained(TSDictionary* file)
{
    file->retain();
    return std::shared_ptr<TSDictionary>(file, [](TSDictionary* held) { held->release(); });
}

/** From now on the game holds `file` as its board-side file `name` of the game `game`. */
void hold(const std::string& game, const std::string& name, TSDictionary* file)
{
    HeldGame& now = held();
    if (!now.known || now.game != game) {
        now = HeldGame();
        now.known = true;
        now.game = game;
    }
    now.files[name] = HeldFile{retained(file), SaveFiles::Stored()};
}

/** How fileOf found a file. */
struct Finding {
    bool absent = false;
    bool damaged = false;
};

/** How the parts of a save read. */
struct PartsReading {
    bool whole = true;
    std::vector<std::string> damaged;
};

/** A save read on the way to the choice. */
struct Candidate {
    Place place;
    /** The state's places: the name (as the journal gives it) and the path. */
    std::vector<std::pair<std::string, std::string>> holders;
    bool stateRead = false;
    /** The deciphered state, sound; null when no place of it is. */
    TSDictionary* properties = nullptr;
    /** The state read into a store of its own (for the parts' parse). */
    std::shared_ptr<VariableBank> state;
    /** Which place it came from: "file", "copy", "manifest" or "backup". */
    std::string holder;
    bool checked = false;
    bool whole = false;
    /** The files found damaged: the state's places first, then the others. */
    std::vector<std::string> damagedStates;
    std::vector<std::string> damagedFiles;
    /** The files of the save read so far, by name (autoreleased), with how they were found. */
    std::map<std::string, std::pair<TSDictionary*, Finding>> files;
    /** Whether its board-side parts were read as Continue reads them; those that read so, by name. */
    bool partsRead = false;
    PartsReading parts;
    std::map<std::string, TSDictionary*> partsTaken;
};

/** The names as the journal gives the state's places. */
const char* placeWord(size_t index, bool earlier)
{
    static const char* const kFolder[] = {"file", "copy", "manifest"};
    static const char* const kEarlier[] = {"file", "copy"};
    return earlier ? kEarlier[index] : kFolder[index];
}

/** The save in `folder` (ending with '/') named by `number`, its state not read yet. */
Candidate candidateAt(const std::string& folder, int number)
{
    Candidate candidate;
    candidate.place.number = number;
    candidate.place.folder = folder;
    for (const std::string& name : SaveGenerations::stateNames(VariableBank::kVariableFileName))
        candidate.holders.emplace_back(name, folder + name);
    return candidate;
}

/** Whether any file of a save stands in the candidate's folder (SavedGame::holdsSaveFile). */
bool holdsSaveFile(const Candidate& candidate)
{
    return SavedGame::holdsSaveFile(candidate.place.folder);
}

/**
 * The saves there are, newest first: the numbered folders holding a file
 * of a save, then the earlier layout's save and its backup. The names of
 * what else stands in the folder of the saves go to `others` when given.
 */
std::vector<Candidate> candidates(std::vector<std::string>* others = nullptr)
{
    std::vector<Candidate> list;
    for (int number : SaveGenerations::numbers()) {
        Candidate candidate = candidateAt(SaveGenerations::folderOf(number), number);
        if (holdsSaveFile(candidate))
            list.push_back(std::move(candidate));
        else if (others)
            others->push_back(std::to_string(number));
    }
    if (others)
        for (const std::string& name : SaveGenerations::otherNames())
            others->push_back(name);
    const std::string root = writable();
    const std::string state = VariableBank::kVariableFileName;
    const std::string copy = state + SaveGenerations::kCopySuffix;
    if (SaveFiles::present(root + state) || SaveFiles::present(root + copy)) {
        Candidate candidate;
        candidate.place.number = 0;
        candidate.holders = {{state, root + state}, {copy, root + copy}};
        list.push_back(std::move(candidate));
    }
    if (SaveFiles::present(root + state + kBackupSuffix)) {
        Candidate candidate;
        candidate.place.number = -1;
        candidate.holders = {{state + kBackupSuffix, root + state + kBackupSuffix}};
        list.push_back(std::move(candidate));
    }
    return list;
}

/** The places of the state of the save at `place` (see candidates). */
std::vector<std::pair<std::string, std::string>> holdersOf(const Place& place)
{
    for (Candidate& candidate : candidates())
        if (candidate.place.number == place.number)
            return candidate.holders;
    return {};
}

/** The number a deciphered state holds; -1 when none reads. */
int numberIn(TSDictionary* properties)
{
    const auto* text = dynamic_cast<const TSString*>(properties->objectForKey("saveNumber"));
    int number = -1;
    if (!text || !readIntText(text->getString(), number) || number < 0)
        return -1;
    return number;
}

/** The deciphered state at path when it is sound (with `needsDigest`, it must carry its digest); null when not. */
TSDictionary* soundStateAt(const std::string& path, bool needsDigest)
{
    std::string digest;
    TSDictionary* file = SaveFiles::readSound(path, &digest);
    TSDictionary* properties = file && (!needsDigest || !digest.empty()) ? decodeDictionary(file) : nullptr;
    return properties && VariableBank::isSoundState(properties) ? properties : nullptr;
}

/**
 * The save number the earlier layout's backup of the state holds when it
 * is sound; -1 when it is not. A copy of the state that fell behind it (a
 * write of the copy that failed) is an older save, not the state.
 */
int earlierBackupNumber()
{
    TSDictionary* backup = soundStateAt(writable() + VariableBank::kVariableFileName + kBackupSuffix, false);
    return backup ? numberIn(backup) : -1;
}

/** Reads the state of the candidate: the first of its places that is sound and of its save. */
void readState(Candidate& candidate)
{
    if (candidate.stateRead)
        return;
    candidate.stateRead = true;
    const bool earlier = candidate.place.earlier();
    for (size_t i = 0; i < candidate.holders.size(); ++i) {
        const auto& [name, path] = candidate.holders[i];
        // The earlier layout had no copy at first: a missing one is no damage.
        if (!SaveFiles::present(path) && earlier)
            continue;
        // A save's files always carry their digest; the earlier layout's may not.
        TSDictionary* properties = soundStateAt(path, !earlier);
        const bool stale = properties && earlier && candidate.place.number == 0 && i > 0 &&
                           numberIn(properties) < earlierBackupNumber();
        const bool sound = properties && !stale && (earlier || numberIn(properties) == candidate.place.number);
        if (!sound) {
            candidate.damagedStates.push_back(name);
            continue;
        }
        candidate.properties = properties;
        candidate.holder = candidate.place.number < 0 ? "backup" : placeWord(i, earlier);
        candidate.state = std::make_shared<VariableBank>();
        candidate.state->restoreProperties(properties);
        candidate.place.game = candidate.state->getGameIdentity();
        candidate.place.stampNumber = candidate.state->getSaveNumber();
        if (!earlier) {
            for (TSDictElement* element = properties->firstElement(); element;
                 element = TSDictionary::nextElement(element)) {
                const std::string key = element->getStringKey();
                const auto* digest = dynamic_cast<const TSString*>(element->getObject());
                // Only the files a save holds: no other name leads out of its folder.
                const std::string name = key.compare(0, sizeof kDigestPrefix - 1, kDigestPrefix) == 0
                                             ? key.substr(sizeof kDigestPrefix - 1)
                                             : std::string();
                if (digest && (isRecord(name) || isBoardSide(name)))
                    candidate.place.digests[name] = digest->getString();
            }
        }
        return;
    }
}

/**
 * The file `name` of the save at `place` (autoreleased, without its digest
 * entry): of a folder, the one whose digest the state names; of the earlier
 * layout, the records from the save's own file (its backup's for -1) and a
 * board-side file, the file or its backup, from the one whose stamp names
 * the state's number (another number is another save) and game.
 */
TSDictionary* fileOf(const Place& place, const std::string& name, Finding& finding)
{
    finding = Finding();
    if (!place.earlier()) {
        const auto named = place.digests.find(name);
        if (named == place.digests.end()) {
            finding.absent = true;
            return nullptr;
        }
        std::string digest;
        TSDictionary* file = SaveFiles::readSound(place.folder + name, &digest);
        if (file && digest == named->second)
            return file;
        finding.damaged = true;
        return nullptr;
    }
    const std::string root = writable() + name;
    const bool record = isRecord(name);
    std::vector<std::string> paths;
    if (record)
        paths.push_back(place.number < 0 ? root + kBackupSuffix : root);
    else
        paths = {root, root + kBackupSuffix};
    finding.absent = true;
    for (const std::string& path : paths) {
        if (!SaveFiles::present(path))
            continue;
        finding.absent = false;
        TSDictionary* file = SaveFiles::readSound(path);
        if (!file) {
            finding.damaged = finding.damaged || path == root;
            continue;
        }
        if (record)
            return file;
        const SavedGame::Stamp stamp = SavedGame::stampOf(file);
        if (stamp.number == place.stampNumber && stamp.game == place.game)
            return file;
        // Another number is another save; a stamp that does not read, or
        // another game under this number, is damage.
        if (stamp.number < 0 || stamp.number == place.stampNumber)
            finding.damaged = finding.damaged || path == root;
    }
    return nullptr;
}

/** Where the parts of a save come from: the file of a name (null when not there, as `finding` tells). */
using PartSource = std::function<TSDictionary*(const std::string& name, Finding& finding)>;

/**
 * Reads every part from `source` for the state `state` (all of them, so
 * that every damage is found); the files taken go to `taken` when given.
 */
PartsReading readParts(const std::vector<SavedGame::Part>& parts, const PartSource& source,
                       const VariableBank& state, std::map<std::string, TSDictionary*>* taken = nullptr)
{
    PartsReading reading;
    for (const SavedGame::Part& part : parts) {
        Finding finding;
        TSDictionary* file = source(part.name, finding);
        if (!file) {
            if (finding.damaged)
                reading.damaged.push_back(part.name);
            reading.whole = reading.whole && finding.absent && part.mayBeAbsent;
            continue;
        }
        // A board written again into a later save keeps the number of the
        // save that wrote it first: only its game must be the state's.
        const SavedGame::Stamp stamp = SavedGame::stampOf(file);
        if (stamp.number < 0 || stamp.game != state.getGameIdentity() ||
            part.parse(file, state) != SavedGame::Verdict::kTake) {
            reading.damaged.push_back(part.name);
            reading.whole = false;
        } else if (taken) {
            (*taken)[part.name] = file;
        }
    }
    return reading;
}

/** How the play scene reads the board-side parts; empty: their stamps alone are read. */
std::function<std::vector<SavedGame::Part>()>& judgedParts()
{
    static std::function<std::vector<SavedGame::Part>()> s_parts;
    return s_parts;
}

/** The board-side parts as every judgement of a save reads them (see SavedGame::setJudgedParts). */
std::vector<SavedGame::Part> partsToJudge()
{
    if (judgedParts())
        return judgedParts()();
    auto any = [](TSDictionary*, const VariableBank&) { return SavedGame::Verdict::kTake; };
    return {{SaveFiles::kBoardFileName, any}, {SaveFiles::kFlyingScoresFileName, any, true}};
}

/** The file `name` of the candidate's save, read once. */
TSDictionary* partOf(Candidate& candidate, const std::string& name, Finding& finding)
{
    auto read = candidate.files.find(name);
    if (read == candidate.files.end()) {
        TSDictionary* file = fileOf(candidate.place, name, finding);
        read = candidate.files.emplace(name, std::make_pair(file, finding)).first;
    }
    finding = read->second.second;
    return read->second.first;
}

/** Reads the board-side parts of the candidate's save (its state read) as every judgement reads them, once. */
const PartsReading& readPartsOf(Candidate& candidate)
{
    if (!candidate.partsRead) {
        candidate.partsRead = true;
        auto source = [&candidate](const std::string& name, Finding& finding) {
            return partOf(candidate, name, finding);
        };
        candidate.parts = readParts(partsToJudge(), source, *candidate.state, &candidate.partsTaken);
    }
    return candidate.parts;
}

/** Reads the parts the game holds for the shared store, when they are of its game; else none is whole. */
PartsReading readHeld(const std::vector<SavedGame::Part>& parts)
{
    const VariableBank& state = *VariableBank::sharedVariableBank();
    if (!held().known || held().game != state.getGameIdentity())
        return PartsReading{false, {}};
    auto source = [](const std::string& name, Finding& finding) -> TSDictionary* {
        finding = Finding();
        const auto file = held().files.find(name);
        finding.absent = file == held().files.end();
        return finding.absent ? nullptr : file->second.file.get();
    };
    return readParts(parts, source, state);
}

void journalParts(const PartsReading& reading, int number, const char* recovered)
{
    for (const std::string& name : reading.damaged)
        SaveFiles::journalDamaged(name, number, recovered);
}

/** Checks whether the candidate (its state read) is whole; the damaged files are noted. */
void checkWhole(Candidate& candidate)
{
    if (candidate.checked)
        return;
    candidate.checked = true;
    readState(candidate);
    if (!candidate.properties)
        return;
    bool whole = true;
    const Place& place = candidate.place;
    if (!place.earlier()) {
        // The records are not the game's: they come from the newest save in which they are sound.
        for (const auto& [name, digest] : place.digests) {
            Finding finding;
            if (!isRecord(name) && !partOf(candidate, name, finding)) {
                candidate.damagedFiles.push_back(name);
                whole = false;
            }
        }
    }
    // A game in progress past its intro: its board and flying scores, read
    // as Continue reads them (the flying scores may be absent: a save from
    // before them, nothing was flying).
    if (whole && candidate.state->needsBoard()) {
        const PartsReading& reading = readPartsOf(candidate);
        for (const std::string& name : reading.damaged)
            candidate.damagedFiles.push_back(name);
        whole = reading.whole;
    }
    candidate.whole = whole;
}

/**
 * The game holds the board-side files of the save it goes on from (whole,
 * of its game) that read as Continue reads them.
 */
void holdPartsOf(Candidate& candidate)
{
    readPartsOf(candidate);
    held() = HeldGame();
    held().known = true;
    held().game = candidate.place.game;
    for (const auto& [name, file] : candidate.partsTaken)
        hold(candidate.place.game, name, file);
}

/** The game a file of the board side of the save tells of, when one of them reads; empty when none does. */
std::string boardSideGame(const Candidate& candidate)
{
    const std::string root = candidate.place.earlier() ? writable() : candidate.place.folder;
    for (const char* name : kBoardSideNames)
        if (TSDictionary* file = SaveFiles::readSound(root + name))
            if (!SavedGame::stampOf(file).game.empty())
                return SavedGame::stampOf(file).game;
    return std::string();
}

/**
 * The records from the newest save in which they are sound (autoreleased,
 * deciphered); null when none is. The damaged ones on the way are journaled.
 */
TSDictionary* newestRecords(std::vector<Candidate>& list, const char* name)
{
    std::vector<const Candidate*> damaged;
    TSDictionary* found = nullptr;
    for (Candidate& candidate : list) {
        readState(candidate);
        Finding finding;
        TSDictionary* file = nullptr;
        if (candidate.properties || candidate.place.earlier()) {
            file = fileOf(candidate.place, name, finding);
        } else if (!candidate.damagedStates.empty()) {
            // The state of the save is damaged: its records as they stand, sound by their own digest.
            file = SaveFiles::readSound(candidate.place.folder + name);
            finding.damaged = !file && SaveFiles::present(candidate.place.folder + name);
        }
        if (file) {
            found = decodeDictionary(file);
            break;
        }
        if (finding.damaged)
            damaged.push_back(&candidate);
    }
    for (const Candidate* candidate : damaged)
        SaveFiles::journalDamaged(name, candidate->place.number, found ? "backup" : "defaults");
    return found;
}

/** Takes the readable values of the newest state place that reads, when none is sound; false when none reads. */
bool takeReadableValues(std::vector<Candidate>& list, VariableBank& bank)
{
    for (Candidate& candidate : list) {
        for (const auto& [name, path] : candidate.holders) {
            TSDictionary* file = SaveFiles::readAsItStands(path);
            TSDictionary* readable = file ? decodeDictionary(file) : nullptr;
            if (!readable || !VariableBank::holdsSavedKeys(readable))
                continue;
            const std::string keys = bank.restoreProperties(readable);
            for (Candidate& other : list)
                for (const std::string& damaged : other.damagedStates)
                    if (&other != &candidate || damaged != name)
                        SaveFiles::journalDamaged(damaged, other.place.number, "defaults");
            SaveFiles::journalDamaged(name, candidate.place.number, "readable_values", keys);
            return true;
        }
    }
    return false;
}

void journalLoaded(const Candidate& chosen, bool whole)
{
    Journal::sharedJournal()->write(
        "game", "save_loaded", {{"generation", chosen.place.number}, {"state", chosen.holder}, {"whole", whole}});
}

/** Reads the state again from the save the game stands on; false, nothing changed, when none of its places is sound. */
bool reload(VariableBank& bank, const Standing& on)
{
    Candidate candidate;
    candidate.place = on.place;
    candidate.holders = holdersOf(on.place);
    readState(candidate);
    for (const std::string& name : candidate.damagedStates)
        SaveFiles::journalDamaged(name, on.place.number, candidate.properties ? candidate.holder : "memory");
    if (!candidate.properties)
        return false;
    bank.restoreProperties(candidate.properties);
    TSDictionary* records[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i) {
        Finding finding;
        if (TSDictionary* file = fileOf(on.place, kRecordNames[i], finding))
            records[i] = decodeDictionary(file);
    }
    if (records[0] && records[1])
        bank.setRecords(records[0], records[1]);
    return true;
}

/** Removes the earlier layout's files: its five files, the state's copy, the backups and what was set aside. */
void removeEarlierLayout()
{
    const std::string root = writable();
    const std::vector<std::string> names = {VariableBank::kVariableFileName, VariableBank::kLevelScoreFileName,
                                            VariableBank::kLevelStarFileName, SaveFiles::kBoardFileName,
                                            SaveFiles::kFlyingScoresFileName};
    for (const std::string& name : names)
        for (const char* suffix : {"", ".copy", ".bak", ".damaged", ".copy.damaged"})
            if (SaveFiles::isRegularFile(root + name + suffix))
                unlink((root + name + suffix).c_str());
}

/** The highest number of a folder of the list (a folder holding a file of a save); 0 when none. */
int highestIn(const std::vector<Candidate>& list)
{
    return list.empty() || list.front().place.earlier() ? 0 : list.front().place.number;
}

/** The numbers of the saves of the list proven: of a folder, their state sound and naming its own number. */
std::vector<int> provenIn(std::vector<Candidate>& list)
{
    std::vector<int> proven;
    for (Candidate& candidate : list) {
        readState(candidate);
        if (!candidate.place.earlier() && candidate.properties)
            proven.push_back(candidate.place.number);
    }
    return proven;
}

/** Journals once what stands in the folder of the saves and is no save: "game save_ignored file=saves/<name>". */
void journalIgnored(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        Journal::sharedJournal()->write("game", "save_ignored",
                                        {{"file", std::string(SaveGenerations::kFolderName) + name}});
}

/**
 * Writes into the save the board-side files the game holds of the game
 * `game`: what the play scene gave last, or what the save the game went on
 * from held. Each is stored once and its bytes written again by the saves
 * after it, while it stays what the game holds.
 */
void writeHeld(SaveGenerations::Commit& commit, const std::string& game)
{
    HeldGame& now = held();
    if (!now.known || now.game != game)
        return;
    for (auto& [name, file] : now.files)
        commit.write(name, file.file.get(), file.stored);
}

} // namespace

namespace SavedGame {

void stamp(TSDictionary* file, int number, const std::string& game)
{
    TSDictionary* stamp = TSDictionary::create();
    stamp->setObject(TSString::createWithFormat("%d", number), kNumberKey);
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

bool save(VariableBank& bank, TSDictionary* board, TSDictionary* scores)
{
    Standing& on = standing();
    // The saves proven are known to a game that stands on one (its launch
    // judged them, its saves since replaced them); else they are judged now.
    std::vector<Candidate> there;
    if (!on.known)
        there = candidates();
    const std::vector<int> proven = on.known ? on.proven : provenIn(there);
    // Above every save, and every folder of a save whose state is damaged:
    // a new save is never listed below one (which stays, not proven).
    SaveGenerations::Commit commit(on.known ? on.highest : highestIn(there));
    const int number = commit.number();
    const std::string game = bank.getGameIdentity();
    // What the play scene gives is what the game holds from now on,
    // whatever becomes of this save: the saves after it write it again.
    TSDictionary* given[] = {board, scores};
    for (int i = 0; i < 2; ++i) {
        if (given[i]) {
            stamp(given[i], number, game);
            hold(game, kBoardSideNames[i], given[i]);
        }
    }
    // The board side of the game in progress; a game over keeps none.
    if (board || scores || bank.getIsPlayingGame())
        writeHeld(commit, game);
    commit.write(VariableBank::kLevelScoreFileName, encodeDictionary(bank.getLevelScoreRecords()));
    commit.write(VariableBank::kLevelStarFileName, encodeDictionary(bank.getLevelStarRecords()));
    bank.setSaveNumber(number);
    TSDictionary* properties = bank.savedProperties();
    for (const auto& [name, digest] : commit.digests())
        properties->setObject(TSString::create(digest), kDigestPrefix + name);
    commit.writeState(VariableBank::kVariableFileName, encodeDictionary(properties));
    // The save the game stands on stays as the backup, and beside it, while
    // it is not whole, the newest whole save before it. Without a save to
    // stand on, the newest proven one is judged so.
    std::vector<int> kept = {on.place.number, on.wholeBefore};
    int wholeBefore = on.whole ? on.place.number : on.wholeBefore;
    if (!on.known) {
        kept.clear();
        wholeBefore = 0;
        for (Candidate& candidate : there) {
            checkWhole(candidate);
            if (candidate.place.earlier() || !candidate.properties)
                continue;
            if (kept.empty() || candidate.whole)
                kept.push_back(candidate.place.number);
            if (candidate.whole) {
                wholeBefore = candidate.place.number;
                break;
            }
        }
    }
    std::vector<int> removed;
    std::vector<int> staying;
    for (const int save : proven)
        (std::find(kept.begin(), kept.end(), save) != kept.end() ? staying : removed).push_back(save);
    const bool saved = !commit.failed() && commit.finish(removed);
    if (saved) {
        if (on.known && !on.place.earlier())
            removeEarlierLayout();
        Standing now;
        now.known = true;
        now.place.number = number;
        now.place.folder = SaveGenerations::folderOf(number);
        now.place.game = game;
        now.place.digests = commit.digests();
        now.whole = !bank.needsBoard() || now.place.digests.count(SaveFiles::kBoardFileName);
        now.wholeBefore = now.whole ? 0 : wholeBefore;
        now.proven = {number};
        now.proven.insert(now.proven.end(), staying.begin(), staying.end());
        now.highest = number;
        on = now;
    }
    SaveFiles::setLastSaveSucceeded(saved);
    return saved;
}

void load(VariableBank& bank)
{
    Standing& on = standing();
    if (on.known) {
        reload(bank, on);
        return;
    }
    std::vector<std::string> others;
    std::vector<Candidate> list = candidates(&others);
    journalIgnored(others);
    if (list.empty()) {
        // No save yet: the defaults stay and the records start empty.
        bank.setRecords(nullptr, nullptr);
        return;
    }
    Candidate* newest = nullptr; // the newest save whose state is sound
    Candidate* whole = nullptr;  // the newest whole one
    for (Candidate& candidate : list) {
        checkWhole(candidate);
        if (!candidate.properties)
            continue;
        if (!newest)
            newest = &candidate;
        if (candidate.whole) {
            whole = &candidate;
            break;
        }
    }
    if (!newest) {
        // No state is sound: the values that read of the newest one, the defaults for the rest.
        if (!takeReadableValues(list, bank))
            for (const Candidate& candidate : list)
                for (const std::string& name : candidate.damagedStates)
                    SaveFiles::journalDamaged(name, candidate.place.number, "defaults");
        bank.setRecords(newestRecords(list, VariableBank::kLevelScoreFileName),
                        newestRecords(list, VariableBank::kLevelStarFileName));
        return;
    }
    Candidate* chosen = newest;
    if (!newest->whole && whole && whole->place.game == newest->place.game)
        chosen = whole;
    // A newer save (its state damaged) of another game: the chosen one's game was given up.
    bool givenUp = false;
    for (Candidate& candidate : list) {
        if (&candidate == newest)
            break;
        const std::string game = boardSideGame(candidate);
        givenUp = givenUp || (!game.empty() && game != chosen->place.game);
    }

    bank.restoreProperties(newest->properties);
    if (chosen != newest)
        bank.goBackTo(chosen->properties);
    if (givenUp)
        bank.setIsPlayingGame(false);

    // What was found damaged on the way to the choice.
    for (Candidate& candidate : list) {
        const bool isChosen = &candidate == chosen;
        for (const std::string& name : candidate.damagedStates)
            SaveFiles::journalDamaged(name, candidate.place.number, isChosen ? chosen->holder : "backup");
        for (const std::string& name : candidate.damagedFiles)
            SaveFiles::journalDamaged(name, candidate.place.number, isChosen ? "defaults" : "backup");
        if (isChosen)
            break;
    }
    bank.setRecords(newestRecords(list, VariableBank::kLevelScoreFileName),
                    newestRecords(list, VariableBank::kLevelStarFileName));

    on.known = true;
    on.place = chosen->place;
    on.whole = chosen->whole && !givenUp;
    on.wholeBefore = !on.whole && whole ? whole->place.number : 0;
    on.proven = provenIn(list);
    on.highest = highestIn(list);
    held() = HeldGame();
    if (on.whole)
        holdPartsOf(*chosen);
    journalLoaded(*chosen, on.whole);
}

bool holdsSaveFile(const std::string& folder)
{
    for (const std::string& name : SaveGenerations::fileNames())
        if (SaveFiles::present(folder + name))
            return true;
    return false;
}

void setJudgedParts(std::function<std::vector<Part>()> parts)
{
    judgedParts() = std::move(parts);
}

Judgement judge(const std::string& folder, int number)
{
    Candidate candidate = candidateAt(folder, number);
    checkWhole(candidate);
    Judgement judgement;
    for (const auto& [name, path] : candidate.holders) {
        TSDictionary* properties = SaveFiles::present(path) ? soundStateAt(path, true) : nullptr;
        const bool sound = properties && numberIn(properties) == number;
        judgement.files.emplace_back(name, !SaveFiles::present(path) ? "missing" : sound ? "sound" : "damaged");
    }
    for (const auto& [name, digest] : candidate.place.digests) {
        Finding finding;
        const bool damaged = !fileOf(candidate.place, name, finding) ||
                             std::find(candidate.damagedFiles.begin(), candidate.damagedFiles.end(), name) !=
                                 candidate.damagedFiles.end();
        judgement.files.emplace_back(name, !SaveFiles::present(folder + name) ? "missing"
                                           : damaged                          ? "damaged"
                                                                              : "sound");
        judgement.digests[name] = digest;
    }
    judgement.state = candidate.properties ? candidate.holder : "none";
    judgement.whole = candidate.whole;
    return judgement;
}

void forget()
{
    memory() = Memory();
    SaveGenerations::forgetTakenNumbers();
}

bool restore(const std::vector<Part>& parts)
{
    const PartsReading reading = readHeld(parts);
    journalParts(reading, standing().place.number, "defaults");
    return reading.whole;
}

bool readPart(const Part& part, bool* damaged)
{
    const PartsReading reading = readHeld({part});
    if (damaged)
        *damaged = !reading.damaged.empty();
    else
        journalParts(reading, standing().place.number, "defaults");
    return reading.whole;
}

} // namespace SavedGame
