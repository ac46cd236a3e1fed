#!/bin/sh
# Writes the audio test files of this folder: pure sine tones encoded the way
# the game's sounds are (MP3 effects, AAC in MP4 for music, raw ADTS AAC), and
# one file that only pretends to be audio. Bit-exact flags keep reruns equal.
set -eu
cd "$(dirname "$0")"
ff="ffmpeg -nostdin -hide_banner -loglevel error -y -threads 1"
exact="-fflags +bitexact -flags:a +bitexact -map_metadata -1"

# 440 Hz, 0.5 s, mono, half scale: the effect the output tests measure.
$ff -f lavfi -i "aevalsrc=0.5*sin(2*PI*440*t):s=44100:d=0.5" \
    $exact -ac 1 -c:a libmp3lame -b:a 64k -id3v2_version 0 -f mp3 tone-440-500ms.mp3
# 330 Hz, 0.3 s, stereo: the music track the looping test measures.
$ff -f lavfi -i "aevalsrc=0.5*sin(2*PI*330*t)|0.5*sin(2*PI*330*t):s=44100:d=0.3" \
    $exact -c:a aac -b:a 96k -movflags +faststart -f mp4 tone-330-300ms.m4a
# 660 Hz, 0.2 s, mono, raw ADTS AAC.
$ff -f lavfi -i "aevalsrc=0.5*sin(2*PI*660*t):s=22050:d=0.2" \
    $exact -ac 1 -c:a aac -b:a 48k -f adts tone-660-200ms.aac
# Text under an audio file name.
printf 'not a sound, only text\n' > not-audio.mp3
