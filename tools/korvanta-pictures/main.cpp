// Paints the Windows tray program's icons and bitmaps with the drawing code of the Linux tray
// (apps/tray/Pictures.cpp), so that both programs show the same pictures, and writes them as
// the .ico and .bmp files that the Windows resource script lists.
//
//   korvanta-pictures FOLDER
//
// Each icon holds a 16 by 16 and a 32 by 32 image, 32 bits with alpha and the mask that
// older readers look at. The bitmaps are painted on the dialog face colour, as a static
// picture control shows a bitmap without transparency.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Pictures.h"

namespace {

using Bytes = std::vector<unsigned char>;

void put16(Bytes& out, unsigned value)
{
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

void put32(Bytes& out, uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

QImage painted(Picture picture, int size)
{
    return Picture_pixmap(picture, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// One image of an icon file: the bitmap header (twice the height, for the mask), the colour
// rows bottom up, then the mask rows (1 where the pixel is fully transparent).
Bytes iconImage(const QImage& image)
{
    const int width = image.width(), height = image.height();
    const int maskRow = (width + 31) / 32 * 4;
    Bytes out;
    put32(out, 40);
    put32(out, static_cast<uint32_t>(width));
    put32(out, static_cast<uint32_t>(height * 2));
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);
    put32(out, static_cast<uint32_t>(width * height * 4 + maskRow * height));
    for (int i = 0; i < 4; ++i)
        put32(out, 0);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = image.pixel(x, y);
            out.push_back(static_cast<unsigned char>(qBlue(pixel)));
            out.push_back(static_cast<unsigned char>(qGreen(pixel)));
            out.push_back(static_cast<unsigned char>(qRed(pixel)));
            out.push_back(static_cast<unsigned char>(qAlpha(pixel)));
        }
    }
    for (int y = height - 1; y >= 0; --y) {
        Bytes row(static_cast<size_t>(maskRow), 0);
        for (int x = 0; x < width; ++x) {
            if (qAlpha(image.pixel(x, y)) == 0)
                row[static_cast<size_t>(x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

Bytes iconFile(Picture picture)
{
    const int sizes[] = {16, 32};
    std::vector<Bytes> images;
    for (int size : sizes)
        images.push_back(iconImage(painted(picture, size)));
    Bytes out;
    put16(out, 0);
    put16(out, 1); // an icon, not a cursor
    put16(out, static_cast<unsigned>(images.size()));
    uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        out.push_back(static_cast<unsigned char>(sizes[i]));
        out.push_back(static_cast<unsigned char>(sizes[i]));
        out.push_back(0); // no palette
        out.push_back(0);
        put16(out, 1);
        put16(out, 32);
        put32(out, static_cast<uint32_t>(images[i].size()));
        put32(out, offset);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const Bytes& image : images)
        out.insert(out.end(), image.begin(), image.end());
    return out;
}

// A 24-bit bitmap file of the rows `top` to `top + height - 1` of the picture painted at
// `width` pixels, over the dialog face colour.
Bytes bitmapFile(Picture picture, int width, int top, int height)
{
    QImage face(width, width, QImage::Format_RGB32);
    face.fill(QColor(0xf0, 0xf0, 0xf0));
    {
        QPainter p(&face);
        p.drawPixmap(0, 0, Picture_pixmap(picture, width));
    }
    const int rowSize = (width * 3 + 3) / 4 * 4;
    const uint32_t dataSize = static_cast<uint32_t>(rowSize * height);
    Bytes out = {'B', 'M'};
    put32(out, 14 + 40 + dataSize);
    put32(out, 0);
    put32(out, 14 + 40);
    put32(out, 40);
    put32(out, static_cast<uint32_t>(width));
    put32(out, static_cast<uint32_t>(height));
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);
    put32(out, dataSize);
    put32(out, 2835); // 72 dots per inch
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    for (int y = top + height - 1; y >= top; --y) {
        Bytes row(static_cast<size_t>(rowSize), 0);
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = face.pixel(x, y);
            row[static_cast<size_t>(x * 3)] = static_cast<unsigned char>(qBlue(pixel));
            row[static_cast<size_t>(x * 3 + 1)] = static_cast<unsigned char>(qGreen(pixel));
            row[static_cast<size_t>(x * 3 + 2)] = static_cast<unsigned char>(qRed(pixel));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

bool writeFile(const std::string& path, const Bytes& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(path.c_str());
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
        std::fprintf(stderr, "%s: cannot write\n", path.c_str());
    return written && closed;
}

struct IconFile {
    Picture picture;
    const char* name;
};

// The icons by resource id, 2000 to 2012.
const IconFile ICONS[] = {
    {PICTURE_CONNECTED, "connected.ico"},
    {PICTURE_DISCONNECTED, "disconnected.ico"},
    {PICTURE_SETUP, "dialog.ico"},
    {PICTURE_CAPS_LOCK, "caps-lock.ico"},
    {PICTURE_FUNC_LOCK, "func-lock.ico"},
    {PICTURE_NUM_LOCK, "num-lock.ico"},
    {PICTURE_KSHIFT_LOCK, "kshift-lock.ico"},
    {PICTURE_UP, "up.ico"},
    {PICTURE_DOWN, "down.ico"},
    {PICTURE_SELECT, "select.ico"},
    {PICTURE_UNSELECT, "unselect.ico"},
    {PICTURE_BROWSE, "browse.ico"},
    {PICTURE_REFRESH, "refresh.ico"},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvanta-pictures FOLDER\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const std::string folder = std::string(argv[1]) + "/";
    bool ok = true;
    for (const IconFile& icon : ICONS)
        ok = writeFile(folder + icon.name, iconFile(icon.picture)) && ok;
    // Beside the sliders: 17 by 17 and 17 by 9 dialog units, about 24 by 26 and 24 by 14
    // pixels with the dialog's font; the speed picture is the middle band of its square.
    ok = writeFile(folder + "repeat-delay.bmp", bitmapFile(PICTURE_DELAY, 24, 0, 24)) && ok;
    ok = writeFile(folder + "repeat-speed.bmp", bitmapFile(PICTURE_SPEED, 24, 5, 14)) && ok;
    return ok ? 0 : 1;
}
