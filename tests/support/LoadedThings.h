#pragma once

// Thing types and sprites from files a test writes, loaded straight into the client's managers.

#include "client/world/SpriteManager.h"
#include "client/world/ThingTypeManager.h"

#include "framework/resources/FileStream.h"
#include "support/DatWriter.h"
#include "support/SprWriter.h"

#include <initializer_list>
#include <memory>
#include <vector>

/// A box of one colour inside a 32 x 32 sprite, corners inclusive.
struct SpriteBox
{
    int x1, y1, x2, y2;
    SprWriter::Rgb color;
};

/// A 32 x 32 RGBA sprite picture: transparent, with the boxes painted in order.
inline std::vector<uint8_t> spritePicture(std::initializer_list<SpriteBox> boxes)
{
    std::vector<uint8_t> rgba(32 * 32 * 4, 0);
    for (const SpriteBox& box : boxes)
        for (int y = box.y1; y <= box.y2; ++y)
            for (int x = box.x1; x <= box.x2; ++x) {
                uint8_t* pixel = &rgba[size_t(y * 32 + x) * 4];
                pixel[0] = box.color[0];
                pixel[1] = box.color[1];
                pixel[2] = box.color[2];
                pixel[3] = 255;
            }
    return rgba;
}

/// The thing-type file into `g_things` and the sprite file into `g_sprites`; false when either refuses.
inline bool loadThings(const DatWriter& dat, const SprWriter& spr)
{
    return g_things.loadDat(std::make_shared<FileStream>("Velmora.dat", dat.plain()), "Velmora.dat") &&
           g_sprites.loadSpr(std::make_shared<FileStream>("Velmora.spr", spr.bytes()), "Velmora.spr");
}
