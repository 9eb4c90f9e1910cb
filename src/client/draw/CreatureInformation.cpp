// The information over a creature (bars, title, name, health percentage, race and status pictures,
// the text below it) and the widgets that follow it.

#include "client/draw/CreatureInformation.h"

#include "client/draw/CreatureDrawCache.h"
#include "client/draw/MapWidgets.h"
#include "client/world/Creature.h"
#include "client/world/LocalPlayer.h"
#include "client/world/StaticText.h"

#include "framework/graphics/FontManager.h"
#include "framework/graphics/Painter.h"
#include "framework/graphics/PainterShaderProgram.h"
#include "framework/graphics/Texture.h"

namespace creaturedraw {

namespace {

constexpr const char* kFont = "verdana-11px-rounded";
// The frame is one pixel wide on each side, so a bar's inside is 25 by 2 pixels, which matches
// kFillWidth.
constexpr Size kBarSize(27, 4);
/// Pixels a fill has at 100 %.
constexpr int kFillWidth = 25;
const Color kGray(96, 96, 96);
const Color kManaColor(21, 185, 255);
const Color kCompanionColor(0, 188, 0);

/// Brings a cached text up to the text and font; a change is measured once.
const Size& sync(CachedText& cached, const std::string& text, const BitmapFontPtr& font)
{
    // Both comparisons come before the setters, so a text that stays the same from frame to frame
    // costs only two checks.
    if (cached.getFont() != font)
        cached.setFont(font);
    if (cached.getText() != text)
        cached.setText(text);
    return cached.getTextSize();
}

// Leaves its colour set in the painter, so whatever is drawn next in another colour has to set its
// own.
void fill(const Rect& rect, const Color& color)
{
    g_painter->setColor(color);
    g_painter->drawFilledRect(rect);
}

/// A bar's fill of `width` pixels, two high, inside its one-pixel black frame.
void fillBar(const Rect& bar, int width, const Color& color)
{
    // A width of 0 leaves just the black frame.
    if (width >= 1)
        fill(Rect(bar.left() + 1, bar.top() + 1, width, 2), color);
}

/// The next bar lies below: its top row is the bottom row of the last one.
void moveDown(Rect& bar)
{
    bar.moveTo(bar.left(), bar.bottom());
}

// Draws at the quad's own size and in the painter's current colour; callers set white first so
// that the picture keeps its colours.
void drawPicture(const Creature::StatusPicture& picture, const Point& at)
{
    if (picture.texture && picture.quad.isValid())
        g_painter->drawTexturedRect(Rect(at, picture.quad.size()), picture.texture, picture.quad);
}

// Moves `bar` for the caller: it ends on the last bar drawn, and the status pictures hang from
// there. With mana and progress bars below a health bar at y 100, the tops are 100, 103 and 106.
void drawBars(const Creature& creature, Rect& bar, const Color& fillColor, bool useGray, uint32_t flags)
{
    const bool local = creature.isLocalPlayer();
    if (!(local && (flags & DrawArcs))) {
        fill(Rect(bar.topLeft(), kBarSize), Color::black);
        fillBar(bar, creature.getHealthFillWidth(), fillColor);
    }
    // The comparison needs the mana bit set and the arcs bit clear: 0x8000 passes, 0x18000 does
    // not. Other creatures ignore both bits and go by DrawManaBarOthers.
    if ((local && (flags & (DrawManaBar | DrawArcs)) == DrawManaBar) ||
        (!local && creature.hasManaPercent() && (flags & DrawManaBarOthers))) {
        moveDown(bar);
        fill(Rect(bar.topLeft(), kBarSize), Color::black);
        // A local player without a known mana percentage still gets the empty black bar.
        if (creature.hasManaPercent())
            fillBar(bar, creature.getManaFillWidth(), useGray ? kGray : kManaColor);
    }
    if (const int percent = creature.getProgressBarPercent(); percent > 0) {
        moveDown(bar);
        fill(bar, Color::black);
        // Both corners are inclusive. At 40 % the right edge is left + 10, so ten pixels are
        // filled; at 3 % the division gives 0, the right edge falls before the left one and the
        // invalid rectangle is skipped.
        const Rect progress(Point(bar.left() + 1, bar.top() + 1),
                            Point(bar.left() + percent * kFillWidth / 100, bar.bottom() - 1));
        if (progress.isValid())
            fill(progress, Color::white);
    }
}

void drawTitle(const Creature& creature, CreatureDrawCache& texts, const Rect& name)
{
    const Size& size = sync(texts.title, creature.getTitle(), g_fonts.findFontOrDefault(creature.getTitleFont()));
    // Centred over the name and resting on its top edge. As the name has already been moved inside
    // the parent, the title follows it: for a name at x 100, 60 wide, a title 40 wide starts at
    // 110.
    const Rect rect(name.left() + name.width() / 2 - size.width() / 2, name.top() - size.height(), size.width(),
                    size.height());
    const PainterShaderProgramPtr shader = creature.getTitleShader();
    const bool shaded = shader && shader->isLinked() && shader->bind();
    if (shaded)
        g_painter->setShaderProgram(shader.get());
    g_painter->setColor(creature.getTitleColor());
    texts.title.draw(rect);
    // Without this reset the name drawn next would go through the title's shader.
    if (shaded)
        g_painter->setShaderProgram(nullptr);
}

void drawNames(Creature& creature, CreatureDrawCache& texts, const Rect& name, const Rect& parent,
               const Color& fillColor)
{
    if (Creature::isDrawTitles() && !creature.getTitle().empty())
        drawTitle(creature, texts, name);

    // Set after the title, which leaves its own colour in the painter. The health percentage below
    // relies on this colour too.
    g_painter->setColor(fillColor);
    texts.name.draw(name);

    const bool showsPercent =
        (creature.isMonster() && Creature::isDrawMonsterHealthPercent()) ||
        (creature.isPlayer() && !creature.isLocalPlayer() && Creature::isDrawPlayerHealthPercent());
    if (!creature.isDummy() && showsPercent) {
        const Size& size = sync(texts.healthPercent, creature.getHealthPercentText(), texts.name.getFont());
        // Ends four pixels before the name: with the name at x 100 and a text 30 wide it covers 66
        // to 95. Near the parent's left edge, bind pushes it back to the right.
        Rect rect(name.left() - size.width() - 4, name.top(), size.width(), size.height());
        rect.bind(parent);
        texts.healthPercent.draw(rect);
    }

    const Creature::StatusPicture& race = creature.getStatusPicture(Creature::RaceImage);
    if (creature.getRace() != 0 && race.texture && Creature::isDrawRaceIndicators()) {
        g_painter->setColor(Color::white);
        drawPicture(race, Point(name.right() + 4, name.bottom() - 11));
    }
}

void drawStatusPictures(const Creature& creature, const Rect& bar)
{
    g_painter->setColor(Color::white);
    const int x = bar.left(), y = bar.top();
    const auto at = [](double x) { return int(x); };
    // The skull and the icon share one place; the icon comes last and so lies over the skull.
    if (creature.getSkull() != 0)
        drawPicture(creature.getStatusPicture(Creature::SkullImage), Point(at(x + 25.5), y + 5));
    if (creature.getShield() != 0 && creature.isShieldPictureShown())
        drawPicture(creature.getStatusPicture(Creature::ShieldImage), Point(at(x + 13.5), y + 5));
    if (creature.getEmblem() != 0)
        drawPicture(creature.getStatusPicture(Creature::EmblemImage), Point(at(x + 25.5), y + 16));
    // Here 255 stands for no picture, while the other values use 0.
    if (creature.getType() != 255)
        drawPicture(creature.getStatusPicture(Creature::TypeImage), Point(at(x + 37.5), y + 16));
    if (creature.getIcon() != 0)
        drawPicture(creature.getStatusPicture(Creature::IconImage), Point(at(x + 25.5), y + 5));
}

void drawTextBelow(const Creature& creature, const Point& point)
{
    // Held: the label may be replaced while it is drawn.
    const StaticTextPtr label = creature.getTextLabel();
    if (!label)
        return;
    const Size& size = label->getTextSize();
    const Rect rect(int(point.x - size.width() * 0.5), point.y + 15, size.width(), size.height());
    // The text is given the middle of its rectangle: with left 10 and width 5 that is (20 + 4) / 2
    // = 12, the centre of 10 to 14.
    label->drawText(Point((2 * rect.left() + size.width() - 1) / 2, (rect.top() + rect.bottom()) / 2), rect);
}

/// The local player's companion's name, up and to the left of the information.
void drawCompanionName(const LocalPlayer& player, CreatureDrawCache& texts, const Point& point, const Rect& parent,
                       bool useGray)
{
    const BitmapFontPtr font = g_fonts.findFontOrDefault(kFont);
    const Size& size = sync(texts.companion, player.getCompanionName(), font);
    // Centred 64 pixels left of the point, with its top 60 above it, before bind keeps it inside
    // the parent.
    Rect rect(int(point.x - 64 - size.width() * 0.5), point.y - 48 - 12, size.width(), size.height());
    rect.bind(parent);
    g_painter->setColor(useGray ? kGray : kCompanionColor);
    texts.companion.draw(rect);
}

void drawWidgetList(const std::vector<UIWidgetPtr>& widgets, const Point& point)
{
    // By index, each widget held while it moves: its scripts may change the list.
    for (size_t i = 0; i < widgets.size(); ++i) {
        const UIWidgetPtr widget = widgets[i];
        mapwidgets::drawCentred(widget, point);
    }
}

} // namespace

// Places the bar and the name first, since each may shift the other at the parent's edges, and
// only then draws, because the title, percentage and pictures are positioned from those two final
// rectangles.
void drawInformation(Creature& creature, const Point& point, const Rect& parentRect, bool useGray, uint32_t drawFlags)
{
    if (!g_painter || (creature.getHealthPercent() == 0 && !creature.isHealthBarHidden()))
        return;
    CreatureDrawCache& texts = CreatureDrawCache::of(creature);
    // Grey replaces the health, mana, name and companion colours; the title, the progress bar and
    // the pictures keep theirs.
    const Color fillColor = useGray ? kGray : creature.getInformationColor();

    // 13.5 is half the bar's width: for x 100 the bar covers 86 to 112.
    Rect bar(int(point.x - 13.5), point.y, kBarSize.width(), kBarSize.height());
    bar.bind(parentRect);
    // The font is looked up again only after the loaded fonts changed: a lookup compares names.
    if (texts.nameFontGeneration != g_fonts.getGeneration()) {
        // Passing the cached text back in changes the font alone. Later calls hand sync the cached
        // font, so they compare only the text.
        sync(texts.name, texts.name.getText(), g_fonts.findFontOrDefault(kFont));
        texts.nameFontGeneration = g_fonts.getGeneration();
    }
    const Size& nameSize = sync(texts.name, creature.getNameText(), texts.name.getFont());
    const int nameLeft = int(point.x - nameSize.width() * 0.5);
    // The bottom corner is inclusive: for y 100 and a height of 14 the name covers rows 88 to 101.
    Rect name(Point(nameLeft, point.y - 12), Point(nameLeft + nameSize.width() - 1, point.y - 13 + nameSize.height()));
    name.bind(parentRect);

    // Pushed against the top, the bars go below the name; against the bottom, the name above the bars.
    const int gap = creature.isLocalPlayer() || creature.hasManaPercent() ? 24 : 12;
    // With the name at the parent's top row 0, the bar goes to 12, or to 24 where a mana bar may
    // be drawn as well.
    if (name.top() == parentRect.top())
        bar.moveTo(bar.left(), name.top() + gap);
    // Tested after the bar may have moved. For a parent ending at row 599 the bar's top is 596,
    // and the name goes to 584 or 572.
    if (bar.bottom() == parentRect.bottom())
        name.moveTo(name.left(), bar.top() - gap);

    if (!creature.isHealthBarHidden() && (drawFlags & DrawBars))
        drawBars(creature, bar, fillColor, useGray, drawFlags);
    const bool names = !creature.isNameHidden() && (drawFlags & DrawNames);
    if (names)
        drawNames(creature, texts, name, parentRect, fillColor);
    // Must follow drawBars, which may have moved `bar` down. No draw flag turns these pictures
    // off.
    drawStatusPictures(creature, bar);
    if (names)
        drawTextBelow(creature, point);

    // Goes by the flag alone, so the companion's name is shown even when the player's own name is
    // hidden. The cast below is valid only because of the isLocalPlayer check.
    if (creature.isLocalPlayer() && (drawFlags & DrawNames)) {
        const auto& player = static_cast<const LocalPlayer&>(creature);
        if (!player.getCompanionName().empty() && creature.getOutfit().getCompanion() != 0)
            drawCompanionName(player, texts, point, parentRect, useGray);
    }
    // Every part above leaves its colour behind; white keeps it from tinting what is drawn next.
    g_painter->setColor(Color::white);
}

void drawWidgets(Creature& creature, const Point& point)
{
    // Held: the widgets' scripts may let go of the creature.
    const auto held = creature.weak_from_this().lock();
    // While walking, the direction of the step counts rather than the one the creature faces.
    const Qvc::Direction direction = creature.isWalking() ? creature.getWalkDirection() : creature.getDirection();
    drawWidgetList(creature.getBottomWidgets(), point);
    // The range check relies on the four straight directions standing together in the enum; for
    // any other direction these widgets are left out.
    if (direction >= Qvc::North && direction <= Qvc::West)
        drawWidgetList(creature.getDirectionalWidgets(), point);
    drawWidgetList(creature.getTopWidgets(), point);
}

} // namespace creaturedraw
