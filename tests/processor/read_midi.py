"""Reads a Standard MIDI File with mido, strictly, and prints what it holds as JSON.

Any warning is an error; a file mido cannot read exits with status 1 and the reason on stderr.
Usage: read_midi.py FILE
"""
import json
import sys
import warnings

warnings.simplefilter("error")

import mido  # noqa: E402


def main(path):
    mid = mido.MidiFile(path, clip=False)
    out = {"type": mid.type, "ticks": mid.ticks_per_beat, "tracks": [], "notes": []}
    for index, track in enumerate(mid.tracks):
        tick = 0
        names, tempos, signatures = [], [], []
        sounding = {}
        ended = False
        for msg in track:
            if ended:
                raise ValueError("event after end of track")
            tick += msg.time
            if msg.type == "track_name":
                names.append(msg.name)
            elif msg.type == "set_tempo":
                tempos.append([tick, msg.tempo])
            elif msg.type == "time_signature":
                signatures.append([tick, msg.numerator, msg.denominator,
                                   msg.clocks_per_click, msg.notated_32nd_notes_per_beat])
            elif msg.type == "end_of_track":
                ended = True
            elif msg.type == "note_on" and msg.velocity > 0:
                sounding.setdefault((msg.channel, msg.note), []).append((tick, msg.velocity))
            elif msg.type in ("note_on", "note_off"):
                started = sounding.get((msg.channel, msg.note))
                if not started:
                    raise ValueError("note-off without note-on at tick %d" % tick)
                on, velocity = started.pop(0)
                out["notes"].append([index, msg.channel + 1, msg.note, velocity, on, tick])
        if not ended:
            raise ValueError("track %d has no end-of-track event" % index)
        left = [k for k, v in sounding.items() if v]
        if left:
            raise ValueError("notes left sounding: %r" % left)
        out["tracks"].append({"names": names, "tempos": tempos, "signatures": signatures})
    print(json.dumps(out))


if __name__ == "__main__":
    try:
        main(sys.argv[1])
    except Exception as error:  # reported to the test, which fails on it
        print("%s: %s" % (type(error).__name__, error), file=sys.stderr)
        sys.exit(1)
