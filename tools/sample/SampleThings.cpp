// The sample's thing types and their sprites. Each family of pictures has its own small painter;
// `Sprites::add` hands out sprite ids in the order the pictures are added, from 1.

#include "SampleData.h"
#include "SamplePainting.h"

#include "support/DatWriter.h"
#include "support/SprWriter.h"

#include <cmath>
#include <vector>

using namespace sample_paint;

namespace {

// Attribute codes of the thing-type file.
constexpr uint8_t kGround = 0, kGroundBorder = 1, kOnBottom = 2, kContainer = 4, kStackable = 5, kNotWalkable = 12,
                  kNotMoveable = 13, kBlockProjectile = 14, kNotPathable = 15, kPickupable = 17, kMinimapColor = 29;

// The numeric value is part of the noise seed in grassBorder (7 for North to 10 for West), so
// reordering these changes the fringes. The order of the pictures comes from the explicit lists in
// creatureGroup and writeSampleThings.
enum Direction
{
    North,
    East,
    South,
    West
};

class Sprites
{
public:
    uint32_t add(const Painter& paint)
    {
        m_writer.picture(sprite(paint));
        // Counts alongside the writer, so an id is right only while pictures reach m_writer
        // through this method alone.
        return ++m_count;
    }
    void save(const std::filesystem::path& path) const { m_writer.save(path.string()); }

private:
    SprWriter m_writer;
    uint32_t m_count = 0;
};

// Grounds: a base colour with a pattern that shows which ground it is at a glance.

Painter grass()
{
    return [](int x, int y) -> std::optional<Rgb> {
        // The value lies in 0..255, so about a tenth of the pixels fall below 26 and about 6
        // percent above 240.
        const int n = noise(x, y, 1);
        if (n < 26)
            return Rgb{40, 120, 36}; // blades
        if (n > 240)
            return Rgb{110, 190, 70};
        // Dividing the coordinates by 4 gives each 4 x 4 block one noise value, so the tint
        // changes in patches, by -8 to 7.
        return shade(Rgb{66, 150, 52}, (noise(x / 4, y / 4, 2) - 128) / 16);
    };
}

Painter stoneFloor()
{
    return [](int x, int y) -> std::optional<Rgb> {
        const int row = y / 8;
        // Odd rows are shifted by half a stone so that the joints alternate: they fall at x = 0
        // and 16 in row 0, at x = 8 and 24 in row 1.
        const int bx = (x + (row % 2) * 8) % 16;
        if (y % 8 == 0 || bx == 0)
            return Rgb{80, 78, 74}; // mortar
        return shade(Rgb{156, 152, 144}, (noise(x, y, 3) - 128) / 12 + (y % 8 == 1 ? 18 : 0));
    };
}

Painter water()
{
    return [](int x, int y) -> std::optional<Rgb> {
        // 0.39 is close to 2 pi / 16, so the wave makes nearly two full turns across the 32 pixels
        // and one down them, and neighbouring squares meet almost without a step. It moves a crest
        // by at most 2 pixels.
        const double wave = std::sin((x + y * 0.5) * 0.39) * 2.0;
        if ((y + int(std::lround(wave))) % 8 == 0)
            return Rgb{120, 170, 235}; // crests
        return shade(Rgb{36, 84, 170}, (noise(x / 2, y / 2, 4) - 128) / 20);
    };
}

Painter sand()
{
    return [](int x, int y) -> std::optional<Rgb> {
        const int n = noise(x, y, 5);
        if (n < 20)
            return Rgb{170, 140, 90}; // grains
        return shade(Rgb{222, 196, 132}, (noise(x / 3, y / 3, 6) - 128) / 18);
    };
}

/// A fringe of grass along one edge of a square, ragged toward the inside; the rest is transparent so
/// that the ground beneath shows.
Painter grassBorder(Direction edge)
{
    return [edge](int x, int y) -> std::optional<Rgb> {
        // Position along the edge and distance from it, so that the rule below serves all four
        // edges.
        const int along = edge == North || edge == South ? x : y;
        const int depth = edge == North   ? y
                          : edge == South ? kSpriteSize - 1 - y
                          : edge == West  ? x
                                          : kSpriteSize - 1 - x;
        // The reach is 4 to 7 and depth counts from 0, so each line of the fringe is 5 to 8 pixels
        // long, the innermost one dark.
        const int reach = 4 + noise(along, 0, 7 + edge) % 4;
        if (depth > reach)
            return std::nullopt;
        return depth == reach ? Rgb{40, 110, 34} : grass()(x, y);
    };
}

Painter stoneWall()
{
    return [](int x, int y) -> std::optional<Rgb> {
        if (y < 6)
            return shade(Rgb{110, 106, 100}, (noise(x, y, 8) - 128) / 16); // the wall's top
        // Courses are 6 pixels high and bricks 12 wide, odd courses shifted by half a brick. The
        // return for y < 6 keeps y - 6 from going negative.
        const int row = (y - 6) / 6;
        const int bx = (x + (row % 2) * 6) % 12;
        if ((y - 6) % 6 == 0 || bx == 0)
            return Rgb{50, 48, 46};
        return shade(Rgb{128, 120, 112}, (noise(x, y, 9) - 128) / 10);
    };
}

// Items.

Painter chest()
{
    return [](int x, int y) -> std::optional<Rgb> {
        if (!inRect(x, y, 5, 9, 26, 27))
            return std::nullopt;
        // The first match wins, so the lock, at y = 14 to 19, covers the lid's line at y = 15.
        if (inRect(x, y, 14, 14, 17, 19))
            return Rgb{240, 200, 60}; // the lock
        if (y == 15 || x == 5 || x == 26 || y == 9 || y == 27)
            return Rgb{70, 40, 16}; // the lid's line and the edges
        if (x == 9 || x == 22)
            return Rgb{200, 160, 50}; // iron bands
        return shade(Rgb{140, 84, 36}, y < 15 ? 16 : 0);
    };
}

Painter coins()
{
    // Static, so that the painter can use the table without a capture and after coins() has
    // returned.
    static const int kCoins[][2] = {{12, 20}, {20, 22}, {16, 14}};
    return [](int x, int y) -> std::optional<Rgb> {
        // Earlier coins lie on top: where two overlap, the first in the table claims the pixel,
        // with its face or its rim.
        for (const auto& coin : kCoins) {
            if (inCircle(x, y, coin[0], coin[1], 4))
                return inCircle(x, y, coin[0], coin[1], 2) ? Rgb{255, 226, 90} : Rgb{212, 160, 30};
            if (inCircle(x, y, coin[0], coin[1], 5))
                return Rgb{140, 100, 10};
        }
        return std::nullopt;
    };
}

Painter torch()
{
    return [](int x, int y) -> std::optional<Rgb> {
        if (inRect(x, y, 15, 13, 17, 28))
            return Rgb{110, 66, 26}; // the handle
        // The bright core lies inside the flame and would be hidden if the flame were tested
        // first.
        if (inCircle(x, y, 16, 9, 2))
            return Rgb{255, 250, 190};
        if (inCircle(x, y, 16, 9, 4) || inCircle(x, y, 16, 5, 2))
            return Rgb{255, 170, 30};
        return std::nullopt;
    };
}

Painter apple()
{
    return [](int x, int y) -> std::optional<Rgb> {
        if (inRect(x, y, 15, 6, 16, 10))
            return Rgb{100, 60, 20};
        if (inCircle(x, y, 19, 8, 2))
            return Rgb{60, 150, 40}; // a leaf
        // The highlight lies inside the apple's circle, so it is tested before it.
        if (inCircle(x, y, 13, 15, 2))
            return Rgb{255, 140, 140};
        return inCircle(x, y, 16, 18, 8) ? std::optional<Rgb>(Rgb{200, 30, 30}) : std::nullopt;
    };
}

// Creatures: the first layer is the picture, the second the colour mask whose yellow, red, green and
// blue mark the parts that take the outfit's head, body, legs and feet colours.

constexpr Rgb kMaskHead{255, 255, 0}, kMaskBody{255, 0, 0}, kMaskLegs{0, 255, 0}, kMaskFeet{0, 0, 255};

/// The eyes of a face centred at (cx, cy) looking `facing`; none from behind.
bool isEye(int x, int y, int cx, int cy, Direction facing)
{
    // An eye is 2 x 2 pixels; from the side only the one on the facing side shows.
    switch (facing) {
    case South:
        return inRect(x, y, cx - 3, cy, cx - 2, cy + 1) || inRect(x, y, cx + 2, cy, cx + 3, cy + 1);
    case East:
        return inRect(x, y, cx + 2, cy, cx + 3, cy + 1);
    case West:
        return inRect(x, y, cx - 3, cy, cx - 2, cy + 1);
    case North:
        return false;
    }
    return false;
}

/// A person: hair (head colour), tunic (body), trousers (legs) and boots (feet). Phases 1 and 2 move
/// one leg forward each.
Painter adventurer(Direction facing, int phase, bool mask)
{
    return [=](int x, int y) -> std::optional<Rgb> {
        const bool sideways = facing == East || facing == West;
        // The lift raises trousers and boot together: in phase 1 the left boot moves from y =
        // 28..30 to 26..28.
        const int leftLift = phase == 1 ? 2 : 0, rightLift = phase == 2 ? 2 : 0;
        const int legWidth = sideways ? 3 : 2;
        // inRect includes both ends, so the legs cover x = 12..14 and 17..19 from the front, and
        // 13..16 and 16..19 from the side, where they share a column.
        const int leftLeg = sideways ? 13 : 12, rightLeg = sideways ? 16 : 17;
        const auto inLeg = [&](int left, int lift, int top, int bottom) {
            return inRect(x, y, left, top - lift, left + legWidth, bottom - lift);
        };
        // Parts are tested from front to back, so the trousers cover the tunic where they overlap,
        // at y = 22 and higher on a lifted leg. Picture and mask go through the same tests, which
        // keeps them aligned pixel for pixel.
        if (inLeg(leftLeg, leftLift, 28, 30) || inLeg(rightLeg, rightLift, 28, 30))
            return mask ? kMaskFeet : Rgb{200, 200, 200};
        if (inLeg(leftLeg, leftLift, 22, 27) || inLeg(rightLeg, rightLift, 22, 27))
            return mask ? kMaskLegs : Rgb{215, 215, 215};
        if (inRect(x, y, 10, 13, 21, 22))
            return mask ? kMaskBody : (x == 10 || x == 21 ? Rgb{170, 170, 170} : Rgb{230, 230, 230});
        // From behind the hair fills its whole circle. Otherwise it is the part above y = 6, and
        // from the side also the back of the head.
        const bool hair = inCircle(x, y, 16, 7, 6) &&
                          (facing == North || y < 6 || (facing == East && x < 14) || (facing == West && x > 18));
        if (hair)
            return mask ? kMaskHead : Rgb{220, 220, 220};
        // Skin and eyes take no outfit colour, so the mask stays transparent here.
        if (inCircle(x, y, 16, 8, 5))
            return mask ? std::nullopt
                        : std::optional<Rgb>(isEye(x, y, 16, 8, facing) ? Rgb{30, 30, 40} : Rgb{236, 190, 150});
        return std::nullopt;
    };
}

/// A slime: a blob (body colour) with a crest (head colour); it squashes while it moves.
Painter slime(Direction facing, int phase, bool mask)
{
    return [=](int x, int y) -> std::optional<Rgb> {
        // These are distances from the centre: phases 0, 1 and 2 give 11, 12 and 13 across and 9,
        // 8 and 7 up.
        const int width = 11 + phase, height = 9 - phase;
        const int dx = x - 16, dy = y - 21;
        // The upper part is the ellipse dx²/width² + dy²/height² <= 1, multiplied out to stay in
        // integers. Below the centre line it is a straight block of 7 rows, down to y = 28.
        const bool blob = dy <= 0
                              ? dx * dx * height * height + dy * dy * width * width <= width * width * height * height
                              : dy <= 7 && std::abs(dx) <= width;
        // Centred on the blob's top and cut to its upper half, so it sinks with the blob, from y =
        // 12 in phase 0 to 14 in phase 2.
        const bool crest = inCircle(x, y, 16, 21 - height, 3) && y < 21 - height + 1;
        if (crest)
            return mask ? kMaskHead : Rgb{230, 230, 230};
        if (!blob)
            return std::nullopt;
        // The eyes are skipped for the mask, where their pixels count as body.
        if (!mask && isEye(x, y, 16 + (facing == East ? 4 : facing == West ? -4 : 0), 19, facing))
            return Rgb{20, 20, 20};
        if (mask)
            return kMaskBody;
        // Since dy is negative above the centre, the blob gets lighter upward and darker downward:
        // +8 at dy = -4, -12 at dy = 6.
        return dy == 7 || std::abs(dx) == width ? Rgb{150, 150, 150} : shade(Rgb{215, 215, 215}, -dy * 2);
    };
}

using CreaturePainter = Painter (*)(Direction, int, bool);

/// A creature's frame group: four directions (pattern x) by three phases, two layers each.
DatFrameGroup creatureGroup(Sprites& sprites, CreaturePainter paint)
{
    // Sprites are listed with the layer changing fastest, then the direction, then the phase, so
    // an index is (phase * 4 + direction) * 2 + layer. The mask of phase 1 facing East is (4 + 1)
    // * 2 + 1 = 11, and the group holds 24.
    DatFrameGroup group{.layers = 2, .patternX = 4, .phases = 3};
    for (int phase = 0; phase < 3; ++phase)
        for (Direction facing : {North, East, South, West})
            for (bool mask : {false, true})
                group.sprites.push_back(sprites.add(paint(facing, phase, mask)));
    // One pair for each phase, so this list has to grow with `phases`.
    group.durations = {{150, 150}, {150, 150}, {150, 150}};
    return group;
}

// An effect and a missile.

Painter spark(int radius)
{
    return [radius](int x, int y) -> std::optional<Rgb> {
        const int dx = std::abs(x - 16), dy = std::abs(y - 16);
        // The diagonals are shorter than the straight rays: radius 4, 8 and 12 give 2, 5 and 8 in
        // integer division.
        const bool ray = (dx <= 1 && dy <= radius) || (dy <= 1 && dx <= radius) || (dx == dy && dx <= radius * 2 / 3);
        if (!ray)
            return std::nullopt;
        return dx + dy < radius / 2 + 2 ? Rgb{255, 255, 210} : Rgb{255, 210, 60};
    };
}

Painter bolt()
{
    return [](int x, int y) -> std::optional<Rgb> {
        // The core is tested first because the larger circle contains it.
        if (inCircle(x, y, 16, 16, 2))
            return Rgb{255, 255, 200};
        return inCircle(x, y, 16, 16, 4) ? std::optional<Rgb>(Rgb{250, 120, 20}) : std::nullopt;
    };
}

} // namespace

void writeSampleThings(const std::filesystem::path& out)
{
    Sprites sprites;
    DatWriter dat;

    // Items from id 100, in the order of README.md.
    const auto ground = [&](const Painter& paint, uint16_t speed, uint16_t minimapColor) -> DatThing& {
        DatThing& thing = dat.item().value(kGround, speed).value(kMinimapColor, minimapColor);
        thing.group({.sprites = {sprites.add(paint)}});
        // Handed back so that the caller can add flags, as the water does.
        return thing;
    };
    // Ids follow from the order of these calls: grass is 100, the borders are 104 to 107 and the
    // wall is 108. An item inserted in between would shift the ids after it.
    ground(grass(), 150, 24);
    ground(stoneFloor(), 110, 86);
    ground(water(), 500, 5).flag(kNotWalkable).flag(kNotPathable);
    ground(sand(), 160, 170);
    for (Direction edge : {North, East, South, West})
        dat.item().flag(kGroundBorder).group({.sprites = {sprites.add(grassBorder(edge))}});
    dat.item()
        .flag(kOnBottom)
        .flag(kNotWalkable)
        .flag(kNotMoveable)
        .flag(kBlockProjectile)
        .flag(kNotPathable)
        .value(kMinimapColor, 43)
        .group({.sprites = {sprites.add(stoneWall())}});
    dat.item().flag(kContainer).flag(kNotWalkable).flag(kNotMoveable).group({.sprites = {sprites.add(chest())}});
    dat.item().flag(kStackable).flag(kPickupable).group({.sprites = {sprites.add(coins())}});
    dat.item().flag(kPickupable).light(5, 206).group({.sprites = {sprites.add(torch())}});
    dat.item().flag(kStackable).flag(kPickupable).group({.sprites = {sprites.add(apple())}});

    // Creature look types from 1.
    dat.creature().group(creatureGroup(sprites, adventurer));
    // Its pictures follow the 24 of the adventurer, so a change to the number of phases or layers
    // moves the later sprite ids.
    dat.creature().group(creatureGroup(sprites, slime));

    // One growing spark per phase, so the number of radii has to match `phases` and the durations
    // below.
    std::vector<uint32_t> sparkSprites;
    for (int radius : {4, 8, 12})
        sparkSprites.push_back(sprites.add(spark(radius)));
    dat.effect().group({.phases = 3, .durations = {{100, 100}, {100, 100}, {100, 100}}, .sprites = sparkSprites});
    dat.missile().group({.sprites = {sprites.add(bolt())}});

    // Saved once the last picture is added. The things refer to sprites by the ids handed out in
    // this run, so the two files belong together.
    sprites.save(out / "Velmora.spr");
    dat.save((out / "Velmora.dat").string());
}
