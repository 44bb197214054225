#pragma once

// The analysis's own windowed Fourier transform: radix 2, in place, over separate arrays of real and
// imaginary parts, in single precision, with a periodic Hann window. It carries its own transform so
// that the chroma and onset figures do not depend on whichever signal-processing library a system has.
//
// One object serves one stage: the window, the bit-reversal order and the twiddle factors are made
// once, and every frame reuses the two buffers, so a stage's frame loop allocates nothing.

#include <cstddef>
#include <vector>

namespace audiochords
{

class Fourier
{
public:
    /** size: a power of two, at least 2. */
    explicit Fourier (int size);

    int size() const noexcept { return n; }

    /** Windows frame[0 .. size-1] and transforms it; the spectrum is then in real() and imaginary(). */
    void transform (const float* frame) noexcept;

    /** transform(), then the magnitudes of bins 0 .. bins-1 (bins at most size) into out. */
    void magnitudes (const float* frame, float* out, int bins) noexcept;

    const float* real() const noexcept { return re.data(); }
    const float* imaginary() const noexcept { return im.data(); }
    const float* window() const noexcept { return hann.data(); }

private:
    int n;
    std::vector<float> hann, re, im;
    std::vector<int> reversed; // reversed[i]: where sample i lands in bit-reversed order
    // The twiddles of every pass, len = 2, 4, ... n, at offset len/2 - 1: w_0 = 1 and
    // w_(k+1) = w_k * rotation, the products taken in single precision. Every block of a pass starts
    // the same walk from 1, so walking it once per pass gives the same values as walking it per block.
    std::vector<float> twiddleRe, twiddleIm;
};

} // namespace audiochords
