/*
 * Plays a small world server in memory: it checks the login, turns client requests into server
 * messages, and moves a few slimes about. The player's position and the slimes are the state that
 * changes; the map stays as built. login() sends the first view, answer() handles each request
 * after it, and wander() gives every slime one chance to move. Walking and wandering both ask
 * free(), so no step ends on an occupied square.
 */
#include "support/SampleWorld.h"

#include "support/WalkSteps.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

using Step = WalkStep;

constexpr uint8_t kPlainText = 20; // a text message mode that carries the text alone
constexpr int kWanderReach = 3;
constexpr const char* kNotPossible = "Sorry, not possible.";

/// The direction a creature faces after a step: north 0, east 1, south 2, west 3; a diagonal step
/// faces east or west.
uint8_t facing(const Step& step)
{
    // Testing dx first is what turns a diagonal sideways: a step of (1, -1) gives 1, not 0.
    if (step.dx != 0)
        return step.dx > 0 ? 1 : 3;
    return step.dy < 0 ? 0 : 2;
}

WirePosition stepped(const WirePosition& from, const Step& step)
{
    // A step west from x = 0 wraps to 65535, which lies off the map, so free() refuses it.
    return {uint16_t(from.x + step.dx), uint16_t(from.y + step.dy), from.z};
}

/// An inventory item: the item, then no indicator, no enchant slots, no overlay and no timer.
ServerMessage& inventoryItem(ServerMessage& message, uint16_t id, uint32_t count)
{
    return message.u16(id).u32(count).u8(0).u8(0).u16(0).u8(0).u32(0);
}

} // namespace

SampleWorld::SampleWorld(SampleLogin login) : m_login(std::move(login))
{
    const WirePosition homes[kSlimes] = {{114, 124, 7}, {126, 126, 7}, {115, 112, 7}};
    // Ids run on from kFirstSlimeId. Position and home start equal; only the position changes
    // later, while home stays the centre of the slime's range.
    for (int i = 0; i < kSlimes; ++i)
        m_slimes.push_back({kFirstSlimeId + uint32_t(i), homes[i], homes[i]});
}

bool SampleWorld::accepts(const LoginPacket& packet) const
{
    // The same three comparisons as in login(), answered without building a message.
    return packet.accountName == m_login.account && packet.password == m_login.password &&
           packet.characterName == m_login.character;
}

ServerMessage SampleWorld::login(const LoginPacket& packet)
{
    ServerMessage message;
    // Account and password are checked together before the character, so a wrong password gives
    // this answer whatever character is named.
    if (packet.accountName != m_login.account || packet.password != m_login.password)
        return message.loginError("Wrong account or password.");
    if (packet.characterName != m_login.character)
        return message.loginError("There is no character of that name on this account.");

    PlayerStatsRecord stats;
    stats.health = 120;
    stats.maxHealth = 150;
    stats.mana = 35;
    stats.maxMana = 50;
    // The map is described around m_player as it stands now; nothing here puts the player back at
    // a starting square. Passing true includes the player's own creature, which later steps leave
    // out.
    message.login(kPlayerId)
        .enterGame()
        .mapDescription(m_player, describedMap(true))
        .playerStats(stats)
        .textMessage(kPlainText, "Welcome to the sample world. Walk with the arrow keys; the chest is by the house.");
    return message;
}

std::vector<ServerMessage> SampleWorld::answer(const ClientRequest& request)
{
    // The whole dispatch sits inside the try, because the readers in talk() and use() can run past
    // the end of the payload too.
    try {
        // Walking is tried first and is recognised by its steps, not by an opcode here; an empty
        // list means the request is something else.
        if (const std::vector<WalkStep> steps = requestedSteps(request); !steps.empty())
            return walk(steps);
        if (request.opcode == 0x96)
            return {talk(request)};
        if (request.opcode == 0x82)
            return {use(request)};
        if (request.opcode == 0x87) {
            RequestReader reader(request.payload);
            return {ServerMessage().opcode(0x6F).u8(reader.u8())};
        }
    } catch (const std::out_of_range&) {
        // A request cut short is dropped, as a world server drops it.
    }
    // Reached by unknown opcodes as well as by requests cut short: both get no answer.
    return {};
}

std::vector<ServerMessage> SampleWorld::walk(const std::vector<Step>& steps)
{
    std::vector<ServerMessage> answers;
    for (const Step& step : steps) {
        const WirePosition to = stepped(m_player, step);
        // Set before the test, so a blocked player still turns, and the refusal carries the new
        // direction.
        m_playerDirection = facing(step);
        if (!free(to)) {
            answers.push_back(ServerMessage().opcode(0xB5).u8(m_playerDirection).textMessage(kPlainText, kNotPossible));
            // The rest of the path is dropped, since it was planned from a square never reached.
            // With three steps and the second blocked, the answers are one move and one refusal.
            break;
        }
        const WirePosition from = m_player;
        m_player = to;
        // m_player has already moved, while from keeps the old square; the message needs both.
        // Each step gets its own message, so a path of several steps updates the client square by
        // square.
        answers.push_back(ServerMessage().playerStep(kPlayerId, from, m_player, describedMap(false)));
    }
    return answers;
}

ServerMessage SampleWorld::talk(const ClientRequest& request) const
{
    RequestReader reader(request.payload);
    const uint8_t mode = reader.u8();
    // These modes carry one more field ahead of the text. Its value is not used, but it has to be
    // read, or the next string() would start in the wrong place.
    if (mode == 5)
        reader.string();
    else if (mode == 7 || mode == 8 || mode == 14)
        reader.u16();
    const std::string text = reader.string();

    ServerMessage message;
    // Said, whispered or yelled on the map: the character's words over its head, as others would see them.
    if (mode >= 1 && mode <= 3) {
        TalkRecord said;
        said.speaker = m_login.character;
        said.mode = mode;
        said.position = m_player;
        said.text = text;
        message.talk(said);
    }
    // Sent for every mode, including those that produced no talk record above.
    return message.textMessage(kPlainText, "You said: " + text);
}

ServerMessage SampleWorld::use(const ClientRequest& request) const
{
    RequestReader reader(request.payload);
    const WirePosition at = reader.position();
    const uint16_t id = reader.u16();
    // Read only to move past it to the container id, which the answer sends back.
    reader.u8();
    const uint8_t containerId = reader.u8();

    ServerMessage message;
    // Position and id must both match the chest, so every other object gets this refusal.
    if (at != SampleMap::kChestPosition || id != SampleMap::kChest)
        return message.textMessage(kPlainText, "You cannot use this object.");
    // Diagonals count as near: with the chest at (122, 118), the player may stand from 121 to 123
    // and from 117 to 119, on the same floor. The coordinates are subtracted as int, so a negative
    // difference does not wrap.
    if (at.z != m_player.z || std::abs(at.x - m_player.x) > 1 || std::abs(at.y - m_player.y) > 1)
        return message.textMessage(kPlainText, "You are too far away.");

    // A fixed list: using the chest takes nothing out, and it shows the same three items each
    // time.
    const SampleMap::Item contents[] = {{SampleMap::kCoins, 25}, {SampleMap::kTorch, 1}, {SampleMap::kApple, 3}};
    message.opcode(0x6E).u8(containerId);
    inventoryItem(message, SampleMap::kChest, 1);
    message.string("Chest").position(at).u8(uint8_t(kChestCapacity));
    message.u8(0).u8(0).u8(0).u8(0).u8(1).u8(0); // no parent, corpse, boss, read-only; unlocked; no pages
    // The item count, 3, is sent as a u16 and again as a u8 with a zero u16 between them. Both
    // come from the array, so they stay in step with the loop below.
    message.u16(uint16_t(std::size(contents))).u16(0).u8(uint8_t(std::size(contents)));
    for (const SampleMap::Item& item : contents)
        inventoryItem(message, item.id, item.count);
    return message;
}

std::vector<ServerMessage> SampleWorld::wander()
{
    static constexpr Step kSteps[] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    std::vector<ServerMessage> moves;
    for (Slime& slime : m_slimes) {
        // Drawn before any test, so each slime uses exactly one number per turn even if it stays
        // where it is.
        const Step step = kSteps[random() % 4];
        const WirePosition to = stepped(slime.position, step);
        // Measured from home and not from the current square, so a slime cannot drift off: with
        // home x = 114 it keeps to 111 through 117.
        const bool nearHome =
            std::abs(to.x - slime.home.x) <= kWanderReach && std::abs(to.y - slime.home.y) <= kWanderReach;
        // A move across the edge of the client's view would need the creature described again; the
        // slime waits for a step that stays on one side.
        if (!nearHome || !free(to) || visible(slime.position) != visible(to))
            continue;
        // The check above made both squares agree, so this holds for the old one as well. A slime
        // out of view still moves, but no message is sent.
        const bool seen = visible(to);
        // Stored before the next slime is handled, so that its free() test sees the new square and
        // two slimes cannot end on the same one.
        slime.position = to;
        slime.direction = facing(step);
        if (seen)
            moves.push_back(ServerMessage().creatureMove(slime.id, to));
    }
    return moves;
}

std::vector<WirePosition> SampleWorld::slimePositions() const
{
    std::vector<WirePosition> positions;
    for (const Slime& slime : m_slimes)
        positions.push_back(slime.position);
    return positions;
}

bool SampleWorld::free(const WirePosition& position) const
{
    if (!m_map.walkable(position) || position == m_player)
        return false;
    // Compares with every slime, the one that is moving included. That does no harm, since each
    // wander step changes x or y and the target is never its own square.
    return std::none_of(m_slimes.begin(), m_slimes.end(),
                        [&position](const Slime& slime) { return slime.position == position; });
}

bool SampleWorld::visible(const WirePosition& position) const
{
    const DescribedRange range;
    const int dx = position.x - m_player.x, dy = position.y - m_player.y;
    // The view need not be symmetric: the four reaches of DescribedRange apply separately, each
    // with its edge included, and only on the player's floor.
    return position.z == m_player.z && dx >= -range.left && dx <= range.right && dy >= -range.top && dy <= range.bottom;
}

TestMap SampleWorld::describedMap(bool playerIsNew) const
{
    TestMap map;
    // Rebuilds the whole map on each call, both floors, in the stored order, so the ground is
    // added before what lies on it.
    for (const auto& [position, things] : m_map.squares())
        for (const SampleMap::Item& item : things)
            map.addItem(position, item.id, item.count);

    if (playerIsNew) {
        CreatureRecord player;
        player.id = kPlayerId;
        player.name = m_login.character;
        player.direction = m_playerDirection;
        player.outfit.lookType = 1;
        player.outfit.head = 78;
        player.outfit.body = 69;
        player.outfit.legs = 58;
        player.outfit.feet = 76;
        map.addCreature(m_player, player);
    }
    // Adds every slime, near or far, at its current position; visible() is not consulted here.
    for (const Slime& slime : m_slimes) {
        CreatureRecord record;
        // Described again whenever it comes into view: the client drops what it held of it first.
        record.removeId = slime.id;
        record.id = slime.id;
        record.type = 1;
        record.name = "Slime";
        record.direction = slime.direction;
        record.speed = 120;
        record.outfit.lookType = 2;
        record.outfit.head = 79;
        record.outfit.body = 82;
        map.addCreature(slime.position, record);
    }
    return map;
}

uint32_t SampleWorld::random()
{
    // xorshift32: the same walks on every run, which the tests rely on.
    m_seed ^= m_seed << 13;
    // Zero would stay zero through all three shifts, so m_seed has to start at another value; from
    // any such value it never reaches zero.
    m_seed ^= m_seed >> 17;
    m_seed ^= m_seed << 5;
    return m_seed;
}
