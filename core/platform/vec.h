/*
 * Each type holds its components in fields that default to zero, with the arithmetic defined
 * member by member. TVec2 adds, scales and negates. TVec3 adds and subtracts and can be built from
 * a TVec2 plus a z value. TVec4 only stores and copies. Each copy assignment skips the copy when
 * an object is assigned to itself.
 */
#pragma once
// Float vectors of two, three and four components: plain values, copied
// freely. 2D positions carry z = 1 in a TVec3; TVec4 is the row of a TMat4.

struct TVec2 {
    float x = 0.0f;
    float y = 0.0f;

    TVec2() = default;
    TVec2(float ax, float ay) : x(ax), y(ay) {}
    TVec2(const TVec2& other) = default;
    // Delegates to CopyFrom only for a distinct source. CopyFrom is the path for callers that want
    // the plain copy without the address test.
    TVec2& operator=(const TVec2& other)
    {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }
    // Copies without the self-assignment test.
    void CopyFrom(const TVec2& other)
    {
        x = other.x;
        y = other.y;
    }

    TVec2& operator+=(const TVec2& other)
    {
        x += other.x;
        y += other.y;
        return *this;
    }
    TVec2& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    // Returns a new vector and leaves this one unchanged, unlike the compound operators above it,
    // which change it in place.
    TVec2 operator-() const { return TVec2(-x, -y); }
};

inline TVec2 operator+(const TVec2& a, const TVec2& b)
{
    return TVec2(a.x + b.x, a.y + b.y);
}

// Only vector-times-scalar is defined here, so the scalar must be on the right: TVec2(1,2) * 3
// gives (3,6).
inline TVec2 operator*(const TVec2& v, float s)
{
    return TVec2(v.x * s, v.y * s);
}

struct TVec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    TVec3() = default;
    TVec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
    // Lifts a 2D value with the given z. TVec3(TVec2(3,4), 1) is the point (3,4,1).
    TVec3(const TVec2& v, float az) : x(v.x), y(v.y), z(az) {}
    TVec3(const TVec3& other) = default;
    TVec3& operator=(const TVec3& other)
    {
        if (this != &other) {
            x = other.x;
            y = other.y;
            z = other.z;
        }
        return *this;
    }

    TVec3& operator+=(const TVec3& other)
    {
        x += other.x;
        y += other.y;
        z += other.z;
        return *this;
    }
    TVec3& operator-=(const TVec3& other)
    {
        x -= other.x;
        y -= other.y;
        z -= other.z;
        return *this;
    }
};

inline TVec3 operator+(const TVec3& a, const TVec3& b)
{
    return TVec3(a.x + b.x, a.y + b.y, a.z + b.z);
}

// Works component by component, z included. For two positions that both carry z = 1, (5,2,1) -
// (3,1,1) gives (2,1,0), so the difference has z = 0.
inline TVec3 operator-(const TVec3& a, const TVec3& b)
{
    return TVec3(a.x - b.x, a.y - b.y, a.z - b.z);
}

struct TVec4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    TVec4() = default;
    TVec4(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
    TVec4(const TVec4& other) = default;
    TVec4& operator=(const TVec4& other)
    {
        if (this != &other) {
            x = other.x;
            y = other.y;
            z = other.z;
            w = other.w;
        }
        return *this;
    }
};
