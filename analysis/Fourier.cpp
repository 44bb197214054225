#include "analysis/Fourier.h"

#include <cassert>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace audiochords
{

namespace
{
// One pass over one block. The halves never overlap, and saying so lets the compiler do several
// butterflies per instruction (the results are the same: each lane does the same single-precision
// operations in the same order).
void butterflies (float* __restrict ar, float* __restrict ai, float* __restrict br, float* __restrict bi,
                  const float* __restrict wr, const float* __restrict wi, int half) noexcept
{
    for (int k = 0; k < half; ++k)
    {
        const float tr = br[k] * wr[k] - bi[k] * wi[k];
        const float ti = br[k] * wi[k] + bi[k] * wr[k];
        br[k] = ar[k] - tr;
        bi[k] = ai[k] - ti;
        ar[k] = ar[k] + tr;
        ai[k] = ai[k] + ti;
    }
}

// |X(k)| in single precision. The square root is correctly rounded in the vector unit as in the
// scalar one; the scalar std::sqrt alone is never vectorised because it may have to set errno.
void magnitudesOf (const float* __restrict re, const float* __restrict im, float* __restrict out, int bins) noexcept
{
    int k = 0;
#if defined(__SSE2__)
    for (; k + 4 <= bins; k += 4)
    {
        const __m128 r = _mm_loadu_ps (re + k), i = _mm_loadu_ps (im + k);
        _mm_storeu_ps (out + k, _mm_sqrt_ps (_mm_add_ps (_mm_mul_ps (r, r), _mm_mul_ps (i, i))));
    }
#endif
    for (; k < bins; ++k)
        out[k] = std::sqrt (re[k] * re[k] + im[k] * im[k]);
}
} // namespace

Fourier::Fourier (int size)
    : n (size), hann ((size_t) size), re ((size_t) size), im ((size_t) size), reversed ((size_t) size),
      twiddleRe ((size_t) size - 1), twiddleIm ((size_t) size - 1)
{
    assert (size >= 2 && (size & (size - 1)) == 0);

    // Periodic Hann window, in single precision.
    const float twoPi = 6.28318530717958647692f;
    for (int i = 0; i < n; ++i)
        hann[(size_t) i] = 0.5f - 0.5f * std::cos (twoPi * (float) i / (float) n);

    int bits = 0;
    while ((1 << bits) < n)
        ++bits;
    for (int i = 0; i < n; ++i)
    {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            if ((i >> b) & 1)
                r |= 1 << (bits - 1 - b);
        reversed[(size_t) i] = r;
    }

    // The step rotation in double precision, used in single precision.
    for (int len = 2; len <= n; len *= 2)
    {
        const double theta = -6.283185307179586476925 / (double) len;
        const float rotRe = (float) std::cos (theta), rotIm = (float) std::sin (theta);
        float wRe = 1.0f, wIm = 0.0f;
        const size_t offset = (size_t) (len / 2 - 1);
        for (int k = 0; k < len / 2; ++k)
        {
            twiddleRe[offset + (size_t) k] = wRe;
            twiddleIm[offset + (size_t) k] = wIm;
            const float nextRe = wRe * rotRe - wIm * rotIm;
            const float nextIm = wRe * rotIm + wIm * rotRe;
            wRe = nextRe;
            wIm = nextIm;
        }
    }
}

void Fourier::transform (const float* frame) noexcept
{
    float* const xr = re.data();
    float* const xi = im.data();

    // Windowing and the bit-reversal swaps in one step: the imaginary part is zero before the swaps,
    // so placing every windowed sample at its reversed index is the same permutation.
    for (int i = 0; i < n; ++i)
    {
        xr[reversed[(size_t) i]] = frame[i] * hann[(size_t) i];
        xi[i] = 0.0f;
    }

    // The first pass multiplies by w = 1 + 0i, which leaves every finite value as it is (up to the sign
    // of a zero, which no magnitude sees): plain sums and differences.
    for (int block = 0; block < n; block += 2)
    {
        const float r = xr[block + 1], i = xi[block + 1];
        xr[block + 1] = xr[block] - r;
        xi[block + 1] = xi[block] - i;
        xr[block] = xr[block] + r;
        xi[block] = xi[block] + i;
    }

    // The second pass has two butterflies per block: written out, without a call per block.
    if (n >= 4)
    {
        const float w1r = twiddleRe[2], w1i = twiddleIm[2];
        for (int block = 0; block < n; block += 4)
        {
            float* const x = xr + block;
            float* const y = xi + block;
            const float t0r = x[2] * twiddleRe[1] - y[2] * twiddleIm[1];
            const float t0i = x[2] * twiddleIm[1] + y[2] * twiddleRe[1];
            const float t1r = x[3] * w1r - y[3] * w1i;
            const float t1i = x[3] * w1i + y[3] * w1r;
            x[2] = x[0] - t0r;
            y[2] = y[0] - t0i;
            x[0] = x[0] + t0r;
            y[0] = y[0] + t0i;
            x[3] = x[1] - t1r;
            y[3] = y[1] - t1i;
            x[1] = x[1] + t1r;
            y[1] = y[1] + t1i;
        }
    }

    for (int len = 8; len <= n; len *= 2)
    {
        const int half = len / 2;
        const float* const wr = twiddleRe.data() + (half - 1);
        const float* const wi = twiddleIm.data() + (half - 1);
        for (int block = 0; block < n; block += len)
            butterflies (xr + block, xi + block, xr + block + half, xi + block + half, wr, wi, half);
    }
}

void Fourier::magnitudes (const float* frame, float* out, int bins) noexcept
{
    transform (frame);
    magnitudesOf (re.data(), im.data(), out, bins);
}

} // namespace audiochords
