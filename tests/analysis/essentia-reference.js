// An independent reference for the chord analysis's tests: Essentia's key, tempo, beats and beat
// chords for one WAV file, printed as one JSON object.
//
//   node essentia-reference.js NODE_MODULES_FOLDER FILE.wav
//
// The file is read as 16-bit or 32-bit float PCM (what fluidsynth writes), mixed to mono.

"use strict";

const fs = require ("fs");
const path = require ("path");

const modules = process.argv[2];
const file = process.argv[3];
const { EssentiaWASM, Essentia } = require (path.join (modules, "essentia.js"));

function readWav (name)
{
    const data = fs.readFileSync (name);
    if (data.toString ("ascii", 0, 4) !== "RIFF" || data.toString ("ascii", 8, 12) !== "WAVE")
        throw new Error ("not a WAV file");
    let format = null;
    let offset = 12;
    while (offset + 8 <= data.length)
    {
        const id = data.toString ("ascii", offset, offset + 4);
        const size = data.readUInt32LE (offset + 4);
        const body = offset + 8;
        if (id === "fmt ")
        {
            format = { tag: data.readUInt16LE (body), channels: data.readUInt16LE (body + 2),
                       rate: data.readUInt32LE (body + 4), bits: data.readUInt16LE (body + 14) };
        }
        else if (id === "data" && format !== null)
        {
            const bytes = format.bits / 8;
            const frames = Math.floor (Math.min (size, data.length - body) / (bytes * format.channels));
            const mono = new Float32Array (frames);
            for (let i = 0; i < frames; ++i)
            {
                let sum = 0;
                for (let c = 0; c < format.channels; ++c)
                {
                    const at = body + (i * format.channels + c) * bytes;
                    sum += format.bits === 16 ? data.readInt16LE (at) / 32768 : data.readFloatLE (at);
                }
                mono[i] = sum / format.channels;
            }
            return { rate: format.rate, samples: mono };
        }
        offset = body + size + (size & 1);
    }
    throw new Error ("no audio data");
}

const audio = readWav (file);
const essentia = new Essentia (EssentiaWASM.EssentiaWASM || EssentiaWASM);
const signal = essentia.arrayToVector (audio.samples);

const key = essentia.KeyExtractor (signal, true, 4096, 4096, 12, 3500, 60, 25, 0.2, "bgate", audio.rate);
const rhythm = essentia.RhythmExtractor2013 (signal, 208, "multifeature", 40);
const ticks = essentia.vectorToArray (rhythm.ticks);

// Beat chords from HPCP frames, as Essentia's own chord extractor computes them.
const hop = 2048, frameSize = 4096;
const pcp = new essentia.module.VectorVectorFloat();
for (let start = 0; start + frameSize <= audio.samples.length; start += hop)
{
    const frame = essentia.arrayToVector (audio.samples.subarray (start, start + frameSize));
    const windowed = essentia.Windowing (frame, true, frameSize, "blackmanharris62").frame;
    const spectrum = essentia.Spectrum (windowed, frameSize).spectrum;
    const peaks = essentia.SpectralPeaks (spectrum, 0.00001, 3500, 60, 100, "magnitude", audio.rate);
    const hpcp = essentia.HPCP (peaks.frequencies, peaks.magnitudes, true, 500, 8, 3500, false, 100, true,
                                "unitMax", 440, audio.rate, 12, "cosine", 1);
    pcp.push_back (hpcp.hpcp);
}
const chords = essentia.ChordsDetectionBeats (pcp, rhythm.ticks, "interbeat_median", hop, audio.rate);
const names = [];
for (let i = 0; i < chords.chords.size(); ++i)
    names.push (chords.chords.get (i));

process.stdout.write (JSON.stringify ({ key: key.key, scale: key.scale, bpm: rhythm.bpm, ticks: Array.from (ticks), chords: names }) + "\n");
