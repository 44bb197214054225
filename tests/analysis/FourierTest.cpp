/*
 * Checks the Fourier class against two reference transforms written out here and against known
 * properties of its window and of a pure tone. One reference sums the definition in double
 * precision and bounds the error of the real and imaginary parts. The other repeats the fast
 * algorithm in single precision, so its magnitudes must match exactly. Both take the window from
 * the object under test, so the window's shape has a test of its own. The parameterised tests run
 * once for each size in the list at the end.
 */
#include "analysis/Fourier.h"

#include "tests/analysis/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace fouriertest
{
using audiochords::Fourier;

namespace
{
// The windowed spectrum by the plain definition, in double precision.
std::vector<std::complex<double>> directTransform (const std::vector<float>& frame, const float* window)
{
    const size_t n = frame.size();
    std::vector<std::complex<double>> out (n);
    for (size_t k = 0; k < n; ++k)
    {
        std::complex<double> sum;
        // The index product is reduced modulo n before the angle is formed, which keeps it within
        // one turn and precise: with n = 8, k = 3 and i = 5, 15 becomes 7.
        for (size_t i = 0; i < n; ++i)
            sum += (double) frame[i] * (double) window[i] * std::polar (1.0, -2.0 * signals::pi * (double) (k * i % n) / (double) n);
        out[k] = sum;
    }
    return out;
}

// The transform exactly as the analysis describes it: swaps into bit-reversed order, then for every
// block a fresh walk of the twiddle from 1 by the single-precision rotation.
std::vector<float> textbookMagnitudes (const std::vector<float>& frame, const float* window)
{
    const int n = (int) frame.size();
    std::vector<float> re ((size_t) n), im ((size_t) n, 0.0f);
    for (int i = 0; i < n; ++i)
        re[(size_t) i] = frame[(size_t) i] * window[i];
    // Counts the bits of an index, 3 for n = 8. The reversal below needs n to be a power of two,
    // or reversed indexes could reach past the end.
    int bits = 0;
    while ((1 << bits) < n)
        ++bits;
    for (int i = 0; i < n; ++i)
    {
        int j = 0;
        for (int b = 0; b < bits; ++b)
            j |= ((i >> b) & 1) << (bits - 1 - b);
        // Each pair comes up twice, as (1, 4) and (4, 1) when n = 8. Swapping only when i is
        // smaller stops the second visit from undoing the first.
        if (i < j)
        {
            std::swap (re[(size_t) i], re[(size_t) j]);
            std::swap (im[(size_t) i], im[(size_t) j]);
        }
    }
    for (int len = 2; len <= n; len *= 2)
    {
        const double theta = -2.0 * signals::pi / len;
        const float cr = (float) std::cos (theta), ci = (float) std::sin (theta);
        for (int block = 0; block < n; block += len)
        {
            float wr = 1.0f, wi = 0.0f;
            for (int k = 0; k < len / 2; ++k)
            {
                const size_t a = (size_t) (block + k), b = a + (size_t) len / 2;
                // Both products are taken before anything is stored, and the b half is written
                // before the a half, because each step still needs the old values. The order of
                // the float operations matters too, since a different rounding would break the
                // exact comparison.
                const float tr = re[b] * wr - im[b] * wi, ti = re[b] * wi + im[b] * wr;
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] = re[a] + tr;
                im[a] = im[a] + ti;
                // Both parts of the next twiddle come from the old pair, so wr must not be
                // overwritten until ni is known.
                const float nr = wr * cr - wi * ci, ni = wr * ci + wi * cr;
                wr = nr;
                wi = ni;
            }
        }
    }
    std::vector<float> out ((size_t) n);
    for (size_t k = 0; k < (size_t) n; ++k)
        out[k] = std::sqrt (re[k] * re[k] + im[k] * im[k]);
    return out;
}

class FourierSizes : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST_P (FourierSizes, AgreesWithTheDirectTransformOnNoise)
{
    const int n = GetParam();
    Fourier fourier (n);
    // The seed depends only on the size, so a failure can be repeated with the same build.
    std::mt19937 random (17u + (unsigned) n);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> frame ((size_t) n);
    for (auto& x : frame)
        x = uniform (random);

    fourier.transform (frame.data());
    const auto expected = directTransform (frame, fourier.window());
    // The tolerance scales with the largest bin, as bins near zero would make a relative error per
    // bin meaningless.
    double largest = 0.0;
    for (const auto& x : expected)
        largest = std::max (largest, std::abs (x));
    // The twiddles walk by repeated single-precision products, so their error grows along each pass:
    // about 1e-5 of the largest bin at 4096 points.
    for (int k = 0; k < n; ++k)
    {
        EXPECT_NEAR (fourier.real()[k], expected[(size_t) k].real(), 1e-4 * largest) << "bin " << k;
        EXPECT_NEAR (fourier.imaginary()[k], expected[(size_t) k].imag(), 1e-4 * largest) << "bin " << k;
    }
}

TEST_P (FourierSizes, MatchesTheDescribedWalkBitForBit)
{
    const int n = GetParam();
    Fourier fourier (n);
    std::mt19937 random (5u + (unsigned) n);
    std::normal_distribution<float> normal (0.0f, 0.3f);
    std::vector<float> frame ((size_t) n);
    for (auto& x : frame)
        x = normal (random);
    std::vector<float> magnitude ((size_t) n);
    // Asks for all n bins, so the upper half of the spectrum is compared as well.
    fourier.magnitudes (frame.data(), magnitude.data(), n);
    EXPECT_EQ (magnitude, textbookMagnitudes (frame, fourier.window()));
}

TEST_P (FourierSizes, PeriodicHannWindowStartsAtZeroAndPeaksInTheMiddle)
{
    const int n = GetParam();
    Fourier fourier (n);
    EXPECT_EQ (fourier.window()[0], 0.0f);
    EXPECT_NEAR (fourier.window()[n / 2], 1.0f, 1e-6f);
    // With two points n / 4 would be index 0, where the window is 0 and not 0.5.
    if (n >= 4)
    {
        EXPECT_NEAR (fourier.window()[n / 4], 0.5f, 1e-6f);
        // Periodic, not symmetric: w[i] equals w[n - i], and the last value is not 0.
        EXPECT_NEAR (fourier.window()[1], fourier.window()[n - 1], 1e-6f);
        // At 4096 points this value is about 6e-7, below the tolerance of the check above, so only
        // this strict comparison tells it from 0.
        EXPECT_GT (fourier.window()[n - 1], 0.0f);
    }
}

TEST (Fourier, SineOnABinGivesAQuarterOfItsAmplitudeTimesTheSize)
{
    for (int n : { 64, 512, 4096 })
    {
        Fourier fourier (n);
        // A whole number of cycles fits the frame, so nothing leaks past the neighbouring bins.
        // For n = 64 the tone lies in bin 8, with 8 expected there and 4 on either side.
        const int bin = n / 8;
        std::vector<float> frame ((size_t) n);
        for (int i = 0; i < n; ++i)
            frame[(size_t) i] = (float) (0.5 * std::cos (2.0 * signals::pi * bin * i / n));
        std::vector<float> magnitude ((size_t) n / 2);
        fourier.magnitudes (frame.data(), magnitude.data(), n / 2);

        // The Hann window keeps half the amplitude in the bin and a quarter in each neighbour.
        EXPECT_NEAR (magnitude[(size_t) bin], 0.5 * n / 4, 1e-3 * n) << n;
        EXPECT_NEAR (magnitude[(size_t) bin - 1], 0.5 * n / 8, 1e-3 * n) << n;
        EXPECT_NEAR (magnitude[(size_t) bin + 1], 0.5 * n / 8, 1e-3 * n) << n;
        EXPECT_NEAR (magnitude[(size_t) bin + 3], 0.0, 1e-3 * n) << n;
    }
}

TEST_P (FourierSizes, ReusedBuffersGiveTheSameSpectrumForTheSameFrame)
{
    const int n = GetParam();
    Fourier fourier (n);
    std::vector<float> a ((size_t) n), b ((size_t) n, 0.25f);
    for (int i = 0; i < n; ++i)
        a[(size_t) i] = (float) std::sin (0.37 * i);
    std::vector<float> first ((size_t) n), again ((size_t) n);
    fourier.magnitudes (a.data(), first.data(), n);
    // A constant frame in between overwrites whatever the object keeps, so leftovers from it would
    // show up in the third call.
    fourier.magnitudes (b.data(), again.data(), n);
    fourier.magnitudes (a.data(), again.data(), n);
    EXPECT_EQ (first, again);
}

namespace
{
struct SizeName
{
    std::string operator() (const ::testing::TestParamInfo<int>& size) const { return "Size" + std::to_string (size.param); }
};
} // namespace

INSTANTIATE_TEST_SUITE_P (Fourier, FourierSizes, ::testing::Values (2, 8, 64, 512, 4096), SizeName {});
} // namespace fouriertest
