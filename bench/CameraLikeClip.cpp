/*
 * Paints an artificial street view picture by picture and encodes it with libavcodec's libx264
 * into a bare H.264 stream, without a container. WriteCameraLikeClip first builds one still scene,
 * larger than the picture, and a list of movers; PaintFrame then resamples the scene at a slowly
 * swaying offset, draws the movers over it and adds noise. Scene and movers draw from one seeded
 * generator in a fixed order, so adding or removing a single draw changes everything generated
 * after it. The noise has its own generator and leaves the scene alone.
 */
#include "CameraLikeClip.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace bench {

namespace {

constexpr int kFramesPerSecond = 25;
constexpr int kMargin = 16;  // the scene is this much larger on every side: room to sway

// Deterministic pseudo-random numbers, the same clip on every run.
class Random {
public:
    explicit Random(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}
    std::uint32_t Next() {
        // Unsigned arithmetic wraps modulo 2^32, which this generator relies on.
        state_ = state_ * 1664525u + 1013904223u;
        return state_;
    }
    // In [0, 1).
    double Unit() { return static_cast<double>(Next() >> 8) / 16777216.0; }
    // The upper bound is excluded, since Unit keeps 24 bits and divides by 2^24.
    double Between(double low, double high) { return low + (high - low) * Unit(); }

private:
    std::uint32_t state_;
};

// A plane of floating-point samples.
struct Plane {
    int width = 0;
    int height = 0;
    // Row by row without padding, unlike the encoder's frames, whose rows may be longer than the
    // picture.
    std::vector<float> samples;

    Plane(int w, int h, float value = 0) : width(w), height(h), samples(w * h, value) {}
    float& At(int x, int y) { return samples[static_cast<std::size_t>(y) * width + x]; }
    float At(int x, int y) const { return samples[static_cast<std::size_t>(y) * width + x]; }
    // Bilinear, clamped at the edges.
    float Sample(double x, double y) const {
        // Stopping at width - 1.001 keeps the right neighbour x0 + 1 inside: for width 100, x is
        // at most 98.999, so x0 is 98 and the neighbour 99. The plane must be at least 2 samples
        // in each direction.
        x = std::clamp(x, 0.0, width - 1.001);
        y = std::clamp(y, 0.0, height - 1.001);
        const int x0 = static_cast<int>(x);
        const int y0 = static_cast<int>(y);
        const float fx = static_cast<float>(x - x0);
        const float fy = static_cast<float>(y - y0);
        const float top = At(x0, y0) * (1 - fx) + At(x0 + 1, y0) * fx;
        const float bottom = At(x0, y0 + 1) * (1 - fx) + At(x0 + 1, y0 + 1) * fx;
        return top * (1 - fy) + bottom * fy;
    }
};

// Value noise over octaves from `largest` down to 2 pixels, each half the amplitude of the
// one before; roughly within -amplitude .. amplitude.
void AddFractalNoise(Plane& plane, Random& random, int largest, float amplitude) {
    // Starting at 64 with amplitude 28 gives six passes, at cells 64, 32, 16, 8, 4 and 2, with
    // amplitudes 28, 15.4, 8.47 and so on.
    for (int cell = largest; cell >= 2; cell /= 2, amplitude *= 0.55f) {
        // Two extra points give the last pixel a right-hand neighbour: 100 pixels at cell 64 need
        // 3 points, as pixel 99 falls at 1.55, between points 1 and 2.
        const int gridWidth = plane.width / cell + 2;
        const int gridHeight = plane.height / cell + 2;
        Plane grid(gridWidth, gridHeight);
        for (float& value : grid.samples) {
            value = static_cast<float>(random.Between(-1, 1));
        }
        for (int y = 0; y < plane.height; ++y) {
            for (int x = 0; x < plane.width; ++x) {
                plane.At(x, y) += amplitude * grid.Sample(static_cast<double>(x) / cell,
                                                          static_cast<double>(y) / cell);
            }
        }
    }
}

void FillRect(Plane& plane, int left, int top, int width, int height, float value) {
    // Clipping to the plane lets callers pass rectangles that stick out; an empty or negative size
    // draws nothing.
    for (int y = std::max(top, 0); y < std::min(top + height, plane.height); ++y) {
        for (int x = std::max(left, 0); x < std::min(left + width, plane.width); ++x) {
            plane.At(x, y) = value;
        }
    }
}

// The still scene: sky and buildings above, a road with its markings below.
struct Scene {
    Plane luma;
    Plane chromaU;
    Plane chromaV;

    Scene(int width, int height, Random& random)
        : luma(width, height, 110),
          chromaU(width / 2, height / 2, 128),
          chromaV(width / 2, height / 2, 128) {
        // For a scene 320 high the horizon is at 128 and the road begins at 192. The horizon only
        // sets how high buildings reach; their walls go down to the road.
        const int horizon = height * 2 / 5;
        const int roadTop = height * 3 / 5;
        // Buildings with rows of windows, some lit.
        for (int left = 0; left < width;) {
            const int buildingWidth = static_cast<int>(random.Between(30, 80));
            const int top = static_cast<int>(random.Between(horizon * 0.2, horizon * 0.9));
            const float wall = static_cast<float>(random.Between(70, 160));
            // The 3 pixels left out show the background as a gap between neighbours.
            FillRect(luma, left, top, buildingWidth - 3, roadTop - top, wall);
            // The chroma planes have half the resolution, so each coordinate and size is halved.
            FillRect(chromaU, left / 2, top / 2, buildingWidth / 2 - 1, (roadTop - top) / 2,
                     static_cast<float>(random.Between(110, 140)));
            for (int y = top + 6; y + 8 < roadTop - 4; y += 11) {
                for (int x = left + 4; x + 6 < left + buildingWidth - 6; x += 9) {
                    // Each window takes one random draw; about three in ten come out bright, the
                    // rest darker than their wall.
                    FillRect(luma, x, y, 5, 7, random.Unit() < 0.3 ? 225 : wall * 0.45f);
                }
            }
            // At least 30 pixels are added per building, so the loop ends.
            left += buildingWidth;
        }
        FillRect(luma, 0, roadTop, width, height - roadTop, 85);
        for (int x = 0; x < width; x += 40) {
            FillRect(luma, x, (roadTop + height) / 2, 22, 3, 210);
        }
        FillRect(luma, 0, roadTop, width, 2, 190);
        // Noise comes last so that it textures walls, windows and road alike. Sums may leave the
        // video range here; ToSample limits them when a picture is painted.
        AddFractalNoise(luma, random, 64, 28);
        AddFractalNoise(chromaU, random, 32, 6);
        AddFractalNoise(chromaV, random, 32, 6);
    }
};

// Something moving through the scene: a textured ellipse or box of its own colour.
struct Mover {
    double x = 0;
    double y = 0;
    // Pixels per picture, not per second; negative moves left.
    double speedX = 0;
    // PaintFrame uses this as the phase of a vertical bobbing, not as a distance: 0.15 shifts the
    // wave by 3 radians.
    double speedY = 0;
    int width = 0;
    int height = 0;
    bool round = false;
    float u = 128;
    float v = 128;
    // Replaced in MakeMovers by a plane of exactly width by height, which PaintFrame's unclamped
    // At calls depend on.
    Plane texture{1, 1};
};

std::vector<Mover> MakeMovers(int width, int height, Random& random) {
    std::vector<Mover> movers;
    for (int i = 0; i < 8; ++i) {
        Mover mover;
        // The first five are boxes on the road; the last three are narrow, upright, slower
        // ellipses.
        const bool onRoad = i < 5;
        mover.width = static_cast<int>(onRoad ? random.Between(28, 56) : random.Between(10, 18));
        mover.height = static_cast<int>(onRoad ? random.Between(16, 28) : random.Between(24, 40));
        mover.x = random.Between(0, width);
        // Subtracting the height keeps the lower edge of a box above 85% of the picture.
        mover.y = onRoad ? random.Between(height * 0.6, height * 0.85 - mover.height)
                         : random.Between(height * 0.45, height * 0.62);
        const double speed = onRoad ? random.Between(1.2, 4.5) : random.Between(0.3, 1.1);
        mover.speedX = i % 2 == 0 ? speed : -speed;
        mover.speedY = random.Between(-0.15, 0.15);
        mover.round = !onRoad;
        mover.u = static_cast<float>(random.Between(80, 176));
        mover.v = static_cast<float>(random.Between(80, 176));
        mover.texture =
            Plane(mover.width, mover.height, static_cast<float>(random.Between(40, 220)));
        AddFractalNoise(mover.texture, random, 8, 30);
        movers.push_back(std::move(mover));
    }
    return movers;
}

std::uint8_t ToSample(float value) {
    // Rounds, then limits to video range: 250.4 becomes 235. Chroma goes through the same limits.
    return static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::lround(value)), 16, 235));
}

// Picture `index`: the swaying view of the scene, the movers where they are by then, noise.
void PaintFrame(AVFrame* frame, const Scene& scene, const std::vector<Mover>& movers, int index,
                Random& noise) {
    const int width = frame->width;
    const int height = frame->height;
    const double time = static_cast<double>(index) / kFramesPerSecond;
    // The sway is at most 2.3 pixels sideways and 1.1 vertically, far within the margin, so edge
    // clamping never shows.
    const double swayX = kMargin + 1.7 * std::sin(time * 0.9) + 0.6 * std::sin(time * 2.3);
    const double swayY = kMargin + 1.1 * std::sin(time * 0.7 + 1.0);
    const float light = static_cast<float>(1.0 + 0.015 * std::sin(time * 1.3));
    for (int y = 0; y < height; ++y) {
        // Rows are addressed through linesize because libavcodec may pad them beyond the width.
        std::uint8_t* row = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
        for (int x = 0; x < width; ++x) {
            row[x] = ToSample(scene.luma.Sample(x + swayX, y + swayY) * light);
        }
    }
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* u = frame->data[1] + static_cast<std::ptrdiff_t>(y) * frame->linesize[1];
        std::uint8_t* v = frame->data[2] + static_cast<std::ptrdiff_t>(y) * frame->linesize[2];
        for (int x = 0; x < width / 2; ++x) {
            // Half the luma offset, so that colour and brightness sway together.
            u[x] = ToSample(scene.chromaU.Sample(x + swayX / 2, y + swayY / 2));
            v[x] = ToSample(scene.chromaV.Sample(x + swayX / 2, y + swayY / 2));
        }
    }
    // The track is 96 pixels longer than the picture, so movers spend part of each lap outside it.
    const double span = width + 2.0 * kMargin + 64;
    for (const Mover& mover : movers) {
        // fmod keeps the sign of its first operand, so movers heading left need the correction
        // below. Starting at 10 with speed -2, picture 20 gives -30, which becomes 418 for a span
        // of 448 and, after the shift by 32, about 386: beyond the right edge of a 352-pixel
        // picture.
        double left = std::fmod(mover.x + mover.speedX * index, span);
        if (left < 0) {
            left += span;
        }
        // Mover positions carry no margin, so only the changing part of the sway is subtracted;
        // movers then stay in step with the background.
        left -= 32 + swayX - kMargin;
        const double top =
            mover.y + 4 * std::sin(index * 0.05 + mover.speedY * 20) - swayY + kMargin;
        for (int my = 0; my < mover.height; ++my) {
            for (int mx = 0; mx < mover.width; ++mx) {
                if (mover.round) {
                    // Pixel centres are mapped to -1 .. 1, and whatever lies outside the unit
                    // circle is left as background.
                    const double dx = (mx + 0.5) / mover.width * 2 - 1;
                    const double dy = (my + 0.5) / mover.height * 2 - 1;
                    if (dx * dx + dy * dy > 1) {
                        continue;
                    }
                }
                // floor, not a plain cast, because a cast would round -0.5 up to 0 and make movers
                // jerk at the picture's edge.
                const int px = static_cast<int>(std::floor(left)) + mx;
                const int py = static_cast<int>(std::floor(top)) + my;
                if (px < 0 || py < 0 || px >= width || py >= height) {
                    continue;
                }
                frame->data[0][py * frame->linesize[0] + px] =
                    ToSample(mover.texture.At(mx, my) * light);
                // One chroma sample covers 2 by 2 pixels, so it is written only from the even one.
                if (px % 2 == 0 && py % 2 == 0) {
                    frame->data[1][py / 2 * frame->linesize[1] + px / 2] = ToSample(mover.u);
                    frame->data[2][py / 2 * frame->linesize[2] + px / 2] = ToSample(mover.v);
                }
            }
        }
    }
    // A sensor's noise: small, different in every picture.
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
        for (int x = 0; x < width; ++x) {
            // Two 2-bit numbers, each 0 to 3, add up to 0 .. 6; minus 3 that is -3 .. 3, with 0
            // the likeliest. High bits are used because the low bits of such a generator repeat
            // quickly.
            const std::uint32_t bits = noise.Next();
            const int offset =
                static_cast<int>((bits >> 24) & 3) + static_cast<int>((bits >> 28) & 3) - 3;
            row[x] = static_cast<std::uint8_t>(std::clamp(row[x] + offset, 16, 235));
        }
    }
}

}  // namespace

bool WriteCameraLikeClip(const std::string& path, int width, int height, int frames,
                         std::string* error) {
    // Looked up before the file is opened, so a missing encoder does not truncate an existing
    // clip. Failures are described through error, which must not be null.
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (codec == nullptr) {
        *error = "libx264 encoder not available in libavcodec";
        return false;
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        *error = path + ": cannot be written";
        return false;
    }
    Random random(7);
    Random noise(11);
    const Scene scene(width + 2 * kMargin, height + 2 * kMargin, random);
    const std::vector<Mover> movers = MakeMovers(width, height, random);

    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    // 512 kbit/s at 352 by 288, scaled by area: 704 by 576 gets 2048000. The LL suffix makes the
    // product 64 bits wide before the division.
    const std::int64_t bitRate = 512000LL * width * height / (352 * 288);
    context->width = width;
    context->height = height;
    // With ticks of one picture, the picture index can serve directly as pts.
    context->time_base = AVRational{1, kFramesPerSecond};
    context->framerate = AVRational{kFramesPerSecond, 1};
    context->gop_size = 2 * kFramesPerSecond;
    context->max_b_frames = 0;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->bit_rate = bitRate;
    context->rc_max_rate = bitRate;
    // The rate buffer holds one second at the maximum rate.
    context->rc_buffer_size = static_cast<int>(bitRate);
    context->thread_count = 1;
    av_opt_set(context->priv_data, "preset", "faster", 0);
    av_opt_set(context->priv_data, "profile", "main", 0);
    // Equal keyint and min-keyint with scene cuts off put key frames exactly at pictures 0, 50,
    // 100 and so on, matching gop_size. repeat-headers writes the parameter sets before each one,
    // so decoding can begin at any key frame.
    av_opt_set(context->priv_data, "x264-params",
               "log=-1:keyint=50:min-keyint=50:scenecut=0:bframes=0:ref=2:repeat-headers=1", 0);
    // From here on failures only clear ok, so every path reaches the freeing and closing below.
    bool ok = avcodec_open2(context, codec, nullptr) == 0;
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    ok = ok && av_frame_get_buffer(frame, 0) == 0;
    int written = 0;
    // One round more than there are pictures: the last one sends a null frame, which makes the
    // encoder give out what it still holds.
    for (int index = 0; ok && index <= frames; ++index) {
        if (index < frames) {
            // The encoder may still hold a reference to the previous picture's buffer; this gives
            // the frame a buffer of its own before it is painted over.
            ok = av_frame_make_writable(frame) == 0;
            if (!ok) {
                break;
            }
            PaintFrame(frame, scene, movers, index, noise);
            frame->pts = index;
            ok = avcodec_send_frame(context, frame) == 0;
        } else {
            ok = avcodec_send_frame(context, nullptr) == 0;
        }
        // One sent frame may yield no packet or several, so packets are fetched until the encoder
        // has none ready.
        while (ok && avcodec_receive_packet(context, packet) == 0) {
            ok = std::fwrite(packet->data, 1, static_cast<std::size_t>(packet->size), out) ==
                 static_cast<std::size_t>(packet->size);
            ++written;
            av_packet_unref(packet);
        }
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    // fclose stands first so that the file is closed even after a failure, and a write error found
    // while flushing counts too.
    ok = std::fclose(out) == 0 && ok;
    // Each picture gives one packet, so a different count means some were lost.
    if (!ok || written != frames) {
        *error = path + ": H.264 encoding failed";
        return false;
    }
    return true;
}

}  // namespace bench
