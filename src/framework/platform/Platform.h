#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

/// The operating-system services the client needs (`g_platform`): files outside the virtual file
/// system, processes, system facts, opening links and folders, the command line and the machine
/// identifier. Every operation reports failure through its result and logs nothing; any thread may
/// call them.
class Platform
{
public:
    /// Runs a program found on PATH with the given argument vector (argv[0] is the program); true
    /// when it was started. Links and folders are opened through it, so tests can see what would run.
    using ShellOpener = std::function<bool(const std::vector<std::string>& argv)>;

    Platform();
    explicit Platform(ShellOpener opener);
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // Processes
    /// Starts `program` (a path, not looked up on PATH) with exactly these arguments; no shell sees
    /// them. The child is reaped in the background; true when it was started.
    bool spawnProcess(const std::string& program, const std::vector<std::string>& args);
    int getProcessId() const;
    /// True when a top-level X11 window whose WM_CLASS class equals `windowClass` exists.
    bool isProcessRunning(std::string_view windowClass) const;
    /// Kills the local process that owns such a window (its _NET_WM_PID); true when it was signalled.
    bool killProcess(std::string_view windowClass);

    // Files
    bool copyFile(const std::string& from, const std::string& to);
    /// True for an existing regular file; false for directories and anything else.
    bool fileExists(const std::string& path) const;
    bool removeFile(const std::string& path);
    /// Replaces an existing destination and returns once the move is on disk; never copies across
    /// file systems.
    bool renameFile(const std::string& from, const std::string& to);
    /// Last write time in seconds since 1970, 0 when unknown or earlier.
    uint64_t getFileModificationTime(const std::string& path) const;
    /// The temporary-files directory, ending in "/".
    std::string getTempPath() const;
    /// The process's current directory with "/" separators, ending in "/".
    std::string getWorkingDir() const;
    /// The path of the running executable, empty when unknown.
    std::string getProgramFile() const;

    // Links and folders
    /// Opens a web address in the user's browser. Anything that does not begin with "http://" or
    /// "https://" gets "http://" in front, so only web addresses are ever opened. With `now` false the
    /// call runs 50 ms later on the main thread and true comes back at once.
    bool openUrl(std::string url, bool now = false);
    /// Opens an existing directory in the file manager; false for anything else. `now` as for openUrl.
    bool openDir(const std::string& path, bool now = false);
    /// Hands a file's contents to the system's export service under a suggested name; there is none
    /// on this platform, so it always answers false.
    bool exportFile(const std::string& contents, const std::string& name);

    // System facts
    /// The processor's brand string (leading blanks kept), empty when the processor has none.
    std::string getCPUName() const;
    /// Physical memory in bytes.
    double getTotalSystemMemory() const;
    /// "<distribution> (build <kernel release>), 64-bit", empty when the system cannot be queried.
    std::string getOSName() const;
    /// Replaces `args` by the process's own command line (UTF-8, program first); leaves it unchanged
    /// when the command line cannot be read.
    void getCommandLineArgs(std::vector<std::string>& args) const;
    /// The native part of a traceback: the location only, no stack is walked.
    std::string nativeTraceback(std::string_view location, int level = 0, int depth = 0) const;

    // Machine identifier
    /// Digest of the processor signature and the network adapters' hardware addresses: 64 lower-case
    /// hexadecimal digits, the same on every run of one computer. Replaces any earlier value.
    void computeMachineId();
    std::string getMachineId() const;
    void setMachineId(std::string id);
    /// Six bit fields of CPUID leaf 2's EAX as "a-b-c-d-e-f".
    std::string getCPUSignature() const;
    /// The hardware addresses of the physical network adapters, "aa:bb:..." one after another, or an
    /// "Unknown (...)" text when there are none or they cannot be read.
    std::string getMacAddresses() const;

    /// The parts of the machine identifier that do not touch the system, for tests.
    static std::string cpuSignatureOf(uint32_t eax);
    static std::string formatMacAddresses(const std::vector<std::vector<uint8_t>>& adapters);
    static std::string machineIdOf(std::string_view cpuSignature, std::string_view macAddresses);

private:
    bool openNowOrLater(std::vector<std::string> argv, bool now);

    ShellOpener m_shellOpener;
    mutable std::mutex m_machineIdMutex;
    std::string m_machineId;
};

extern Platform g_platform;
