#pragma once

#include <cstdint>
#include <string>

/// The game singleton (`g_game`). For now it holds what the start-up stores before any login: the
/// client's version, its build identifier and the digests of the four data files.
class Game
{
public:
    void init();
    void terminate();

    void setVersion(uint32_t major, uint32_t season, uint32_t patch)
    {
        m_velmoraVersion = major;
        m_seasonVersion = season;
        m_patchVersion = patch;
    }
    void setBuildCommit(std::string commit) { m_buildCommit = std::move(commit); }
    void setDatHash(std::string hash) { m_datHash = std::move(hash); }
    void setSprHash(std::string hash) { m_sprHash = std::move(hash); }
    void setBinHash(std::string hash) { m_binHash = std::move(hash); }
    void setModHash(std::string hash) { m_modHash = std::move(hash); }

    uint32_t getVelmoraVersion() const { return m_velmoraVersion; }
    uint32_t getSeasonVersion() const { return m_seasonVersion; }
    uint32_t getPatchVersion() const { return m_patchVersion; }
    const std::string& getBuildCommit() const { return m_buildCommit; }
    const std::string& getDatHash() const { return m_datHash; }
    const std::string& getSprHash() const { return m_sprHash; }
    const std::string& getBinHash() const { return m_binHash; }
    const std::string& getModHash() const { return m_modHash; }

private:
    uint32_t m_velmoraVersion = 0;
    uint32_t m_seasonVersion = 0;
    uint32_t m_patchVersion = 0;
    std::string m_datHash;
    std::string m_sprHash;
    std::string m_binHash;
    std::string m_modHash;
    std::string m_buildCommit;
};

extern Game g_game;
