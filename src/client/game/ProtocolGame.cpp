#include "client/game/ProtocolGame.h"

#include "client/game/Game.h"

#include "framework/core/Logger.h"
#include "framework/core/const.h"
#include "framework/crypt/Crypt.h"
#include "framework/net/InputMessage.h"
#include "framework/net/OutputMessage.h"
#include "framework/platform/Platform.h"
#include "framework/util/exception.h"

#include <openssl/crypto.h>

namespace {

constexpr uint8_t kPasswordLogin = 10;
constexpr uint8_t kTokenLogin = 11;
/// The RSA block's fields besides the credentials: leading zero, four key words, challenge
/// timestamp, challenge random and the recording byte.
constexpr int kRsaFixedFields = 1 + 16 + 4 + 1 + 1;
/// The fields of the login packet in front of the strings: kind, OS type, three versions, reserved.
constexpr int kPacketFixedFields = 1 + 2 + 4 + 4 + 4 + 2;

int stringSize(const std::string& text)
{
    return 2 + int(text.size());
}

/// Size of the RSA block's fields for these credentials (a token login has no account or password).
int rsaFieldsSize(const std::string& account, const std::string& password, const std::string& token)
{
    if (!token.empty())
        return kRsaFixedFields + stringSize(token) + 1;
    return kRsaFixedFields + stringSize(account) + stringSize(password);
}

void wipe(std::string& secret)
{
    if (!secret.empty())
        OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
    secret.shrink_to_fit();
}

} // namespace

ProtocolGame::ProtocolGame(Game& game) : m_game(game) {}

ProtocolGame::~ProtocolGame()
{
    wipeCredentials();
}

void ProtocolGame::checkCredentials(const std::string& account, const std::string& password, const std::string& token,
                                    const std::string& characterName) const
{
    // The texts name no credential: they may be shown to the user or logged by a script.
    const int keySize = g_crypt.rsaGetSize();
    if (keySize <= 0)
        stdext::throw_exception("Unable to login: no server key is configured.");
    if (rsaFieldsSize(account, password, token) > keySize)
        stdext::throw_exception(token.empty() ? "Unable to login: the account name and password are too long."
                                              : "Unable to login: the login token is too long.");
    const int hashes = stringSize(m_game.getDatHash()) + stringSize(m_game.getSprHash()) +
                       stringSize(m_game.getBinHash()) + stringSize(m_game.getModHash());
    const int packet =
        kPacketFixedFields + stringSize(characterName) + stringSize(g_platform.getMachineId()) + hashes + keySize;
    if (packet > OutputMessage::BUFFER_MAXSIZE - OutputMessage::MAX_HEADER_SIZE)
        stdext::throw_exception("Unable to login: the character name is too long.");
}

void ProtocolGame::login(const std::string& accountName, const std::string& accountPassword, const std::string& host,
                         uint16_t port, const std::string& characterName)
{
    checkCredentials(accountName, accountPassword, {}, characterName);
    storeLogin(accountName, accountPassword, {}, false, characterName);
    connect(host, port);
}

void ProtocolGame::loginWithToken(const std::string& token, bool spectate, const std::string& host, uint16_t port,
                                  const std::string& characterName)
{
    checkCredentials({}, {}, token, characterName);
    storeLogin({}, {}, token, spectate, characterName);
    connect(host, port);
}

void ProtocolGame::storeLogin(const std::string& accountName, const std::string& accountPassword,
                              const std::string& token, bool spectate, const std::string& characterName)
{
    wipeCredentials();
    m_accountName = accountName;
    m_accountPassword = accountPassword;
    m_loginToken = token;
    m_spectate = spectate;
    m_characterName = characterName;
}

void ProtocolGame::wipeCredentials()
{
    wipe(m_accountName);
    wipe(m_accountPassword);
    wipe(m_loginToken);
}

void ProtocolGame::onConnect()
{
    m_firstRecv = true;
    Protocol::onConnect();
    m_localPlayer = m_game.getLocalPlayer();
    if (!m_playbackMode)
        enableChecksum();
    recv();
}

void ProtocolGame::onRecv(const InputMessagePtr& message)
{
    // The login challenge is no part of a recording; every later message is, as the parser reads it.
    if (!m_firstRecv && m_game.isRecording()) {
        const std::string buffer = message->getBuffer();
        m_game.recordPacket(std::string_view(buffer).substr(size_t(message->getReadSize())));
    }
    if (m_firstRecv) {
        m_firstRecv = false;
        if (!m_playbackMode) {
            // The challenge carries its own inner length, as a decrypted message would.
            bool sizeMatches = false;
            if (message->getUnreadSize() >= 2) {
                const int size = message->getU16();
                sizeMatches = size == message->getUnreadSize();
            }
            if (!sizeMatches) {
                g_logger.traceError("invalid message size");
                return;
            }
        }
    }

    parseMessage(message);
    recv();
}

void ProtocolGame::onError(const std::error_code& error)
{
    m_game.processConnectionError(error);
}

void ProtocolGame::sendLoginPacket(uint32_t challengeTimestamp, uint8_t challengeRandom)
{
    const int keySize = g_crypt.rsaGetSize();
    // Nothing of the credentials is written unless the whole block goes out encrypted.
    if (keySize <= 0 || rsaFieldsSize(m_accountName, m_accountPassword, m_loginToken) > keySize)
        stdext::throw_exception("insufficient bytes in buffer to encrypt");

    auto msg = createMessage();
    msg->addU8(m_loginToken.empty() ? kPasswordLogin : kTokenLogin);
    // The number that g_app.getOsType reports for this build.
    msg->addU16(uint16_t(Fw::OsLinux));
    msg->addU32(m_game.getVelmoraVersion());
    msg->addU32(m_game.getSeasonVersion());
    msg->addU32(m_game.getPatchVersion());
    msg->addU16(0);
    msg->addString(m_characterName);
    msg->addString(g_platform.getMachineId());
    msg->addString(m_game.getDatHash());
    msg->addString(m_game.getSprHash());
    msg->addString(m_game.getBinHash());
    msg->addString(m_game.getModHash());

    const int blockStart = msg->getMessageSize();
    generateXteaKey();
    msg->addU8(0);
    for (const uint32_t word : m_xteaKey)
        msg->addU32(word);
    if (!m_loginToken.empty()) {
        msg->addString(m_loginToken);
        msg->addU8(m_spectate ? 1 : 0);
    } else {
        msg->addString(m_accountName);
        msg->addString(m_accountPassword);
    }
    msg->addU32(challengeTimestamp);
    msg->addU8(challengeRandom);
    msg->addU8(m_game.isRecording() && !m_game.isSpectating() ? 1 : 0);
    msg->addPaddingBytes(keySize - (msg->getMessageSize() - blockStart));
    try {
        msg->encryptRsa();
    } catch (...) {
        // The block is still plain text: nothing of it may outlive the failure.
        msg->reset();
        msg->addPaddingBytes(OutputMessage::BUFFER_MAXSIZE - OutputMessage::MAX_HEADER_SIZE);
        wipeCredentials();
        throw;
    }
    wipeCredentials();

    enableChecksum();
    send(msg);
    enableXteaEncryption();
}
