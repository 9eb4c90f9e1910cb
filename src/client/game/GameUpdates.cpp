/*
 * Tells scripts which update archives a server notice refers to, and sends a description of this
 * machine to the server. Both take the word size from the build's pointer size, not from the
 * processor.
 */
#include "client/game/Game.h"
#include "client/game/ProtocolGame.h"

#include "framework/core/const.h"
#include "framework/graphics/Graphics.h"
#include "framework/lua/LuaObjectEvents.h"
#include "framework/platform/Platform.h"

#include <fmt/format.h>

namespace {

constexpr bool kIs64Bit = sizeof(void*) == 8;
constexpr size_t kMaxCpuNameLength = 256;

} // namespace

// Each of the five low bits adds one archive, in a fixed order, and other bits are ignored. Flags
// 0x05 on 64-bit Linux give "Velmora_x64.lin.tar.gz" and "Velmora.spr.tar.gz". An osType matching
// neither branch leaves the program name without an extension.
std::vector<std::string> Game::updateArchives(uint32_t flags, int osType, bool is64Bit)
{
    std::vector<std::string> archives;
    if (flags & 0x01) {
        std::string program = fmt::format("Velmora{}", is64Bit ? "_x64" : "_x32");
        if (osType == 2)
            program += ".exe.tar.gz";
        else if (osType == Fw::OsLinux)
            program += ".lin.tar.gz";
        archives.push_back(program);
    }
    if (flags & 0x02)
        archives.emplace_back("Velmora.dat.tar.gz");
    if (flags & 0x04)
        archives.emplace_back("Velmora.spr.tar.gz");
    if (flags & 0x08)
        archives.emplace_back("Velmora.mod.tar.gz");
    if (flags & 0x10)
        archives.emplace_back("Velmora.bin.tar.gz");
    return archives;
}

void Game::processUpdateNotice(uint32_t flags, bool flag)
{
    // Only names reach the scripts; nothing here fetches or runs what they name.
    g_lua.callGlobalField("g_game", "onUpdate", flags, updateArchives(flags, Fw::OsLinux, kIs64Bit), flag, false);
}

void Game::sendHardwareInformation()
{
    // Nothing is sent while watching another player.
    if (!m_protocolGame || m_spectating)
        return;
    std::string cpu = g_platform.getCPUName();
    if (cpu.size() > kMaxCpuNameLength)
        cpu.resize(kMaxCpuNameLength);
    m_protocolGame->sendHardwareInformation("linux", kIs64Bit ? "64-bit" : "32-bit", cpu, g_graphics.getRenderer(), 0,
                                            0);
}
