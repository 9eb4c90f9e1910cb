#pragma once

#include "framework/graphics/declarations.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class AnimatedTexture;
class Clock;
class EventDispatcher;
class ScheduledEvent;

/// The process-wide texture cache (`g_textures`): decodes each picture file once, packs still UI and
/// font pictures into the UI atlas, steps animated pictures from the main loop and, on request,
/// re-reads changed files.
class TextureManager
{
public:
    /// Animations step and reloads run on this clock and dispatcher (tests drive their own).
    TextureManager();
    TextureManager(const Clock& clock, EventDispatcher& dispatcher);
    ~TextureManager();
    TextureManager(const TextureManager&) = delete;
    TextureManager& operator=(const TextureManager&) = delete;

    void init();
    void terminate();
    /// Steps the animated textures, at most once per 16 ms.
    void poll();

    /// The texture of a picture file, from the cache or loaded now; the empty texture when the file
    /// can't be read (cached, not retried), null when it is not a PNG (not cached).
    TexturePtr getTexture(const std::string& fileName);
    /// Loads into the cache and drops the texture.
    void preload(const std::string& fileName) { getTexture(fileName); }
    void clearCache();
    /// Starts re-reading changed files once a second (once, however often it is called).
    void liveReload();

    const TexturePtr& getEmptyTexture() const { return m_emptyTexture; }
    const std::vector<std::shared_ptr<AnimatedTexture>>& getAnimatedTextures() const { return m_animatedTextures; }
    size_t getCachedCount() const { return m_textures.size(); }

private:
    TexturePtr loadTexture(const std::string& key);
    void reloadChanged();

    const Clock& m_clock;
    EventDispatcher& m_dispatcher;
    std::unordered_map<std::string, TexturePtr> m_textures;
    std::vector<std::shared_ptr<AnimatedTexture>> m_animatedTextures;
    TexturePtr m_emptyTexture;
    std::shared_ptr<ScheduledEvent> m_liveReloadEvent;
    int64_t m_lastAnimationStep = 0; ///< g_clock milliseconds
};

extern TextureManager g_textures;
