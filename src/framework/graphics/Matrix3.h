#pragma once

#include <array>

/// The painter's 3x3 float matrix, nine floats row by row. A point (x, y) is the row vector (x, y, 1)
/// times the matrix. Handed to GLSL unchanged, the same storage reads as a column-major mat3 acting on
/// column vectors, so the shader's projection * transform * v applies the transform first.
class Matrix3
{
public:
    /// The identity.
    constexpr Matrix3() = default;
    constexpr Matrix3(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22)
        : m_values{m00, m01, m02, m10, m11, m12, m20, m21, m22}
    {}

    constexpr float operator()(int row, int column) const { return m_values[row * 3 + column]; }
    constexpr float& operator()(int row, int column) { return m_values[row * 3 + column]; }
    constexpr const float* data() const { return m_values.data(); }

    constexpr Matrix3 operator*(const Matrix3& other) const
    {
        Matrix3 result(0, 0, 0, 0, 0, 0, 0, 0, 0);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                for (int k = 0; k < 3; ++k)
                    result(row, column) += (*this)(row, k) * other(k, column);
        return result;
    }

    /// Exact comparison of all nine floats, as the uniform caches compare.
    constexpr bool operator==(const Matrix3& other) const = default;

private:
    std::array<float, 9> m_values{1, 0, 0, 0, 1, 0, 0, 0, 1};
};
