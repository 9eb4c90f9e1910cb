#pragma once

#include "client/world/Declarations.h"
#include "client/world/Outfit.h"
#include "client/world/Thing.h"
#include "client/world/ThingTypeDefs.h"

#include "framework/core/ScheduledEvent.h"
#include "framework/core/Timer.h"
#include "framework/graphics/declarations.h"
#include "framework/ui/declarations.h"
#include "framework/util/color.h"
#include "framework/util/point.h"
#include "framework/util/rect.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Clock;
class EventDispatcher;

/// A point in unscaled pixels with fractions, for offsets that move smoothly.
using PointF = TPoint<float>;

/// What the drawing keeps for a creature between frames (its laid-out texts). The drawing makes it on
/// first use; it goes with the creature. The world never looks inside.
class CreatureDrawData
{
public:
    virtual ~CreatureDrawData() = default;
};

/// Any living being the server shows. It keeps what the server says about it (identity, health,
/// outfit, speed, marks), raises a script event for every change scripts follow, turns a move of one
/// square into a timed step with a shrinking draw offset and a walking animation, and answers where
/// and how high it is drawn. Everything runs on the main thread, on the frame clock and the event
/// dispatcher; scheduled events hold the creature until they run or are cancelled.
class Creature : public Thing
{
public:
    static constexpr const char* kDefaultTitleFont = "verdana-11px-rounded";
    /// The creature type that never blocks a square.
    static constexpr uint8_t kTypeNonBlocking = 5;
    /// The duration of a step at speed 0, in ms.
    static constexpr int kBaseStepDuration = 375;
    /// How far one step moves, in unscaled pixels.
    static constexpr int kStepPixels = 32;

    Creature();
    ~Creature() override;

    /// The clock and dispatcher every creature created afterwards uses (null: the process-wide
    /// ones). Tests drive time through them.
    static void setTimeSource(const Clock* clock, EventDispatcher* dispatcher);

    // Thing
    /// Through the attached painter; the creature is held while it is drawn.
    void draw(const Point& dest, float scaleFactor, bool animate, LightView* lightView = nullptr) override;
    /// The largest extent of the outfit's worn rows facing South, its wings and a companion's square;
    /// the arguments are ignored.
    int getExactSize(int layer = 0, int xPattern = 0, int yPattern = 0, int zPattern = 0, int animationPhase = 0,
                     FrameGroupType frameGroup = FrameGroupIdle) override;
    void setId(uint32_t id) override { m_id = id; }
    uint32_t getId() const override { return m_id; }
    bool isCreature() const override { return true; }
    const ThingTypePtr& getThingType() const override;
    ThingType* rawGetThingType() const override;
    Point getDisplacement() const override;
    int getDisplacementX() const override;
    int getDisplacementY() const override;
    void onPositionChange(const Position& newPos, const Position& oldPos) override;
    void onAppear() override;
    void onDisappear() override;

    virtual void onTurn(Qvc::Direction direction);
    /// Starts a step from one square to the next (nothing when both are the same square).
    virtual void walk(const Position& oldPos, const Position& newPos);
    virtual void stopWalk();
    virtual bool isPreWalking() const { return false; }
    /// Where the creature is drawn from: its position, or for the local player the square it walks
    /// to ahead of the server.
    virtual Position getPrewalkingPosition(bool last = false) const;
    virtual bool isServerWalking() const { return true; }
    virtual void onDeath();
    virtual void updateWalkAnimation(uint8_t pixels);
    virtual void updateWalkOffset(uint8_t pixels);
    virtual void nextWalkUpdate();
    virtual void updateWalk();
    virtual void terminateWalk();
    virtual PointF getWalkOffsetAt(float progress) const;

    // Server state
    void setName(const std::string& name);
    /// Shows another text in place of the name; an empty text shows the name again.
    void setNameAlias(const std::string& alias);
    void setHealthBarHidden(bool hidden) { m_healthBarHidden = hidden; }
    void setNameHidden(bool hidden) { m_nameHidden = hidden; }
    void setHealthPercent(uint8_t percent);
    void setManaPercent(uint8_t percent);
    void setDirection(Qvc::Direction direction) { m_direction = direction; }
    void setOutfit(const Outfit& outfit);
    /// Tints the outfit: at once for a duration of 0 or less, else fading to `color` over `duration`
    /// ms in 100 ms steps. A new tint replaces a fade in progress.
    void setOutfitColor(const Color& color, int duration);
    const Color& getOutfitTint() const { return m_outfitColor; }
    void setSpeed(int16_t speed);
    void setSkull(uint8_t skull);
    void setShield(uint8_t shield);
    void setEmblem(uint8_t emblem);
    void setType(uint8_t type);
    void setIcon(uint8_t icon);
    void setRace(uint8_t race);
    void setLight(const Light& light) { m_light = light; }
    void setPassable(bool passable) { m_passable = passable; }
    void setSpectatable(bool spectatable) { m_spectatable = spectatable; }
    void setDummy(bool dummy) { m_dummy = dummy; }
    void setTitle(const std::string& title) { m_title = title; }
    /// A script's title: the font of that name when one is given (the one the title has otherwise),
    /// in that colour.
    void setTitle(const std::string& title, const std::string& font, const Color& color);
    /// Set by the protocol before it moves the creature, so that the re-appearance becomes a step.
    void allowAppearWalk() { m_allowAppearWalk = true; }

    const std::string& getName() const { return m_name; }
    /// The text the name label shows (the alias while one is set).
    const std::string& getNameText() const { return m_nameText; }
    const std::string& getTitle() const { return m_title; }
    bool isNameHidden() const { return m_nameHidden; }
    bool isHealthBarHidden() const { return m_healthBarHidden; }
    uint8_t getHealthPercent() const { return m_healthPercent; }
    uint8_t getManaPercent() const { return m_manaPercent; }
    bool hasManaPercent() const { return m_hasManaPercent; }
    /// "{}%" beside the name while the class switches show it; empty otherwise.
    const std::string& getHealthPercentText() const { return m_healthPercentText; }
    /// Widths of the health and mana fills of the 25-pixel bar; 0 leaves a fill empty.
    int getHealthFillWidth() const { return m_healthFillWidth; }
    int getManaFillWidth() const { return m_manaFillWidth; }
    const Color& getHealthColor() const { return m_healthColor; }
    void setInformationColor(const Color& color) { m_informationColor = color; }
    void resetInformationColor() { m_informationColor = Color::alpha; }
    /// The colour scripts set, or the health colour while none is set.
    Color getInformationColor() const
    {
        return m_informationColor != Color::alpha ? m_informationColor : m_healthColor;
    }
    void setRangeColor(const Color& color) { m_rangeColor = color; }
    const Color& getRangeColor() const { return m_rangeColor; }
    void setProgressBar(uint32_t duration, bool leftToRight);
    uint8_t getProgressBarPercent() const { return m_progressBarPercent; }
    Qvc::Direction getDirection() const { return m_direction; }
    Qvc::Direction getWalkDirection() const { return m_walkDirection; }
    const Outfit& getOutfit() const { return m_outfit; }
    const Light& getLight() const { return m_light; }
    int16_t getSpeed() const { return m_speed; }
    uint8_t getSkull() const { return m_skull; }
    uint8_t getShield() const { return m_shield; }
    uint8_t getEmblem() const { return m_emblem; }
    uint8_t getType() const { return m_type; }
    uint8_t getIcon() const { return m_icon; }
    uint8_t getRace() const { return m_race; }
    bool isPassable() const { return m_passable; }
    bool isSpectatable() const { return m_spectatable; }
    bool isDummy() const { return m_dummy; }
    bool isRemoved() const { return m_removed; }
    void setRemoved(bool removed) { m_removed = removed; }
    bool isDead() const { return m_healthPercent == 0; }
    /// An outfit of effect 13 hides the creature.
    bool isInvisible() const;
    /// Invisible creatures stay visible when they are players.
    bool canBeSeen() const { return !isInvisible() || isPlayer(); }
    /// Whether the creature's tile lets it shoot that far; false off the map.
    bool canShoot(int distance) const;

    // Attachments: title styling, the text below the creature, coloured squares, attached effects
    static constexpr int kAttachedEffectSlots = 8;
    static constexpr int kTimedSquareMs = 1000;
    static constexpr int kShieldBlinkMs = 500;
    /// The protocol's title colour, an index into the outfit colours.
    void setTitleColorIndex(uint8_t colorIndex);
    void setTitleColor(const Color& color) { m_titleColor = color; }
    const Color& getTitleColor() const { return m_titleColor; }
    /// The font the title is drawn in; an empty name restores the default title font.
    void setTitleStyling(const std::string& font);
    const std::string& getTitleFont() const { return m_titleFont; }
    /// Keeps the program of the game's title shader of that name (any case), whatever becomes of the
    /// game's list later; a name the game does not list clears it.
    void setTitleShader(const std::string& name);
    const PainterShaderProgramPtr& getTitleShader() const { return m_titleShader; }
    void clearTitle();
    /// The text shown below the creature, in its own label made on first use.
    void setText(const std::string& text, const Color& color);
    std::string getText() const;
    void clearText();
    const StaticTextPtr& getTextLabel() const { return m_staticText; }
    void setSpecialSquareColor(const Color& color);
    void hideSpecialSquare() { m_showSpecialSquare = false; }
    bool isSpecialSquareVisible() const { return m_showSpecialSquare; }
    const Color& getSpecialSquareColor() const { return m_specialSquareColor; }
    void showStaticSquare(const Color& color);
    void hideStaticSquare() { m_showStaticSquare = false; }
    bool isStaticSquareVisible() const { return m_showStaticSquare; }
    const Color& getStaticSquareColor() const { return m_staticSquareColor; }
    /// Shows the square in an 8-bit cube colour for a second; every call schedules its own hide.
    void addTimedSquare(uint8_t colorIndex);
    bool isTimedSquareVisible() const { return m_showTimedSquare; }
    const Color& getTimedSquareColor() const { return m_timedSquareColor; }
    /// Plays the effect on the creature in the next of its eight slots, replacing what the slot held.
    void addEffect(uint16_t effectId);
    const std::array<EffectPtr, kAttachedEffectSlots>& getAttachedEffects() const { return m_attachedEffects; }
    /// Empties the slots whose effect has played its time; the drawing calls it.
    void dropExpiredEffects();

    // Widgets that follow the creature on the map. Adding nil or a widget already listed does nothing;
    // removing and clearing destroy the widgets they take out.
    void addTopWidget(const UIWidgetPtr& widget) { addWidget(m_topWidgets, widget); }
    void addBottomWidget(const UIWidgetPtr& widget) { addWidget(m_bottomWidgets, widget); }
    void addDirectionalWidget(const UIWidgetPtr& widget) { addWidget(m_directionalWidgets, widget); }
    void removeTopWidget(const UIWidgetPtr& widget) { removeWidget(m_topWidgets, widget); }
    void removeBottomWidget(const UIWidgetPtr& widget) { removeWidget(m_bottomWidgets, widget); }
    void removeDirectionalWidget(const UIWidgetPtr& widget) { removeWidget(m_directionalWidgets, widget); }
    void clearTopWidgets() { clearWidgetList(m_topWidgets); }
    void clearBottomWidgets() { clearWidgetList(m_bottomWidgets); }
    void clearDirectionalWidgets() { clearWidgetList(m_directionalWidgets); }
    void clearWidgets();
    const std::vector<UIWidgetPtr>& getTopWidgets() const { return m_topWidgets; }
    const std::vector<UIWidgetPtr>& getBottomWidgets() const { return m_bottomWidgets; }
    const std::vector<UIWidgetPtr>& getDirectionalWidgets() const { return m_directionalWidgets; }

    // Status pictures beside the marks; each is drawn as one quad covering the whole picture.
    enum StatusImage
    {
        SkullImage,
        ShieldImage,
        EmblemImage,
        TypeImage,
        IconImage,
        RaceImage,
        StatusImageCount
    };
    struct StatusPicture
    {
        TexturePtr texture;
        /// Destination and source at once, from (0, 0); empty without a picture.
        Rect quad;
    };
    void setSkullTexture(const std::string& fileName) { setStatusPicture(SkullImage, fileName); }
    /// With `blink`, the shield picture toggles every 500 ms while the shield mark is set.
    void setShieldTexture(const std::string& fileName, bool blink);
    void setEmblemTexture(const std::string& fileName) { setStatusPicture(EmblemImage, fileName); }
    void setTypeTexture(const std::string& fileName) { setStatusPicture(TypeImage, fileName); }
    void setIconTexture(const std::string& fileName) { setStatusPicture(IconImage, fileName); }
    void setRaceTexture(const std::string& fileName) { setStatusPicture(RaceImage, fileName); }
    const StatusPicture& getStatusPicture(StatusImage image) const { return m_statusPictures[image]; }
    bool isShieldPictureShown() const { return m_showShieldTexture; }

    // Walking
    int getStepDuration(bool ignoreDiagonal = false) const;
    float getStepProgress() const;
    float getWalkTicksElapsed() const;
    float getStepTicksLeft() const;
    int getDrawElevation() const;
    Point getDrawOffset(float scale) const;
    bool isWalking() const { return m_walking; }
    int getWalkedPixels() const { return m_walkedPixels; }
    int getWalkAnimationPhase() const { return m_walkAnimationPhase; }
    int getStepDurationValue() const { return m_stepDuration; }
    int getVisualStepDuration() const;
    /// With smooth walking, recomputes the drawn offset from the step's progress; the map view calls it
    /// before it places its camera on a walking creature.
    void updateVisualWalkOffset();
    const PointF& getWalkOffset() const { return m_walkOffset; }
    const Point& getWalkOffsetRounded() const { return m_walkOffsetRounded; }
    TilePtr getWalkingTile() const { return m_walkingTile.lock(); }
    Qvc::Direction getLastStepDirection() const { return m_lastStepDirection; }
    const Position& getLastStepFromPosition() const { return m_lastStepFrom; }
    const Position& getLastStepToPosition() const { return m_lastStepTo; }
    void setAnimateInPlace(bool animate) { m_animateInPlace = animate; }
    bool isAnimateInPlace() const { return m_animateInPlace; }
    void setAnimationSpeedPercent(int percent) { m_animationSpeedPercent = percent; }
    int getAnimationSpeedPercent() const { return m_animationSpeedPercent; }
    uint8_t getFrameGroup() const { return m_frameGroup; }
    void setFrameGroup(uint8_t group) { m_frameGroup = group; }

    CreatureDrawData* getDrawData() const { return m_drawData.get(); }
    /// Kept beside the creature, whose look it only caches: drawing a const creature may fill it.
    void setDrawData(std::unique_ptr<CreatureDrawData> data) const { m_drawData = std::move(data); }

    // Class-wide switches
    static void setDrawOutfitEffects(bool draw) { s_drawOutfitEffects = draw; }
    static void setDrawRaceIndicators(bool draw) { s_drawRaceIndicators = draw; }
    static void setDrawMonsterHealthPercent(bool draw) { s_drawMonsterHealthPercent = draw; }
    static void setDrawPlayerHealthPercent(bool draw) { s_drawPlayerHealthPercent = draw; }
    static void setDrawTitles(bool draw) { s_drawTitles = draw; }
    static void setSmoothWalk(bool smooth) { s_smoothWalk = smooth; }
    static void setMinVisualStepDuration(int duration) { s_minVisualStepDuration = duration < 0 ? 0 : duration; }
    static bool isDrawOutfitEffects() { return s_drawOutfitEffects; }
    static bool isDrawRaceIndicators() { return s_drawRaceIndicators; }
    static bool isDrawMonsterHealthPercent() { return s_drawMonsterHealthPercent; }
    static bool isDrawPlayerHealthPercent() { return s_drawPlayerHealthPercent; }
    static bool isDrawTitles() { return s_drawTitles; }
    static bool isSmoothWalk() { return s_smoothWalk; }
    static int getMinVisualStepDuration() { return s_minVisualStepDuration; }

protected:
    const Clock& clock() const { return *m_clock; }
    EventDispatcher& dispatcher() const { return *m_dispatcher; }

    /// Elapsed time of the running step, walk timer plus the carried offset, in µs.
    int64_t walkElapsedMicros() const { return m_walkTimer.ticksElapsed() + m_walkTicksOffset; }
    int getWalkStepDuration() const;
    /// Progress of the drawn step, 0 to 1.
    float getVisualProgress() const;
    void updateVisualStepDuration();
    void startPositionCorrection(const PointF& current);
    void clearPositionCorrection();
    void refreshWalkingTile();
    /// Rebuilds the mana fill from a percentage, as the health fill is.
    void setManaFill(uint8_t percent) { m_manaFillWidth = fillWidth(percent); }
    static int fillWidth(uint8_t percent);
    /// One step of a tint fade; `delta` is the change of each channel per millisecond.
    void updateOutfitColor(const Color& start, const Color& target, const std::array<float, 4>& delta, int duration);
    void updateProgressBar(uint32_t duration, bool leftToRight);

    const Clock* m_clock;
    EventDispatcher* m_dispatcher;

    uint32_t m_id = 0;
    bool m_nameHidden = false;
    std::string m_title;
    std::string m_name;
    std::string m_nameText;
    bool m_healthBarHidden = false;
    uint8_t m_healthPercent = 100;
    uint8_t m_manaPercent = 0;
    bool m_hasManaPercent = false;
    Qvc::Direction m_direction = Qvc::South;
    Qvc::Direction m_walkDirection = Qvc::South;
    Outfit m_outfit;
    Light m_light;
    int16_t m_speed = 200;
    uint8_t m_skull = 0, m_shield = 0, m_emblem = 0, m_type = 255, m_icon = 0, m_race = 0;
    bool m_showShieldTexture = true;
    bool m_shieldBlink = false;
    bool m_passable = false;
    bool m_spectatable = false;
    bool m_dummy = false;
    bool m_removed = true;
    Color m_healthColor;
    /// Set by scripts; fully transparent means "not set".
    Color m_informationColor = Color::alpha;
    Color m_titleColor;
    Color m_outfitColor;
    ScheduledEventPtr m_outfitColorEvent;
    Timer m_outfitColorTimer;
    std::string m_healthPercentText;
    int m_healthFillWidth = 0;
    int m_manaFillWidth = 0;
    uint8_t m_progressBarPercent = 0;
    ScheduledEventPtr m_progressBarEvent;
    Timer m_progressBarTimer;
    Color m_rangeColor;

    // Attachments
    std::string m_titleFont = kDefaultTitleFont;
    PainterShaderProgramPtr m_titleShader;
    StaticTextPtr m_staticText;
    bool m_showSpecialSquare = false;
    bool m_showStaticSquare = false;
    bool m_showTimedSquare = false;
    Color m_specialSquareColor;
    Color m_staticSquareColor;
    Color m_timedSquareColor;
    std::array<EffectPtr, kAttachedEffectSlots> m_attachedEffects;
    uint8_t m_attachedEffectCounter = 0;
    std::vector<UIWidgetPtr> m_topWidgets;
    std::vector<UIWidgetPtr> m_bottomWidgets;
    std::vector<UIWidgetPtr> m_directionalWidgets;
    std::array<StatusPicture, StatusImageCount> m_statusPictures;
    mutable std::unique_ptr<CreatureDrawData> m_drawData;

    // Walking
    uint8_t m_frameGroup = 0;
    int m_walkAnimationPhase = 0;
    int m_walkedPixels = 0;
    int m_stepDuration = -1;      ///< ms of the running step; 0 or less: not set
    int m_visualStepDuration = 0; ///< ms the drawn offset and animation take
    int64_t m_walkTicksOffset = 0;
    int64_t m_stepEndTicks = 0;         ///< µs at which the last step really ended
    int64_t m_stepTerminatedTicks = -1; ///< frame µs at which it was terminated
    int m_walkAnimationCounter = 0;
    MicroTimer m_walkTimer;
    int64_t m_lastAnimationStepTime = 0; ///< ms
    /// Held weakly: the tile holds the creature while it walks there, and the map may drop the tile.
    std::weak_ptr<Tile> m_walkingTile;
    bool m_walking = false;
    bool m_animateInPlace = false;
    int m_animationSpeedPercent = 100;
    bool m_allowAppearWalk = false;
    ScheduledEventPtr m_walkUpdateEvent;
    ScheduledEventPtr m_walkResetEvent;
    EventPtr m_disappearEvent;
    Point m_walkOffsetRounded;
    PointF m_walkOffset;
    PointF m_correctionOffset;
    MicroTimer m_correctionTimer;
    int m_correctionDuration = 0; ///< ms; 0: no correction running
    Position m_visualPosition;
    Qvc::Direction m_lastStepDirection = Qvc::InvalidDirection;
    Position m_lastStepFrom;
    Position m_lastStepTo;
    Position m_oldPosition;

private:
    /// The displacement drawing places the creature by: the mount's while it rides one.
    Point getMountedDisplacement() const;
    /// Stores a mark (skull, shield, ...) and raises its event, also when the value is unchanged.
    void setMark(uint8_t& field, uint8_t value, const char* event);
    static void addWidget(std::vector<UIWidgetPtr>& list, const UIWidgetPtr& widget);
    static void removeWidget(std::vector<UIWidgetPtr>& list, const UIWidgetPtr& widget);
    static void clearWidgetList(std::vector<UIWidgetPtr>& list);
    void setStatusPicture(StatusImage image, const std::string& fileName);
    /// One blink of the shield picture, and the next one scheduled while blinking goes on.
    void updateShield();
    void scheduleShieldBlink();
    void scheduleWalkReset();
    void raiseDisappear();

    inline static bool s_drawOutfitEffects = true;
    inline static bool s_drawRaceIndicators = true;
    inline static bool s_drawMonsterHealthPercent = true;
    inline static bool s_drawPlayerHealthPercent = true;
    inline static bool s_drawTitles = true;
    inline static bool s_smoothWalk = true;
    inline static int s_minVisualStepDuration = 0;
};
