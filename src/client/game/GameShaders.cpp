/*
 * Holds the shader records for footprints, outfit effects and titles, each kind in its own map
 * keyed by id. The add methods build a program from the given sources and store it with its
 * record, and the getters share two templates for lookup and listing. Titles can also be found by
 * name, which is how their program is fetched.
 */
#include "client/game/Game.h"

#include "client/views/ShaderManager.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace {

// The result points into the map and is null for an unknown id. Adding other ids does not move it,
// but adding the same id again changes the record it points to.
template <typename Record> const Record* findRecord(const std::map<uint32_t, Record>& records, uint32_t id)
{
    const auto it = records.find(id);
    return it == records.end() ? nullptr : &it->second;
}

template <typename Record> Game::ShaderList listRecords(const std::map<uint32_t, Record>& records)
{
    Game::ShaderList list;
    list.reserve(records.size());
    // The map is ordered, so the list comes out by ascending id.
    for (const auto& [id, record] : records)
        list.emplace_back(int32_t(id), record.name);
    return list;
}

bool equalIgnoringCase(const std::string& a, const std::string& b)
{
    return std::ranges::equal(a, b, [](char x, char y) {
        // toupper is undefined for negative values, which a plain char can hold, hence the casts.
        return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
    });
}

} // namespace

void Game::addFootprint(uint32_t id, const std::string& name, const std::string& vertexSource,
                        const std::string& fragmentSource, const std::string& textureFile)
{
    // An id already in use has its whole record replaced.
    m_footprints[id] = Footprint{id, name, ShaderManager::createProgram(vertexSource, fragmentSource, textureFile)};
}

const Footprint* Game::getFootprint(uint32_t id) const
{
    return findRecord(m_footprints, id);
}

Game::ShaderList Game::getFootprintList() const
{
    return listRecords(m_footprints);
}

void Game::addOutfitEffect(uint32_t id, const std::string& name, bool composition, const std::string& vertexSource,
                           const std::string& fragmentSource, const std::string& textureFile)
{
    m_outfitEffects[id] =
        OutfitEffect{id, name, composition, ShaderManager::createProgram(vertexSource, fragmentSource, textureFile)};
}

const OutfitEffect* Game::getOutfitEffect(uint32_t id) const
{
    return findRecord(m_outfitEffects, id);
}

Game::ShaderList Game::getOutfitEffectList() const
{
    return listRecords(m_outfitEffects);
}

void Game::addTitleShader(uint32_t id, const std::string& name, bool flag, const std::string& vertexSource,
                          const std::string& fragmentSource, const std::string& textureFile)
{
    m_titleShaders[id] =
        TitleShader{id, name, flag, ShaderManager::createProgram(vertexSource, fragmentSource, textureFile)};
}

const TitleShader* Game::getTitleShader(uint32_t id) const
{
    return findRecord(m_titleShaders, id);
}

Game::ShaderList Game::getTitleShaderList() const
{
    return listRecords(m_titleShaders);
}

const TitleShader* Game::findTitleShader(const std::string& name) const
{
    // A scan in id order: if two names differ only in case, the lower id wins.
    for (const auto& [id, shader] : m_titleShaders) {
        if (equalIgnoringCase(shader.name, name))
            return &shader;
    }
    return nullptr;
}

PainterShaderProgramPtr Game::getTitleShaderProgram(const std::string& name) const
{
    const TitleShader* shader = findTitleShader(name);
    return shader ? shader->program : nullptr;
}
