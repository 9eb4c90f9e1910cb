/*
 * Holds a creature's look as plain values that are set and read one by one. The colour indexes are
 * the exception: their setters pass through setColorIndex, which stores the index and looks its
 * colour up at once, so the colour getters are simple reads. The constructor runs resetClothes to
 * bring both halves into step from the start. Two outfits compare equal when all their fields do.
 */
#pragma once

#include "client/world/ThingTypeDefs.h"

#include "framework/util/color.h"

#include <cstdint>

/// The colour of an outfit colour index: 133 entries, 7 rows of 19 (a grey column and 18 hues); an
/// index outside the table answers the colour of index 0.
Color getOutfitColor(int index);

/// How a creature looks: the thing type it shows, addons, the colour indexes of its body and its
/// mount, and its extras. Each colour index keeps its colour beside it, so drawing never recomputes
/// the table.
class Outfit
{
public:
    // The index fields already start at 0, but their colours are filled by this call; without it
    // they would hold whatever a default Color is instead of the table's entry 0.
    Outfit() { resetClothes(); }

    /// Every colour index 0 (white), and no mount, companion, footprint, wings or part effects.
    void resetClothes();

    ThingCategory getCategory() const { return m_category; }
    int32_t getId() const { return m_type; }
    int32_t getAuxId() const { return m_auxType; }
    int32_t getAddons() const { return m_addons; }
    int32_t getMount() const { return m_mount; }
    int32_t getCompanion() const { return m_companion; }
    bool isCompanionFlying() const { return m_companionFlying; }
    int32_t getFootprint() const { return m_footprint; }
    int32_t getWings() const { return m_wings; }

    // The index getters answer what was set, even an index outside the table, so the value can
    // differ from the entry whose colour is shown.
    int32_t getHead() const { return m_head; }
    int32_t getBody() const { return m_body; }
    int32_t getLegs() const { return m_legs; }
    int32_t getFeet() const { return m_feet; }
    int32_t getMountHead() const { return m_mountHead; }
    int32_t getMountBody() const { return m_mountBody; }
    int32_t getMountLegs() const { return m_mountLegs; }
    int32_t getMountFeet() const { return m_mountFeet; }

    int32_t getHeadEffect() const { return m_headEffect; }
    int32_t getBodyEffect() const { return m_bodyEffect; }
    int32_t getLegsEffect() const { return m_legsEffect; }
    int32_t getFeetEffect() const { return m_feetEffect; }
    int32_t getMountHeadEffect() const { return m_mountHeadEffect; }
    int32_t getMountBodyEffect() const { return m_mountBodyEffect; }
    int32_t getMountLegsEffect() const { return m_mountLegsEffect; }
    int32_t getMountFeetEffect() const { return m_mountFeetEffect; }

    // The colours are references into this outfit: they must not outlive it, and a later change of
    // the same part shows through them.
    const Color& getHeadColor() const { return m_headColor; }
    const Color& getBodyColor() const { return m_bodyColor; }
    const Color& getLegsColor() const { return m_legsColor; }
    const Color& getFeetColor() const { return m_feetColor; }
    const Color& getMountHeadColor() const { return m_mountHeadColor; }
    const Color& getMountBodyColor() const { return m_mountBodyColor; }
    const Color& getMountLegsColor() const { return m_mountLegsColor; }
    const Color& getMountFeetColor() const { return m_mountFeetColor; }

    // These setters store the value as given, with no range check and no effect on any other
    // field.
    void setCategory(ThingCategory category) { m_category = category; }
    void setId(int32_t type) { m_type = type; }
    void setAuxId(int32_t auxType) { m_auxType = auxType; }
    void setAddons(int32_t addons) { m_addons = addons; }
    // The mount's colour indexes and part effects are separate fields, so changing or clearing the
    // mount leaves them as they were.
    void setMount(int32_t mount) { m_mount = mount; }
    void setCompanion(int32_t companion) { m_companion = companion; }
    void setCompanionFlying(bool flying) { m_companionFlying = flying; }
    void setFootprint(int32_t footprint) { m_footprint = footprint; }
    void setWings(int32_t wings) { m_wings = wings; }

    // Each setter pairs an index with its own colour field; a new colour part needs the same
    // pairing, or its colour would go stale.
    void setHead(int32_t index) { setColorIndex(m_head, m_headColor, index); }
    void setBody(int32_t index) { setColorIndex(m_body, m_bodyColor, index); }
    void setLegs(int32_t index) { setColorIndex(m_legs, m_legsColor, index); }
    void setFeet(int32_t index) { setColorIndex(m_feet, m_feetColor, index); }
    void setMountHead(int32_t index) { setColorIndex(m_mountHead, m_mountHeadColor, index); }
    void setMountBody(int32_t index) { setColorIndex(m_mountBody, m_mountBodyColor, index); }
    void setMountLegs(int32_t index) { setColorIndex(m_mountLegs, m_mountLegsColor, index); }
    void setMountFeet(int32_t index) { setColorIndex(m_mountFeet, m_mountFeetColor, index); }

    // Part effects are bare numbers with nothing derived from them, so they need no helper like
    // setColorIndex.
    void setHeadEffect(int32_t effect) { m_headEffect = effect; }
    void setBodyEffect(int32_t effect) { m_bodyEffect = effect; }
    void setLegsEffect(int32_t effect) { m_legsEffect = effect; }
    void setFeetEffect(int32_t effect) { m_feetEffect = effect; }
    void setMountHeadEffect(int32_t effect) { m_mountHeadEffect = effect; }
    void setMountBodyEffect(int32_t effect) { m_mountBodyEffect = effect; }
    void setMountLegsEffect(int32_t effect) { m_mountLegsEffect = effect; }
    void setMountFeetEffect(int32_t effect) { m_mountFeetEffect = effect; }

    // Compares the raw indexes as well as the colours: head 0 and head 133 show the same white,
    // yet the outfits differ.
    bool operator==(const Outfit& other) const = default;

private:
    // The one place that writes an index together with its colour. The index is not clamped:
    // setHead(200) leaves getHead() at 200 while the colour is that of index 0.
    static void setColorIndex(int32_t& field, Color& color, int32_t index)
    {
        field = index;
        color = getOutfitColor(index);
    }

    // The category, both type ids and the addons get their defaults here alone, since resetClothes
    // does not touch them.
    ThingCategory m_category = ThingCategoryCreature;
    int32_t m_type = 128;
    int32_t m_auxType = 0;
    int32_t m_addons = 0;
    int32_t m_mount = 0;
    int32_t m_companion = 0;
    int32_t m_footprint = 0;
    int32_t m_wings = 0;
    int32_t m_head = 0, m_body = 0, m_legs = 0, m_feet = 0;
    int32_t m_mountHead = 0, m_mountBody = 0, m_mountLegs = 0, m_mountFeet = 0;
    int32_t m_headEffect = 0, m_bodyEffect = 0, m_legsEffect = 0, m_feetEffect = 0;
    int32_t m_mountHeadEffect = 0, m_mountBodyEffect = 0, m_mountLegsEffect = 0, m_mountFeetEffect = 0;
    // Derived from the indexes above. Writing one directly would break the match between them and
    // also make otherwise equal outfits compare unequal.
    Color m_headColor, m_bodyColor, m_legsColor, m_feetColor;
    Color m_mountHeadColor, m_mountBodyColor, m_mountLegsColor, m_mountFeetColor;
    bool m_companionFlying = false;
};
