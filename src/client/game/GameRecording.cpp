/*
 * Records the messages a game session receives, and reads finished recordings back for display or
 * export. startRecording sets up a file and a writer, recordPacket adds each payload with its time
 * since the start, and stopRecording writes the collected bytes in one go and drops both objects.
 * In between, a repeating event requests signatures and processRecordingSignature keeps the latest
 * one, which enters the recording only at the stop. finishRecording delays that stop briefly so
 * that a last signature can arrive. The steps after the start return at once while m_recording is
 * false.
 */
#include "client/game/Game.h"

#include "client/game/ProtocolGame.h"
#include "client/recording/RecordingFile.h"
#include "client/recording/RecordingVerifier.h"
#include "client/recording/RecordingWriter.h"

#include "framework/core/Clock.h"
#include "framework/core/EventDispatcher.h"
#include "framework/core/Logger.h"
#include "framework/core/ScheduledEvent.h"
#include "framework/platform/Platform.h"
#include "framework/resources/FileStream.h"
#include "framework/resources/ResourceManager.h"
#include "framework/util/exception.h"

#include <fmt/format.h>

namespace {

constexpr int kSignatureRequestInterval = 30000; ///< ms
constexpr int kFinishWait = 2000;                ///< ms for the last signature

/// The whole recording, its header read.
RecordingFile openRecording(const std::string& fileName)
{
    // The name is checked before it is joined to the path; both callers run this inside a try
    // block, so a refused name ends as a logged failure.
    RecordingFile::checkName(fileName);
    return RecordingFile(g_resources.readFileContents("/recordings/" + fileName));
}

} // namespace

// Puts three numbers in one word, which getRecordingInfo takes apart again: 3, 4 and 5 give
// 0x030405. The season and patch numbers must stay below 256, or they spill into the number above
// them.
uint32_t Game::packedVersion() const
{
    return m_velmoraVersion << 16 | m_seasonVersion << 8 | m_patchVersion;
}

void Game::startRecording(const std::string& fileName, const std::string& name)
{
    if (m_recording || m_spectating)
        return;
    try {
        RecordingFile::checkName(fileName);
        RecordingHeader identity;
        identity.version = packedVersion();
        identity.name = name;
        identity.commit = m_buildCommit;
        identity.datHash = m_datHash;
        identity.sprHash = m_sprHash;
        identity.binHash = m_binHash;
        identity.modHash = m_modHash;
        auto writer = std::make_unique<RecordingWriter>(identity);

        if (!g_resources.makeDir("recordings"))
            stdext::throw_exception("failed to create recordings directory");
        FileStreamPtr file = g_resources.createFile("recordings/" + fileName);
        file->cache();

        // The members change only after the directory, file and writer steps have succeeded, so a
        // failure above leaves m_recording false and no half-started recording behind.
        m_recordingFile = std::move(file);
        m_recordingWriter = std::move(writer);
        m_recordingSignedPackets = 0;
        m_recordingSignature.clear();
        m_recordingValueA = m_recordingValueB = m_recordingLoginTime = 0;
        m_recordingStart = m_clock.micros();
        m_recordingPackets = 0;
        m_recording = true;
    } catch (const std::exception& e) {
        g_logger.info("Failed to start recording, reason: {}", e.what());
    }
}

void Game::recordPacket(std::string_view payload)
{
    if (!m_recording)
        return;
    try {
        // Microseconds since the start become whole milliseconds: 250900 gives 250. The 32-bit
        // result wraps after about 49 days.
        const auto time = uint32_t((m_clock.micros() - m_recordingStart) / 1000);
        m_recordingWriter->addRecord(time, payload);
        ++m_recordingPackets;
    } catch (const std::exception& e) {
        // A message larger than one can be never arrives; if one did, the file stays readable.
        g_logger.info("Failed to record a message, reason: {}", e.what());
    }
}

void Game::stopRecording()
{
    if (!m_recording)
        return;
    // A finish event left pending would otherwise fire later and end a recording started in the
    // meantime.
    cancelRecordingEvents();
    try {
        // The signature goes in with the packet count it was given for, which can be lower than
        // m_recordingPackets because messages may be added after it.
        if (!m_recordingSignature.empty())
            m_recordingWriter->setSignature(m_recordingSignedPackets, m_recordingSignature, m_recordingValueA,
                                            m_recordingValueB, m_recordingLoginTime);
        // The length is cut to whole seconds, so 61.9 is stored as 61.
        const double seconds = double(m_clock.micros() - m_recordingStart) / 1000000.0;
        m_recordingWriter->setLength(uint32_t(int64_t(seconds)), m_recordingPackets);
        const std::string& bytes = m_recordingWriter->bytes();
        m_recordingFile->write(bytes.data(), uint32_t(bytes.size()));
        m_recordingFile->flush();
        m_recordingFile->close();
    } catch (const std::exception& e) {
        g_logger.info("Failed to stop recording, reason: {}", e.what());
    }
    // Reached after a failed write too, so that an error cannot leave the game recording and block
    // the next start.
    m_recording = false;
    m_recordingFile = nullptr;
    m_recordingWriter = nullptr;
}

void Game::finishRecording()
{
    if (!m_recording || m_recordingFinishEvent)
        return;
    // Waiting pays off only if a signature has come before and the connection is still up;
    // otherwise the recording is closed at once.
    if (m_recordingSignature.empty() || !m_online || !m_protocolGame || !m_protocolGame->isConnected()) {
        stopRecording();
        return;
    }
    if (m_recordingSignatureEvent) {
        m_recordingSignatureEvent->cancel();
        m_recordingSignatureEvent = nullptr;
    }
    requestRecordingSignature();
    // Whichever comes first ends the recording: the answer, through processRecordingSignature, or
    // this timeout.
    m_recordingFinishEvent = m_dispatcher.scheduleEvent(
        [this] {
            // Cleared first, so that cancelRecordingEvents, called by stopRecording, does not
            // cancel the event that is running.
            m_recordingFinishEvent = nullptr;
            stopRecording();
        },
        kFinishWait);
}

void Game::processRecordingSignature(uint32_t signedPackets, uint32_t valueA, uint32_t valueB, uint32_t loginTime,
                                     const std::string& signature)
{
    if (!m_recording)
        return;
    // A signature of the wrong size leaves the previous one in place, and a pending finish goes on
    // waiting for its timeout.
    if (signature.size() != RecordingFile::kSignatureSize) {
        g_logger.info("Ignored a recording signature of {} bytes", signature.size());
        return;
    }
    m_recordingSignedPackets = signedPackets;
    m_recordingSignature = signature;
    m_recordingValueA = valueA;
    m_recordingValueB = valueB;
    m_recordingLoginTime = loginTime;
    if (m_recordingFinishEvent)
        stopRecording();
}

bool Game::requestRecordingSignature()
{
    if (!m_recording || !m_protocolGame || !m_protocolGame->isConnected())
        return false;
    m_protocolGame->sendRecordingSignatureRequest();
    return true;
}

void Game::scheduleRecordingSignatureRequest()
{
    if (!m_recording || m_spectating)
        return;
    if (m_online)
        requestRecordingSignature();
    // Replacing the old cycle keeps a repeated call from leaving two of them running.
    if (m_recordingSignatureEvent)
        m_recordingSignatureEvent->cancel();
    m_recordingSignatureEvent = m_dispatcher.cycleEvent(
        [this] {
            // Checked at each turn, so the cycle survives a time offline and requests again once
            // the game is online.
            if (m_online)
                requestRecordingSignature();
        },
        kSignatureRequestInterval);
}

void Game::cancelRecordingEvents()
{
    // The loop goes over pointers to the members, so the reset clears the members themselves and
    // not copies.
    for (auto* event : {&m_recordingSignatureEvent, &m_recordingFinishEvent}) {
        if (*event)
            (*event)->cancel();
        *event = nullptr;
    }
}

std::map<std::string, std::string> Game::getRecordingInfo(const std::string& fileName)
{
    try {
        RecordingFile file = openRecording(fileName);
        const RecordingHeader& h = file.header();
        const std::string verdict = RecordingVerifier::verify(file, m_recordingPublicKey);
        const bool valid = verdict == RecordingVerifier::kValid;

        // The signed count and the login time are given only when the verdict is valid; otherwise
        // both read "0".
        std::map<std::string, std::string> info = {
            {"camVersion", std::to_string(h.format)},
            {"name", h.name},
            {"length", std::to_string(h.seconds)},
            {"packets", std::to_string(h.packets)},
            {"signed", verdict},
            {"signedPackets", valid ? std::to_string(h.signedPackets) : "0"},
            {"loginTime", valid ? std::to_string(h.loginTime) : "0"},
        };
        if (h.format >= 2) {
            info["version"] = fmt::format("{}.{}.{}", h.version >> 16, (h.version >> 8) & 255, h.version & 255);
            info["commit"] = h.commit;
            info["datHash"] = h.datHash;
            info["sprHash"] = h.sprHash;
            info["binHash"] = h.binHash;
            info["modHash"] = h.modHash;
            // Lists what differs from this client, separated by spaces, such as "version dat"; it
            // is empty when all five match. The commit is reported but not compared.
            std::string differs;
            if (h.version != packedVersion())
                differs += "version ";
            if (h.datHash != m_datHash)
                differs += "dat ";
            if (h.sprHash != m_sprHash)
                differs += "spr ";
            if (h.binHash != m_binHash)
                differs += "bin ";
            if (h.modHash != m_modHash)
                differs += "mod ";
            if (!differs.empty())
                differs.pop_back();
            info["differs"] = differs;
        } else if (h.version != 0 && h.version != m_velmoraVersion) {
            // Formats below 2 are compared with m_velmoraVersion alone, not with the packed form,
            // and no hashes are reported for them.
            info["version"] = std::to_string(h.version);
            info["differs"] = "old";
        } else {
            info["differs"] = "unknown";
        }
        return info;
    } catch (const std::exception& e) {
        g_logger.info("Failed to read the recording '{}', reason: {}", fileName, e.what());
        return {};
    }
}

bool Game::saveRecordingToDisk(const std::string& fileName)
{
    // Refused before any file step, so nothing was tried and nothing is logged.
    if (!RecordingFile::isValidName(fileName))
        return false;
    try {
        RecordingFile file = openRecording(fileName);
        if (!file.isComplete())
            return false;
        return g_platform.exportFile(file.bytes(), fileName);
    } catch (const std::exception& e) {
        g_logger.info("Failed to save the recording '{}', reason: {}", fileName, e.what());
        return false;
    }
}
