#pragma once
/// A curve of one float over one float, given by keys. Between keys the curve is a cubic
/// Hermite segment using the keys' tangents; keys without tangents get smooth ones
/// (Catmull-Rom style), so [[0, 1], [1, 0]] is a straight line. Outside the keys the
/// curve holds its end values. A curve without keys is 0 everywhere.

#include <vector>

namespace fs {

struct CurveKey
{
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
    bool hasTangents = false;
};

class Curve
{
public:
    Curve() = default;
    explicit Curve(std::vector<CurveKey> keys);

    /// A straight line from (t0, v0) to (t1, v1).
    static Curve Linear(float t0, float v0, float t1, float v1);
    static Curve Constant(float value);

    float Evaluate(float time) const;

    const std::vector<CurveKey>& Keys() const { return keys_; }
    bool Empty() const { return keys_.empty(); }

private:
    void FillTangents();
    std::vector<CurveKey> keys_;
};

} // namespace fs
