/*
 * Derives a machine identifier by hashing a processor signature joined with the hardware addresses
 * of the network adapters. The static functions only turn given values into text, while the member
 * functions that read CPUID and the interface list pass what they find to them. computeMachineId
 * runs the whole chain and stores the digest, which the getter and setter share under one mutex.
 */
#include "framework/crypt/Crypt.h"
#include "framework/platform/Platform.h"

#include <algorithm>
#include <cerrno>
#include <cpuid.h>
#include <fmt/format.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace {

/// Bridges, tunnels, veths and the like come and go with containers and VPNs; only adapters backed
/// by hardware identify the machine.
bool isVirtualInterface(const char* name)
{
    const std::string path = std::string("/sys/devices/virtual/net/") + name;
    struct stat info
    {};
    return ::stat(path.c_str(), &info) == 0;
}

} // namespace

std::string Platform::cpuSignatureOf(uint32_t eax)
{
    // Bits 14, 15 and those above 27 are dropped. For example, 0x000306a9 gives "9-10-6-0-3-0".
    return fmt::format("{}-{}-{}-{}-{}-{}", eax & 0xf, (eax >> 4) & 0xf, (eax >> 8) & 0xf, (eax >> 12) & 0x3,
                       (eax >> 16) & 0xf, (eax >> 20) & 0xff);
}

std::string Platform::getCPUSignature() const
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    // Without leaf 2 the signature becomes "0-0-0-0-0-0" instead of an error.
    if (!__get_cpuid_count(2, 0, &eax, &ebx, &ecx, &edx))
        eax = 0;
    return cpuSignatureOf(eax);
}

std::string Platform::formatMacAddresses(const std::vector<std::vector<uint8_t>>& adapters)
{
    std::string text;
    for (const auto& address : adapters) {
        // Colons separate bytes, not adapters: {aa, bb} followed by {cc} gives "aa:bbcc".
        for (size_t i = 0; i < address.size(); ++i) {
            text += fmt::format("{:02x}", address[i]);
            if (i + 1 < address.size())
                text += ':';
        }
    }
    return text.empty() ? std::string("Unknown (no devices)") : text;
}

std::string Platform::getMacAddresses() const
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return errno == ENOMEM ? "Unknown (memory error)" : "Unknown (GetAdaptersAddresses)";

    std::vector<std::vector<uint8_t>> adapters;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An entry may carry no address at all, so the null test must come first. AF_PACKET
        // entries are the ones whose address is a sockaddr_ll.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || (entry->ifa_flags & IFF_LOOPBACK) ||
            isVirtualInterface(entry->ifa_name))
            continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        const size_t length = std::min<size_t>(link->sll_halen, sizeof(link->sll_addr));
        if (length > 0)
            adapters.emplace_back(link->sll_addr, link->sll_addr + length);
    }
    ::freeifaddrs(list);
    return formatMacAddresses(adapters);
}

std::string Platform::machineIdOf(std::string_view cpuSignature, std::string_view macAddresses)
{
    std::string joined(cpuSignature);
    joined += macAddresses;
    // The digest covers the base64 text, not the raw string.
    return g_crypt.sha256Encode(g_crypt.base64Encode(joined), false);
}

void Platform::computeMachineId()
{
    // Computed before locking, so readers never wait for the system queries.
    std::string id = machineIdOf(getCPUSignature(), getMacAddresses());
    std::lock_guard lock(m_machineIdMutex);
    m_machineId = std::move(id);
}

std::string Platform::getMachineId() const
{
    std::lock_guard lock(m_machineIdMutex);
    return m_machineId;
}

void Platform::setMachineId(std::string id)
{
    std::lock_guard lock(m_machineIdMutex);
    m_machineId = std::move(id);
}
