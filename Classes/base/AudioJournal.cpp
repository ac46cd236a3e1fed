/*
 * Turns audio engine events into lines of the shared journal. install() hands the engine the
 * callable made by sink(); from then on an event's fields pass one by one through field(), and the
 * finished list goes to Journal::write() in the order it came.
 */
#include "base/AudioJournal.h"

#include <vector>

using TesseraAudio::AudioEventField;

Journal::Field AudioJournal::field(const AudioEventField& field)
{
    switch (field.kind()) {
    case AudioEventField::Kind::Flag:
        return Journal::Field(field.key(), field.flag());
    case AudioEventField::Kind::Id:
        return Journal::Field(field.key(), field.id());
    case AudioEventField::Kind::Number:
        return Journal::Field(field.key(), field.number());
    case AudioEventField::Kind::Text:
        break;
    }
    return Journal::Field(field.key(), field.text());
}

TesseraAudio::AudioEventSink AudioJournal::sink()
{
    // Events come on the main thread only: one list of fields serves them all.
    return [lineFields = std::vector<Journal::Field>()](const char* event,
                                                        const std::vector<AudioEventField>& fields) mutable {
        // clear() keeps the vector's storage, so later events can reuse it.
        lineFields.clear();
        for (const AudioEventField& each : fields)
            lineFields.push_back(field(each));
        Journal::sharedJournal()->write("audio", event, lineFields.data(), lineFields.size());
    };
}

void AudioJournal::install()
{
    TesseraAudio::LinuxAudioEngine::shared()->setEventSink(sink());
}
