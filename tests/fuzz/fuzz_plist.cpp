// Property-list reader: any bytes read as a dictionary or an array without
// crashing; what reads as a dictionary writes back and reads back equal.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/TSArray.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "files/TSFileUtils.h"
#include "fuzz_scratch.h"

using namespace tessera;

namespace {

// Recurses through two property-list trees and compares strings by text and containers by size and
// content. The type of `a` picks the branch and `b` must cast to the same type, so a null or
// differently typed `b` gives false.
bool same(TSObject* a, TSObject* b)
{
    if (auto* sa = dynamic_cast<TSString*>(a)) {
        auto* sb = dynamic_cast<TSString*>(b);
        return sb && sa->getString() == sb->getString();
    }
    if (auto* aa = dynamic_cast<TSArray*>(a)) {
        auto* ab = dynamic_cast<TSArray*>(b);
        if (!ab || aa->count() != ab->count())
            return false;
        // Position counts: [x, y] against [y, x] already fails at index 0.
        for (unsigned i = 0; i < aa->count(); ++i)
            if (!same(aa->objectAtIndex(i), ab->objectAtIndex(i)))
                return false;
        return true;
    }
    if (auto* da = dynamic_cast<TSDictionary*>(a)) {
        auto* db = dynamic_cast<TSDictionary*>(b);
        if (!db || da->count() != db->count())
            return false;
        // Both dictionaries are walked in step, not looked up by key, so equal entries in another
        // order count as different. The count check above keeps `eb` from running out before `ea`.
        TSDictElement* eb = db->firstElement();
        for (TSDictElement* ea = da->firstElement(); ea; ea = TSDictionary::nextElement(ea)) {
            if (ea->getStringKey() != eb->getStringKey() || !same(ea->getObject(), eb->getObject()))
                return false;
            eb = TSDictionary::nextElement(eb);
        }
        return true;
    }
    // A null `a`, or an object of any other type, is unequal even to itself.
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input = fuzz::scratchFolder("plist") + "input.plist";
    const std::string output = fuzz::scratchFolder("plist") + "output.plist";
    if (!fuzz::writeFile(input, data, size))
        return 0;
    TSFileUtils* utils = TSFileUtils::sharedFileUtils();

    // The array read comes first so that it runs on every input, including those that are no
    // dictionary and return early below.
    TSArray* array = utils->createTSArrayWithContentsOfFile(input);
    if (!array)
        abort(); // never null
    array->release();

    TSDictionary* dict = utils->createTSDictionaryWithContentsOfFile(input);
    if (!dict)
        return 0;
    // Too deep a nesting is refused by the writer; anything written reads back equal.
    if (utils->writeToFile(dict, output)) {
        TSDictionary* back = utils->createTSDictionaryWithContentsOfFile(output);
        if (!back || !same(dict, back))
            abort();
        back->release();
    }
    // Released only here because `same` still reads `dict` after the round trip.
    dict->release();
    return 0;
}
