/*
 * Checks how a machine identifier is built, first through static helpers with fixed input and then
 * on the running machine. A CPU signature and the joined adapter addresses are encoded as Base64
 * and hashed with SHA-256. The fixed cases pin the exact text, since a changed separator or field
 * would give a different identifier for the same machine.
 */
#include "framework/platform/Platform.h"

#include <gtest/gtest.h>

namespace {

bool isLowerHexDigest(const std::string& text)
{
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

} // namespace

TEST(MachineIdTest, CpuSignatureCutsTheSixBitFieldsOfEax)
{
    // Bits 0-3 give 1, bits 4-7 give 0, bits 8-11 give 15, bits 12-13 give 3, bits 16-19 give 14
    // and bits 20-27 give 15. Bits 14-15 and 28-31 are dropped, so all ones yields 3 and 255.
    EXPECT_EQ(Platform::cpuSignatureOf(0x00FEFF01), "1-0-15-3-14-15");
    EXPECT_EQ(Platform::cpuSignatureOf(0), "0-0-0-0-0-0");
    EXPECT_EQ(Platform::cpuSignatureOf(0xFFFFFFFF), "15-15-15-3-15-255");
}

TEST(MachineIdTest, AdapterAddressesAreJoinedWithoutSeparatorBetweenAdapters)
{
    EXPECT_EQ(
        Platform::formatMacAddresses({{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, {0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb}}),
        "00:11:22:33:44:5566:77:88:99:aa:bb");
    EXPECT_EQ(Platform::formatMacAddresses({}), "Unknown (no devices)");
    // Adapters with an empty address add nothing, so two of them read the same as no adapter.
    EXPECT_EQ(Platform::formatMacAddresses({{}, {}}), "Unknown (no devices)");
}

TEST(MachineIdTest, IdentifierIsSha256OfTheBase64OfSignatureAndAddresses)
{
    // Reference values from coreutils: printf '%s' TEXT | base64 -w0 | sha256sum
    EXPECT_EQ(Platform::machineIdOf("1-0-15-3-14-15", "Unknown (no devices)"),
              "78eae03a0f637abcfcca009b73dd326ac2ed0319599ad91fa63d75cbea0f4ed6");
    EXPECT_EQ(Platform::machineIdOf("1-0-15-3-14-15", "00:11:22:33:44:5566:77:88:99:aa:bb"),
              "9232c23658a347ec6487811381da92d1dd63d9e5d35328454c9f5291870127c2");
}

TEST(MachineIdTest, ComputedIdentifierIsStableLowerCaseHex)
{
    Platform platform;
    EXPECT_EQ(platform.getMachineId(), "");
    platform.computeMachineId();
    const std::string first = platform.getMachineId();
    EXPECT_TRUE(isLowerHexDigest(first)) << first;
    EXPECT_EQ(first, Platform::machineIdOf(platform.getCPUSignature(), platform.getMacAddresses()));

    Platform again;
    again.computeMachineId();
    EXPECT_EQ(again.getMachineId(), first);
}

TEST(MachineIdTest, AdapterTextIsAddressesOrAnUnknownReason)
{
    const std::string text = Platform().getMacAddresses();
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (text.rfind("Unknown (", 0) == 0)
        SUCCEED() << "no physical adapter here: " << text;
    else
        EXPECT_EQ(text.find_first_not_of("0123456789abcdef:"), std::string::npos) << text;
}

TEST(MachineIdTest, SetMachineIdStoresAnyTextUnchanged)
{
    Platform platform;
    platform.computeMachineId();
    platform.setMachineId("");
    EXPECT_EQ(platform.getMachineId(), "");
    platform.setMachineId("not even hex");
    EXPECT_EQ(platform.getMachineId(), "not even hex");
}
