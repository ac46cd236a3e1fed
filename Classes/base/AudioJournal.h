#ifndef TESSERA_STARS_COMMON_AUDIOJOURNAL_H
#define TESSERA_STARS_COMMON_AUDIOJOURNAL_H

#include "audio/LinuxAudioEngine.h"
#include "base/Journal.h"

/**
 * The sound's trace in the program's journal: every call the audio engine
 * takes becomes a line of service "audio", its fields written as the journal
 * writes texts, flags and numbers.
 */
class AudioJournal {
public:
    /** The journal's field for one field of an audio event. */
    static Journal::Field field(const TesseraAudio::AudioEventField& field);
    /** The sink writing each audio event as a line of the program's journal. */
    static TesseraAudio::AudioEventSink sink();
    /** Makes the audio engine write to the journal from now on; before any sound is made. */
    static void install();
};

#endif
