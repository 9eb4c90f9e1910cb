#pragma once

#include "framework/core/LuaObject.h"
#include "framework/resources/DataBuffer.h"

#include <cstdint>
#include <memory>
#include <string>

struct PHYSFS_File;
class BinaryTree;
class FileStream;
using BinaryTreePtr = std::shared_ptr<BinaryTree>;
using FileStreamPtr = std::shared_ptr<FileStream>;

/// A named stream over a PhysFS file or over bytes in memory, with little-endian typed reads and
/// writes. A cached stream holds the whole file in memory (read once, descrambled there when the file
/// is scrambled); a writeable cached stream collects its writes until `flush`. Every failure throws
/// `stdext::exception` as "in file '<name>': <message>". One thread uses a stream at a time.
class FileStream : public LuaObject
{
public:
    /// A memory stream over a copy of `data`: cached, not writeable.
    FileStream(std::string name, const std::string& data);
    /// A stream over an open PhysFS handle, which it owns from now on.
    FileStream(std::string name, PHYSFS_File* file, bool writeable);
    ~FileStream() override;

    /// Reads the whole file into memory and closes the handle; the position is kept.
    void cache();
    void close();
    void flush();

    /// Reads up to `count` items of `size` bytes; returns how many whole items were read.
    uint32_t read(void* buffer, uint32_t size, uint32_t count = 1);
    void write(const void* buffer, uint32_t count);
    void seek(uint32_t position);
    void skip(uint32_t count);
    uint32_t size();
    uint32_t tell();
    bool eof();

    uint8_t getU8();
    uint16_t getU16();
    uint32_t getU32();
    int32_t get32();
    /// A text preceded by its 16-bit length; at most 8191 bytes.
    std::string getString();
    BinaryTreePtr getBinaryTree();

    void addU8(uint8_t value);
    void addU16(uint16_t value);
    void addU32(uint32_t value);
    void addString(const std::string& text);

    /// Set by the reader of a scrambled data file before it calls `cache`.
    void setScrambled(bool scrambled) { m_scrambled = scrambled; }
    bool isScrambled() const { return m_scrambled; }
    bool isWriteable() const { return m_writeable; }
    bool isCaching() const { return m_caching; }
    const std::string& name() const { return m_name; }

    [[noreturn]] void throwError(const std::string& message, bool withPhysfsError = false) const;

    static constexpr uint16_t kMaxStringLength = 8191;

private:
    /// Takes `count` bytes at the cached position, or fails with "read failed" without moving.
    const uint8_t* takeCached(uint32_t count);
    /// "read failed" of the uncached form, naming the end of the file when that is what stopped it
    /// (PhysFS leaves its error code alone on a short read).
    [[noreturn]] void throwReadError() const;
    void closeHandle(bool reportFailure);

    std::string m_name;
    PHYSFS_File* m_file = nullptr;
    uint32_t m_position = 0;
    bool m_writeable = false;
    bool m_caching = false;
    bool m_scrambled = false;
    DataBuffer<uint8_t> m_data;
};
