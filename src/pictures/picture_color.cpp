// Colour as light (linear RGB, where a blur or a glance averages) and as a
// person tells colours apart (CIELAB and its CIEDE2000 difference).
#include <cmath>

#include "picture.h"

namespace {

struct tlinear_table {
    float v[256];
    tlinear_table()
    {
        for (int i = 0; i < 256; i++) {
            double c = i / 255.0;
            v[i] = static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
    }
};

const tlinear_table linear_table;

// sRGB's primaries and D65 white, linear RGB to XYZ.
const double to_xyz[3][3] = {
    {0.4124564, 0.3575761, 0.1804375},
    {0.2126729, 0.7151522, 0.0721750},
    {0.0193339, 0.1191920, 0.9503041},
};
const double white[3] = {0.95047, 1.0, 1.08883};

// CIELAB's f(t) and its derivative: a cube root, a straight line near black.
constexpr double epsilon = 216.0 / 24389.0, kappa = 24389.0 / 27.0;
double lab_f(double t)
{
    return t > epsilon ? std::cbrt(t) : (kappa * t + 16.0) / 116.0;
}
double lab_df(double t)
{
    return t > epsilon ? 1.0 / (3.0 * std::cbrt(t) * std::cbrt(t)) : kappa / 116.0;
}

constexpr double degree = 3.14159265358979323846 / 180.0;

}  // namespace

float srgb_to_linear(unsigned char v)
{
    return linear_table.v[v];
}

unsigned char linear_to_srgb(float v)
{
    double c = v <= 0 ? 0 : v >= 1 ? 1 : v;
    c = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    return static_cast<unsigned char>(std::lround(c * 255));
}

// CIEDE2000 (kL = kC = kH = 1) for small differences: lightness, chroma and
// hue each over its weight S, with a* stretched by 1 + G for colours near
// grey, the three along the derivative of L*a*b* in linear RGB. (Its
// rotation term, which couples chroma and hue only among saturated blues, is
// left out, so the three stay apart.)
void color_axes(const float rgb[3], float axes[3][3])
{
    double xyz[3], t[3], df[3];
    for (int i = 0; i < 3; i++) {
        xyz[i] = 0;
        for (int j = 0; j < 3; j++)
            xyz[i] += to_xyz[i][j] * (rgb[j] > 0 ? rgb[j] : 0);
        t[i] = xyz[i] / white[i];
        df[i] = lab_df(t[i]) / white[i];
    }
    double L = 116 * lab_f(t[1]) - 16, a = 500 * (lab_f(t[0]) - lab_f(t[1])), b = 200 * (lab_f(t[1]) - lab_f(t[2]));
    // d(L, a, b) / d(X, Y, Z), then / d(R, G, B).
    double dlab_xyz[3][3] = {{0, 116 * df[1], 0}, {500 * df[0], -500 * df[1], 0}, {0, 200 * df[1], -200 * df[2]}};
    double j[3][3];
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) {
            j[r][c] = 0;
            for (int k = 0; k < 3; k++)
                j[r][c] += dlab_xyz[r][k] * to_xyz[k][c];
        }

    double c_ab = std::hypot(a, b), c7 = std::pow(c_ab, 7);
    double g = 0.5 * (1 - std::sqrt(c7 / (c7 + std::pow(25.0, 7))));
    double a1 = (1 + g) * a, c1 = std::hypot(a1, b);
    double hd = c1 > 1e-9 ? std::atan2(b, a1) / degree : 0;
    if (hd < 0)
        hd += 360;
    double tt = 1 - 0.17 * std::cos((hd - 30) * degree) + 0.24 * std::cos(2 * hd * degree) +
                0.32 * std::cos((3 * hd + 6) * degree) - 0.20 * std::cos((4 * hd - 63) * degree);
    double l50 = (L - 50) * (L - 50);
    double sl = 1 + 0.015 * l50 / std::sqrt(20 + l50), sc = 1 + 0.045 * c1, sh = 1 + 0.015 * c1 * tt;
    // The unit directions of chroma and hue in (a', b); any pair near grey.
    double ca = c1 > 1e-9 ? a1 / c1 : 1, cb = c1 > 1e-9 ? b / c1 : 0;
    const double rows[3][3] = {
        {1 / sl, 0, 0},
        {0, (1 + g) * ca / sc, cb / sc},
        {0, -(1 + g) * cb / sh, ca / sh},
    };
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) {
            double s = 0;
            for (int k = 0; k < 3; k++)
                s += rows[r][k] * j[k][c];
            axes[r][c] = static_cast<float>(s);
        }
}
