/*
 * Turns the records about the player's own state into calls on the local player, on Game, or on
 * script callbacks. The dispatcher in parseBuiltIn passes an opcode here with the cursor just
 * after it, and a switch picks the reads for that record. The larger records, stats and the outfit
 * window, have methods of their own. Records carry no length that is checked here, so each case
 * must consume exactly its own fields: a byte too many or too few makes the message loop take
 * payload for the next opcode.
 */
#include "client/game/Game.h"
#include "client/game/ProtocolGame.h"
#include "client/world/Item.h"
#include "client/world/LocalPlayer.h"
#include "client/world/Outfit.h"

#include "framework/lua/LuaObjectEvents.h"
#include "framework/net/InputMessage.h"

namespace {

// Calls a field of the global g_game with the arguments as given. The cooldown records go out this
// way and leave nothing behind in the player or in Game.
template <typename... Args> void raise(const std::string& event, const Args&... args)
{
    g_lua.callGlobalField("g_game", event, args...);
}

// Part of the wire layout: the 0xA1 record has no count, so this number decides how many bytes are
// consumed.
constexpr int kSkillsInMessage = 8;

/// A u8 count, then that many entries of an id (u8 or u16 wide), a name and what `readExtra` reads.
template <typename Entry>
std::vector<Entry> readOutfitWindowList(const InputMessagePtr& msg, bool wideIds,
                                        void (*readExtra)(const InputMessagePtr&, Entry&) = nullptr)
{
    // One byte, so a list has at most 255 entries; 0 gives an empty list and reads nothing more.
    const int count = msg->getU8();
    std::vector<Entry> list;
    list.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        Entry entry;
        // The width has to match the list being read. An id of 300 needs the u16 form, and reading
        // it as a u8 would leave its second byte to be taken as the start of the name.
        std::get<0>(entry) = wideIds ? msg->getU16() : msg->getU8();
        std::get<1>(entry) = msg->getString();
        if (readExtra)
            readExtra(msg, entry);
        list.push_back(std::move(entry));
    }
    return list;
}

} // namespace

// Works on the opcodes that parseBuiltIn forwards. An opcode added to that list needs a case here
// as well, because the default branch consumes nothing and the message loop would then read the
// payload as an opcode.
void ProtocolGame::parsePlayerMessage(const InputMessagePtr& msg, uint16_t opcode)
{
    // The player's records are read whole even without a local player, so the message stays in step.
    const std::shared_ptr<LocalPlayer>& player = m_game.getLocalPlayer();
    switch (opcode) {
    case 0x11: {
        const uint32_t flags = msg->getU32();
        m_game.processUpdateNotice(flags, msg->getU8() != 0);
        break;
    }
    case 0x3C: {
        const uint16_t itemId = msg->getU16();
        m_game.setItemCount(itemId, msg->getU64());
        break;
    }
    case 0xF5: {
        // The batch form of 0x3C: a u16 count, then pairs of u16 id and u64 amount. Three pairs
        // take 2 + 3 * 10 = 32 bytes.
        const int count = msg->getU16();
        for (int i = 0; i < count; ++i) {
            const uint16_t itemId = msg->getU16();
            m_game.setItemCount(itemId, msg->getU64());
        }
        break;
    }
    case 0x46: {
        const Position reference = getPosition(msg);
        if (player)
            player->setReferencePosition(reference);
        break;
    }
    case 0x78: {
        // The slot is read in its own statement because C++ leaves the order of argument
        // evaluation open; inside the call, the item could be read before the slot. The same holds
        // for the ids read ahead of amounts and cooldowns in the other cases.
        const int slot = msg->getU8();
        m_game.processInventoryChange(slot, getInventoryItem(msg));
        break;
    }
    case 0x79:
        // The same call as for 0x78, with a null item in place of one read from the message.
        m_game.processInventoryChange(msg->getU8(), nullptr);
        break;
    case 0x9C: {
        const int blessings = msg->getU8();
        if (player)
            player->setBlessings(blessings);
        break;
    }
    case 0x9F: {
        const bool premium = msg->getU8() != 0;
        // Four bytes of the record that nothing here uses; they still have to be consumed to reach
        // the next field.
        msg->getU32();
        const int sex = msg->getU8();
        const int vocation = msg->getU8();
        const bool access = msg->getU16() != 0;
        if (player) {
            player->setPremium(premium);
            player->setSex(sex);
            player->setVocation(vocation);
            player->setAccess(access);
        }
        break;
    }
    case 0xA0:
        parsePlayerStats(msg);
        break;
    case 0xA1:
        // Skill numbers are implied by position, 0 to 7. At five bytes each the record is 40 bytes
        // long.
        for (int skill = 0; skill < kSkillsInMessage; ++skill) {
            const int level = msg->getU16();
            const int baseLevel = msg->getU16();
            const int percent = msg->getU8();
            if (player) {
                player->setSkill(skill, level, percent);
                player->setBaseSkill(skill, baseLevel);
            }
        }
        break;
    case 0xA2: {
        const uint32_t states = msg->getU32();
        if (player)
            player->setStates(int(states));
        break;
    }
    case 0xA3:
        m_game.processAttackCancel(msg->getU32());
        break;
    case 0xA4: {
        const int spellId = msg->getU16();
        const std::string text = msg->getString();
        raise("onSpellCooldown", spellId, text, msg->getU32());
        break;
    }
    case 0xA5: {
        const int groupId = msg->getU8();
        raise("onSpellGroupCooldown", groupId, msg->getU32());
        break;
    }
    case 0xA6:
        raise("onMultiUseCooldown", msg->getU32());
        break;
    case 0xF7: {
        const int itemId = msg->getU16();
        raise("onItemCooldown", itemId, msg->getU32());
        break;
    }
    case 0xB5:
        m_game.processWalkCancel(msg->getU8());
        break;
    case 0xB6: {
        const int millis = msg->getU16();
        if (player)
            player->lockWalk(millis);
        break;
    }
    case 0xC8:
        parseOpenOutfitWindow(msg);
        break;
    default:
        break;
    }
}

// Reads the whole record into locals first and looks for the player afterwards, so the early
// return cannot leave bytes behind. The order of the reads is the wire order; the order of the
// setters below differs from it and does not affect parsing.
void ProtocolGame::parsePlayerStats(const InputMessagePtr& msg)
{
    const double health = msg->getU32();
    const double maxHealth = msg->getU32();
    // Capacities arrive in hundredths: 12345 becomes 123.45.
    const double freeCapacity = msg->getU32() / 100.0;
    const double totalCapacity = msg->getU32() / 100.0;
    const double money = double(msg->getU64());
    const double experience = double(msg->getU64());
    const double level = msg->getU16();
    const double levelPercent = msg->getU8();
    const double rebirth = msg->getU8();
    const double experienceRate = msg->getU16();
    const double mana = msg->getU32();
    const double maxMana = msg->getU32();
    const double magicLevel = msg->getU16();
    const double baseMagicLevel = msg->getU16();
    const double magicLevelPercent = msg->getU8();
    const double soul = msg->getU16();
    const double maxSoul = msg->getU16();
    const double stamina = msg->getU16();
    const int speed = msg->getU16();
    const double regenerationTime = msg->getU16();
    const double offlineTrainingTime = msg->getU16();

    const std::shared_ptr<LocalPlayer>& player = m_game.getLocalPlayer();
    if (!player)
        return;
    player->setHealth(health, maxHealth);
    player->setFreeCapacity(freeCapacity);
    player->setTotalCapacity(totalCapacity);
    player->setMoney(money);
    player->setExperience(experience);
    player->setExperienceRate(experienceRate);
    player->setLevel(level, levelPercent);
    player->setRebirth(rebirth);
    player->setMana(mana, maxMana);
    player->setMagicLevel(magicLevel, magicLevelPercent);
    player->setBaseMagicLevel(baseMagicLevel);
    player->setStamina(stamina);
    player->setSoul(soul, maxSoul);
    player->setRegenerationTime(regenerationTime);
    // Reinterprets the u16 as signed, so 65436 becomes -100.
    player->setSpeed(int16_t(speed));
    player->setOfflineTrainingTime(offlineTrainingTime);
}

// Reads the current outfit and six lists, each in its own statement to fix the order, then hands
// them over in one call. The lists differ in id width and in the trailing byte: the first keeps it
// as a number, the third as a flag that is true for 1 alone, and the others have none.
void ProtocolGame::parseOpenOutfitWindow(const InputMessagePtr& msg)
{
    const Outfit current = getOutfit(msg);
    auto first = readOutfitWindowList<Game::OutfitWindowEntryByte>(
        msg, true, [](const InputMessagePtr& m, Game::OutfitWindowEntryByte& e) { std::get<2>(e) = m->getU8(); });
    auto second = readOutfitWindowList<Game::OutfitWindowEntry>(msg, true);
    auto third = readOutfitWindowList<Game::OutfitWindowEntryFlag>(
        msg, true, [](const InputMessagePtr& m, Game::OutfitWindowEntryFlag& e) { std::get<2>(e) = m->getU8() == 1; });
    auto fourth = readOutfitWindowList<Game::OutfitWindowEntry>(msg, false);
    auto fifth = readOutfitWindowList<Game::OutfitWindowEntry>(msg, false);
    auto sixth = readOutfitWindowList<Game::OutfitWindowEntry>(msg, true);
    m_game.processOpenOutfitWindow(current, first, second, third, fourth, fifth, sixth);
}
