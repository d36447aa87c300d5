#include "engine/core/Trig.h"

#include <cmath>
#include <limits>

namespace fs {

namespace {

constexpr double kPi = 3.14159265358979311600e+00;
constexpr double kPiLow = 1.22464679914735317723e-16; // pi - kPi
constexpr double kHalfPi = 1.57079632679489655800e+00;
constexpr double kHalfPiLow = 6.12323399573676588613e-17;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;
// pi/2 in three parts, the first two with zero low bits, so that k * part is exact for |k| < 2^20.
constexpr double kPio2Part1 = 1.57079632673412561417e+00;
constexpr double kPio2Part2 = 6.07710050650619224932e-11;
constexpr double kPio2Part3 = 2.02226624879595063154e-21;
// Beyond this the reduction above loses its exactness; no game angle is anywhere near.
constexpr double kReduceLimit = 1.0e6;

// sin and cos of r, |r| <= pi/4, by their Taylor series to well past double precision.
double SinKernel(double r)
{
    const double z = r * r;
    return r +
           r * z *
               (-1.0 / 6 +
                z * (1.0 / 120 + z * (-1.0 / 5040 +
                                      z * (1.0 / 362880 + z * (-1.0 / 39916800 +
                                                               z * (1.0 / 6227020800.0 +
                                                                    z * (-1.0 / 1307674368000.0 +
                                                                         z * (1.0 / 355687428096000.0))))))));
}

double CosKernel(double r)
{
    const double z = r * r;
    return 1.0 + z * (-0.5 + z * (1.0 / 24 +
                                  z * (-1.0 / 720 +
                                       z * (1.0 / 40320 + z * (-1.0 / 3628800 +
                                                               z * (1.0 / 479001600 +
                                                                    z * (-1.0 / 87178291200.0 +
                                                                         z * (1.0 / 20922789888000.0))))))));
}

// x = k * pi/2 + r with |r| <= pi/4 (a little more at the rounding edges); false when too large.
bool Reduce(double x, double& r, int& quadrant)
{
    if (!(std::fabs(x) < kReduceLimit))
        return false;
    const double k = std::nearbyint(x * kTwoOverPi);
    r = ((x - k * kPio2Part1) - k * kPio2Part2) - k * kPio2Part3;
    quadrant = static_cast<int>(static_cast<long long>(k) & 3);
    return true;
}

// atan(x) for 0 <= x <= 1.
double AtanUnit(double x)
{
    // atan(x) = pi/6 + atan((x*sqrt3 - 1) / (x + sqrt3)) brings x above tan(pi/12) down below it.
    constexpr double kTanPi12 = 0.267949192431122695;
    constexpr double kSqrt3 = 1.73205080756887719318;
    constexpr double kPi6 = 5.23598775598298815659e-01;
    double offset = 0;
    if (x > kTanPi12) {
        x = (x * kSqrt3 - 1.0) / (x + kSqrt3);
        offset = kPi6;
    }
    // |x| <= tan(pi/12): the series x - x^3/3 + x^5/5 - ... converges past double precision by
    // its 27th power.
    const double z = x * x;
    double sum = 0;
    for (int n = 27; n >= 3; n -= 2)
        sum = z * ((n % 4 == 1 ? 1.0 : -1.0) / n + sum);
    return offset + (x + x * sum);
}

double Atan(double x)
{
    const double a = std::fabs(x);
    double result;
    if (a <= 1.0)
        result = AtanUnit(a);
    else
        result = (kHalfPi - AtanUnit(1.0 / a)) + kHalfPiLow;
    return x < 0 ? -result : result;
}

} // namespace

double Sin(double x)
{
    if (x == 0 || std::isnan(x))
        return x; // keeps the sign of zero
    double r;
    int quadrant;
    if (!Reduce(x, r, quadrant))
        return std::isinf(x) ? std::numeric_limits<double>::quiet_NaN() : std::sin(x);
    switch (quadrant) {
    case 0:
        return SinKernel(r);
    case 1:
        return CosKernel(r);
    case 2:
        return -SinKernel(r);
    default:
        return -CosKernel(r);
    }
}

double Cos(double x)
{
    if (std::isnan(x))
        return x;
    double r;
    int quadrant;
    if (!Reduce(x, r, quadrant))
        return std::isinf(x) ? std::numeric_limits<double>::quiet_NaN() : std::cos(x);
    switch (quadrant) {
    case 0:
        return CosKernel(r);
    case 1:
        return -SinKernel(r);
    case 2:
        return -CosKernel(r);
    default:
        return SinKernel(r);
    }
}

double Tan(double x)
{
    if (x == 0 || std::isnan(x))
        return x;
    double r;
    int quadrant;
    if (!Reduce(x, r, quadrant))
        return std::isinf(x) ? std::numeric_limits<double>::quiet_NaN() : std::tan(x);
    const double s = SinKernel(r), c = CosKernel(r);
    return (quadrant & 1) ? -c / s : s / c;
}

double Atan2(double y, double x)
{
    if (std::isnan(x) || std::isnan(y))
        return x + y;
    if (y == 0) {
        // atan2(+-0, +0) = +-0, atan2(+-0, -0) = +-pi, and likewise for any x of that sign.
        if (std::signbit(x))
            return std::signbit(y) ? -kPi : kPi;
        return y;
    }
    if (x == 0)
        return y > 0 ? kHalfPi : -kHalfPi;
    if (std::isinf(x) || std::isinf(y)) {
        if (std::isinf(x) && std::isinf(y)) {
            const double a = x > 0 ? kPi / 4 : 3 * kPi / 4;
            return y > 0 ? a : -a;
        }
        if (std::isinf(y))
            return y > 0 ? kHalfPi : -kHalfPi;
        if (x > 0)
            return std::signbit(y) ? -0.0 : 0.0;
        return std::signbit(y) ? -kPi : kPi;
    }
    const double a = Atan(std::fabs(y / x));
    double result;
    if (x > 0)
        result = a;
    else
        result = (kPi - a) + kPiLow;
    return y < 0 ? -result : result;
}

double Asin(double x)
{
    if (!(std::fabs(x) <= 1.0))
        return std::numeric_limits<double>::quiet_NaN();
    if (x == 0)
        return x;
    return Atan2(x, std::sqrt((1.0 - x) * (1.0 + x)));
}

double Acos(double x)
{
    if (!(std::fabs(x) <= 1.0))
        return std::numeric_limits<double>::quiet_NaN();
    return Atan2(std::sqrt((1.0 - x) * (1.0 + x)), x);
}

} // namespace fs
