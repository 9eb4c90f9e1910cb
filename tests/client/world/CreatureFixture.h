/*
 * Gives creature tests a small world they control: a generated thing-type file, a hand-moved
 * clock, a dispatcher and a Lua event recorder. SetUp connects these to global and static state,
 * and TearDown puts that state back. A test usually calls make, then watch with the event names it
 * wants, then advance, and finally events to collect what was raised.
 */
#pragma once

#include "WorldFixture.h"

#include "client/world/Creature.h"
#include "client/world/Map.h"

#include "framework/core/EventDispatcher.h"

#include "support/DatWriter.h"
#include "support/ManualClock.h"

#include <memory>
#include <string>
#include <vector>

/// Creatures on a driven clock and dispatcher, with the script classes registered and a recorder
/// of the events they raise. The thing-type file holds these creature types:
/// 1: one walking phase; 2: four walking phases with an animator; 3: displaced by (8, 8); and
/// effects 1 to 13; item 101 lifts what stands on it by 8 pixels.
class CreatureTest : public WorldTest
{
protected:
    // These ids follow the order of the entries SetUp writes: three creature() calls give 1, 2 and
    // 3, and the second item() gives 101. An entry inserted before them shifts the ids.
    static constexpr int kOnePhase = 1;
    static constexpr int kFourPhases = 2;
    static constexpr int kDisplaced = 3;
    static constexpr int kElevatedItem = 101;

    void SetUp() override
    {
        WorldTest::SetUp();
        m_time.setMicros(10'000'000);
        // Creature keeps these pointers in static state while they point at members of this
        // fixture, so TearDown has to reset them to null.
        Creature::setTimeSource(&m_time.clock(), &m_dispatcher);

        DatWriter dat;
        dat.item().group({});
        dat.item().value(ThingAttrElevation, 8).group({});
        dat.creature().group({.type = 0});
        {
            // Both groups must go to the same entry, hence the reference; a second dat.creature()
            // call would start another type.
            DatThing& walking = dat.creature();
            walking.group({.type = 0});
            walking.group({.type = 1, .phases = 4});
        }
        dat.creature().displacement(8, 8).group({.type = 0});
        for (int effect = 1; effect <= 13; ++effect)
            dat.effect().group({});
        put("Velmora.dat", dat.bytes());
        // A fatal failure here leaves SetUp early and skips the test body, but TearDown still
        // runs.
        ASSERT_TRUE(g_things.loadDat("/Velmora.dat"));

        g_lua.init();
        // The vector keeps its order, so each base registered here comes before the classes that
        // derive from it.
        for (const auto& [name, base] : std::vector<std::pair<std::string, std::string>>{{"Thing", "LuaObject"},
                                                                                         {"Item", "Thing"},
                                                                                         {"Creature", "Thing"},
                                                                                         {"Player", "Creature"},
                                                                                         {"Monster", "Creature"},
                                                                                         {"Npc", "Creature"},
                                                                                         {"LocalPlayer", "Player"}})
            g_lua.registerClass(name, base);
        // The recorder stores a function under each event name on the object and drops self from
        // the line. select('#', ...) also counts nil arguments, so they appear as 'nil', and %g
        // writes 2.0 as 2.
        lua(R"(
            events = {}
            local function show(v)
                if type(v) == 'number' then return string.format('%g', v) end
                if type(v) == 'table' and v.x then return string.format('(%d,%d,%d)', v.x, v.y, v.z) end
                if type(v) == 'table' and v.type then return 'outfit:' .. v.type .. '/' .. v.auxType end
                if type(v) == 'userdata' then return 'object' end
                return tostring(v)
            end
            function watch(object, names)
                for _, name in ipairs(names) do
                    object[name] = function(self, ...)
                        local parts = { name }
                        for i = 1, select('#', ...) do parts[#parts + 1] = show((select(i, ...))) end
                        events[#events + 1] = table.concat(parts, ' ')
                    end
                end
            end
        )");
    }

    void TearDown() override
    {
        m_dispatcher.shutdown();
        g_map.clean();
        Creature::setTimeSource(nullptr, nullptr);
        // Tests may change these static settings, which would otherwise carry over into the next
        // test.
        Creature::setSmoothWalk(true);
        Creature::setMinVisualStepDuration(0);
        Creature::setDrawMonsterHealthPercent(true);
        Creature::setDrawPlayerHealthPercent(true);
        WorldTest::TearDown();
    }

    void lua(const std::string& code)
    {
        g_lua.loadBuffer(code, "test");
        g_lua.safeCall(0, 0);
    }

    /// Records the named events of an object as "name arg arg ..." lines.
    void watch(const LuaObjectPtr& object, const std::vector<std::string>& names)
    {
        // The object travels through a global because lua() takes only source text; the chunk
        // clears the global again so that it does not keep the object alive.
        g_lua.pushObject(object);
        g_lua.setGlobal("watched");
        // Names are pasted between single quotes without escaping, so they must not contain one.
        // Lua accepts the trailing comma.
        std::string list;
        for (const std::string& name : names)
            list += "'" + name + "',";
        lua("watch(watched, {" + list + "}) watched = nil");
    }

    /// The events recorded since the last call.
    std::vector<std::string> events()
    {
        // The recorder looks up the global events on each call, so after this swap it writes to
        // the new table.
        g_lua.loadBuffer("local e = events; events = {}; return table.concat(e, '\\n')", "events");
        g_lua.safeCall(0, 1);
        const std::string joined = g_lua.popString();
        std::vector<std::string> lines;
        size_t start = 0;
        // With no events the joined text is empty, the loop is skipped and the result is an empty
        // vector.
        while (start < joined.size()) {
            const size_t end = joined.find('\n', start);
            lines.push_back(joined.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return lines;
    }

    /// Runs frames of 1 ms for `millis` ms, polling the dispatcher in each.
    void advance(int millis, int frame = 1)
    {
        // Polling follows each step, so work due at exactly `millis` still runs. Only whole frames
        // are taken: advance(10, 3) moves the clock 12 ms.
        for (int elapsed = 0; elapsed < millis; elapsed += frame) {
            m_time.advanceMillis(frame);
            m_dispatcher.poll();
        }
    }

    /// One dispatcher round without moving the clock.
    void pump() { m_dispatcher.poll(); }

    template <typename T = Creature> std::shared_ptr<T> make(int lookType = kOnePhase)
    {
        auto creature = std::make_shared<T>();
        Outfit outfit;
        outfit.setId(lookType);
        creature->setOutfit(outfit);
        return creature;
    }

    // The clock must be declared before the dispatcher, which is built from it, as members are
    // initialised in declaration order.
    ManualClock m_time;
    EventDispatcher m_dispatcher{m_time.clock()};
};
