#pragma once

// What the simulated recorders' pictures look like in a window: each channel paints its
// picture with a chroma of its own (its tint) under a moving luma pattern.

#include <QImage>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

struct Tint {
    int u = 0;
    int v = 0;
};

// The chroma the simulator paints channel `channel` (0-based) with.
inline Tint ChannelTint(int channel) {
    return Tint{128 + (channel * 37) % 64 - 32, 128 - (channel * 23) % 64 + 32};
}

// What a rectangle of a window shows: the median chroma, the spread of the luma (the moving
// pattern), and the share of the display library's background pixels.
struct PortView {
    int u = 0;
    int v = 0;
    double lumaSpread = 0;
    double backgroundShare = 1;
    bool Shows(const Tint& tint) const {
        return std::abs(u - tint.u) <= 8 && std::abs(v - tint.v) <= 8 && lumaSpread > 10 &&
               backgroundShare < 0.05;
    }
    bool Empty() const { return backgroundShare > 0.99; }
    std::string Describe() const {
        return "u " + std::to_string(u) + " v " + std::to_string(v) + " luma spread " +
               std::to_string(lumaSpread) + " background " + std::to_string(backgroundShare);
    }
};

// Samples every third pixel of [left, right) x [top, bottom) of the image.
inline PortView ViewOfRectangle(const QImage& shown, int left, int top, int right, int bottom) {
    std::vector<int> us;
    std::vector<int> vs;
    double lumaSum = 0;
    double lumaSquares = 0;
    int background = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, shown.height()); y += 3) {
        for (int x = std::max(left, 0); x < std::min(right, shown.width()); x += 3) {
            const QRgb pixel = shown.pixel(x, y);
            const double r = qRed(pixel);
            const double g = qGreen(pixel);
            const double b = qBlue(pixel);
            const double luma = 16 + (65.738 * r + 129.057 * g + 25.064 * b) / 256;
            us.push_back(static_cast<int>(128 + (-37.945 * r - 74.494 * g + 112.439 * b) / 256));
            vs.push_back(static_cast<int>(128 + (112.439 * r - 94.154 * g - 18.285 * b) / 256));
            lumaSum += luma;
            lumaSquares += luma * luma;
            if (qRed(pixel) == 34 && qGreen(pixel) == 39 && qBlue(pixel) == 59) {
                ++background;
            }
        }
    }
    PortView view;
    const int samples = static_cast<int>(us.size());
    if (samples == 0) {
        return view;
    }
    std::nth_element(us.begin(), us.begin() + samples / 2, us.end());
    std::nth_element(vs.begin(), vs.begin() + samples / 2, vs.end());
    view.u = us[static_cast<std::size_t>(samples / 2)];
    view.v = vs[static_cast<std::size_t>(samples / 2)];
    const double mean = lumaSum / samples;
    view.lumaSpread = std::sqrt(std::max(0.0, lumaSquares / samples - mean * mean));
    view.backgroundShare = static_cast<double>(background) / samples;
    return view;
}
