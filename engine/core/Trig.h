#pragma once
/// Sine, cosine, tangent and their inverses computed the same on every platform: the C libraries
/// of the desktop and of the browser build round the last bit differently, and one bit in an aim
/// angle is enough for two runs of the same input to part ways. These use only IEEE-exact double
/// operations (add, multiply, divide, square root), so every build gets the same bits; results
/// are within an ulp of the exact value in float (the float forms are nearly always correctly
/// rounded). Angles in radians.

namespace fs {

double Sin(double x);
double Cos(double x);
double Tan(double x);
double Atan2(double y, double x);
double Asin(double x); ///< x in [-1, 1], else NaN
double Acos(double x); ///< x in [-1, 1], else NaN

inline float Sin(float x)
{
    return static_cast<float>(Sin(static_cast<double>(x)));
}
inline float Cos(float x)
{
    return static_cast<float>(Cos(static_cast<double>(x)));
}
inline float Tan(float x)
{
    return static_cast<float>(Tan(static_cast<double>(x)));
}
inline float Atan2(float y, float x)
{
    return static_cast<float>(Atan2(static_cast<double>(y), static_cast<double>(x)));
}
inline float Asin(float x)
{
    return static_cast<float>(Asin(static_cast<double>(x)));
}
inline float Acos(float x)
{
    return static_cast<float>(Acos(static_cast<double>(x)));
}

} // namespace fs
