// Small float raster helpers for the asset generator: single-channel planes,
// a deterministic random source and smooth value noise. Everything here must
// give the same bits on every run, so no std:: distributions (their output is
// left to the library) and no global state.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace assets {

// One channel of floats, row-major.
struct Plane {
    int w = 0, h = 0;
    std::vector<float> v;

    Plane() = default;
    Plane(int width, int height, float fill = 0.0f) : w(width), h(height), v(std::size_t(width) * height, fill) {}

    float& at(int x, int y) { return v[std::size_t(y) * w + x]; }
    float at(int x, int y) const { return v[std::size_t(y) * w + x]; }
    // Clamped read, so filters and shifted look-ups never leave the plane.
    float get(int x, int y) const {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return v[std::size_t(y) * w + x];
    }
    // Bilinear read at a fractional position.
    float sample(float x, float y) const {
        int x0 = int(std::floor(x)), y0 = int(std::floor(y));
        float fx = x - float(x0), fy = y - float(y0);
        float a = get(x0, y0), b = get(x0 + 1, y0), c = get(x0, y0 + 1), d = get(x0 + 1, y0 + 1);
        return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
    }
};

// Running-sum box blur along one axis with the given radius (edge clamped).
inline void box_blur_axis(Plane& p, int radius, bool horizontal) {
    if (radius <= 0) return;
    const int n = horizontal ? p.w : p.h;
    const int lines = horizontal ? p.h : p.w;
    std::vector<float> line(static_cast<std::size_t>(n)), out(static_cast<std::size_t>(n));
    const float inv = 1.0f / float(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        for (int i = 0; i < n; ++i) line[std::size_t(i)] = horizontal ? p.at(i, l) : p.at(l, i);
        auto clampAt = [&](int i) { return line[std::size_t(std::clamp(i, 0, n - 1))]; };
        double sum = 0;
        for (int i = -radius; i <= radius; ++i) sum += clampAt(i);
        for (int i = 0; i < n; ++i) {
            out[std::size_t(i)] = float(sum) * inv;
            sum += clampAt(i + radius + 1) - clampAt(i - radius);
        }
        for (int i = 0; i < n; ++i) {
            if (horizontal) p.at(i, l) = out[std::size_t(i)];
            else p.at(l, i) = out[std::size_t(i)];
        }
    }
}

// Separable Gaussian with an explicit kernel, for small radii.
inline void gaussian_blur(Plane& p, float sigma) {
    const int r = std::max(1, int(std::ceil(sigma * 3.0f)));
    std::vector<float> k(static_cast<std::size_t>(2 * r + 1));
    float sum = 0;
    for (int i = -r; i <= r; ++i) sum += k[std::size_t(i + r)] = std::exp(-0.5f * float(i * i) / (sigma * sigma));
    for (float& x : k) x /= sum;
    Plane tmp(p.w, p.h);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            float a = 0;
            for (int i = -r; i <= r; ++i) a += k[std::size_t(i + r)] * p.get(x + i, y);
            tmp.at(x, y) = a;
        }
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            float a = 0;
            for (int i = -r; i <= r; ++i) a += k[std::size_t(i + r)] * tmp.get(x, y + i);
            p.at(x, y) = a;
        }
}

// Gaussian blur: an exact kernel for small sigma, three box passes per axis
// (which approach a Gaussian) for large ones.
inline void blur(Plane& p, float sigma) {
    if (sigma < 0.2f) return;
    if (sigma < 2.5f) {
        gaussian_blur(p, sigma);
        return;
    }
    // Box radius for three passes: sigma^2 = 3 * ((2r+1)^2 - 1) / 12.
    int r = std::max(1, int(std::lround((std::sqrt(4.0f * sigma * sigma + 1.0f) - 1.0f) / 2.0f)));
    for (int pass = 0; pass < 3; ++pass) {
        box_blur_axis(p, r, true);
        box_blur_axis(p, r, false);
    }
}

// SplitMix64: tiny, fast and fully specified.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : s_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    // Standard normal by Box-Muller; the spare value is kept for the next call.
    double normal() {
        if (haveSpare_) {
            haveSpare_ = false;
            return spare_;
        }
        double u1 = uniform(), u2 = uniform();
        if (u1 < 1e-300) u1 = 1e-300;
        double r = std::sqrt(-2.0 * std::log(u1));
        spare_ = r * std::sin(6.283185307179586 * u2);
        haveSpare_ = true;
        return r * std::cos(6.283185307179586 * u2);
    }

private:
    std::uint64_t s_;
    double spare_ = 0;
    bool haveSpare_ = false;
};

// Integer hash of a lattice point, for value noise.
inline std::uint32_t hash3(int x, int y, std::uint32_t seed) {
    std::uint32_t h = seed * 0x27d4eb2dU;
    h ^= std::uint32_t(x) * 0x85ebca6bU;
    h = (h << 13) | (h >> 19);
    h ^= std::uint32_t(y) * 0xc2b2ae35U;
    h *= 0x9E3779B1U;
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    return h;
}

inline float lattice(int x, int y, std::uint32_t seed) { return float(hash3(x, y, seed) >> 8) * (1.0f / 16777216.0f); }

// Smoothly interpolated value noise in [0, 1) with features of size `cell`.
inline float value_noise(float x, float y, float cell, std::uint32_t seed) {
    x /= cell;
    y /= cell;
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float fx = x - float(x0), fy = y - float(y0);
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = lattice(x0, y0, seed), b = lattice(x0 + 1, y0, seed);
    float c = lattice(x0, y0 + 1, seed), d = lattice(x0 + 1, y0 + 1, seed);
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}

// A few octaves of value noise, centred on zero (roughly -0.5 .. 0.5).
inline float fbm(float x, float y, float cell, int octaves, std::uint32_t seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * (value_noise(x, y, cell, seed + std::uint32_t(o) * 7919u) - 0.5f);
        norm += amp;
        amp *= 0.5f;
        cell *= 0.5f;
    }
    return sum / norm;
}

}  // namespace assets
