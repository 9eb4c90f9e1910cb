// The recording reader and the signature check on arbitrary bytes: the file is refused or read, every
// record read lies inside the file and within a message's size, a file called complete reads to its end,
// and the verdict is always one of the three.
#include "client/recording/RecordingFile.h"
#include "client/recording/RecordingVerifier.h"

#include "framework/util/exception.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

/// A 2048-bit number to check signatures with; no signature of the input can match it in practice, so
/// the whole digest and verification road is taken.
const std::string& fuzzKey()
{
    static const std::string key = [] {
        std::string hex = "C";
        for (int i = 1; i < 511; ++i)
            hex += "0123456789ABCDEF"[(i * 7) % 16];
        return hex + "B";
    }();
    return key;
}

bool isVerdict(const std::string& verdict)
{
    return verdict == RecordingVerifier::kValid || verdict == RecordingVerifier::kInvalid ||
           verdict == RecordingVerifier::kUnverified;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    try {
        RecordingFile file(std::string(reinterpret_cast<const char*>(data), size));
        if (file.header().format > RecordingFile::kFormat || file.tell() > file.size())
            std::abort();
        if (RecordingVerifier::verify(file, "") != RecordingVerifier::kUnverified)
            std::abort();
        const std::string verdict = RecordingVerifier::verify(file, fuzzKey());
        if (!isVerdict(verdict) || file.tell() != file.firstRecordOffset())
            std::abort();

        bool complete = false;
        try {
            complete = file.isComplete();
        } catch (const stdext::exception&) {
        }
        bool readToEnd = true;
        while (!file.atEnd()) {
            try {
                const RecordingRecord record = file.readRecord();
                if (record.payload.size() > RecordingFile::kMaxPayloadSize || file.tell() > file.size())
                    std::abort();
            } catch (const stdext::exception&) {
                readToEnd = false;
                break;
            }
        }
        if (complete && (!readToEnd || file.header().format != RecordingFile::kFormat))
            std::abort();
    } catch (const stdext::exception&) {
    }
    return 0;
}
