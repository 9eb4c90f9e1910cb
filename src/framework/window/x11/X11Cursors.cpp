// Cursors of the X11 window made from pictures: two one-bit planes, as a two-colour pixmap cursor.

#include "framework/image/Image.h"
#include "framework/window/x11/X11Native.h"

#include <algorithm>
#include <vector>

int X11Window::internalLoadMouseCursor(const Image& image, const Point& hotSpot)
{
    Native& x = *m_x;
    if (!x.display || image.getBpp() != 4)
        return -1;
    const int width = image.getWidth(), height = image.getHeight();
    const int stride = (width + 7) / 8;
    // Bitmaps in the X bitmap layout: rows padded to bytes, the leftmost pixel in the lowest bit.
    // The source plane picks white (set) or black; the mask plane shows the pixel (set) or the screen.
    std::vector<char> source(size_t(stride) * size_t(height), 0);
    std::vector<char> mask(source.size(), 0);
    const uint8_t* pixels = image.getPixels().data();
    for (int y = 0; y < height; ++y)
        for (int px = 0; px < width; ++px) {
            const uint8_t* p = pixels + (size_t(y) * size_t(width) + size_t(px)) * 4;
            const bool white = p[0] == 0xff && p[1] == 0xff && p[2] == 0xff && p[3] == 0xff;
            const bool clear = p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0;
            const size_t byte = size_t(y) * size_t(stride) + size_t(px / 8);
            const char bit = char(1 << (px % 8));
            if (white)
                source[byte] = char(source[byte] | bit);
            if (!clear)
                mask[byte] = char(mask[byte] | bit);
        }

    const Pixmap sourcePixmap =
        XCreateBitmapFromData(x.display, x.window, source.data(), unsigned(width), unsigned(height));
    const Pixmap maskPixmap =
        XCreateBitmapFromData(x.display, x.window, mask.data(), unsigned(width), unsigned(height));
    XColor foreground{};
    foreground.red = foreground.green = foreground.blue = 0xffff;
    XColor background{};
    // The server refuses a hot spot outside the picture with an error that ends the program.
    const unsigned hotX = unsigned(std::clamp(hotSpot.x, 0, width - 1));
    const unsigned hotY = unsigned(std::clamp(hotSpot.y, 0, height - 1));
    const Cursor cursor =
        XCreatePixmapCursor(x.display, sourcePixmap, maskPixmap, &foreground, &background, hotX, hotY);
    XFreePixmap(x.display, sourcePixmap);
    XFreePixmap(x.display, maskPixmap);
    if (!cursor)
        return -1;
    x.cursors.push_back(cursor);
    return int(x.cursors.size() - 1);
}
