/*
 * Keeps one non-owning pointer to the installed hooks, through which the local player is looked
 * up.
 */
#include "client/world/WorldHooks.h"

namespace {
const WorldHooks* s_hooks = nullptr;
}

void setWorldHooks(const WorldHooks* hooks)
{
    s_hooks = hooks;
}

const WorldHooks* worldHooks()
{
    return s_hooks;
}

namespace world {

CreaturePtr localPlayer()
{
    return s_hooks ? s_hooks->getLocalPlayer() : nullptr;
}

} // namespace world
