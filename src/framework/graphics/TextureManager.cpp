/*
 * Turns file names into cached textures and keeps them current. getTexture resolves the name to a
 * key, answers from the cache or calls loadTexture, which decodes the file and returns an animated
 * texture, a deferred one backed by the UI atlas, or one uploaded at once. poll steps the animated
 * ones, while a repeating dispatcher event runs reloadChanged. init must come before getTexture,
 * since it makes the empty texture that stands in for unreadable files.
 */
#include "framework/graphics/TextureManager.h"

#include "framework/core/Clock.h"
#include "framework/core/EventDispatcher.h"
#include "framework/core/Logger.h"
#include "framework/core/ScheduledEvent.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/AtlasManager.h"
#include "framework/image/Apng.h"
#include "framework/image/Image.h"
#include "framework/resources/ResourceManager.h"
#include "framework/util/exception.h"
#include "framework/util/time.h"

TextureManager g_textures;

namespace {

/// Animation steps are throttled to this whatever the frame rate.
constexpr int64_t kAnimationStepMs = 16;
constexpr int kLiveReloadPeriodMs = 1000;

int64_t unixTime()
{
    // Whole seconds, rounded down: 1999 ms gives 1. Load times are kept in this unit and compared
    // with file times.
    return stdext::systime_millis() / 1000;
}

} // namespace

TextureManager::TextureManager() : TextureManager(g_clock, g_dispatcher) {}

TextureManager::TextureManager(const Clock& clock, EventDispatcher& dispatcher)
    : m_clock(clock), m_dispatcher(dispatcher)
{}

TextureManager::~TextureManager() = default;

void TextureManager::init()
{
    m_emptyTexture = std::make_shared<Texture>();
}

void TextureManager::terminate()
{
    // The event's callback captures this manager, so it is cancelled before the state it uses is
    // torn down.
    if (m_liveReloadEvent) {
        m_liveReloadEvent->cancel();
        m_liveReloadEvent.reset();
    }
    m_textures.clear();
    m_animatedTextures.clear();
    m_emptyTexture.reset();
}

void TextureManager::poll()
{
    const int64_t now = m_clock.millis();
    // The next step counts from the last one taken: after a step at 100 ms, a poll at 110 does
    // nothing and one at 116 steps again. Time missed in a long frame brings no extra
    // updateAnimation calls.
    if (now - m_lastAnimationStep < kAnimationStepMs)
        return;
    m_lastAnimationStep = now;
    for (const auto& texture : m_animatedTextures)
        texture->updateAnimation();
}

void TextureManager::clearCache()
{
    // Both containers share ownership of an animated texture, so it can be freed only once both
    // have let go.
    m_animatedTextures.clear();
    m_textures.clear();
}

void TextureManager::liveReload()
{
    if (m_liveReloadEvent)
        return;
    m_liveReloadEvent = m_dispatcher.cycleEvent([this] { reloadChanged(); }, kLiveReloadPeriodMs);
}

TexturePtr TextureManager::getTexture(const std::string& fileName)
{
    TexturePtr texture;
    // Declared outside the try so that the handler can see how far loading got: an empty key means
    // the path was not resolved, and there is nothing to cache the failure under.
    std::string key;
    try {
        key = g_resources.resolvePath(fileName);
        if (const auto it = m_textures.find(key); it != m_textures.end())
            return it->second;
        texture = loadTexture(key);
    } catch (const stdext::exception& e) {
        g_logger.error("Unable to load texture '{}': {}", fileName, e.what());
        texture = m_emptyTexture;
        if (key.empty())
            return texture;
    }
    if (!texture)
        return nullptr;
    // The load time is what reloadChanged later compares with the file's time.
    texture->setTime(unixTime());
    texture->setSmooth(true);
    m_textures.emplace(key, texture);
    return texture;
}

TexturePtr TextureManager::loadTexture(const std::string& key)
{
    const std::string path = g_resources.guessFilePath(key, "png");
    const std::string bytes = g_resources.readFileContents(path);
    ApngFrames frames;
    if (decodeApng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), frames) != 0)
        return nullptr;
    const Size size(int(frames.width), int(frames.height));

    if (frames.frameCount >= 2) {
        std::vector<std::shared_ptr<Image>> images;
        std::vector<int> delays;
        images.reserve(frames.frameCount);
        // Slot 0 holds the default image or nothing; the animation is slots 1 to frameCount.
        for (uint32_t i = 1; i <= frames.frameCount; ++i) {
            images.push_back(std::make_shared<Image>(size, 4, frames.slot(i)));
            // Delays have no entry for slot 0, so slot 1 goes with delays[0].
            delays.push_back(frames.delays[i - 1]);
        }
        // Released only after the loop, which reads its pixels and delays from the decoded frames.
        releaseApngFrames(frames);
        auto animated = std::make_shared<AnimatedTexture>(size, images, delays, false, m_clock);
        m_animatedTextures.push_back(animated);
        return animated;
    }

    const ImagePtr image = Image::stillOf(frames);

    TextureAtlas* atlas = g_atlases.getUiAtlas();
    if (atlas && isUiAtlasPath(key)) {
        // The picture is already in the atlas, so its own texture is deferred: the file is read
        // again only if something asks for the GL name. The loader holds its own copy of the path,
        // which outlives this call. When the atlas returns null, the picture gets an ordinary
        // texture below.
        if (const AtlasRegion* region = atlas->addImage(atlasKeyForPath(key), image, true, 0)) {
            auto texture = std::make_shared<Texture>(
                image->getSize(), [path] { return Image::loadPNG(path); }, false);
            // A handle rather than the bare pointer, so that the texture sees null after the atlas
            // is cleared.
            texture->setAtlasRegion(atlas->handleFor(region));
            return texture;
        }
    }
    return std::make_shared<Texture>(image, false);
}

void TextureManager::reloadChanged()
{
    for (const auto& [key, texture] : m_textures) {
        // The shared empty texture stands for every failed file, and a still upload into one frame of an
        // animation would show it for that frame only: neither is reloaded in place.
        if (texture == m_emptyTexture || texture->isAnimatedTexture())
            continue;
        const std::string path = g_resources.guessFilePath(key, "png");
        if (g_resources.getFileTime(path) <= texture->getTime())
            continue;
        const auto image = Image::loadPNG(path);
        // The old picture and its time stay as they were, so the next pass tries this file again.
        if (!image)
            continue;
        // Uploads into the same Texture object, so everyone holding it sees the new picture.
        // Passing the present mipmap state has the smaller levels rebuilt as well.
        texture->setupFromImage(image, texture->hasMipmaps());
        texture->setTime(unixTime());
    }
}
