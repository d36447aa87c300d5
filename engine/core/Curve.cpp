/*
 * Evaluates a value over time by cubic Hermite interpolation between keys. The constructor sorts
 * the keys and then fills missing tangents, which depend on the neighbours' order; Evaluate relies
 * on both.
 */
#include "engine/core/Curve.h"

#include <algorithm>

namespace fs {

Curve::Curve(std::vector<CurveKey> keys) : keys_(std::move(keys))
{
    // A stable sort keeps keys of equal time in the order given, which decides the value on each
    // side of a jump.
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
    FillTangents();
}

Curve Curve::Linear(float t0, float v0, float t1, float v1)
{
    float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0;
    return Curve({{t0, v0, slope, slope, true}, {t1, v1, slope, slope, true}});
}

Curve Curve::Constant(float value)
{
    return Curve({{0, value, 0, 0, true}});
}

void Curve::FillTangents()
{
    const std::size_t n = keys_.size();
    for (std::size_t i = 0; i < n; ++i) {
        CurveKey& k = keys_[i];
        if (k.hasTangents)
            continue;
        float slope = 0;
        if (n >= 2) {
            // The slope runs between the two neighbours, or to the key itself at an end. Keys (0,
            // 0), (1, 2), (3, 3) get slopes 2, 1 and 0.5.
            const CurveKey& a = keys_[i == 0 ? 0 : i - 1];
            const CurveKey& b = keys_[i + 1 < n ? i + 1 : n - 1];
            float dt = b.time - a.time;
            slope = dt > 0 ? (b.value - a.value) / dt : 0;
        }
        k.inTangent = k.outTangent = slope;
    }
}

float Curve::Evaluate(float time) const
{
    if (keys_.empty())
        return 0;
    if (time <= keys_.front().time)
        return keys_.front().value;
    if (time >= keys_.back().time)
        return keys_.back().value;
    auto it = std::upper_bound(keys_.begin(), keys_.end(), time,
                               [](float t, const CurveKey& k) { return t < k.time; });
    const CurveKey& b = *it;
    const CurveKey& a = *(it - 1);
    float dt = b.time - a.time;
    if (dt <= 0)
        return b.value;
    float s = (time - a.time) / dt;
    float s2 = s * s, s3 = s2 * s;
    float h00 = 2 * s3 - 3 * s2 + 1;
    float h10 = s3 - 2 * s2 + s;
    float h01 = -2 * s3 + 3 * s2;
    float h11 = s3 - s2;
    // Tangents are slopes per unit of time, so `dt` scales them to the 0..1 range of `s`.
    // Linear(0, 0, 2, 10) at time 1 gives 0 + 1.25 + 5 - 1.25 = 5.
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

} // namespace fs
