#pragma once

#include <cstdint>
#include <span>

/// The timed records of one recording in file order, as the player walks them: it looks at the time
/// of the next record, then either takes the record or leaves it for later. Every failure (the end of
/// the records, a damaged record) throws stdext::exception with a text for the log.
class RecordingRecords
{
public:
    virtual ~RecordingRecords() = default;

    /// Back to the first record.
    virtual void rewind() = 0;
    /// True when no byte of another record is left.
    virtual bool atEnd() = 0;
    /// The time of the next record (ms since the recording began); the record stays unread.
    virtual uint32_t peekTime() = 0;
    /// Takes the next record and answers its payload, valid until the next call.
    virtual std::span<const uint8_t> next() = 0;
};
