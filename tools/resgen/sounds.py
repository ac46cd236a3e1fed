"""Sound effects and the background music, synthesised from scratch.

Samples are computed in plain Python (fixed seeds, no clock), written as
16-bit WAV and encoded with ffmpeg using bit-exact flags and no metadata.
"""
import array
import math
import os
import random
import subprocess
import wave

SR = 44100
MUSIC_SR = 22050
TABLE_N = 4096
_SINE = [math.sin(2 * math.pi * i / TABLE_N) for i in range(TABLE_N)]


def note_hz(n):
    """MIDI note number to frequency."""
    return 440.0 * 2 ** ((n - 69) / 12.0)


class Buf:
    def __init__(self, seconds, sr=SR, loop=False):
        self.sr = sr
        self.n = int(round(seconds * sr))
        self.d = [0.0] * self.n
        self.loop = loop

    def _put(self, i, v):
        if self.loop:
            self.d[i % self.n] += v
        elif 0 <= i < self.n:
            self.d[i] += v

    def tone(self, t0, dur, f0, amp, f1=None, attack=0.005, release=None, harmonics=((1, 1.0),),
             vibrato=0.0, decay=None):
        """A tone gliding f0 -> f1 (exponentially), with an attack and an exponential or
        linear release.  decay: time constant of an exponential fade (seconds)."""
        sr = self.sr
        n = int(dur * sr)
        f1 = f0 if f1 is None else f1
        start = int(t0 * sr)
        release = dur * 0.3 if release is None else release
        phases = [0.0] * len(harmonics)
        tab = _SINE
        ratio = (f1 / f0) ** (1.0 / max(1, n))
        f = f0
        a_n = max(1, int(attack * sr))
        r_n = max(1, int(release * sr))
        dk = math.exp(-1.0 / (decay * sr)) if decay else 1.0
        env_d = 1.0
        for i in range(n):
            env = 1.0
            if i < a_n:
                env = i / a_n
            elif i > n - r_n:
                env = (n - i) / r_n
            env *= env_d
            env_d *= dk
            fv = f * (1.0 + vibrato * tab[int(i * 5.5 * TABLE_N / sr) % TABLE_N]) if vibrato else f
            s = 0.0
            for h, (mul, g) in enumerate(harmonics):
                p = phases[h] + fv * mul * TABLE_N / sr
                phases[h] = p
                s += g * tab[int(p) % TABLE_N]
            self._put(start + i, amp * env * s)
            f *= ratio

    def bell(self, t0, dur, f, amp):
        self.tone(t0, dur, f, amp, attack=0.002, release=dur * 0.2, decay=dur * 0.3,
                  harmonics=((1, 1.0), (2.0, 0.35), (3.01, 0.12), (4.2, 0.06)))

    def noise(self, t0, dur, amp, seed, cutoff0=4000.0, cutoff1=None, attack=0.002, decay=None,
              rising=False):
        sr = self.sr
        r = random.Random(seed)
        n = int(dur * sr)
        start = int(t0 * sr)
        cutoff1 = cutoff0 if cutoff1 is None else cutoff1
        y = 0.0
        a_n = max(1, int(attack * sr))
        dk = math.exp(-1.0 / (decay * sr)) if decay else 1.0
        env_d = 1.0
        for i in range(n):
            fc = cutoff0 + (cutoff1 - cutoff0) * i / n
            alpha = 1.0 - math.exp(-2 * math.pi * fc / sr)
            y += alpha * (r.uniform(-1.0, 1.0) - y)
            if rising:
                env = (i / n) ** 2 * min(1.0, (n - i) / (0.05 * sr))
            else:
                env = (i / a_n if i < a_n else 1.0) * env_d
                env_d *= dk
                if i > n - 64:
                    env *= (n - i) / 64.0
            self._put(start + i, amp * env * y)

    def samples16(self, gain=1.0):
        peak = max(1e-9, max(abs(v) for v in self.d))
        g = min(gain, 0.89 / peak)
        return array.array("h", (int(round(v * g * 32767)) for v in self.d))


def write_wav(path, samples, sr, channels=1):
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(sr)
        w.writeframes(samples.tobytes())


# ---------------------------------------------------------------------------
# effects
# ---------------------------------------------------------------------------
C5 = 72


def arpeggio(b, t0, notes, step, dur, amp):
    for i, n in enumerate(notes):
        b.bell(t0 + i * step, dur, note_hz(n), amp)


def effect(name):
    if name == "button_click":
        b = Buf(0.05)
        b.tone(0, 0.05, 1800, 0.6, f1=1200, attack=0.001, decay=0.012)
        b.noise(0, 0.01, 0.3, "click", 6000, decay=0.003)
    elif name == "select":
        b = Buf(0.12)
        b.tone(0, 0.12, 700, 0.6, f1=1150, attack=0.004, decay=0.05, harmonics=((1, 1.0), (2, 0.2)))
    elif name == "popsup":
        b = Buf(0.2)
        b.tone(0, 0.2, 280, 0.7, f1=950, attack=0.003, decay=0.07, harmonics=((1, 1.0), (2, 0.15)))
    elif name == "landing":
        b = Buf(0.08)
        b.tone(0, 0.08, 140, 0.8, f1=60, attack=0.002, decay=0.03)
        b.noise(0, 0.05, 0.25, "land", 900, decay=0.012)
    elif name == "changecolor":
        b = Buf(0.45)
        arpeggio(b, 0, [C5 + 12, C5 + 16, C5 + 19, C5 + 24, C5 + 28], 0.05, 0.2, 0.35)
        b.noise(0, 0.4, 0.08, "shimmer", 9000, 12000, rising=False, decay=0.15)
    elif name == "undo":
        b = Buf(0.3)
        b.noise(0, 0.3, 0.5, "whoosh", 500, 3000, rising=True)
        b.tone(0.02, 0.26, 900, 0.3, f1=300, attack=0.1, release=0.05)
    elif name == "bomb":
        b = Buf(0.6)
        b.noise(0, 0.6, 0.9, "boom", 1800, 200, attack=0.003, decay=0.16)
        b.tone(0, 0.5, 90, 0.8, f1=38, attack=0.003, decay=0.14)
    elif name == "targetclear":
        b = Buf(1.2)
        for i, n in enumerate((C5, C5 + 4, C5 + 7)):
            b.tone(i * 0.12, 0.12, note_hz(n), 0.35, attack=0.005, release=0.03,
                   harmonics=((1, 1.0), (2, 0.3), (3, 0.15)))
        for n in (C5 + 12, C5 + 7, C5 + 4):
            b.tone(0.36, 0.8, note_hz(n), 0.28, attack=0.01, release=0.4, vibrato=0.004,
                   harmonics=((1, 1.0), (2, 0.3), (3, 0.15)))
    elif name.startswith("effect"):
        lvl = int(name[-1])
        dur = (0.6, 0.9, 1.2, 1.6, 2.0)[lvl - 1]
        b = Buf(dur)
        scale = [0, 2, 4, 7, 9, 12, 14, 16, 19, 21, 24]
        count = 3 + lvl
        step = (dur * 0.55) / count
        notes = [C5 - 5 + lvl + scale[i % len(scale)] for i in range(count)]
        arpeggio(b, 0, notes, step, 0.35, 0.3)
        last = notes[-1]
        for n in (last, last - 5, last - 12):
            b.bell(count * step, dur - count * step, note_hz(n), 0.22)
    elif name.startswith("star"):
        k = int(name[-1])
        dur = (0.5, 0.75, 1.0)[k - 1]
        b = Buf(dur)
        for i in range(k):
            b.bell(i * 0.18, dur - i * 0.18, note_hz(C5 + 12 + (0, 4, 7)[i]), 0.4)
    elif name == "fail":
        b = Buf(1.5)
        for i, n in enumerate((C5 - 5, C5 - 6, C5 - 7)):
            b.tone(i * 0.3, 0.3, note_hz(n), 0.35, attack=0.01, release=0.08, vibrato=0.006,
                   harmonics=((1, 1.0), (3, 0.2), (5, 0.08)))
        b.tone(0.9, 0.6, note_hz(C5 - 8), 0.35, attack=0.01, release=0.4, vibrato=0.01,
               harmonics=((1, 1.0), (3, 0.2), (5, 0.08)))
    elif name == "newrecord":
        b = Buf(1.5)
        seq = [(0, C5 + 7), (0.1, C5 + 7), (0.2, C5 + 7), (0.32, C5 + 12)]
        for t, n in seq:
            b.tone(t, 0.1 if t < 0.3 else 0.3, note_hz(n), 0.33, attack=0.004, release=0.03,
                   harmonics=((1, 1.0), (2, 0.35), (3, 0.2)))
        for n in (C5 + 12, C5 + 16, C5 + 19, C5 + 24):
            b.bell(0.62, 0.88, note_hz(n), 0.2)
    elif name == "money_receive":
        b = Buf(0.5)
        b.bell(0, 0.2, note_hz(C5 + 23), 0.45)
        b.bell(0.08, 0.42, note_hz(C5 + 28), 0.45)
    elif name == "clearpop":
        b = Buf(0.15)
        b.tone(0, 0.15, 720, 0.8, f1=560, attack=0.001, decay=0.035, harmonics=((1, 1.0), (2, 0.25), (3, 0.08)))
        b.noise(0, 0.012, 0.25, "pop", 5000, decay=0.003)
    else:
        raise KeyError(name)
    return b.samples16()


# ---------------------------------------------------------------------------
# background music: 16 bars at 120 bpm = 32 s, rendered into a circular buffer
# so that tails wrap around and the loop is seamless
# ---------------------------------------------------------------------------

def music():
    beat = 0.5
    bars = 16
    b = Buf(bars * 4 * beat, MUSIC_SR, loop=True)
    prog = [(48, (60, 64, 67)), (45, (60, 64, 69)), (41, (60, 65, 69)), (43, (59, 62, 67))]
    r = random.Random("tessera-music")
    penta = [0, 2, 4, 7, 9]
    for bar in range(bars):
        root, chord = prog[bar % 4]
        t = bar * 4 * beat
        # bass: root on beats 1 and 3, fifth on the "and" of 2
        for bt, n in ((0, root), (1.5, root + 7), (2, root), (3.5, root + 12)):
            b.tone(t + bt * beat, beat * 0.9, note_hz(n), 0.28, attack=0.005, release=0.1, decay=0.35,
                   harmonics=((1, 1.0), (2, 0.25)))
        # soft pad
        for n in chord:
            b.tone(t, 4 * beat, note_hz(n), 0.07, attack=0.3, release=0.6, vibrato=0.002,
                   harmonics=((1, 1.0), (2, 0.1)))
        # melody: pentatonic bells, two phrases that answer each other
        if bar % 8 < 7:
            for step in range(8):
                if r.random() < (0.55 if step % 2 == 0 else 0.25):
                    deg = penta[r.randrange(5)] + (12 if r.random() < 0.35 else 0)
                    n = 72 + deg
                    b.bell(t + step * beat / 2, 0.6, note_hz(n), 0.16)
        # light hi-hat on the off-beats
        for bt in range(4):
            b.noise(t + (bt + 0.5) * beat, 0.05, 0.05, "hat%d-%d" % (bar, bt), 7000, decay=0.015)
    return b.samples16(gain=1.0)


# ---------------------------------------------------------------------------
# encoding
# ---------------------------------------------------------------------------
FFMPEG = os.environ.get("TESSERA_FFMPEG") or "ffmpeg"
_BITEXACT = ["-fflags", "+bitexact", "-flags:a", "+bitexact", "-map_metadata", "-1"]


def encode(wav, out, kind):
    cmd = [FFMPEG, "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-threads", "1", "-i", wav]
    cmd += _BITEXACT
    if kind == "mp3":
        cmd += ["-c:a", "libmp3lame", "-q:a", "4", "-write_xing", "0", "-id3v2_version", "0", "-f", "mp3"]
    elif kind == "adts":
        cmd += ["-c:a", "aac", "-b:a", "96k", "-f", "adts"]
    else:
        cmd += ["-ar", "44100", "-ac", "2", "-c:a", "aac", "-b:a", "128k", "-movflags", "+faststart",
                "-f", "mp4"]
    cmd.append(out)
    subprocess.run(cmd, check=True)


def make(name, out_path, tmp_dir):
    """Synthesise and encode one sound file (name without extension)."""
    wav = os.path.join(tmp_dir, name + ".wav")
    if out_path.endswith(".m4a"):
        write_wav(wav, music(), MUSIC_SR)
        encode(wav, out_path, "m4a")
    else:
        write_wav(wav, effect(name), SR)
        encode(wav, out_path, "adts" if out_path.endswith(".aac") else "mp3")
    os.remove(wav)
