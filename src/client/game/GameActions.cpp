/*
 * Turns what the interface and scripts ask for into messages to the server. A method first passes
 * a gate (canPerformGameAction, canChat or canActWhileNotSpectating), then narrows its arguments
 * to the message's field widths and calls a send method of m_protocolGame. Attack, follow,
 * fight-mode and VIP calls also change local state before sending. Events raised on g_game run
 * scripts that may end the game, so attack, follow and their callers look at m_protocolGame again
 * afterwards. Attacking and following exclude each other and share m_targetSequence, which
 * processAttackCancel compares with the server's number.
 */
#include "client/game/Container.h"
#include "client/game/Game.h"
#include "client/game/ProtocolGame.h"
#include "client/world/Creature.h"
#include "client/world/Item.h"
#include "client/world/LocalPlayer.h"
#include "client/world/Map.h"
#include "client/world/ThingTypeManager.h"
#include "client/world/Tile.h"
#include "client/world/WorldLuaValues.h"

#include "framework/core/Logger.h"
#include "framework/lua/LuaObjectEvents.h"

#include <utility>

namespace {

// Calls the field named by event on the Lua global g_game. Handlers run before this returns, so
// members read after a call may differ from those read before it.
template <typename... Args> void raise(const std::string& event, const Args&... args)
{
    g_lua.callGlobalField("g_game", event, args...);
}

/// Items outside the map (an inventory slot, a container) are addressed without their row and floor.
Position wirePosition(const Position& position)
{
    // The row is where an inventory item keeps its slot, so the slot is dropped here: (65535, 3,
    // 0) goes out as (65535, 0, 0) when isValid refuses it.
    return position.isValid() ? position : Position(65535, 0, 0);
}

// Inclusive: a path of 127 steps is sent, one of 128 is refused whole.
constexpr size_t kMaxAutoWalkSteps = 127;
// Stands in for a creature's own id in a move, whose id field has only 16 bits.
constexpr uint16_t kCreatureMoveId = 99;
// Written to the floor of a destination by moveToParentContainer; it is a marker, not a place on
// the map.
constexpr int16_t kParentContainerFloor = 254;

} // namespace

// Callers use m_protocolGame straight after a true result, so the spectating branch tests the
// pointer itself, and does so before asking whether it is connected. A session marked
// m_spectatorOnly may not chat at all.
bool Game::canChat() const
{
    if (m_spectating)
        return !m_spectatorOnly && m_online && m_protocolGame && m_protocolGame->isConnected();
    return canPerformGameAction();
}

// Asks only that a protocol exists and nobody is being watched. It does not look at m_online, so
// walk, turn and stop don't depend on that flag here.
bool Game::canActWhileNotSpectating() const
{
    return !m_spectating && m_protocolGame;
}

void Game::walk(int direction, bool flag)
{
    if (!canActWhileNotSpectating())
        return;
    raise("onWalk", direction, flag);
    // Eight directions can be walked but only four turned to, see turn. A direction of 8 is still
    // told to scripts by the event above, yet nothing is sent for it.
    if (direction >= 0 && direction <= 7)
        m_protocolGame->sendWalk(direction);
}

void Game::turn(int direction)
{
    if (!canActWhileNotSpectating())
        return;
    if (direction >= 0 && direction <= 3)
        m_protocolGame->sendTurn(direction);
}

void Game::stop()
{
    if (!canActWhileNotSpectating())
        return;
    // Following ends first, so the server is told of the cleared follow target before it gets the
    // stop.
    if (isFollowing())
        follow(nullptr);
    // Following may have ended the protocol's life through a script.
    if (m_protocolGame)
        m_protocolGame->sendStop();
}

// Checks the path, ends following, shows the first step locally if it can, then raises the event
// and sends the whole path. startPos serves only the local step; requestPos is the position that
// goes to the server.
void Game::autoWalk(const std::vector<int>& directions, const Position& startPos, const Position& requestPos, bool flag)
{
    if (!canPerformGameAction() || directions.empty())
        return;
    // The path is not shortened to fit. This test comes before following is ended, so a refused
    // path leaves the follow target as it was.
    if (directions.size() > kMaxAutoWalkSteps) {
        g_logger.error("Auto walk path too great");
        return;
    }
    if (isFollowing())
        follow(nullptr);
    // follow raises an event, and a script answering it may have dropped the protocol since the
    // gate above.
    if (!m_protocolGame)
        return;

    // The first step is shown at once where the player could take it alone; the server confirms it
    // as one step of the auto-walk.
    if (m_localPlayer && m_localPlayer->getPrewalkingPosition() == startPos) {
        const auto first = Qvc::Direction(directions.front());
        const TilePtr& tile = g_map.getTile(startPos.translatedToDirection(first));
        // The step is shown early only if the tile exists and can be walked on, no step is under
        // way and the player may take this one. If one of these fails, the path is still sent and
        // the player waits for the server.
        if (tile && tile->isWalkable(false) && !m_localPlayer->isWalking() && m_localPlayer->canWalk(first, true)) {
            m_localPlayer->preWalk(first);
            m_localPlayer->setServerWalking(true);
        }
    }

    raise("onAutoWalk", directions);
    m_protocolGame->sendAutoWalk(requestPos, flag, directions);
}

void Game::look(const ThingPtr& thing, bool byCreatureId)
{
    if (!canPerformGameAction() || !thing)
        return;
    // A creature is named by its id alone when the caller wants that. Otherwise it is described
    // like an item, by position, id and place in the stack.
    if (thing->isCreature() && byCreatureId)
        m_protocolGame->sendLookCreature(thing->getId());
    else
        m_protocolGame->sendLook(thing->getPosition(), uint16_t(thing->getId()), uint8_t(thing->getStackPos()));
}

void Game::move(const ThingPtr& thing, const Position& toPos, int count)
{
    // A move onto the thing's own position would change nothing, so no message is spent on it.
    if (!canPerformGameAction() || !thing || thing->getPosition() == toPos)
        return;
    const uint16_t id = thing->isCreature() ? kCreatureMoveId : uint16_t(thing->getId());
    // A count of 0 or less is sent as 1, so callers moving a single thing need not give a count.
    m_protocolGame->sendMove(thing->getPosition(), id, uint8_t(thing->getStackPos()), toPos,
                             uint32_t(count <= 0 ? 1 : count));
}

void Game::moveRaw(const Position& fromPos, int thingId, int stackPos, const Position& toPos, int count)
{
    // Takes the values as given: no comparison of the positions, no raising of the count to 1 and
    // no kCreatureMoveId for creatures. The caller has to pass what move would have worked out.
    if (!canPerformGameAction())
        return;
    m_protocolGame->sendMove(fromPos, uint16_t(thingId), uint8_t(stackPos), toPos, uint32_t(count));
}

// Asks for the move by a destination that is the thing's own position with the floor replaced:
// (65535, 64, 2) becomes (65535, 64, 254). Unlike move, it refuses a count of 0 or less instead of
// taking it as 1.
void Game::moveToParentContainer(const ThingPtr& thing, int count)
{
    if (!canPerformGameAction() || !thing || count <= 0)
        return;
    // A copy, so the thing itself keeps its position until the server answers.
    Position destination = thing->getPosition();
    destination.z = kParentContainerFloor;
    move(thing, destination, count);
}

void Game::rotate(const ThingPtr& thing)
{
    if (!canPerformGameAction() || !thing)
        return;
    m_protocolGame->sendRotate(thing->getPosition(), uint16_t(thing->getId()), uint8_t(thing->getStackPos()));
}

void Game::use(const ThingPtr& thing)
{
    if (!canPerformGameAction() || !thing)
        return;
    const Position position = wirePosition(thing->getPosition());
    const int stackPos = thing->getStackPos();
    // The item may turn out to be a container, so a free id goes along for it, in the same field
    // that open fills.
    const int index = findEmptyContainerId();
    m_protocolGame->sendUseItem(position, uint16_t(thing->getId()), uint8_t(stackPos), uint8_t(index), 0);
    // Scripts get the position as sent, so for an item outside the map they see neither slot nor
    // floor.
    raise("onUse", position, thing->getId(), stackPos, 0);
}

void Game::useInventoryItem(int itemId, int extra)
{
    // Valid ids run from 1 to one below the size of the item type table: with 100 types, 1 to 99.
    // The id comes from the caller and not from an item, so it is checked here.
    if (!canPerformGameAction() || itemId <= 0 || itemId >= int(g_things.getThingTypes(ThingCategoryItem).size()))
        return;
    const Position position(65535, 0, 0);
    m_protocolGame->sendUseItem(position, uint16_t(itemId), 0, 0, uint8_t(extra));
    raise("onUse", position, itemId, 0, 0);
}

void Game::useWith(const ItemPtr& item, const ThingPtr& toThing)
{
    if (!canPerformGameAction() || !item || !toThing)
        return;
    // Only the used item's position is reduced this way. The target's position goes out whole,
    // since the server has to find it there.
    const Position position = wirePosition(item->getPosition());
    const uint8_t stackPos = uint8_t(item->getStackPos());
    // A creature can move before the message arrives, so it is named by id; other targets are
    // named by position, id and place in the stack.
    if (toThing->isCreature())
        m_protocolGame->sendUseOnCreature(position, uint16_t(item->getId()), stackPos, toThing->getId());
    else
        m_protocolGame->sendUseItemWith(position, uint16_t(item->getId()), stackPos, toThing->getPosition(),
                                        uint16_t(toThing->getId()), uint8_t(toThing->getStackPos()));
    raise("onUseWith", position, item->getId(), toThing, item->getSubType());
}

void Game::useInventoryItemWith(int itemId, const ThingPtr& toThing)
{
    if (!canPerformGameAction() || !toThing)
        return;
    const Position position(65535, 0, 0);
    if (toThing->isCreature())
        m_protocolGame->sendUseOnCreature(position, uint16_t(itemId), 0, toThing->getId());
    else
        m_protocolGame->sendUseItemWith(position, uint16_t(itemId), 0, toThing->getPosition(),
                                        uint16_t(toThing->getId()), uint8_t(toThing->getStackPos()));
    // There is no item object to ask for a subtype, so handlers get 0 where useWith gives the
    // item's own.
    raise("onUseWith", position, itemId, toThing, 0);
}

// Returns the id under which the container was requested, or -1 if nothing was sent. The container
// is not there yet: it appears under that id once processOpenContainer runs.
int Game::open(const ItemPtr& item, const ContainerPtr& previousContainer)
{
    if (!canPerformGameAction() || !item)
        return -1;
    // Passing the previous container's id makes the new one take its place, and
    // processOpenContainer then closes the old one. Without it, a free id opens a further
    // container.
    const int id = previousContainer ? previousContainer->getId() : findEmptyContainerId();
    // The position goes out whole here, slot and floor included, whereas use passes it through
    // wirePosition.
    m_protocolGame->sendUseItem(item->getPosition(), uint16_t(item->getId()), uint8_t(item->getStackPos()), uint8_t(id),
                                0);
    return id;
}

void Game::openParent(const ContainerPtr& container)
{
    if (canPerformGameAction() && container)
        m_protocolGame->sendOpenParentContainer(uint8_t(container->getId()));
}

void Game::close(const ContainerPtr& container)
{
    if (canPerformGameAction() && container)
        m_protocolGame->sendClose(uint8_t(container->getId()));
}

void Game::refreshContainer(const ContainerPtr& container)
{
    if (canPerformGameAction() && container)
        m_protocolGame->sendRefreshContainer(uint8_t(container->getId()));
}

void Game::seekInContainer(int containerId, int index)
{
    if (canPerformGameAction())
        m_protocolGame->sendSeekInContainer(uint8_t(containerId), uint16_t(index));
}

// Does nothing when the target stays the same, so handlers hear only of real changes. It sends
// nothing; attack and cancelAttackAndFollow do that.
void Game::setAttackingCreature(const CreaturePtr& creature)
{
    if (creature == m_attackingCreature)
        return;
    // The field changes before the event, so a script that asks for the target sees the new one.
    // The local copy keeps the old creature alive for the handlers.
    const CreaturePtr previous = std::exchange(m_attackingCreature, creature);
    raise("onAttackingCreatureChange", creature, previous);
}

// Has no test for an unchanged target: clearing it twice raises the event twice, the second time
// with two null creatures.
void Game::setFollowingCreature(const CreaturePtr& creature)
{
    const CreaturePtr previous = std::exchange(m_followingCreature, creature);
    raise("onFollowingCreatureChange", creature, previous);
}

// Attacks the creature, or stops attacking when given null or the current target. With creature
// 500 under attack, attacking 500 again turns the argument into null and sends id 0 with sequence
// 500. The local player can't be a target.
void Game::attack(CreaturePtr creature)
{
    if (!canPerformGameAction() || (creature && creature == m_localPlayer))
        return;
    if (creature && creature == m_attackingCreature)
        creature = nullptr;
    // Only a new target ends following. Clearing the attack leaves the follow target alone.
    if (creature && isFollowing())
        cancelFollow();
    setAttackingCreature(creature);
    if (m_localPlayer)
        m_localPlayer->stopAutoWalk();
    // Kept when the target is cleared, so the message still carries the last target chosen. follow
    // writes the same field, so it holds the newest choice of either kind.
    if (creature)
        m_targetSequence = creature->getId();
    // Scripts answering the events above may have ended the game.
    if (m_protocolGame)
        m_protocolGame->sendAttack(creature ? creature->getId() : 0, m_targetSequence);
}

// The mirror of attack: following the same creature again stops it, a new target ends an attack,
// and null clears.
void Game::follow(CreaturePtr creature)
{
    if (!canPerformGameAction() || (creature && creature == m_localPlayer))
        return;
    if (creature && creature == m_followingCreature)
        creature = nullptr;
    if (creature && isAttacking())
        cancelAttack();
    setFollowingCreature(creature);
    if (m_localPlayer)
        m_localPlayer->stopAutoWalk();
    // Set before sending, since the message carries it and a later cancel from the server is
    // compared with it.
    if (creature)
        m_targetSequence = creature->getId();
    if (m_protocolGame)
        m_protocolGame->sendFollow(creature ? creature->getId() : 0, m_targetSequence);
}

// Clears both targets locally, then sends one message for the two. Change events come only for a
// target that was set, but onCancelAttackAndFollow is raised even if neither was.
void Game::cancelAttackAndFollow()
{
    if (!canPerformGameAction())
        return;
    if (isFollowing())
        setFollowingCreature(nullptr);
    if (isAttacking())
        setAttackingCreature(nullptr);
    if (m_localPlayer)
        m_localPlayer->stopAutoWalk();
    // The change events above may have run scripts that ended the game.
    if (m_protocolGame)
        m_protocolGame->sendCancelAttackAndFollow();
    raise("onCancelAttackAndFollow");
}

void Game::processAttackCancel(uint32_t sequence)
{
    // A sequence of 0 cancels whatever is current; another number must be the latest target's.
    // After attacking 500 and then 600, a late cancel for 500 is ignored and 600 stays the target.
    // The result is worked out once, before the events below can lead a script to choose a new
    // target.
    const bool matches = sequence == 0 || sequence == m_targetSequence;
    if (isAttacking() && matches)
        setAttackingCreature(nullptr);
    if (isFollowing() && matches)
        setFollowingCreature(nullptr);
}

void Game::setChaseMode(int mode)
{
    if (!canPerformGameAction() || mode == m_chaseMode)
        return;
    // sendFightModes takes no arguments, so the field must hold the new mode before the call. The
    // PVP mode and safe fight setters keep the same order, and all three return early when nothing
    // changes.
    m_chaseMode = mode;
    sendFightModes();
    raise("onChaseModeChange", mode);
}

void Game::setPVPMode(int mode)
{
    if (!canPerformGameAction() || mode == m_pvpMode)
        return;
    m_pvpMode = mode;
    sendFightModes();
    raise("onPVPModeChange", mode);
}

void Game::setSafeFight(bool on)
{
    if (!canPerformGameAction() || on == m_safeFight)
        return;
    m_safeFight = on;
    sendFightModes();
    raise("onSafeFightChange", on);
}

void Game::talk(const std::string& message)
{
    // Plain speech has no channel and no receiver, so these are sent as 0 and empty. An empty
    // message is dropped.
    if (canChat() && !message.empty())
        m_protocolGame->sendTalk(Qvc::MessageSay, 0, {}, message);
}

void Game::talkChannel(int mode, int channelId, const std::string& message)
{
    if (canChat() && !message.empty())
        m_protocolGame->sendTalk(uint8_t(mode), uint16_t(channelId), {}, message);
}

void Game::talkPrivate(int mode, const std::string& receiver, const std::string& message)
{
    if (canChat() && !receiver.empty() && !message.empty())
        m_protocolGame->sendTalk(uint8_t(mode), 0, receiver, message);
}

void Game::requestChannels()
{
    if (canChat())
        m_protocolGame->sendRequestChannels();
}

void Game::joinChannel(int channelId)
{
    if (canChat())
        m_protocolGame->sendJoinChannel(uint16_t(channelId));
}

void Game::leaveChannel(int channelId)
{
    if (canChat())
        m_protocolGame->sendLeaveChannel(uint16_t(channelId));
}

void Game::closeNpcChannel()
{
    // Goes by canPerformGameAction, while the other channel requests here go by canChat.
    if (canPerformGameAction())
        m_protocolGame->sendCloseNpcChannel();
}

void Game::openOwnChannel()
{
    if (canChat())
        m_protocolGame->sendOpenOwnChannel();
}

void Game::openPrivateChannel(const std::string& receiver)
{
    if (canChat() && !receiver.empty())
        m_protocolGame->sendOpenPrivateChannel(receiver);
}

void Game::inviteToOwnChannel(const std::string& name)
{
    if (canChat() && !name.empty())
        m_protocolGame->sendInviteToOwnChannel(name);
}

void Game::excludeFromOwnChannel(const std::string& name)
{
    if (canChat() && !name.empty())
        m_protocolGame->sendExcludeFromOwnChannel(name);
}

void Game::partyInvite(int creatureId)
{
    // Creature ids are 32 bits wide but arrive as int, so a large one comes in negative; the cast
    // restores it: -2147483647 becomes 2147483649.
    if (canPerformGameAction())
        m_protocolGame->sendPartyInvite(uint32_t(creatureId));
}

void Game::partyJoin(int creatureId)
{
    if (canPerformGameAction())
        m_protocolGame->sendPartyJoin(uint32_t(creatureId));
}

void Game::partyRevokeInvitation(int creatureId)
{
    if (canPerformGameAction())
        m_protocolGame->sendPartyRevokeInvitation(uint32_t(creatureId));
}

void Game::partyPassLeadership(int creatureId)
{
    if (canPerformGameAction())
        m_protocolGame->sendPartyPassLeadership(uint32_t(creatureId));
}

void Game::partyLeave()
{
    if (canPerformGameAction())
        m_protocolGame->sendPartyLeave();
}

void Game::partyShareExperience(bool active)
{
    if (canPerformGameAction())
        m_protocolGame->sendPartyShareExperience(active);
}

void Game::requestOutfit()
{
    if (canPerformGameAction())
        m_protocolGame->sendRequestOutfit();
}

void Game::changeOutfit(const Outfit& outfit)
{
    if (canPerformGameAction())
        m_protocolGame->sendChangeOutfit(outfit);
}

void Game::addVip(const std::string& name)
{
    if (canChat() && !name.empty())
        m_protocolGame->sendAddVip(name);
}

void Game::removeVip(int playerId)
{
    if (!canChat())
        return;
    // erase returns how many entries went, so an id that is not in the list sends nothing.
    if (m_vips.erase(playerId) != 0)
        m_protocolGame->sendRemoveVip(uint32_t(playerId));
}

void Game::editVip(int playerId, const std::string& text, int number, bool flag, uint32_t value)
{
    if (!canChat())
        return;
    const auto it = m_vips.find(playerId);
    if (it == m_vips.end())
        return;
    // The local entry is changed at once, without waiting for an answer and without an event. Name
    // and state are not part of an edit and stay as they are.
    Vip& vip = it->second;
    vip.text = text;
    vip.number = number;
    vip.flag = flag;
    vip.value = value;
    m_protocolGame->sendEditVip(uint32_t(playerId), text, uint32_t(number), flag, uint8_t(value));
}

void Game::requestTrade(const ItemPtr& item, const CreaturePtr& creature)
{
    if (!canPerformGameAction() || !item || !creature)
        return;
    m_protocolGame->sendRequestTrade(item->getPosition(), uint16_t(item->getId()), uint8_t(item->getStackPos()),
                                     creature->getId());
}

void Game::inspectTrade(bool counterOffer, int index)
{
    if (canPerformGameAction())
        m_protocolGame->sendInspectTrade(counterOffer, uint8_t(index));
}

void Game::acceptTrade()
{
    if (canPerformGameAction())
        m_protocolGame->sendAcceptTrade();
}

void Game::rejectTrade()
{
    if (canPerformGameAction())
        m_protocolGame->sendRejectTrade();
}

void Game::buyItem(const ItemPtr& item, int amount, bool first, bool second)
{
    if (!canPerformGameAction() || !item)
        return;
    // An offer is named by type and by count or subtype, with no position. How many are wanted
    // travels apart from that, in amount.
    m_protocolGame->sendBuyItem(uint16_t(item->getId()), uint32_t(item->getCountOrSubType()), uint32_t(amount), first,
                                second);
}

void Game::sellItem(const ItemPtr& item, int amount, bool flag)
{
    if (!canPerformGameAction() || !item)
        return;
    m_protocolGame->sendSellItem(uint16_t(item->getId()), uint32_t(item->getSubType()), uint16_t(amount), flag);
}

void Game::closeNpcTrade()
{
    if (canPerformGameAction())
        m_protocolGame->sendCloseNpcTrade();
}

void Game::browseField(const Position& position)
{
    if (canPerformGameAction())
        m_protocolGame->sendBrowseField(position);
}

void Game::equipItem(const ItemPtr& item)
{
    if (canPerformGameAction() && item)
        m_protocolGame->sendEquipItem(uint16_t(item->getId()), uint8_t(item->getCountOrSubType()));
}

void Game::equipItemId(int itemId, int countOrSubType)
{
    // Sends the same message as equipItem, for callers that have no item object; the numbers are
    // not checked against the item types.
    if (canPerformGameAction())
        m_protocolGame->sendEquipItem(uint16_t(itemId), uint8_t(countOrSubType));
}

void Game::editText(uint32_t windowId, const std::string& text)
{
    if (canPerformGameAction())
        m_protocolGame->sendEditText(windowId, text);
}

// The send call takes the list id before the window id, the reverse of the order here.
void Game::editList(uint32_t windowId, int listId, const std::string& text)
{
    if (canPerformGameAction())
        m_protocolGame->sendEditList(uint8_t(listId), windowId, text);
}

void Game::reportBug(int category, const std::string& comment, const Position& position)
{
    if (canPerformGameAction())
        m_protocolGame->sendReportBug(uint8_t(category), comment, position);
}

void Game::debugReport(const std::string& first, const std::string& second, const std::string& third,
                       const std::string& fourth)
{
    // Needs only a protocol, so a report can go out while spectating or before the game is online.
    if (m_protocolGame)
        m_protocolGame->sendDebugReport(first, second, third, fourth);
}

void Game::requestInfo(uint32_t first, uint8_t second)
{
    if (canPerformGameAction())
        m_protocolGame->sendRequestInfo(first, second);
}

void Game::requestItemInfo(const ItemPtr& item, int index)
{
    if (canPerformGameAction() && item)
        m_protocolGame->sendRequestItemInfo(uint8_t(item->getSubType()), uint16_t(item->getId()), uint8_t(index));
}

void Game::requestQuestLog()
{
    if (canPerformGameAction())
        m_protocolGame->sendRequestQuestLog();
}

void Game::requestQuestLine(int questId)
{
    if (canPerformGameAction())
        m_protocolGame->sendRequestQuestLine(uint16_t(questId));
}
