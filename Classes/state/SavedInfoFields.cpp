/*
 * Turns int, float and bool fields into strings in a dictionary and back, through writer and
 * reader overloads called with a key and a field. A reader failure clears m_ok, which nothing here
 * sets again, so one bad field marks the whole pass.
 */
#include "state/SavedInfoFields.h"

#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "state/GameUtilities.h"

using namespace tessera;

// The two unnamed ints stand where the reader takes its range; the value is written unchecked.
void SavedInfoWriter::operator()(const char* key, int value, int, int)
{
    m_out->setObject(TSString::createWithFormat("%d", value), key);
}

void SavedInfoWriter::operator()(const char* key, float value)
{
    // Keeps six decimals: 0.1234567 is stored as "0.123457".
    m_out->setObject(TSString::createWithFormat("%f", static_cast<double>(value)), key);
}

void SavedInfoWriter::operator()(const char* key, bool value)
{
    m_out->setObject(TSString::create(value ? "true" : "false"), key);
}

bool SavedInfoReader::text(const char* key, std::string& out) const
{
    // A null dictionary, an absent key and a non-string value all fail alike, leaving `out`
    // untouched.
    const auto* value = m_in ? dynamic_cast<const TSString*>(m_in->objectForKey(key)) : nullptr;
    if (!value)
        return false;
    out = value->getString();
    return true;
}

bool SavedInfoReader::readInt(const char* key, int lowest, int highest, int& value)
{
    std::string textValue;
    int read = 0;
    // Bounds are inclusive: with 0 to 5, "5" passes and "7" fails.
    if (!text(key, textValue) || !readIntText(textValue, read) || read < lowest || read > highest) {
        m_ok = false;
        return false;
    }
    value = read;
    return true;
}

void SavedInfoReader::operator()(const char* key, int& field, int lowest, int highest)
{
    int value = 0;
    // readInt comes first so that a bad value clears m_ok even when m_store is false.
    if (readInt(key, lowest, highest, value) && m_store)
        field = value;
}

void SavedInfoReader::operator()(const char* key, float& field)
{
    std::string value;
    float read = 0.0f;
    if (!text(key, value) || !readFloatText(value, read)) {
        m_ok = false;
        return;
    }
    if (m_store)
        field = read;
}

void SavedInfoReader::operator()(const char* key, bool& field)
{
    std::string value;
    bool read = false;
    if (!text(key, value) || !readBoolText(value, read)) {
        m_ok = false;
        return;
    }
    if (m_store)
        field = read;
}
